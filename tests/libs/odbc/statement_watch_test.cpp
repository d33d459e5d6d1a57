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

#include "libs/odbc/statement_watch.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> Threads() {
    std::set<std::string> tids;
    for (const auto& e : fs::directory_iterator("/proc/self/task")) tids.insert(e.path().filename().string());
    return tids;
}

// The mask of blocked signals of thread TID, from its status.
unsigned long long BlockedSignals(const std::string& tid) {
    std::ifstream in("/proc/self/task/" + tid + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    ADD_FAILURE() << "no SigBlk line for thread " << tid;
    return 0;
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
    const unsigned long long mask = BlockedSignals(*made.begin());
    for (int s : {SIGTERM, SIGINT, SIGHUP}) EXPECT_NE(mask & (1ull << (s - 1)), 0u) << "signal " << s;
    EXPECT_EQ(BlockedSignals(std::to_string(::gettid())), makerMask);
    // Calls run under it as they would without it.
    EXPECT_EQ(watch.Run(SQL_NULL_HSTMT, [] { return SQLRETURN{SQL_SUCCESS}; }), SQL_SUCCESS);
}

}  // namespace
