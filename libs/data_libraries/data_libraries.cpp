#include "libs/data_libraries/data_libraries.h"

#include "libs/excel_objects/class_excel.h"
#include "libs/excel_objects/var_excel.h"
#include "libs/excel_objects/var_excel_format.h"
#include "libs/excel_record/excel_record.h"

// The types first, then the System entries of the creators. The machine
// tells the workbook record which sheet a statement indexed last.
void StartDataLibraries() {
    VarExcelStartup();
    VarExcelFormatStartup();
    ClassExcelStartup();
    ExcelRecordStartup();
}

void ShutDownDataLibraries() {
    ExcelRecordShutdown();
    ClassExcelShutdown();
    VarExcelFormatShutdown();
    VarExcelShutdown();
}
