// Ending a run on SIGTERM, SIGINT or SIGHUP the way its normal end does.
// The handler only notes the signal; the machine looks for it between
// instructions and raises an error, so the run unwinds and closes what it
// opened. The waits of a run (a console read, a pause between attempts, a
// database statement) look for it too, so that a run stopped while it
// waits ends at once. The handler is reset as it starts (SA_RESETHAND):
// the same signal again ends the program at once by its default action,
// while another of the three is only noted again.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <thread>

namespace platform {

void CatchStopSignals();

namespace detail {
// Set by the handler; lock-free, so the handler may store it and other
// threads (a statement's watch) may read it.
inline std::atomic<int> gStop{0};
static_assert(std::atomic<int>::is_always_lock_free);
}  // namespace detail

// The stop signal caught; 0 while none was. Read before every instruction,
// so it is inline.
inline int StopSignal() { return detail::gStop.load(std::memory_order_relaxed); }

// The text of a stop signal's error.
const char* StopSignalText(int signal);

// Raised by a wait that a stop signal cut short; its text is the signal's.
class StopRequested : public std::runtime_error {
public:
    explicit StopRequested(int signal) : std::runtime_error(StopSignalText(signal)) {}
};

// Waits until FD has input (or its end, or an error) to read. False when a
// stop signal came before or comes meanwhile; a signal between the check
// and the wait is not missed.
bool WaitForInput(int fd);

// Sleeps for PAUSE; false, at once, when a stop signal came before or
// comes meanwhile.
bool PauseUnlessStopped(std::chrono::milliseconds pause);

// A thread that acts on a stop for the others (a statement's watch)
// starts with the stop signals blocked, so that they reach the threads
// whose waits look for them, and sleeps on a wake count that the handler
// bumps: take the count, look at what is waited for, then sleep unless the
// count moved since.
std::thread ThreadWithoutStopSignals(std::function<void()> body);
uint32_t StopWakeCount();
// Sleeps while the wake count is SEEN, for at most LIMIT (none: no limit).
void SleepWhileNoWake(uint32_t seen, std::chrono::milliseconds limit = std::chrono::milliseconds::max());
// Wakes the sleepers as a stop signal does, so that one can see that it
// is to end.
void WakeStopSleepers();

// Ends the program by SIGNAL with its default action, so that the caller
// sees how the run ended.
[[noreturn]] void EndBySignal(int signal);

}  // namespace platform
