// The storage record of an Excel workbook value, and the last Excel sheet:
// the sheet of the last Excel value that a statement indexed or sliced as
// its assignment target. The machine gives the notice; the table views read
// the sheet.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/var.h"

// Shared by the copies of one workbook value.
struct Rec_Excel {
    std::string BookName;   // the workbook's name without its folder
    std::string SheetName;  // the current sheet; empty until first filled
    int32_t Row = 0;        // the current sheet row (1-based); 0 in a new value
};

// Implemented by the type object of Excel workbook values, and so by every
// type derived from it: the record of a value of that type.
class ExcelRecordSource {
public:
    virtual ~ExcelRecordSource() = default;
    virtual Rec_Excel* ExcelRecord(_VAR_* Value) = 0;
};

// When Value is given and its type is an Excel workbook type, the last
// Excel sheet becomes the SheetName of its record; otherwise nothing changes.
void RememberExcelSheet(_VAR_* Value);

// The last Excel sheet; empty at start.
const std::string& LastExcelSheet();

// Empties the last Excel sheet (the data libraries' shut-down).
void ClearLastExcelSheet();
