// Start-up and shut-down of the data libraries: the value types of dBase
// tables, workbooks, query results and their views, and the creators
// "DBF", "Excel" and "ODBC" in the System table. The start-up runs after
// the engine's types and tables and before the tree values; the shut-down
// runs after the engine's tables are released and before its types go.
#pragma once

void StartDataLibraries();
// Raises, after every step has run, when a table left open could not be
// closed whole.
void ShutDownDataLibraries();
