#include "platform/console/stop_signals.h"

#include <linux/futex.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <initializer_list>
#include <utility>

namespace platform {

namespace {

// Bumped by every stop signal and every WakeStopSleepers; the sleepers
// wait on it as a futex, which the handler may wake (a system call, safe
// in a handler where a condition variable is not).
std::atomic<uint32_t> gWakes{0};
static_assert(sizeof gWakes == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

uint32_t* WakeWord() { return reinterpret_cast<uint32_t*>(&gWakes); }

void WakeAll() {
    gWakes.fetch_add(1, std::memory_order_seq_cst);
    ::syscall(SYS_futex, WakeWord(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void NoteStop(int signal) {
    const int saved = errno;
    detail::gStop.store(signal, std::memory_order_seq_cst);
    WakeAll();
    errno = saved;
}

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
    // their own). The handler is reset to the default as it starts, so the
    // same signal again ends the program; each signal is reset apart.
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

std::thread ThreadWithoutStopSignals(std::function<void()> body) {
    // The new thread takes the mask of the one that makes it.
    const sigset_t stops = StopSet();
    sigset_t old;
    ::pthread_sigmask(SIG_BLOCK, &stops, &old);
    struct Restore {
        const sigset_t& old;
        ~Restore() { ::pthread_sigmask(SIG_SETMASK, &old, nullptr); }
    } restore{old};
    return std::thread(std::move(body));
}

uint32_t StopWakeCount() { return gWakes.load(std::memory_order_seq_cst); }

void SleepWhileNoWake(uint32_t seen, std::chrono::milliseconds limit) {
    timespec t{};
    const timespec* timeout = nullptr;
    if (limit != std::chrono::milliseconds::max()) {
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(limit);
        t = {static_cast<time_t>(s.count()), static_cast<long>(std::chrono::nanoseconds(limit - s).count())};
        timeout = &t;
    }
    // Returns at once when the count is no longer SEEN; a spurious wake is
    // a short sleep, which the callers allow for.
    ::syscall(SYS_futex, WakeWord(), FUTEX_WAIT_PRIVATE, seen, timeout, nullptr, 0);
}

void WakeStopSleepers() { WakeAll(); }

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
