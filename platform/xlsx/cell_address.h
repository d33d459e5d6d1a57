// Cell addresses as the spreadsheet program writes them: "B5", "$B$5",
// ranges "A1:C3", whole columns "A:C" and whole rows "1:3". Columns go up
// to XFD (16384), rows up to 1048576.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::xlsx {

constexpr int32_t kMaxRows = 1048576;
constexpr int32_t kMaxCols = 16384;

// A rectangle of cells, 1-based and inclusive; r1 <= r2, c1 <= c2.
struct CellRect {
    int32_t r1 = 1, c1 = 1, r2 = 1, c2 = 1;

    bool AllRows() const { return r1 == 1 && r2 == kMaxRows; }
    bool AllCols() const { return c1 == 1 && c2 == kMaxCols; }
    int64_t Rows() const { return int64_t(r2) - r1 + 1; }
    int64_t Cols() const { return int64_t(c2) - c1 + 1; }
    int64_t CellCount() const { return Rows() * Cols(); }
    bool Contains(int32_t r, int32_t c) const { return r >= r1 && r <= r2 && c >= c1 && c <= c2; }
    bool Contains(const CellRect& o) const { return o.r1 >= r1 && o.r2 <= r2 && o.c1 >= c1 && o.c2 <= c2; }
    bool Intersects(const CellRect& o) const {
        return o.r1 <= r2 && o.r2 >= r1 && o.c1 <= c2 && o.c2 >= c1;
    }
    bool operator==(const CellRect&) const = default;
};

// The smallest rectangle holding both.
CellRect Union(const CellRect& a, const CellRect& b);

// Parses one of the accepted address forms (letters in either case, "$"
// before the column and the row part allowed); no value for anything else:
// row or column 0 or beyond the sheet, unions, names, sheet prefixes.
std::optional<CellRect> ParseAddress(std::string_view text);

// "A".."XFD" for 1..16384; empty text outside.
std::string ColumnLetters(int32_t col);
// The column of letters only ("A".."XFD", either case); 0 when invalid.
int32_t ColumnNumber(std::string_view letters);

std::string CellName(int32_t row, int32_t col);       // "B5"
std::string RectName(const CellRect& rect);            // "B5" or "A1:C3"

// A cell reference of the file form ("B5", no "$"); false when invalid.
bool ParseCellName(std::string_view text, int32_t& row, int32_t& col);

}  // namespace platform::xlsx
