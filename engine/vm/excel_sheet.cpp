#include "engine/vm/excel_sheet.h"

namespace {

std::string& Sheet() {
    static std::string sheet;
    return sheet;
}

}  // namespace

void RememberExcelSheet(_VAR_* Value) {
    if (!Value || !Value->ValueType) return;
    auto* source = dynamic_cast<ExcelRecordSource*>(Value->ValueType);
    if (!source) return;
    if (const Rec_Excel* rec = source->ExcelRecord(Value)) Sheet() = rec->SheetName;
}

const std::string& LastExcelSheet() { return Sheet(); }

void ClearLastExcelSheet() { Sheet().clear(); }
