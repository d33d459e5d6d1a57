#include "libs/data_libraries/data_libraries.h"

#include "libs/dbf_objects/class_dbf.h"
#include "libs/dbf_objects/var_dbf.h"
#include "libs/excel_record/excel_record.h"
#include "libs/views/base_db.h"

// The machine tells the workbook record which sheet a statement indexed
// last.
void StartDataLibraries() {
    ExcelRecordStartup();
    ViewsStartup();
    DbfObjectsStartup();
    DbfCreatorStartup();
}

void ShutDownDataLibraries() {
    DbfCreatorShutdown();
    DbfObjectsShutdown();
    ViewsShutdown();
    ExcelRecordShutdown();
}
