#include "platform/locale/codepage.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/locale/codepage_tables.h"

namespace platform {
namespace {

using codepage::kCp1251High;
using codepage::kCp866High;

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

// A character with no byte in the page becomes "?".
char FromCodePoint(uint32_t cp, const char16_t* high) {
    const int b = codepage::ByteOf(cp, high);
    return b < 0 ? '?' : static_cast<char>(b);
}

bool FromUtf8(const std::string& s, std::string& out, const char16_t* high) {
    std::string r;
    r.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        uint32_t cp;
        if (!codepage::NextUtf8(s, i, cp)) return false;
        r += FromCodePoint(cp, high);
    }
    out = std::move(r);
    return true;
}

// N UTF-16 code units, UNIT(i) the i-th, to 1251. Written into a text
// of the most bytes it can take (query columns come through here at every
// row), then cut to what came.
template <class Unit>
std::string FromUtf16(size_t n, Unit unit) {
    std::string out(n, '\0');
    char* to = out.data();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = unit(i);
        if (c < 0x80) {
            *to++ = static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate pair names a character outside the code page.
            if (c <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) ++i;
            *to++ = '?';
            continue;
        }
        *to++ = FromCodePoint(c, kCp1251High);
    }
    out.resize(static_cast<size_t>(to - out.data()));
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
