// The statement watch's thread: the stop signals never reach it, so they
// come to the thread whose wait looks for them (a signal that the watch's
// thread took would leave a console read asleep).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <chrono>

#include "libs/odbc/statement_watch.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> Threads() {
    std::set<std::string> tids;
    for (const auto& e : fs::directory_iterator("/proc/self/task")) tids.insert(e.path().filename().string());
    return tids;
}

// A line of thread TID's status, what follows NAME.
std::string StatusLine(const std::string& tid, const std::string& name) {
    std::ifstream in("/proc/self/task/" + tid + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name, 0) == 0) return line.substr(name.size());
    ADD_FAILURE() << "no " << name << " line for thread " << tid;
    return "0";
}

// The mask of blocked signals of thread TID.
unsigned long long BlockedSignals(const std::string& tid) { return std::stoull(StatusLine(tid, "SigBlk:"), nullptr, 16); }

// The mask of thread TID once it sleeps: a thread starts with every signal
// blocked until it sets its own mask.
unsigned long long SettledMask(const std::string& tid) {
    for (int i = 0; i < 200 && StatusLine(tid, "State:").find('S') == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return BlockedSignals(tid);
}

TEST(StatementWatch, ItsThreadBlocksTheStopSignalsAndTheMakerKeepsItsMask) {
    const std::set<std::string> before = Threads();
    const unsigned long long makerMask = BlockedSignals(std::to_string(::gettid()));
    ODBCClient api;
    StatementWatch watch(api);
    std::set<std::string> made;
    for (const std::string& tid : Threads())
        if (!before.count(tid)) made.insert(tid);
    ASSERT_EQ(made.size(), 1u);
    const unsigned long long mask = SettledMask(*made.begin());
    for (int s : {SIGTERM, SIGINT, SIGHUP}) EXPECT_NE(mask & (1ull << (s - 1)), 0u) << "signal " << s;
    EXPECT_EQ(BlockedSignals(std::to_string(::gettid())), makerMask);
    // Calls run under it as they would without it.
    EXPECT_EQ(watch.Run(SQL_NULL_HSTMT, [] { return SQLRETURN{SQL_SUCCESS}; }), SQL_SUCCESS);
}

}  // namespace
