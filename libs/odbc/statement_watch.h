// Cuts a query's wait on the driver short when the program is asked to
// stop. The calls that wait on the database (the execution, the fetches,
// the reads of values) go through Run; a thread of the watch, awake only
// while such a call runs, looks for a stop signal meanwhile and asks the
// driver manager to cancel that call's statement (SQLCancel, which ODBC
// allows from another thread). Once a stop has come, Run makes no more
// calls, so a cancel never meets another call than the one it is to cut.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "libs/odbc/odbc_client.h"

class StatementWatch {
public:
    explicit StatementWatch(const ODBCClient& api);
    ~StatementWatch();  // ends the watch's thread
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    // Makes CALL on STATEMENT and gives its code; SQL_ERROR without making
    // it once a stop has come.
    template <typename Call>
    SQLRETURN Run(SQLHSTMT statement, Call call) {
        if (!Enter(statement)) return SQL_ERROR;
        const SQLRETURN rc = call();
        Leave();
        return rc;
    }

private:
    bool Enter(SQLHSTMT statement);
    void Leave();
    void Watch();

    const ODBCClient& api_;
    std::mutex mutex_;  // over running_ and ending_, and every cancel
    std::condition_variable wake_;
    SQLHSTMT running_ = SQL_NULL_HSTMT;  // the statement of the call that runs, if one does
    bool ending_ = false;                // the owner ends the watch
    std::thread thread_;
};
