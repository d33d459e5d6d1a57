#include "platform/console/stop_signals.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace platform {

namespace {

void NoteStop(int signal) { detail::gStop.store(signal, std::memory_order_relaxed); }

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, s);
    return set;
}

// Polls FDS (none for a pause) until TIMEOUT (none: no limit) with the stop
// signals blocked until the poll itself lets them in, so that a signal
// after the check cuts the poll short instead of going unseen. False when
// a stop signal came.
bool PollUnlessStopped(pollfd* fds, nfds_t count, const timespec* timeout) {
    const sigset_t stops = StopSet();
    sigset_t old;
    ::pthread_sigmask(SIG_BLOCK, &stops, &old);
    bool stopped = StopSignal() != 0;
    if (!stopped) {
        for (;;) {
            const int n = ::ppoll(fds, count, timeout, &old);
            stopped = StopSignal() != 0;
            // Another signal's handler ran; a pause is then cut a little
            // short, which its callers allow for.
            if (n >= 0 || errno != EINTR || stopped || count == 0) break;
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return !stopped;
}

}  // namespace

void CatchStopSignals() {
    struct sigaction a {};
    a.sa_handler = NoteStop;
    sigemptyset(&a.sa_mask);
    // Interrupted system calls go on (the waits above see the signal on
    // their own); the second signal takes the default.
    a.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &a, nullptr);
}

const char* StopSignalText(int signal) {
    switch (signal) {
        case SIGTERM:
            return "The run was stopped by SIGTERM";
        case SIGINT:
            return "The run was stopped by SIGINT";
        case SIGHUP:
            return "The run was stopped by SIGHUP";
        default:
            return "The run was stopped by a signal";
    }
}

bool WaitForInput(int fd) {
    pollfd f{fd, POLLIN, 0};
    return PollUnlessStopped(&f, 1, nullptr);
}

bool PauseUnlessStopped(std::chrono::milliseconds pause) {
    if (pause <= std::chrono::milliseconds::zero()) return StopSignal() == 0;
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(pause);
    const timespec t{static_cast<time_t>(s.count()),
                     static_cast<long>(std::chrono::nanoseconds(pause - s).count())};
    return PollUnlessStopped(nullptr, 0, &t);
}

void EndBySignal(int signal) {
    struct sigaction a {};
    a.sa_handler = SIG_DFL;
    sigemptyset(&a.sa_mask);
    ::sigaction(signal, &a, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace platform
