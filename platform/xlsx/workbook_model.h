// The in-memory form of a workbook: its sheets with their cells and
// merges, its formats, and what its package holds beyond them (kept as
// read so that saving a book another program made loses nothing).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/whole_file_save.h"
#include "platform/xlsx/cell_address.h"
#include "platform/xlsx/cell_store.h"
#include "platform/xlsx/styles.h"

namespace pugi {
class xml_document;
}

namespace platform::xlsx {

enum class SheetKind { Worksheet, Other };  // Other: chart and dialog sheets, kept whole

struct Relationship {
    std::string id, type, target, attrs;  // attrs: further attributes, escaped
};

struct SheetModel {
    std::string name;  // UTF-8
    SheetKind kind = SheetKind::Worksheet;
    CellStore cells;
    std::vector<CellRect> merges;
    CellRect selection;  // A1 at first
    bool deleted = false;

    // Package side.
    uint32_t sheetId = 0;
    int32_t fileIndex = -1;   // position in the file's list when last read or written
    std::string relId;        // relationship of the workbook part
    std::string part;         // part name; empty for a sheet made here
    std::string attrs;        // further attributes of the workbook's sheet entry (its state)
    std::string relType;      // relationship type, for an Other sheet
    std::string contentType;  // content type override of the part, when it had one
    std::shared_ptr<pugi::xml_document> xml;  // the worksheet part without the modelled elements
    std::string rawPart;      // an Other sheet's part as read
    std::string rels;         // the part's own relationships as read
};

struct BookModel {
    std::string name;  // UTF-8
    std::string path;  // on disk (operating-system form); empty until saved
    // The lock of the file at PATH while this book has it open, unless
    // another book or program held it when it was opened: others can read
    // the file, but not save over it.
    FileHold file;
    // The file the book was read from while another book or program held
    // it (its canonical path), else empty. That holder may have saved it
    // since, so this book never writes over it: its work is kept under
    // another name.
    std::string readWhileHeld;
    std::vector<std::shared_ptr<SheetModel>> sheets;
    size_t active = 0;
    StyleTable styles;
    std::vector<std::string> rich;  // rich-text strings: the file's string items as written
    bool date1904 = false;
    bool closed = false;
    int sheetCounter = 0;  // numbers given to default sheet names so far

    // Package side.
    std::map<std::string, std::string> parts;  // parts kept as read
    std::string workbookPart = "xl/workbook.xml";
    std::string workbookContentType;
    std::shared_ptr<pugi::xml_document> workbookXml;  // without its list of sheets
    std::vector<Relationship> workbookRels;           // the others than sheets, styles, strings, calc chain
    std::string stylesPart, stringsPart, stylesRelId, stringsRelId;
    std::vector<std::pair<std::string, std::string>> contentDefaults;  // extension, type
    std::map<std::string, std::string> contentOverrides;             // part name, type
};

// "Лист" + number and "Книга" + number, in UTF-8.
std::string DefaultSheetName(int number);
std::string DefaultBookName(int number);

// A book of three empty sheets.
std::shared_ptr<BookModel> NewBook(const std::string& name);
// A new empty sheet with the next default name of the book.
std::shared_ptr<SheetModel> NewSheet(BookModel& book);

// Why a sheet name is refused (empty text when it is fine); OTHER is the
// sheet being renamed, which may keep its own name in another case.
std::string CheckSheetName(const BookModel& book, const std::string& utf8, const SheetModel* self);

// Between the file's serial day numbers and automation dates. The serial
// form of a date that the file cannot hold is no value.
double SerialToDate(double serial, bool date1904);
std::optional<double> DateToSerial(double date, bool date1904);

}  // namespace platform::xlsx
