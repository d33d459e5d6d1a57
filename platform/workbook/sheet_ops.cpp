/*
 * Turns automation values into cell contents and back, and carries out the range operations behind
 * the Range objects: clearing, restyling, merging, copying and pasting. SetRangeValue converts
 * every incoming value with ContentOf before Put writes any cell. Otherwise a failing value would
 * leave the range half written. EditFormat is the single path for format changes. It maps each old
 * style id to one edited id, so a range that shares a style adds that format only once. CopyCells
 * snapshots cells and merges into a Clipboard with 0-based offsets, and PasteCells later replays
 * them at a new corner. When the target is another book, PasteCells copies styles and rich text
 * into that book.
 */
#include "platform/workbook/sheet_ops.h"

#include <cmath>
#include <optional>
#include <unordered_map>

#include "platform/locale/number_text.h"
#include "platform/workbook/object_support.h"
#include "platform/workbook/typed_text.h"
#include "platform/workbook/variant_block.h"
#include "platform/xlsx/formula_shift.h"

namespace platform::xlsx {
namespace {

// Cap on the length of a single cell's text. ContentOf checks it before it does any other parsing.
constexpr size_t kMaxText = 32767;

struct ErrorName {
    int32_t code;
    const char* text;
};
// Each code maps to the error text that cells store. Both directions of the lookup go through this
// one table.
const ErrorName kErrors[] = {{2000, "#NULL!"}, {2007, "#DIV/0!"}, {2015, "#VALUE!"}, {2023, "#REF!"},
                             {2029, "#NAME?"}, {2036, "#NUM!"},  {2042, "#N/A"}};

bool IsErrorText(const std::string& text) {
    for (const ErrorName& e : kErrors)
        if (text == e.text) return true;
    return false;
}

// Only the low 16 bits are compared. For example, 2007 yields "#DIV/0!", and any code whose low
// bits match no entry reads as "#N/A".
const char* ErrorTextOf(int32_t code) {
    int32_t low = code & 0xFFFF;
    for (const ErrorName& e : kErrors)
        if (low == e.code) return e.text;
    return "#N/A";
}

// The content a value gives a cell, checked before any cell changes.
struct Content {
    CellKind kind = CellKind::Empty;
    double number = 0;
    std::string text;
    uint32_t dateFmt = 0;  // number format for a date, 0 for none
    std::string formula;   // UTF-8, without the "="; empty for none
};

// Recursion happens only through TypedText, which turns a typed string into another Variant that
// is then converted the same way. Every rejection calls Fail, so callers never receive partial
// content.
Content ContentOf(const BookModel& book, const Variant& v) {
    Content c;
    switch (v.Kind()) {
        case VarKind::Empty:
        case VarKind::Null: return c;
        case VarKind::String: {
            const std::string& s = v.StringValue();
            if (s.empty()) return c;
            if (s.size() > kMaxText) Fail("A cell holds at most 32767 characters");
            // A text typed as "=..." is a formula; the program that opens
            // the file next calculates it.
            if (s.size() > 1 && s[0] == '=') {
                c.formula = ToUtf8(s.substr(1));
                return c;
            }
            // An error's text, as a cached error reads, goes back as that
            // error.
            if (IsErrorText(s)) {
                c.kind = CellKind::Error;
                c.text = s;
                return c;
            }
            if (std::optional<Variant> typed = TypedText(s)) return ContentOf(book, *typed);
            c.kind = CellKind::Text;
            c.text = ToUtf8(s);
            return c;
        }
        case VarKind::Bool:
            c.kind = CellKind::Bool;
            c.number = v.BoolValue() ? 1 : 0;
            return c;
        case VarKind::Error:
            c.kind = CellKind::Error;
            c.text = ErrorTextOf(v.ErrorCode());
            return c;
        case VarKind::Date: {
            // Non-finite dates are rejected before conversion. A date before the book's epoch,
            // which depends on date1904, becomes text instead of a number.
            double d = v.DoubleValue();
            if (!std::isfinite(d)) Fail(kTypeMismatch);
            auto serial = DateToSerial(d, book.date1904);
            if (!serial) {  // before the file's first day: kept as its text
                c.kind = CellKind::Text;
                c.text = ToUtf8(DateTimeToText(d));
                return c;
            }
            c.kind = CellKind::Number;
            c.number = *serial;
            double whole = std::floor(d);
            // For example, d = 45000.5 has a fractional part, so it gets DateNumFmt(true), while a
            // whole 45000 gets DateNumFmt(false).
            c.dateFmt = d < 1 ? 21 : StyleTable::DateNumFmt(d != whole);
            return c;
        }
        // Fail does not return here, so this case never falls into the numeric default.
        case VarKind::Object: Fail(kTypeMismatch);
        default:
            // Every remaining kind must be numeric and finite to become a Number cell.
            if (!v.IsNumeric()) Fail(kTypeMismatch);
            c.kind = CellKind::Number;
            c.number = v.AsDouble();
            if (!std::isfinite(c.number)) Fail(kTypeMismatch);
            return c;
    }
}

// TAKE: the text may be moved out of C (the last cell that C goes to).
void Put(BookModel& book, SheetModel& sheet, int32_t r, int32_t col, Content& c, bool take) {
    // Empty content with no formula never creates a cell. It only clears and tidies a cell that
    // already exists.
    if (c.kind == CellKind::Empty && c.formula.empty()) {
        if (Cell* cell = sheet.cells.Find(r, col)) {
            cell->ClearContent();
            sheet.cells.Tidy(r, col);
        }
        return;
    }
    Cell& cell = sheet.cells.Get(r, col);
    // Clearing first means that content of a different kind left in the cell never survives next
    // to the new value.
    cell.ClearContent();
    cell.kind = c.kind;
    cell.number = c.number;
    if (take)
        cell.text = std::move(c.text);
    else
        cell.text = c.text;
    if (!c.formula.empty()) cell.formula = std::make_shared<Formula>(Formula{c.formula, std::string()});
    // A date format is added only over the General style, so a cell the user already formatted
    // keeps its own number format.
    if (c.dateFmt && book.styles.IsGeneral(cell.style)) {
        CellFormat f = book.styles.Format(cell.style);
        f.numFmt = c.dateFmt;
        f.applyNumFmt = true;
        cell.style = book.styles.AddFormat(f);
    }
}

void CheckCount(int64_t n) {
    if (n > kMaxCellsAtOnce) Fail("The range has too many cells for this operation");
}

}  // namespace

// The date check looks at the cell's style, not the value. The same serial number reads as a Date
// or a Double depending on the format.
Variant CellValue(const BookModel& book, const Cell& cell) {
    switch (cell.kind) {
        case CellKind::Number:
            if (book.styles.IsDate(cell.style)) return Variant::FromDate(SerialToDate(cell.number, book.date1904));
            return Variant::FromDouble(cell.number);
        case CellKind::Text: return Variant::FromString(To1251(cell.text));
        case CellKind::Bool: return Variant::FromBool(cell.number != 0);
        // A cached error reads as its text ("#DIV/0!"), as the programs
        // that show the book show it.
        case CellKind::Error: return Variant::FromString(To1251(cell.text));
        default: return Variant();
    }
}

// A single cell returns a scalar. Larger ranges return a 1-based block sized to the whole
// rectangle in which only stored cells are filled. For example, for rect B3:C4 the cell C4 lands
// at At(2, 2).
Variant RangeValue(const BookModel& book, const SheetModel& sheet, const CellRect& rect) {
    if (rect.CellCount() == 1) {
        const Cell* c = sheet.cells.Find(rect.r1, rect.c1);
        return c ? CellValue(book, *c) : Variant();
    }
    CheckCount(rect.CellCount());
    auto block = std::make_shared<VariantBlock>(static_cast<int32_t>(rect.Rows()), static_cast<int32_t>(rect.Cols()));
    sheet.cells.ForEach(rect, [&](int32_t r, int32_t c, const Cell& cell) {
        block->At(r - rect.r1 + 1, c - rect.c1 + 1) = CellValue(book, cell);
    });
    return Variant::FromObject(block);
}

// The size limit is checked before anything is converted or written.
void SetRangeValue(BookModel& book, SheetModel& sheet, const CellRect& rect, const Variant& value) {
    CheckCount(rect.CellCount());
    if (auto block = VariantBlock::Of(value)) {
        // All contents are built before the first Put, so a bad element fails with no cell
        // changed.
        std::vector<Content> contents;
        contents.reserve(static_cast<size_t>(rect.CellCount()));
        Content missing;
        missing.kind = CellKind::Error;
        missing.text = "#N/A";
        // Cells outside a smaller block get a "#N/A" error. For example, a 1x1 block written into
        // A1:B1 leaves B1 as "#N/A".
        for (int32_t r = rect.r1; r <= rect.r2; ++r)
            for (int32_t c = rect.c1; c <= rect.c2; ++c) {
                int32_t br = r - rect.r1 + 1, bc = c - rect.c1 + 1;
                contents.push_back(br <= block->Rows() && bc <= block->Cols() ? ContentOf(book, block->At(br, bc))
                                                                               : missing);
            }
        size_t i = 0;
        for (int32_t r = rect.r1; r <= rect.r2; ++r)
            for (int32_t c = rect.c1; c <= rect.c2; ++c) Put(book, sheet, r, c, contents[i++], true);
        return;
    }
    Content content = ContentOf(book, value);
    for (int32_t r = rect.r1; r <= rect.r2; ++r)
        for (int32_t c = rect.c1; c <= rect.c2; ++c)
            Put(book, sheet, r, c, content, r == rect.r2 && c == rect.c2);
}

// Cells are cleared during the walk, but Tidy runs only after ForEach finishes, so the walk never
// sees the store change beneath it.
void ClearContents(SheetModel& sheet, const CellRect& rect) {
    std::vector<std::pair<int32_t, int32_t>> touched;
    sheet.cells.ForEach(rect, [&](int32_t r, int32_t c, Cell& cell) {
        if (cell.HasContent()) {
            cell.ClearContent();
            touched.emplace_back(r, c);
        }
    });
    for (auto [r, c] : touched) sheet.cells.Tidy(r, c);
}

// Also collects the styles of places in the range that have no stored cell, so a rectangle that is
// entirely empty still reports its formats.
std::set<uint32_t> FormatsIn(const SheetModel& sheet, const CellRect& rect) {
    std::set<uint32_t> out;
    sheet.cells.ForEach(rect, [&](int32_t, int32_t, const Cell& cell) { out.insert(cell.style); });
    sheet.cells.EmptyPlaceStyles(rect, out);
    return out;
}

void EditFormat(BookModel& book, SheetModel& sheet, const CellRect& rect, const FormatEdit& edit) {
    StyleTable& styles = book.styles;
    // Memo from old style id to edited id. Each distinct format goes through edit and AddFormat
    // once, however many cells share it.
    std::unordered_map<uint32_t, uint32_t> done;
    auto mapped = [&](uint32_t old) {
        auto it = done.find(old);
        if (it != done.end()) return it->second;
        CellFormat f = styles.Format(old);
        edit(f, styles);
        uint32_t id = styles.AddFormat(f);
        done.emplace(old, id);
        return id;
    };
    CellStore& cells = sheet.cells;
    std::vector<std::pair<int32_t, int32_t>> touched;
    auto editStored = [&] {
        cells.ForEach(rect, [&](int32_t r, int32_t c, Cell& cell) {
            cell.style = mapped(cell.style);
            // Cells that end on style 0 are queued for Tidy after the walk.
            if (cell.style == 0) touched.emplace_back(r, c);
        });
    };
    // Whole columns: stored cells, column spans and custom-format rows are edited. Places with no
    // cell, in rows without their own format, pick up the column's new style through the span.
    if (rect.AllRows()) {
        editStored();
        cells.EditColumns(rect.c1, rect.c2, [&](ColumnSpan& s) { s.style = mapped(s.style); });
        // Rows with a format of their own show it in these columns: their
        // places there become cells.
        int64_t added = 0;
        for (auto& [r, row] : cells.rows) {
            if (!row.customFormat) continue;
            if (rect.AllCols()) {
                row.style = mapped(row.style);
                continue;
            }
            for (int32_t c = rect.c1; c <= rect.c2; ++c) {
                // Only places that had no cell get one, styled from the row's style as edited.
                // Each new cell counts toward the limit.
                auto [it, fresh] = row.cells.try_emplace(c);
                if (!fresh) continue;
                CheckCount(++added);
                it->second.style = mapped(row.style);
            }
        }
    } else if (rect.AllCols()) {
        // Whole rows: every row in the range gets its own format. A row that had none starts from
        // style 0.
        CheckCount(rect.Rows());
        editStored();
        for (int32_t r = rect.r1; r <= rect.r2; ++r) {
            Row& row = cells.rows[r];
            row.style = mapped(row.customFormat ? row.style : 0);
            row.customFormat = true;
        }
        int64_t added = 0;
        // Iterates a copy of the column spans. Column spans with a style would otherwise show
        // through in these rows, so their places become cells that carry the edited span style.
        for (const ColumnSpan& s : std::vector<ColumnSpan>(cells.cols)) {
            if (s.style == 0) continue;
            for (int32_t r = rect.r1; r <= rect.r2; ++r)
                for (int32_t c = s.min; c <= s.max; ++c) {
                    auto [it, fresh] = cells.rows[r].cells.try_emplace(c);
                    if (!fresh) continue;
                    CheckCount(++added);
                    it->second.style = mapped(s.style);
                }
        }
    } else {
        // Plain rectangle: every place becomes a stored cell so that it can hold the new style.
        // Cells left on style 0 are tidied afterwards.
        CheckCount(rect.CellCount());
        for (int32_t r = rect.r1; r <= rect.r2; ++r)
            for (int32_t c = rect.c1; c <= rect.c2; ++c) {
                Cell& cell = cells.Get(r, c);
                cell.style = mapped(cell.style);
                if (cell.style == 0) touched.emplace_back(r, c);
            }
    }
    for (auto [r, c] : touched) cells.Tidy(r, c);
}

// Maps a border index to the cells whose edge is drawn and to the side of each cell. It returns
// false when no cell has that edge. For example, index 11 on C2:E4 gives side 'r' on columns C..D,
// the inner vertical lines. A single column returns false.
bool BorderCells(const CellRect& rect, int32_t index, CellRect& cells, char& side) {
    cells = rect;
    switch (index) {
        case 5:
        case 6: side = 'd'; return true;
        // Each outer edge narrows the cells to the first or last column or row of the range.
        case 7: side = 'l'; cells.c2 = rect.c1; return true;
        case 8: side = 't'; cells.r2 = rect.r1; return true;
        case 9: side = 'b'; cells.r1 = rect.r2; return true;
        case 10: side = 'r'; cells.c1 = rect.c2; return true;
        case 11:
            side = 'r';
            cells.c2 = rect.c2 - 1;
            return rect.c2 > rect.c1;
        case 12:
            side = 'b';
            cells.r2 = rect.r2 - 1;
            return rect.r2 > rect.r1;
        default: return false;
    }
}

void Merge(SheetModel& sheet, const CellRect& rect) {
    // A single cell is never recorded as a merge.
    if (rect.CellCount() == 1) return;
    // Merges overlapping the range are dropped first, so merges never overlap.
    UnMerge(sheet, rect);
    // The merged cell keeps the first value found (row by row); the others go.
    const Cell* top = sheet.cells.Find(rect.r1, rect.c1);
    if (!top || !top->HasContent()) {
        // Row 0 means none found, since rows start at 1.
        std::pair<int32_t, int32_t> first{0, 0};
        sheet.cells.ForEach(rect, [&](int32_t r, int32_t c, const Cell& cell) {
            if (!first.first && cell.HasContent()) first = {r, c};
        });
        if (first.first) {
            Cell moved = *sheet.cells.Find(first.first, first.second);
            Cell& dst = sheet.cells.Get(rect.r1, rect.c1);
            uint32_t style = dst.style;
            // The moved value takes over the top-left place, but the top-left cell keeps its own
            // style.
            dst = moved;
            dst.style = style;
        }
    }
    std::vector<std::pair<int32_t, int32_t>> touched;
    sheet.cells.ForEach(rect, [&](int32_t r, int32_t c, Cell& cell) {
        if ((r != rect.r1 || c != rect.c1) && cell.HasContent()) {
            cell.ClearContent();
            touched.emplace_back(r, c);
        }
    });
    for (auto [r, c] : touched) sheet.cells.Tidy(r, c);
    // Recorded after the content is settled. Only the top-left cell keeps a value.
    sheet.merges.push_back(rect);
}

void UnMerge(SheetModel& sheet, const CellRect& rect) {
    std::erase_if(sheet.merges, [&](const CellRect& m) { return m.Intersects(rect); });
}

// An empty sheet yields a default CellRect.
CellRect LastCell(const SheetModel& sheet) {
    int32_t r, c;
    if (!sheet.cells.LastUsed(r, c)) return CellRect{};
    return CellRect{r, c, r, c};
}

// Items and merges are stored as 0-based offsets from the range corner. Only merges lying wholly
// inside the range are kept. Nothing in the sheet changes, even for a cut.
Clipboard CopyCells(const std::shared_ptr<BookModel>& book, const std::shared_ptr<SheetModel>& sheet,
                    const CellRect& rect, bool cut) {
    Clipboard clip;
    clip.book = book;
    clip.sheet = sheet;
    clip.rect = rect;
    clip.cut = cut;
    sheet->cells.ForEach(rect, [&](int32_t r, int32_t c, const Cell& cell) {
        clip.items.push_back({r - rect.r1, c - rect.c1, cell});
    });
    for (const CellRect& m : sheet->merges)
        if (rect.Contains(m))
            clip.merges.push_back({m.r1 - rect.r1, m.c1 - rect.c1, m.r2 - rect.r1, m.c2 - rect.c1});
    return clip;
}

namespace {

// The format of another book's cell, added to BOOK.
uint32_t CarryFormat(const StyleTable& from, StyleTable& to, uint32_t xf) {
    CellFormat f = from.Format(xf);
    f.font = to.AddFont(from.FontOf(f));
    f.fill = to.AddFill(from.FillOf(f));
    f.border = to.AddBorder(from.BorderOf(f));
    f.xfId = 0;
    auto code = from.numFmts.find(f.numFmt);
    if (code != from.numFmts.end()) {
        uint32_t id = 0, top = 163;
        for (const auto& [k, v] : to.numFmts) {
            if (v == code->second) id = k;
            top = std::max(top, k);
        }
        if (!id) {
            id = top + 1;
            to.numFmts[id] = code->second;
        }
        f.numFmt = id;
    }
    return to.AddFormat(f);
}

}  // namespace

// The clipboard is reset when its source book or sheet is gone, so a later paste also fails.
void PasteCells(Clipboard& clip, BookModel& book, SheetModel& sheet, int32_t row, int32_t col) {
    if (clip.Empty()) Fail("There is nothing to paste");
    if (clip.sheet->deleted || clip.book->closed) {
        clip = Clipboard();
        Fail("There is nothing to paste");
    }
    CellRect dst{row, col, row + static_cast<int32_t>(clip.rect.Rows()) - 1,
                 col + static_cast<int32_t>(clip.rect.Cols()) - 1};
    // The edge test is done in 64-bit arithmetic, so a corner near the limit plus the clip's size
    // cannot wrap.
    if (int64_t(row) + clip.rect.Rows() - 1 > kMaxRows || int64_t(col) + clip.rect.Cols() - 1 > kMaxCols)
        Fail("The pasted cells would go past the edge of the sheet");
    int32_t dr = dst.r1 - clip.rect.r1, dc = dst.c1 - clip.rect.c1;
    // For a cut, the source cells and merges are erased before the destination is emptied. Items
    // are copies, so an overlapping destination still receives every value.
    if (clip.cut) {
        std::vector<std::pair<int32_t, int32_t>> gone;
        clip.sheet->cells.ForEach(clip.rect, [&](int32_t r, int32_t c, const Cell&) { gone.emplace_back(r, c); });
        for (auto [r, c] : gone) clip.sheet->cells.Erase(r, c);
        UnMerge(*clip.sheet, clip.rect);
    }
    std::vector<std::pair<int32_t, int32_t>> old;
    sheet.cells.ForEach(dst, [&](int32_t r, int32_t c, const Cell&) { old.emplace_back(r, c); });
    for (auto [r, c] : old) sheet.cells.Erase(r, c);
    UnMerge(sheet, dst);
    bool sameBook = clip.book.get() == &book;
    // Memo so each foreign style id is carried into this book once.
    std::unordered_map<uint32_t, uint32_t> carried;
    for (const Clipboard::Item& item : clip.items) {
        Cell cell = item.cell;
        if (!sameBook) {
            auto it = carried.find(cell.style);
            if (it == carried.end())
                it = carried.emplace(cell.style, CarryFormat(clip.book->styles, book.styles, cell.style)).first;
            cell.style = it->second;
            cell.attrs.clear();  // metadata references of the other book's package
            if (cell.rich >= 0) {
                book.rich.push_back(clip.book->rich[static_cast<size_t>(cell.rich)]);
                cell.rich = static_cast<int32_t>(book.rich.size() - 1);
            }
        }
        // Formulas are shifted by the row and column distance between source and destination. A
        // paste onto the same corner leaves them as they are.
        if (cell.formula && (dr || dc)) {
            auto f = std::make_shared<Formula>(*cell.formula);
            f->text = ShiftFormula(f->text, dr, dc);
            cell.formula = f;
        }
        Row& target = sheet.cells.rows[dst.r1 + item.row];
        target.cells[dst.c1 + item.col] = std::move(cell);
    }
    for (const CellRect& m : clip.merges)
        sheet.merges.push_back({m.r1 + dst.r1, m.c1 + dst.c1, m.r2 + dst.r1, m.c2 + dst.c1});
    sheet.selection = dst;
    // A cut can be pasted only once. A copy stays on the clipboard for further pastes.
    if (clip.cut) clip = Clipboard();
}

}  // namespace platform::xlsx
