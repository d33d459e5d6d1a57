// The worker that runs one script at a time as a child process, so that
// the window stays in its event loop meanwhile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/text/text_utils.h"
#include "frontends/picker/command_line.h"

namespace picker {

struct ChildResult {
    bool Started = false;  // false: the program could not be started
    std::string Program;   // the program looked for
    Ars Lines;             // its standard output, line by line (866)
    bool Failed = false;   // it ran and ended with an error or was killed
    std::string Failure;   // then what the user is shown of it (1251)
};

// Starts the child of a command line and waits for it.
class ChildRunner {
public:
    virtual ~ChildRunner() = default;
    // On the worker thread; returns when the child has ended.
    virtual ChildResult Run(const CommandLine& cmd) = 0;
    // From another thread: ends the running child's process group, if any,
    // and refuses every later Run (the program is closing).
    virtual void KillRunning() = 0;
};

class TScriptThread {
public:
    explicit TScriptThread(ChildRunner& runner);
    // Stops the worker: a running child is killed first.
    ~TScriptThread();
    TScriptThread(const TScriptThread&) = delete;
    TScriptThread& operator=(const TScriptThread&) = delete;

    // Hands over one job while the worker is idle. ONDONE runs on the
    // worker thread once the result is stored and Done is set.
    void StartJob(CommandLine cmd, std::function<void()> onDone);
    // True while idle or finished (acquire: the result is then visible).
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // The result of the finished job.
    ChildResult TakeResult();
    // Kills a running child and joins the worker; a job not yet begun is
    // dropped. Idempotent.
    void Stop();

private:
    void Execute();

    ChildRunner& runner_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> done_{true};
    bool pending_ = false;
    bool stopping_ = false;
    CommandLine cmd_;
    ChildResult result_;
    std::function<void()> onDone_;
    std::thread thread_;
};

}  // namespace picker
