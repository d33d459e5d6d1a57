/*
 * Creates new books and sheets with default names, checks sheet names against the naming rules and
 * the book's other sheets, and converts between the file's serial day numbers and automation
 * dates. NewBook builds its three sheets through NewSheet, which draws numbered names from the
 * book's sheetCounter until CheckSheetName accepts one.
 */
#include "platform/xlsx/workbook_model.h"

#include <pugixml.hpp>

#include "platform/xlsx/names.h"

namespace platform::xlsx {

std::string DefaultSheetName(int number) { return "Лист" + std::to_string(number); }
std::string DefaultBookName(int number) {
    return "Книга" + std::to_string(number);
}

// The sheet is not added to the book. Its sheetId is one above the largest in the book, or 1 in an
// empty book, so the caller must add it before the next call.
std::shared_ptr<SheetModel> NewSheet(BookModel& book) {
    auto sheet = std::make_shared<SheetModel>();
    std::string name;
    // The counter advances on every try, so a number whose name is already taken is skipped and
    // never reused.
    do {
        name = DefaultSheetName(++book.sheetCounter);
    } while (!CheckSheetName(book, name, nullptr).empty());
    sheet->name = name;
    uint32_t id = 0;
    for (const auto& s : book.sheets) id = std::max(id, s->sheetId);
    sheet->sheetId = id + 1;
    return sheet;
}

std::shared_ptr<BookModel> NewBook(const std::string& name) {
    auto book = std::make_shared<BookModel>();
    book->name = name;
    for (int i = 0; i < 3; ++i) book->sheets.push_back(NewSheet(*book));
    return book;
}

// Length is counted with CharCount rather than in bytes, but the character test looks at each
// byte. An empty result means the name is fine, and the sheet SELF points to is left out of the
// taken-name test.
std::string CheckSheetName(const BookModel& book, const std::string& name, const SheetModel* self) {
    size_t n = CharCount(name);
    if (n == 0 || n > 31) return "A sheet name must have 1 to 31 characters";
    for (unsigned char c : name) {
        if (c < 0x20 || std::string_view("[]:*?/\\").find(static_cast<char>(c)) != std::string_view::npos)
            return "A sheet name cannot hold any of the characters [ ] : * ? / \\";
    }
    if (name.front() == '\'' || name.back() == '\'') return "A sheet name cannot begin or end with an apostrophe";
    for (const auto& s : book.sheets)
        if (s.get() != self && SameName(s->name, name)) return "That sheet name is already taken";
    return std::string();
}

double SerialToDate(double serial, bool date1904) {
    if (date1904) return serial + 1462;
    // The file counts a 29 February 1900; below 1 a number is a time of day.
    if (serial >= 1 && serial < 60) return serial + 1;
    // Serial 59 became date 60 above, and serial 60 and later pass unchanged, so serials 59 and 60
    // give the same date.
    return serial;
}

// Date 60 gives serial 59 and date 61 gives 61, so serial 60 is never produced. In 1904 mode a
// date below 1462 has no serial.
std::optional<double> DateToSerial(double date, bool date1904) {
    if (date1904) {
        double s = date - 1462;
        if (s < 0) return std::nullopt;
        return s;
    }
    if (date < 0) return std::nullopt;
    if (date < 1) return date;  // a time of day alone
    if (date < 2) return std::nullopt;  // 31 December 1899
    if (date < 61) return date - 1;
    return date;
}

}  // namespace platform::xlsx
