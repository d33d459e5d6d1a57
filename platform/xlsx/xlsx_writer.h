// Writing the in-memory model as a workbook package (.xlsx): the modelled
// parts written anew, every other part of a book read from a file given
// back as it was read.
#pragma once

#include <string>

#include "platform/xlsx/workbook_model.h"

namespace platform::xlsx {

// The whole package. Sheets made here get their part names on the way.
std::string WorkbookBytes(BookModel& book);

// Saves the package whole as OS_PATH (see whole_file_save.h), so a failed
// save leaves the old file whole; afterwards the book holds the file.
// Refused when the file is read-only or another handle holds it. Fails
// with an automation error whose text names the file as SHOWN (1251).
void WriteWorkbookFile(BookModel& book, const std::string& osPath, const std::string& shown);

}  // namespace platform::xlsx
