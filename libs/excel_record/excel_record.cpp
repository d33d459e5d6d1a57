/*
 * Keeps the last Excel sheet noted through the machine's hook, and finds the workbook record of
 * any value through its type's ExcelRecordSource.
 */
#include "libs/excel_record/excel_record.h"

#include "engine/values/var.h"
#include "engine/vm/excel_sheet.h"

namespace {

std::string& Sheet() {
    static std::string sheet;
    return sheet;
}

}  // namespace

Rec_Excel* ExcelRecordOf(_VAR_* Value) {
    if (!Value || !Value->ValueType || !Value->Data) return nullptr;
    // A type that does not implement ExcelRecordSource gives no record.
    auto* source = dynamic_cast<ExcelRecordSource*>(Value->ValueType);
    return source ? source->ExcelRecord(Value) : nullptr;
}

void NoteExcelSheet(_VAR_* Value) {
    if (const Rec_Excel* rec = ExcelRecordOf(Value)) Sheet() = rec->SheetName;
}

const std::string& LastExcelSheet() { return Sheet(); }

void ClearLastExcelSheet() { Sheet().clear(); }

void ExcelRecordStartup() { IndexedTargetHook = &NoteExcelSheet; }

void ExcelRecordShutdown() {
    IndexedTargetHook = nullptr;
    ClearLastExcelSheet();
}
