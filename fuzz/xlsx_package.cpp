// Workbook packages (.xlsx). The input is a zip container as it is, or,
// so that the fuzzer works on the parts' text rather than on compressed
// bytes, a list of parts each begun by a line "@@@ <part name>" that the
// target packs into a container. A book that reads is saved; the saved
// package must read again with the same sheets and the same cells (kind
// and value). A save that fails or does not reopen, or that changes a
// cell, is a fault.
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
#include "platform/workbook/package_zip.h"
#include "platform/workbook/xlsx_reader.h"
#include "platform/workbook/xlsx_writer.h"

namespace {

using namespace platform::xlsx;

const std::string kPartMark = "@@@ ";

std::string Container(const std::string& input) {
    if (input.compare(0, 2, "PK") == 0) return input;
    std::vector<std::pair<std::string, std::string>> entries;
    std::size_t at = input.compare(0, kPartMark.size(), kPartMark) == 0 ? 0 : input.find("\n" + kPartMark);
    if (at != std::string::npos && at != 0) ++at;
    while (at != std::string::npos && at < input.size()) {
        const std::size_t nameEnd = input.find('\n', at);
        const std::string name =
            input.substr(at + kPartMark.size(), nameEnd == std::string::npos ? std::string::npos
                                                                             : nameEnd - at - kPartMark.size());
        const std::size_t body = nameEnd == std::string::npos ? input.size() : nameEnd + 1;
        std::size_t next = input.find("\n" + kPartMark, body);
        entries.emplace_back(name, input.substr(body, next == std::string::npos ? std::string::npos : next - body));
        at = next == std::string::npos ? next : next + 1;
    }
    return BuildZip(entries);
}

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
        book = ReadWorkbookBytes(Container(input), "fuzz.xlsx");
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
