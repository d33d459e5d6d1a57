#include "libs/data_libraries/data_libraries.h"

#include <exception>

#include "libs/dbf_objects/class_dbf.h"
#include "libs/dbf_objects/var_dbf.h"
#include "libs/excel_objects/class_excel.h"
#include "libs/excel_objects/var_excel.h"
#include "libs/excel_objects/var_excel_format.h"
#include "libs/excel_record/excel_record.h"
#include "libs/odbc_objects/class_odbc.h"
#include "libs/odbc_objects/var_odbc.h"
#include "libs/views/base_db.h"

// The machine tells the workbook record which sheet a statement indexed
// last. Then the type singletons, then the creators in the System table.
// A step that fails (the ODBC creator raises when the driver manager cannot
// be loaded) leaves the steps after it undone; every shut-down step below
// undoes only what its own start-up step made, so a failed start-up ends
// cleanly.
void StartDataLibraries() {
    ExcelRecordStartup();
    ViewsStartup();
    DbfObjectsStartup();
    VarExcelStartup();
    VarODBCStartup();
    VarExcelFormatStartup();
    DbfCreatorStartup();
    ClassExcelStartup();
    ClassODBCStartup();
}

void ShutDownDataLibraries() {
    ClassODBCShutdown();
    ClassExcelShutdown();
    DbfCreatorShutdown();
    VarExcelFormatShutdown();
    VarODBCShutdown();
    VarExcelShutdown();
    // A table whose header could not be written fails the run once the
    // rest is shut down.
    std::exception_ptr failed;
    try {
        DbfObjectsShutdown();
    } catch (...) {
        failed = std::current_exception();
    }
    ViewsShutdown();
    ExcelRecordShutdown();
    if (failed) std::rethrow_exception(failed);
}
