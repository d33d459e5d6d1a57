/*
 * Copies a formula text to a new string, moving its cell references by dr rows and dc columns.
 * Quoted texts and bracketed groups are copied whole. Every other run of word characters is tested
 * with ParseRef, and Write renders a reference that qualifies. A full cell reference moves on its
 * own, while a column-only or row-only part moves only when it is joined by ":" to a partner of
 * the same kind. A moved reference that leaves the sheet is written as "#REF!" in place of the
 * whole reference or range.
 */
#include "platform/xlsx/formula_shift.h"

#include "platform/xlsx/cell_address.h"

namespace platform::xlsx {
namespace {

// One token is any run of these characters, and the whole run is tested as a reference. Bytes at
// or above 0x80 count, so a UTF-8 name is never split into pieces.
bool IsWordChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '$' || c == '\\' || c >= 0x80;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A column-only or row-only Ref is one half of a whole-column or whole-row range.
struct Ref {
    bool colAbs = false, rowAbs = false;
    int32_t col = 0, row = 0;  // 0: that part is missing
};

// "$A$1", "A1", "$A", "1", "$1": letters and digits, each with an optional "$".
bool ParseRef(std::string_view s, Ref& r) {
    size_t i = 0;
    if (i < s.size() && s[i] == '$') {
        r.colAbs = true;
        ++i;
    }
    size_t start = i;
    while (i < s.size() && IsLetter(s[i])) ++i;
    if (i > start) {
        // More than three letters cannot be a column, so a longer word is left as text. For
        // example, "Total1" stays as written.
        if (i - start > 3) return false;
        r.col = ColumnNumber(s.substr(start, i - start));
        if (r.col == 0) return false;
        if (i < s.size() && s[i] == '$') {
            r.rowAbs = true;
            ++i;
        }
    } else if (r.colAbs) {
        r.colAbs = false;
        r.rowAbs = true;  // "$1": a row part only
    }
    size_t dstart = i;
    int64_t row = 0;
    while (i < s.size() && IsDigit(s[i])) {
        row = row * 10 + (s[i] - '0');
        // The limit is checked on each digit, so a long run of digits stops before int64 could
        // overflow.
        if (row > kMaxRows) return false;
        ++i;
    }
    // Any character left over rejects the word. "A1B" stays as text, while "SUM" parses as a
    // column-only part.
    if (i != s.size()) return false;
    if (i > dstart) {
        // Row 0 does not exist, so "A0" is text.
        if (row == 0) return false;
        r.row = static_cast<int32_t>(row);
    } else if (r.rowAbs) {
        return false;  // "A$"
    }
    return r.col != 0 || r.row != 0;
}

// Absolute parts keep their value and relative parts add dc or dr. off is only ever set, never
// cleared, so both halves of a range share one flag. For example, "B3" with dr = -3 gives row 0
// and sets off.
std::string Write(const Ref& r, int32_t dr, int32_t dc, bool& off) {
    std::string out;
    if (r.col) {
        // The sum is taken in int64, so adding dc cannot overflow int32.
        int64_t c = r.colAbs ? r.col : int64_t(r.col) + dc;
        if (c < 1 || c > kMaxCols) off = true;
        if (r.colAbs) out += '$';
        out += ColumnLetters(static_cast<int32_t>(c));
    }
    if (r.row) {
        int64_t w = r.rowAbs ? r.row : int64_t(r.row) + dr;
        if (w < 1 || w > kMaxRows) off = true;
        if (r.rowAbs) out += '$';
        out += std::to_string(w);
    }
    return out;
}

}  // namespace

std::string ShiftFormula(std::string_view f, int32_t dr, int32_t dc) {
    std::string out;
    out.reserve(f.size() + 8);
    size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        // A doubled quote stands for the quote character inside the text. 'It''s'!A1 is therefore
        // copied whole up to its real closing quote.
        if (c == '"' || c == '\'') {  // text literal or quoted sheet name
            size_t j = i + 1;
            while (j < f.size()) {
                if (f[j] == c) {
                    if (j + 1 < f.size() && f[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated literal is copied to the end of the text.
            j = j < f.size() ? j + 1 : j;
            out.append(f.substr(i, j - i));
            i = j;
            continue;
        }
        // Nested brackets are counted, so "[a[b]]" is copied as one group.
        if (c == '[') {  // external book or table reference
            int depth = 0;
            size_t j = i;
            for (; j < f.size(); ++j) {
                if (f[j] == '[') ++depth;
                if (f[j] == ']' && --depth == 0) break;
            }
            j = j < f.size() ? j + 1 : j;
            out.append(f.substr(i, j - i));
            i = j;
            continue;
        }
        // Operators, spaces and separators are copied one byte at a time.
        if (!IsWordChar(static_cast<unsigned char>(c))) {
            out += c;
            ++i;
            continue;
        }
        size_t j = i;
        while (j < f.size() && IsWordChar(static_cast<unsigned char>(f[j]))) ++j;
        std::string_view word = f.substr(i, j - i);
        char next = j < f.size() ? f[j] : '\0';
        Ref a;
        // A word followed by "(" is a function, and one followed by "!" is a sheet name. For
        // example, "LOG10(" stays as written even though "LOG10" parses as a cell.
        if (next == '(' || next == '!' || !ParseRef(word, a)) {
            out.append(word);
            i = j;
            continue;
        }
        bool off = false;
        // In "A1:B2" each half is a full reference handled on its own, and the ":" between them is
        // copied as an operator.
        if (a.col && a.row) {
            std::string w = Write(a, dr, dc, off);
            out += off ? "#REF!" : w;
            i = j;
            continue;
        }
        // A part of a whole-column or whole-row range: only with its partner.
        Ref b;
        // k ends the token after ":". It is used only when next is ":".
        size_t k = j + 1;
        while (k < f.size() && IsWordChar(static_cast<unsigned char>(f[k]))) ++k;
        // Both halves must be of the same kind, and the second must not be a function name. For
        // example, "A:C" with dc = 1 gives "B:D", and "1:$3" with dr = 2 gives "3:$3".
        if (next == ':' && ParseRef(f.substr(j + 1, k - j - 1), b) && (k >= f.size() || f[k] != '(') &&
            ((a.col && !a.row && b.col && !b.row) || (a.row && !a.col && b.row && !b.col))) {
            std::string w = Write(a, dr, dc, off) + ":" + Write(b, dr, dc, off);
            out += off ? "#REF!" : w;
            i = k;
            continue;
        }
        // A lone column-only or row-only word, such as a short name, stays unchanged.
        out.append(word);
        i = j;
    }
    return out;
}

}  // namespace platform::xlsx
