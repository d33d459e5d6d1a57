// Cuts a query's wait on the driver short when the program is asked to
// stop. The calls that wait on the database (the execution, the fetches,
// the reads of values) go through Run, which only notes the statement in
// an atomic before the call and clears it after: a fetched row costs no
// lock and wakes no thread. The watch's thread, which the stop signals
// never reach, sleeps until one of them comes; from then on, while the
// stop stands, it asks the driver manager to cancel the noted statement's
// call (SQLCancel, which ODBC allows from another thread). Once a stop has come, Run makes no
// more calls, so a cancel never meets another call than the one it is to
// cut.
#pragma once

#include <atomic>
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
    // The statement of the call that runs, if one does.
    std::atomic<SQLHSTMT> running_{SQL_NULL_HSTMT};
    // Set by the thread before its first cancel: from then on a call's end
    // waits for a cancel under way (the mutex), so that none runs past it.
    std::atomic<bool> cancelling_{false};
    std::atomic<bool> ending_{false};  // the owner ends the watch
    std::mutex cancel_;
    std::thread thread_;
};
