// Scripts against the SQLite ODBC driver. Speed: a script that fetches
// 100,000 rows of five columns and sums one of them, with the trace off and
// with the trace on and written to /dev/null (every file name of the trace
// is a link to it), against the same through Python's pyodbc; each the best
// of five runs, reported as ratios to the peer. Memory: the peak resident
// size of a script that runs 1,000 and 10,000 queries in a loop, each run a
// child process of its own; with every result freed with its last value the
// two peaks stay the same.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/compiler/func_var.h"
#include "engine/values/engine_startup.h"
#include "engine/values/name_tables.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"
#include "libs/data_libraries/data_libraries.h"
#include "libs/odbc/odbc_cmd.h"

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 5;

std::string MakeFolder() { return benchsupport::NewFolder("odbc_objects_bench"); }

// The database file with the table of 100,000 rows.
std::string MakeDatabase(const std::string& folder) {
    const std::string file = folder + "/bench.db";
    TODBC ctx;
    ODBCInit(ctx);
    ODBCSetParam(ctx, "Driver", "SQLite3");
    ODBCSetParam(ctx, "Database", file);
    ODBCQuery(ctx, "CREATE TABLE t(id INTEGER, amount REAL, code VARCHAR(20), name TEXT, day DATE)");
    ODBCQuery(ctx, "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                       std::to_string(kRows) +
                       ") SELECT x, x * 1.25, 'C' || x, 'name of row ' || x, date('2024-01-01', '+' || (x - x / 365 * 365) "
                       "|| ' days') FROM c");
    return file;
}

std::string Connect(const std::string& db) {
    return "ODBC.Param['Driver'] = 'SQLite3'; ODBC.Param['Database'] = '" + db + "';";
}

struct Engine {
    Engine() {
        Trace().SetEnabled(false);
        EngineStartup("bench");
        StartDataLibraries();
    }
    ~Engine() {
        ReleaseEngineTables();
        ShutDownDataLibraries();
        EngineShutdown();
    }
};

// The best of the runs of the summing script, in seconds; the sum it
// printed in SUM.
double ScriptSum(const std::string& db, bool trace, std::string& sum) {
    const std::string folder = MakeFolder();
    benchsupport::TraceToDevNull(folder);
    Trace().SetFolder(folder);
    std::unique_ptr<CFuncVar> script =
        CFuncVar::Create("bench", Connect(db) +
                                      "r = ODBC('SELECT id, amount, code, name, day FROM t'); s = 0;"
                                      "r.<<; while !r.EOF do { s += r.amount; r.>; } $sum = s;");
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        Trace().SetEnabled(trace);
        if (trace) Trace().Start();
        const auto start = std::chrono::steady_clock::now();
        { VarPtr result(Run(*script, nullptr)); }
        if (trace) Trace().Flush();
        best = std::min(best, benchsupport::Seconds(std::chrono::steady_clock::now() - start));
        Trace().Close();
    }
    Trace().SetEnabled(false);
    Trace().SetFolder("");
    std::filesystem::remove_all(folder);
    VarPtr total(GlobalTable->Get("$sum"));
    sum = total->AsStr();
    return best;
}

// The best of the peer's runs, in seconds; -1 when it cannot run.
double PeerSum(const std::string& db, std::string& sum) {
    const std::string command = "/usr/bin/python3 '" PROJECT_SOURCE_DIR "/bench/odbc_objects/pyodbc_sum.py' "
                                "'Driver=SQLite3;Database=" + db + ";' 2>/dev/null";
    double total = 0;
    const double best = benchsupport::BestPeerRun(command, kRuns, &total);
    if (best >= 0) sum = std::to_string(total);
    return best;
}

// Peak resident size in KiB of a child that runs QUERIES queries in a
// script loop, each result dropped when the next takes its variable; -1
// when it failed.
long QueryLoopPeakKiB(const std::string& db, long queries) {
    return benchsupport::PeakKiBInChild([&] {
        Engine engine;
        std::unique_ptr<CFuncVar> script = CFuncVar::Create(
            "bench", Connect(db) + "i = 0; while i < " + std::to_string(queries) +
                         " do { r = ODBC('SELECT id, amount, code, name FROM t LIMIT 20'); i += 1; }");
        { VarPtr result(Run(*script, nullptr)); }
    });
}

}  // namespace

int main() {
    const std::string folder = MakeFolder();
    const std::string db = MakeDatabase(folder);
    int rc = 0;
    {
        std::string peerSum, offSum, onSum;
        const double peer = PeerSum(db, peerSum);
        double off, on;
        {
            Engine engine;
            off = ScriptSum(db, false, offSum);
            on = ScriptSum(db, true, onSum);
        }
        std::printf("fetch %d rows of five columns and sum one (best of %d)\n", kRows, kRuns);
        std::printf("%-28s %10s %10s %s\n", "", "seconds", "ratio", "sum");
        if (peer > 0)
            std::printf("%-28s %10.3f %10.2f %s\n", "pyodbc", peer, 1.0, peerSum.c_str());
        else
            std::printf("%-28s %10s (python3-pyodbc missing: tools/install-deps.sh bench)\n", "pyodbc", "-");
        auto row = [&](const char* name, double s, const std::string& sum) {
            if (peer > 0)
                std::printf("%-28s %10.3f %10.2f %s\n", name, s, s / peer, sum.c_str());
            else
                std::printf("%-28s %10.3f %10s %s\n", name, s, "-", sum.c_str());
        };
        row("script, trace off", off, offSum);
        row("script, trace to /dev/null", on, onSum);
    }
    std::printf("\npeak memory of a loop of queries (20 rows each)\n%10s %12s %8s\n", "queries", "peak KiB", "ratio");
    const long small = QueryLoopPeakKiB(db, 1000);
    const long large = QueryLoopPeakKiB(db, 10000);
    if (small <= 0 || large < 0) {
        std::fprintf(stderr, "a run failed\n");
        rc = 1;
    } else {
        std::printf("%10d %12ld %8.3f\n%10d %12ld %8.3f\n", 1000, small, 1.0, 10000, large,
                    static_cast<double>(large) / static_cast<double>(small));
    }
    std::filesystem::remove_all(folder);
    return rc;
}
