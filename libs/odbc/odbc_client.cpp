/*
 * Loads the ODBC driver manager with dlopen on the first use and binds its entry points into one
 * shared ODBCClient. It counts uses so that the library is closed only when the last use is given
 * back. Each successful ODBCLoadClient needs a matching ODBCReleaseClient. The shared Binding
 * holds the library handle, the count and the table of entry points.
 */
#include "libs/odbc/odbc_client.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

constexpr const char* kLoadError = "Can not load ODBC client. Is it installed? (libodbc.so.2)";

struct Binding {
    void* library = nullptr;
    int uses = 0;
    ODBCClient client;
};

Binding& TheBinding() {
    static Binding b;
    return b;
}

// RTLD_NODELETE keeps the code mapped after the last use: drivers the
// manager loaded may still hold pointers into it, and leak reports stay
// readable.
void* OpenLibrary() {
    const int flags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
    // A non-empty override variable is the only name tried; if it fails, the standard names are
    // not tried.
    if (const char* name = std::getenv(kODBCLibraryVariable); name != nullptr && *name != '\0')
        return dlopen(name, flags);
    // Without the override, the versioned name is tried first, then the unversioned one.
    if (void* h = dlopen("libodbc.so.2", flags))
        return h;
    return dlopen("libodbc.so", flags);
}

template <typename Fn>
bool Bind(void* library, const char* name, Fn& target) {
    target = reinterpret_cast<Fn>(dlsym(library, name));
    return target != nullptr;
}

// Binding stops at the first missing symbol, and the partly filled table is then discarded.
bool BindAll(void* lib, ODBCClient& c) {
    return Bind(lib, "SQLAllocHandle", c.SQLAllocHandle) &&
           Bind(lib, "SQLSetEnvAttr", c.SQLSetEnvAttr) &&
           Bind(lib, "SQLFreeHandle", c.SQLFreeHandle) &&
           Bind(lib, "SQLDriverConnectW", c.SQLDriverConnectW) &&
           Bind(lib, "SQLDisconnect", c.SQLDisconnect) &&
           Bind(lib, "SQLPrepareW", c.SQLPrepareW) &&
           Bind(lib, "SQLExecute", c.SQLExecute) &&
           Bind(lib, "SQLNumResultCols", c.SQLNumResultCols) &&
           Bind(lib, "SQLDescribeColW", c.SQLDescribeColW) &&
           Bind(lib, "SQLColAttributeW", c.SQLColAttributeW) &&
           Bind(lib, "SQLFetch", c.SQLFetch) &&
           Bind(lib, "SQLFetchScroll", c.SQLFetchScroll) &&
           Bind(lib, "SQLGetData", c.SQLGetData) &&
           Bind(lib, "SQLCancel", c.SQLCancel);
}

}  // namespace

const ODBCClient& ODBCLoadClient() {
    Binding& b = TheBinding();
    if (b.uses == 0) {
        void* lib = OpenLibrary();
        if (lib == nullptr)
            throw ODBCError(kLoadError);
        ODBCClient c;
        // When any entry point is missing the library is closed again and the use count stays at
        // 0.
        if (!BindAll(lib, c)) {
            dlclose(lib);
            throw ODBCError(kLoadError);
        }
        b.library = lib;
        b.client = c;
    }
    ++b.uses;
    return b.client;
}

void ODBCReleaseClient() {
    Binding& b = TheBinding();
    // A release with no use taken is ignored.
    if (b.uses == 0)
        return;
    if (--b.uses == 0) {
        dlclose(b.library);
        b.library = nullptr;
        // Resets every pointer to null, so the table matches an unloaded library.
        b.client = ODBCClient{};
    }
}
