/*
 * Runs one command at a time on a worker thread. StartJob stores the job under the mutex and wakes
 * Execute, which runs the child without holding the lock, stores the result, sets Done and calls
 * the callback. Stop ends the loop and joins.
 */
#include "frontends/picker/script_thread.h"

#include <utility>

namespace picker {

// thread_ is the last member, so everything Execute touches is built before it starts.
TScriptThread::TScriptThread(ChildRunner& runner) : runner_(runner), thread_([this] { Execute(); }) {}

TScriptThread::~TScriptThread() { Stop(); }

void TScriptThread::StartJob(CommandLine cmd, std::function<void()> onDone) {
    {
        std::lock_guard lock(mutex_);
        result_ = ChildResult{};
        cmd_ = std::move(cmd);
        onDone_ = std::move(onDone);
        pending_ = true;
        done_.store(false, std::memory_order_release);
    }
    wake_.notify_one();
}

ChildResult TScriptThread::TakeResult() {
    std::lock_guard lock(mutex_);
    return std::move(result_);
}

void TScriptThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // Killing the child makes a Run in progress return, so the join below does not wait on it.
    runner_.KillRunning();
    if (thread_.joinable()) thread_.join();
}

void TScriptThread::Execute() {
    for (;;) {
        CommandLine cmd;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return pending_ || stopping_; });
            // Stopping wins over a pending job, which is then dropped.
            if (stopping_) return;
            pending_ = false;
            cmd = cmd_;
        }
        ChildResult result = runner_.Run(cmd);
        std::function<void()> onDone;
        {
            std::lock_guard lock(mutex_);
            result_ = std::move(result);
            onDone = std::move(onDone_);
            done_.store(true, std::memory_order_release);
        }
        // Called outside the lock, so the callback may call TakeResult without blocking.
        if (onDone) onDone();
    }
}

}  // namespace picker
