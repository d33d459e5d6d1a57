/*
 * Converts between A1 address text and 1-based row and column numbers. ParseAddress splits at the
 * colon, reads each side with ParsePart, and picks a single cell, a cell range, whole columns or
 * whole rows according to which parts each side has. ParseCellName is the stricter form, with no
 * "$". Column letters count in bijective base 26, which has no zero digit.
 */
#include "platform/xlsx/cell_address.h"

#include <algorithm>

namespace platform::xlsx {
namespace {

bool IsLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// One part of an address: optional "$", letters, optional "$", digits.
// Either the letters or the digits may be missing (whole columns, rows).
struct Part {
    int32_t col = 0;  // 0: no letters
    int32_t row = 0;  // 0: no digits
};

std::optional<Part> ParsePart(std::string_view s) {
    Part p;
    size_t i = 0;
    if (i < s.size() && s[i] == '$') ++i;
    size_t start = i;
    while (i < s.size() && IsLetter(s[i])) ++i;
    if (i > start) {
        p.col = ColumnNumber(s.substr(start, i - start));
        if (p.col == 0) return std::nullopt;
        if (i < s.size() && s[i] == '$') {
            ++i;
            if (i == s.size()) return std::nullopt;  // "A$" names nothing
        }
    } else if (start > 0 && i < s.size() && s[i] == '$') {
        return std::nullopt;  // "$$1"
    }
    size_t dstart = i;
    int64_t row = 0;
    while (i < s.size() && IsDigit(s[i])) {
        row = row * 10 + (s[i] - '0');
        // Checking inside the loop stops a long run of digits from overflowing, so any row past
        // kMaxRows fails at once.
        if (row > kMaxRows) return std::nullopt;
        ++i;
    }
    if (i != s.size()) return std::nullopt;
    if (i > dstart) {
        // Digits that are all zeros, as in "A0" or "A00", name no row.
        if (row == 0) return std::nullopt;
        p.row = static_cast<int32_t>(row);
    }
    // Empty text or a lone "$" has neither part.
    if (p.col == 0 && p.row == 0) return std::nullopt;
    return p;
}

}  // namespace

CellRect Union(const CellRect& a, const CellRect& b) {
    return {std::min(a.r1, b.r1), std::min(a.c1, b.c1), std::max(a.r2, b.r2), std::max(a.c2, b.c2)};
}

// More than three letters is refused before the sum can grow. "ch | 0x20" lowercases an ASCII
// letter, so "XFD" gives (24*26 + 6)*26 + 4 = 16384, while "XFE" passes the length check but
// exceeds kMaxCols.
int32_t ColumnNumber(std::string_view letters) {
    if (letters.empty() || letters.size() > 3) return 0;
    int32_t n = 0;
    for (char ch : letters) {
        if (!IsLetter(ch)) return 0;
        n = n * 26 + ((ch | 0x20) - 'a' + 1);
    }
    return n <= kMaxCols ? n : 0;
}

// Subtracting 1 before each step makes the base bijective: 27 gives d = 0 ('A') and col = 1, then
// 'A' again, so "AA"; 26 gives 'Z' and col = 0.
std::string ColumnLetters(int32_t col) {
    if (col < 1 || col > kMaxCols) return std::string();
    std::string s;
    while (col > 0) {
        int32_t d = (col - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + d));
        col = (col - 1) / 26;
    }
    return s;
}

// No check of the row; an out-of-range column leaves only the row digits, since ColumnLetters
// returns empty text.
std::string CellName(int32_t row, int32_t col) { return ColumnLetters(col) + std::to_string(row); }

std::string RectName(const CellRect& r) {
    if (r.r1 == r.r2 && r.c1 == r.c2) return CellName(r.r1, r.c1);
    return CellName(r.r1, r.c1) + ":" + CellName(r.r2, r.c2);
}

std::optional<CellRect> ParseAddress(std::string_view text) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        auto p = ParsePart(text);
        if (!p || p->col == 0 || p->row == 0) return std::nullopt;
        return CellRect{p->row, p->col, p->row, p->col};
    }
    auto a = ParsePart(text.substr(0, colon));
    auto b = ParsePart(text.substr(colon + 1));
    if (!a || !b) return std::nullopt;
    // A side with both parts is a cell. Two cells make a range; two sides without rows make whole
    // columns; two sides without columns make whole rows.
    bool aCell = a->col && a->row, bCell = b->col && b->row;
    CellRect r;
    if (aCell && bCell) {
        r = {a->row, a->col, b->row, b->col};
    } else if (!a->row && !b->row) {  // columns
        r = {1, a->col, kMaxRows, b->col};
    } else if (!a->col && !b->col) {  // rows
        r = {a->row, 1, b->row, kMaxCols};
    } else {
        return std::nullopt;  // "A1:C" and the like
    }
    // Reversed ends are swapped: "C3:A1" gives A1:C3, and "B1:A5" gives A1:B5.
    if (r.r1 > r.r2) std::swap(r.r1, r.r2);
    if (r.c1 > r.c2) std::swap(r.c1, r.c2);
    return r;
}

// Letters, then digits only. A "$", a missing or zero row, or a row past kMaxRows all give false,
// and row and col are then not both set.
bool ParseCellName(std::string_view s, int32_t& row, int32_t& col) {
    size_t i = 0;
    while (i < s.size() && IsLetter(s[i])) ++i;
    if (i == 0 || i == s.size()) return false;
    col = ColumnNumber(s.substr(0, i));
    if (col == 0) return false;
    int64_t r = 0;
    for (size_t k = i; k < s.size(); ++k) {
        if (!IsDigit(s[k])) return false;
        r = r * 10 + (s[k] - '0');
        if (r > kMaxRows) return false;
    }
    if (r == 0) return false;
    row = static_cast<int32_t>(r);
    return true;
}

}  // namespace platform::xlsx
