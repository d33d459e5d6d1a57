// Workbook packages (.xlsx). The input is a zip container as it is, or a
// list of parts that the target packs into one (fuzz/part_list.h). A book
// that reads gets a date below the used cells of each sheet and is saved;
// the saved package must read again with the same sheets and the same cells
// (kind and value), the date still a date, every part under a valid part
// name and the ids of each relationships part distinct. A save that fails or does not reopen, or
// that changes a cell, is a fault; so is a date put into a cell whose
// number format is General that does not read as a date.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "fuzz/fuzz_support.h"
#include "fuzz/part_list.h"
#include "platform/workbook/sheet_ops.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/xlsx/xlsx_writer.h"
#include "platform/zip/package_zip.h"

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

// The date 1 February 2025, in the automation form.
constexpr double kTypedDate = 45689;

// Puts the date below the used cells of SHEET; the row it went to, or 0.
bool IsDateAt(const BookModel& book, const SheetModel& sheet, int32_t row) {
    const Cell* cell = sheet.cells.Find(row, 1);
    return cell && CellValue(book, *cell).Kind() == platform::VarKind::Date;
}

int32_t TypeDate(BookModel& book, SheetModel& sheet) {
    if (sheet.kind != SheetKind::Worksheet) return 0;
    const int32_t row = LastCell(sheet).r2 + 1;
    if (row > 1048576) return 0;
    try {
        SetRangeValue(book, sheet, {row, 1, row, 1}, platform::Variant::FromDate(kTypedDate));
    } catch (const std::exception&) {
        return 0;  // a refused change is the script's error, not a fault
    }
    const Cell* cell = sheet.cells.Find(row, 1);
    if (cell && !IsDateAt(book, sheet, row) && book.styles.IsGeneral(cell->style))
        fuzzsupport::Fault("a date put into a General cell of '" + sheet.name + "' is no date");
    return row;
}

// Every part of the saved package under a valid name, and the ids of each
// relationships part distinct.
void ExpectSoundParts(const std::string& saved) {
    for (const auto& [name, bytes] : ReadZip(saved)) {
        if (name != "[Content_Types].xml" && !IsPartName(name))
            fuzzsupport::Fault("the saved package holds the part name '" + name + "'");
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".rels") != 0) continue;
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.data(), bytes.size())) continue;
        std::set<std::string> ids;
        for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling())
            if (!ids.insert(r.attribute("Id").value()).second)
                fuzzsupport::Fault("the saved part " + name + " gives the id '" + r.attribute("Id").value() +
                                   "' twice");
    }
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
    std::vector<int32_t> typed;
    for (const auto& s : book->sheets)
        if (!s->deleted) typed.push_back(TypeDate(*book, *s));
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
    ExpectSoundParts(saved);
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
        if (typed[k] && IsDateAt(*book, *before[k], typed[k]) != IsDateAt(*again, *after[k], typed[k]))
            fuzzsupport::Fault("the date put into '" + before[k]->name + "' changed on saving");
    }
    return 0;
}
