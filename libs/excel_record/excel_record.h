// The storage record of an Excel workbook value, and the last Excel sheet:
// the sheet of the last workbook value that a statement indexed or sliced
// as its assignment target. The machine gives the notice through the hook
// that ExcelRecordStartup registers; the table views read the sheet.
//
// Apart from the automation layer (libs/excel), which knows nothing of
// script values.
#pragma once

#include <cstdint>
#include <string>

class _VAR_;

// Shared by the copies of one workbook value.
struct Rec_Excel {
    std::string BookName;   // the workbook's name without its folder
    std::string SheetName;  // the current sheet; empty until first filled
    int32_t Row = 0;        // the current sheet row (1-based); 0 in a new value
};

// Implemented by the type object of Excel workbook values, and so by every
// type derived from it: the record of a value of that type, none when the
// workbook is closed.
class ExcelRecordSource {
public:
    virtual ~ExcelRecordSource() = default;
    virtual Rec_Excel* ExcelRecord(_VAR_* Value) = 0;
};

// The record of VALUE; none when VALUE is missing, is no workbook value or
// its workbook is closed (the value has no storage, or its type gives none).
Rec_Excel* ExcelRecordOf(_VAR_* Value);

// The machine's hook: when VALUE has a record, the last Excel sheet becomes
// its SheetName; otherwise nothing changes.
void NoteExcelSheet(_VAR_* Value);

// The last Excel sheet; empty at start.
const std::string& LastExcelSheet();
// Empties the last Excel sheet.
void ClearLastExcelSheet();

// The data libraries' start-up registers NoteExcelSheet with the machine;
// the shut-down takes it back and empties the last Excel sheet.
void ExcelRecordStartup();
void ExcelRecordShutdown();
