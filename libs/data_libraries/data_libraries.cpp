#include "libs/data_libraries/data_libraries.h"

#include "libs/dbf_objects/class_dbf.h"
#include "libs/dbf_objects/var_dbf.h"
#include "libs/excel_objects/class_excel.h"
#include "libs/excel_objects/var_excel.h"
#include "libs/excel_objects/var_excel_format.h"
#include "libs/excel_record/excel_record.h"
#include "libs/views/base_db.h"

// The types first, then the System entries of the creators. The machine
// tells the workbook record which sheet a statement indexed last.
void StartDataLibraries() {
    ExcelRecordStartup();
    ViewsStartup();
    DbfObjectsStartup();
    VarExcelStartup();
    VarExcelFormatStartup();
    DbfCreatorStartup();
    ClassExcelStartup();
}

void ShutDownDataLibraries() {
    ClassExcelShutdown();
    DbfCreatorShutdown();
    VarExcelFormatShutdown();
    VarExcelShutdown();
    DbfObjectsShutdown();
    ViewsShutdown();
    ExcelRecordShutdown();
}
