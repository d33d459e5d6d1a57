// What the range objects do to a sheet: values in and out, clearing,
// formats read over many cells and changed over many cells, merges, the
// last used cell and the clipboard's copy and paste.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/variant/variant.h"
#include "platform/xlsx/workbook_model.h"

namespace platform::xlsx {

// The most cells one block value or one cell-by-cell change may cover.
constexpr int64_t kMaxCellsAtOnce = int64_t(1) << 20;

Variant CellValue(const BookModel& book, const Cell& cell);
// One cell's value, or a block of them for several cells.
Variant RangeValue(const BookModel& book, const SheetModel& sheet, const CellRect& rect);
// A block value fills the range from its top left (places beyond the block
// get #N/A); any other value goes into every cell.
void SetRangeValue(BookModel& book, SheetModel& sheet, const CellRect& rect, const Variant& value);
void ClearContents(SheetModel& sheet, const CellRect& rect);

// The formats that the cells and empty places of RECT show.
std::set<uint32_t> FormatsIn(const SheetModel& sheet, const CellRect& rect);

// PROP's value when every format of RECT gives the same one, else Null.
template <class F>
Variant ReadFormat(const BookModel& book, const SheetModel& sheet, const CellRect& rect, F prop) {
    Variant result;
    bool first = true;
    for (uint32_t xf : FormatsIn(sheet, rect)) {
        Variant v = prop(book.styles.Format(xf));
        if (first) {
            result = v;
            first = false;
        } else if (!(v == result)) {
            return Variant::Null();
        }
    }
    return result;
}

// Changes the format of every cell of RECT by EDIT; whole columns and whole
// rows change their column and row formats instead of filling cells.
using FormatEdit = std::function<void(CellFormat&, StyleTable&)>;
void EditFormat(BookModel& book, SheetModel& sheet, const CellRect& rect, const FormatEdit& edit);

// The cells whose side a border of a range is (Borders index 5..12), and
// which side: 'l', 'r', 't', 'b', or 'd' for the diagonals. False when the
// range has no such cells (inside lines of a single row or column).
bool BorderCells(const CellRect& rect, int32_t index, CellRect& cells, char& side);

void Merge(SheetModel& sheet, const CellRect& rect);
void UnMerge(SheetModel& sheet, const CellRect& rect);

// The last used cell: the largest row and column in use; A1 when empty.
CellRect LastCell(const SheetModel& sheet);

struct Clipboard {
    struct Item {
        int32_t row, col;  // from the top left of the copied range
        Cell cell;
    };
    std::shared_ptr<BookModel> book;
    std::shared_ptr<SheetModel> sheet;
    CellRect rect;
    bool cut = false;
    std::vector<Item> items;
    std::vector<CellRect> merges;  // inside the range, from its top left

    bool Empty() const { return !sheet; }
};

Clipboard CopyCells(const std::shared_ptr<BookModel>& book, const std::shared_ptr<SheetModel>& sheet,
                    const CellRect& rect, bool cut);
// Pastes with the top left at (ROW, COL); a cut clipboard is emptied.
void PasteCells(Clipboard& clip, BookModel& book, SheetModel& sheet, int32_t row, int32_t col);

}  // namespace platform::xlsx
