// Binding of the ODBC 3 driver manager: the library is loaded at run time
// and every entry point the query layer calls is bound by name, so that a
// machine without a driver manager fails with a clear message instead of
// refusing to start the program at all. Texts cross the binding wide
// (UTF-16): the entry points that take or give names and statements are
// the wide ones.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <stdexcept>

// Raised when the driver manager cannot be loaded or the environment
// cannot be set up.
class ODBCError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ODBCClient {
    decltype(&::SQLAllocHandle) SQLAllocHandle = nullptr;
    decltype(&::SQLSetEnvAttr) SQLSetEnvAttr = nullptr;
    decltype(&::SQLFreeHandle) SQLFreeHandle = nullptr;
    decltype(&::SQLDriverConnectW) SQLDriverConnectW = nullptr;
    decltype(&::SQLDisconnect) SQLDisconnect = nullptr;
    decltype(&::SQLPrepareW) SQLPrepareW = nullptr;
    decltype(&::SQLExecute) SQLExecute = nullptr;
    decltype(&::SQLNumResultCols) SQLNumResultCols = nullptr;
    decltype(&::SQLDescribeColW) SQLDescribeColW = nullptr;
    decltype(&::SQLColAttributeW) SQLColAttributeW = nullptr;
    decltype(&::SQLFetch) SQLFetch = nullptr;
    decltype(&::SQLFetchScroll) SQLFetchScroll = nullptr;
    decltype(&::SQLGetData) SQLGetData = nullptr;
    decltype(&::SQLCancel) SQLCancel = nullptr;  // from another thread, while a call waits
};

// The environment variable that names another library to load in place of
// the platform's driver manager (tests use it to reach the failure path).
inline constexpr const char* kODBCLibraryVariable = "VEL_ODBC_LIBRARY";

// Takes one use of the driver manager, loading and binding it on the first
// use. Throws ODBCError "Can not load ODBC client. Is it installed?
// (libodbc.so.2)" when the library or one of its entry points is missing;
// the use is then not taken.
const ODBCClient& ODBCLoadClient();

// Gives one use back; the binding is dropped with the last one.
void ODBCReleaseClient();
