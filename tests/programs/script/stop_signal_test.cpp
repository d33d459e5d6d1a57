// Runs of the program `script` stopped by a real signal while they wait:
// for a line of input (before and after a query), for a table another
// run holds, for a long query (SQLite's ODBC driver). The waits last seconds or without end; a stopped
// run says so on standard error at once, keeps its standard output and
// ends by the signal.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <iostream>
#include <filesystem>
#include <string>
#include <thread>

#include "run_script.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Holds table k until its input ends.
const char kHolder[] = "db = DBF('k');\nOutput('held ', db.IsOpen);\nInput('end');\n";

// Each says "ready" right before it waits.
const char kInput[] = "Output('ready');\nx = Input('name');\nOutput('after');\n";
// The table's open waits as long as the holder has it.
const char kHeldTable[] = "Output('ready');\ndb = DBF('k');\nOutput('after');\n";
// Minutes of work for SQLite.
const char kQuery[] =
    "p = ODBC.Param; p.Clear; p['Driver'] = 'SQLite3'; p['Database'] = 'q.db';\nOutput('ready');\n"
    "r = ODBC('WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) "
    "SELECT count(*) AS n FROM c');\nOutput('after');\n";
// A console read once a query has run: the query's watch is there, and
// the signal is still the read's.
const char kInputAfterQuery[] =
    "p = ODBC.Param; p.Clear; p['Driver'] = 'SQLite3'; p['Database'] = 'q.db';\n"
    "r = ODBC('SELECT 1 AS n');\nOutput('ready');\nx = Input('name');\nOutput('after');\n";

struct WaitCase {
    const char* what;
    const char* script;
    const char* statement;  // where standard error says it stopped
    int signal;
};

const WaitCase kCases[] = {
    {"Input", kInput, "x=Input('name' _])_ #=>;<=#", SIGTERM},
    {"Input", kInput, "x=Input('name' _])_ #=>;<=#", SIGINT},
    {"Input", kInput, "x=Input('name' _])_ #=>;<=#", SIGHUP},
    {"a held table", kHeldTable, "db=DBF('k' _])_ #=>;<=#", SIGTERM},
    {"a query", kQuery, "r=ODBC('WITH RECURSIVE", SIGTERM},
    {"a query", kQuery, "r=ODBC('WITH RECURSIVE", SIGHUP},
    {"Input after a query", kInputAfterQuery, "x=Input('name' _])_ #=>;<=#", SIGTERM},
    {"Input after a query", kInputAfterQuery, "x=Input('name' _])_ #=>;<=#", SIGINT},
};

std::string SignalName(int signal) {
    return signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
}

class StopSignals : public ::testing::Test {
protected:
    ProgramCopy copy_{SCRIPT_BINARY, "stop_signals"};
    const fs::path& dir_ = copy_.Dir();
};

TEST_F(StopSignals, AWaitingRunEndsByTheSignalAndSaysSo) {
    WriteFileBytes(dir_ / "make.script", "DBF.Create('k', ['N' :> 'N,8']);\n");
    ASSERT_EQ(RunProgram(copy_.Exe().string(), {"make.script"}, dir_).code, 0);
    WriteFileBytes(dir_ / "hold.script", kHolder);
    for (const WaitCase& c : kCases) {
        SCOPED_TRACE(std::string(c.what) + ", " + SignalName(c.signal));
        WriteFileBytes(dir_ / "wait.script", c.script);
        StartedProgram holder;
        if (c.script == kHeldTable) {
            holder = StartProgram(copy_.Exe().string(), {"hold.script"}, dir_, Stdin::Pipe, Stdout::Pipe, ".holder");
            ASSERT_NE(holder.ReadUntil("held True").find("held True"), std::string::npos) << holder.seen;
        }
        StartedProgram run = StartProgram(copy_.Exe().string(), {"wait.script"}, dir_);
        ASSERT_NE(run.ReadUntil("ready").find("ready"), std::string::npos) << run.seen;
        // Well into the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(::kill(run.pid, c.signal), 0);
        const Clock::time_point sent = Clock::now();
        // The error reaches standard error before the run shuts down.
        const std::string expected = "ERROR: The run was stopped by " + SignalName(c.signal) + "\r\n";
        while (ReadFileBytes(run.errFile).size() < expected.size() && Clock::now() - sent < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        // A run that went on waiting is not waited for.
        if (took >= std::chrono::seconds(10)) ::kill(run.pid, SIGKILL);
        // Uncut, the shortest of these waits lasts minutes.
        EXPECT_LT(took.count(), 2000);
        const ScriptRun r = run.Finish();
        EXPECT_EQ(r.signal, c.signal) << r.code;
        EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
        EXPECT_NE(r.err.find(c.statement), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("after"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(0, 21), "Programm Run\r\nready\r\n");
        if (holder.pid > 0) {
            const ScriptRun held = holder.Finish();
            EXPECT_EQ(held.code, 0) << held.err;
        }
        std::cout << "[ stopped  ] " << c.what << " by " << SignalName(c.signal) << ": its error after " << took.count()
                  << " ms\n";
    }
}

}  // namespace
