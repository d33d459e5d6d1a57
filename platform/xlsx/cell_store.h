// The cells of one worksheet: values, formulas kept as text, style
// indexes, and the row and column records (heights, widths, row and
// column styles) with the attributes of the file that are not modelled.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/xlsx/cell_address.h"

namespace platform::xlsx {

enum class CellKind : uint8_t { Empty, Number, Text, Bool, Error };

struct Formula {
    std::string text;   // without the leading "="
    std::string attrs;  // further attributes of the file's formula element, escaped
};

struct Cell {
    CellKind kind = CellKind::Empty;
    int32_t rich = -1;    // index of the book's rich-text string that the text came from
    uint32_t style = 0;   // index into the book's cell formats
    double number = 0;    // Number; Bool as 0 or 1
    std::string text;     // Text in UTF-8, or the error text ("#N/A")
    std::shared_ptr<const Formula> formula;
    std::string attrs;    // further attributes of the file's cell element, escaped

    bool HasContent() const { return kind != CellKind::Empty || formula; }
    bool Blank() const { return !HasContent() && style == 0 && attrs.empty(); }
    void ClearContent() {
        kind = CellKind::Empty;
        rich = -1;
        number = 0;
        text.clear();
        formula.reset();
    }
};

struct Row {
    std::map<int32_t, Cell> cells;
    double height = 0;  // 0: the sheet's default
    bool customHeight = false;
    uint32_t style = 0;
    bool customFormat = false;
    std::string attrs;

    bool Bare() const { return cells.empty() && height == 0 && !customFormat && attrs.empty(); }
};

struct ColumnSpan {
    int32_t min = 1, max = 1;
    double width = 0;  // 0: no width given
    bool customWidth = false;
    uint32_t style = 0;
    std::string attrs;
};

class CellStore {
public:
    const Cell* Find(int32_t r, int32_t c) const;
    Cell* Find(int32_t r, int32_t c) {
        return const_cast<Cell*>(static_cast<const CellStore*>(this)->Find(r, c));
    }
    // The cell at (r, c); a new one shows the style its empty place had.
    Cell& Get(int32_t r, int32_t c);
    // Drops the cell when it is blank, and its row when that is bare.
    void Tidy(int32_t r, int32_t c);
    void Erase(int32_t r, int32_t c);

    // The style column C's record gives, or the default where it has none.
    uint32_t ColumnStyle(int32_t c) const;
    // Adds the styles of the empty places inside RECT.
    void EmptyPlaceStyles(const CellRect& rect, std::set<uint32_t>& out) const;

    // F(row, col, cell) for every stored cell inside RECT, in row order.
    template <class F>
    void ForEach(const CellRect& rect, F f) const {
        for (auto it = rows.lower_bound(rect.r1); it != rows.end() && it->first <= rect.r2; ++it)
            for (auto ct = it->second.cells.lower_bound(rect.c1);
                 ct != it->second.cells.end() && ct->first <= rect.c2; ++ct)
                f(it->first, ct->first, ct->second);
    }
    template <class F>
    void ForEach(const CellRect& rect, F f) {
        for (auto it = rows.lower_bound(rect.r1); it != rows.end() && it->first <= rect.r2; ++it)
            for (auto ct = it->second.cells.lower_bound(rect.c1);
                 ct != it->second.cells.end() && ct->first <= rect.c2; ++ct)
                f(it->first, ct->first, ct->second);
    }

    // Row and column of the last used cell (each the largest in use); false
    // when the sheet has no cells.
    bool LastUsed(int32_t& row, int32_t& col) const;

    // Splits and adds column records so that whole records cover c1..c2,
    // then calls F on each of them.
    template <class F>
    void EditColumns(int32_t c1, int32_t c2, F f) {
        for (size_t i : CoverColumns(c1, c2)) f(cols[i]);
    }

    std::map<int32_t, Row> rows;
    std::vector<ColumnSpan> cols;  // sorted, not overlapping

private:
    std::vector<size_t> CoverColumns(int32_t c1, int32_t c2);
    void ColumnStyles(int32_t a, int32_t b, std::set<uint32_t>& out) const;
};

}  // namespace platform::xlsx
