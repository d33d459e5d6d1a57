/*
 * Compares names without regard to case, Cyrillic included. Fold lowers each character through
 * code page 1251 and its case table. The remaining functions convert between UTF-8 and that code
 * page, and count characters.
 */
#include "platform/xlsx/names.h"

#include "platform/locale/case_tables.h"
#include "platform/locale/codepage.h"

namespace platform::xlsx {
namespace {

// Lower-case form used as the comparison key: each character that the code
// page holds is lowered by its table, others stay.
std::string Fold(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length. An invalid lead byte, or a sequence cut off at
        // the end, is taken as one byte.
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (i + len > utf8.size()) len = 1;
        std::string ch = utf8.substr(i, len);
        i += len;
        if (len == 1) {
            // ASCII is lowered by the table. Any other single byte is kept as it is.
            out += static_cast<char>(c < 0x80 ? LowerCase1251(c) : c);
            continue;
        }
        std::string b;
        // A multi-byte character is lowered only when it maps to exactly one code-page byte other
        // than "?". Characters the code page lacks are kept as they are.
        if (Utf8ToCp1251(ch, b) && b.size() == 1 && b[0] != '?') {
            out += Cp1251ToUtf8(std::string(1, static_cast<char>(LowerCase1251(static_cast<unsigned char>(b[0])))));
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
    // Equal bytes need no folding.
    if (a == b) return true;
    return Fold(a) == Fold(b);
}

std::string ToUtf8(const std::string& text1251) { return Cp1251ToUtf8(text1251); }

std::string To1251(const std::string& utf8) {
    std::string out;
    if (Utf8ToCp1251(utf8, out)) return out;
    return utf8;
}

size_t CharCount(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace platform::xlsx
