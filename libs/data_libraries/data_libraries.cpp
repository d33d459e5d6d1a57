#include "libs/data_libraries/data_libraries.h"

#include "libs/excel_record/excel_record.h"

// The machine tells the workbook record which sheet a statement indexed
// last.
void StartDataLibraries() { ExcelRecordStartup(); }

void ShutDownDataLibraries() { ExcelRecordShutdown(); }
