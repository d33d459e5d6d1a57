#include "libs/odbc/statement_watch.h"

#include <chrono>

#include "platform/console/stop_signals.h"

namespace {

// How often the watch cancels the running call once a stop came: well
// within the second in which a stopped run is to end.
constexpr std::chrono::milliseconds kLook{20};

}  // namespace

StatementWatch::StatementWatch(const ODBCClient& api)
    : api_(api), thread_(platform::ThreadWithoutStopSignals([this] { Watch(); })) {}

StatementWatch::~StatementWatch() {
    ending_.store(true);
    platform::WakeStopSleepers();
    thread_.join();
}

bool StatementWatch::Enter(SQLHSTMT statement) {
    if (platform::StopSignal() != 0) return false;
    // Seen by the thread at its next look after a stop; nothing waits on it.
    running_.store(statement, std::memory_order_release);
    return true;
}

void StatementWatch::Leave() {
    // Either the thread sees the statement cleared at its next look, or
    // this sees it cancelling and waits for the cancel under way (both are
    // sequentially consistent, so one of them sees the other's store).
    running_.store(SQL_NULL_HSTMT);
    if (cancelling_.load()) std::lock_guard<std::mutex> lock(cancel_);
}

void StatementWatch::Watch() {
    for (;;) {
        // Asleep until a stop comes or the owner ends the watch.
        for (;;) {
            const uint32_t seen = platform::StopWakeCount();
            if (ending_.load()) return;
            if (platform::StopSignal() != 0) break;
            platform::SleepWhileNoWake(seen);
        }
        cancelling_.store(true);
        // Cancelled again at every look while a call runs: a cancel that
        // came just before the call reached the driver cut nothing, and a
        // call may begin after the stop came (its Enter looked just
        // before). Back to sleep once the stop is forgotten.
        for (;;) {
            const uint32_t seen = platform::StopWakeCount();
            if (ending_.load()) return;
            if (platform::StopSignal() == 0) break;
            {
                std::lock_guard<std::mutex> lock(cancel_);
                const SQLHSTMT running = running_.load();
                if (running != SQL_NULL_HSTMT && api_.SQLCancel) api_.SQLCancel(running);
            }
            platform::SleepWhileNoWake(seen, kLook);
        }
        cancelling_.store(false);
    }
}
