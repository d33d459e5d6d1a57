// Waiting in a Qt test under GoogleTest: the event loop runs until a
// condition holds, and the test is told whether it did, so that a wait that
// ends without it fails the test where it stands.
#pragma once

#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace testsupport {

// Processes the application's events until HOLDS returns true or
// TIMEOUT_MS milliseconds pass; whether it held. HOLDS is asked once more
// after the last round of events, so a condition met at the deadline counts.
inline bool WaitUntil(const std::function<bool()>& holds, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (holds()) return true;
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);  // a condition on files or threads sends no event
    }
}

}  // namespace testsupport
