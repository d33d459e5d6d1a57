#include "platform/console/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace platform {

namespace detail {

volatile std::sig_atomic_t gStop = 0;

}  // namespace detail

namespace {

void NoteStop(int signal) { detail::gStop = signal; }

}  // namespace

void CatchStopSignals() {
    struct sigaction a {};
    a.sa_handler = NoteStop;
    sigemptyset(&a.sa_mask);
    // Interrupted system calls go on; the second signal takes the default.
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
