// Ending a run on SIGTERM, SIGINT or SIGHUP the way its normal end does.
// The handler only notes the signal; the machine looks for it between
// instructions and raises an error, so the run unwinds and closes what it
// opened. A second signal ends the program at once.
#pragma once

#include <csignal>

namespace platform {

void CatchStopSignals();

namespace detail {
extern volatile std::sig_atomic_t gStop;  // set by the handler
}  // namespace detail

// The stop signal caught; 0 while none was. Read before every instruction,
// so it is inline.
inline int StopSignal() { return detail::gStop; }

// The text of a stop signal's error.
const char* StopSignalText(int signal);

// Ends the program by SIGNAL with its default action, so that the caller
// sees how the run ended.
[[noreturn]] void EndBySignal(int signal);

}  // namespace platform
