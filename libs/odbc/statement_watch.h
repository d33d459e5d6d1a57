// Cuts a query's wait on the driver short when the program is asked to
// stop. The calls that wait on the database (the execution, the fetches,
// the reads of values) go through Run; a thread of the watch looks for a
// stop signal meanwhile and asks the driver manager to cancel the running
// call (SQLCancel, which ODBC allows from another thread). Once a stop has
// come, Run makes no more calls on the statement, so the cancel never
// meets another call than the one it is to cut, and the statement is left
// for its owner to free once the watch is gone.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "libs/odbc/odbc_client.h"

class StatementWatch {
public:
    StatementWatch(const ODBCClient& api, SQLHSTMT statement);
    ~StatementWatch();  // ends the watch's thread
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    SQLHSTMT Statement() const { return statement_; }

    // Makes CALL on the statement and gives its code; SQL_ERROR without
    // making it once a stop has come.
    template <typename Call>
    SQLRETURN Run(Call call) {
        if (!Enter()) return SQL_ERROR;
        const SQLRETURN rc = call();
        Leave();
        return rc;
    }

private:
    bool Enter();
    void Leave();
    void Watch();

    const ODBCClient& api_;
    SQLHSTMT statement_;
    std::mutex mutex_;  // over busy_ and ending_, and every cancel
    std::condition_variable wake_;
    bool busy_ = false;    // a call on the statement is running
    bool ending_ = false;  // the owner ends the watch
    std::thread thread_;
};
