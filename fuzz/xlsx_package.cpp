// Workbook packages (.xlsx). The input is a zip container as it is, or a
// list of parts that the target packs into one (fuzz/part_list.h). A book
// that reads is saved; the saved package must read again with the same
// sheets and the same cells (kind and value). A save that fails or does
// not reopen, or that changes a cell, is a fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/part_list.h"
#include "platform/workbook/xlsx_reader.h"
#include "platform/workbook/xlsx_writer.h"

namespace {

using namespace platform::xlsx;

bool SameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

std::string CellText(int32_t r, int32_t c, const Cell& cell) {
    return "R" + std::to_string(r) + "C" + std::to_string(c) + " kind " +
           std::to_string(static_cast<int>(cell.kind)) + " '" + cell.text + "' " + std::to_string(cell.number);
}

// Every cell with a value in A has the same kind and value in B.
void ExpectCellsIn(const SheetModel& a, const SheetModel& b, const char* side) {
    const CellRect all{1, 1, INT32_MAX, INT32_MAX};
    a.cells.ForEach(all, [&](int32_t r, int32_t c, const Cell& cell) {
        if (cell.kind == CellKind::Empty) return;
        const Cell* other = b.cells.Find(r, c);
        if (!other || other->kind != cell.kind || other->text != cell.text ||
            !SameNumber(other->number, cell.number))
            fuzzsupport::Fault(std::string("a cell changed on saving (") + side + ") in '" + a.name +
                               "': " + CellText(r, c, cell) + " / " +
                               (other ? CellText(r, c, *other) : std::string("none")));
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<BookModel> book;
    try {
        book = ReadWorkbookBytes(fuzzsupport::Container(input), "fuzz.xlsx");
    } catch (const std::exception&) {
        return 0;
    }
    std::string saved;
    try {
        saved = WorkbookBytes(*book);
    } catch (const std::exception& e) {
        fuzzsupport::Fault(std::string("a book that was read cannot be saved: ") + e.what());
    }
    std::shared_ptr<BookModel> again;
    try {
        again = ReadWorkbookBytes(saved, "saved.xlsx");
    } catch (const std::exception& e) {
        fuzzsupport::Fault(std::string("a saved book does not open again: ") + e.what());
    }
    std::vector<const SheetModel*> before, after;
    for (const auto& s : book->sheets)
        if (!s->deleted) before.push_back(s.get());
    for (const auto& s : again->sheets)
        if (!s->deleted) after.push_back(s.get());
    if (before.size() != after.size())
        fuzzsupport::Fault("the saved book has " + std::to_string(after.size()) + " sheets instead of " +
                           std::to_string(before.size()));
    for (std::size_t k = 0; k < before.size(); ++k) {
        if (before[k]->name != after[k]->name || before[k]->kind != after[k]->kind)
            fuzzsupport::Fault("sheet " + std::to_string(k) + " changed on saving: '" + before[k]->name +
                               "' / '" + after[k]->name + "'");
        ExpectCellsIn(*before[k], *after[k], "before");
        ExpectCellsIn(*after[k], *before[k], "after");
    }
    return 0;
}
