#include "platform/locale/codepage.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

#include "platform/locale/codepage_tables.inc"

// Sized beforehand: every high byte of these pages is two or three bytes
// in UTF-8.
std::string ToUtf8(const std::string& s, const char16_t* high) {
    size_t n = s.size();
    for (unsigned char c : s)
        if (c >= 0x80) n += high[c - 0x80] < 0x800 ? 1 : 2;
    std::string out;
    out.reserve(n);
    for (unsigned char c : s) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            AppendUtf8(out, high[c - 0x80]);
    }
    return out;
}

// Reverse lookup: code point to byte, for the 128 high bytes of a page.
char FromCodePoint(uint32_t cp, const char16_t* high) {
    if (cp < 0x80) return static_cast<char>(cp);
    // Both pages keep А..п in one run; most Cyrillic text needs no search.
    if (cp >= 0x410 && cp <= 0x43F) {
        const int start = high == kCp1251High ? 0x40 : 0x00;
        return static_cast<char>(0x80 + start + static_cast<int>(cp - 0x410));
    }
    for (int i = 0; i < 128; ++i)
        if (high[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

bool FromUtf8(const std::string& s, std::string& out, const char16_t* high) {
    std::string r;
    r.reserve(s.size());
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (i + extra >= n && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        r += FromCodePoint(cp, high);
        i += extra + 1;
    }
    out = std::move(r);
    return true;
}

// N UTF-16 code units, UNIT(i) the i-th, to 1251.
template <class Unit>
std::string FromUtf16(size_t n, Unit unit) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate pair names a character outside the code page.
            if (c <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) ++i;
            out += '?';
            continue;
        }
        out += FromCodePoint(c, kCp1251High);
    }
    return out;
}

}  // namespace

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Cp1251ToUtf8(const std::string& s) { return ToUtf8(s, kCp1251High); }
std::string Cp866ToUtf8(const std::string& s) { return ToUtf8(s, kCp866High); }
bool Utf8ToCp1251(const std::string& s, std::string& out) { return FromUtf8(s, out, kCp1251High); }
bool Utf8ToCp866(const std::string& s, std::string& out) { return FromUtf8(s, out, kCp866High); }

std::string Utf16ToCp1251(const std::u16string& s) {
    return FromUtf16(s.size(), [&s](size_t i) { return s[i]; });
}

std::string Utf16BytesToCp1251(const void* bytes, size_t units) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    return FromUtf16(units, [b](size_t i) {
        char16_t c;
        std::memcpy(&c, b + 2 * i, sizeof c);
        return c;
    });
}

std::u16string Cp1251ToUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (unsigned char c : s)
        out += c < 0x80 ? static_cast<char16_t>(c) : kCp1251High[c - 0x80];
    return out;
}

}  // namespace platform
