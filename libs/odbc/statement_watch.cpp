#include "libs/odbc/statement_watch.h"

#include <chrono>

#include "platform/console/stop_signals.h"

namespace {

// How often the watch looks for a stop signal while a call runs: well
// within the second in which a stopped run is to end.
constexpr std::chrono::milliseconds kLook{20};

}  // namespace

StatementWatch::StatementWatch(const ODBCClient& api) : api_(api), thread_([this] { Watch(); }) {}

StatementWatch::~StatementWatch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool StatementWatch::Enter(SQLHSTMT statement) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (platform::StopSignal() != 0) return false;
        running_ = statement;
    }
    wake_.notify_one();
    return true;
}

void StatementWatch::Leave() {
    // Waits for a cancel under way, so that none runs past the call.
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = SQL_NULL_HSTMT;
}

void StatementWatch::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ending_) {
        if (running_ == SQL_NULL_HSTMT) {
            wake_.wait(lock);
            continue;
        }
        wake_.wait_for(lock, kLook);
        // Asked again at every look while the call runs: a cancel that came
        // just before the call reached the driver cut nothing.
        if (!ending_ && running_ != SQL_NULL_HSTMT && platform::StopSignal() != 0 && api_.SQLCancel)
            api_.SQLCancel(running_);
    }
}
