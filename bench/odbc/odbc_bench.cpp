// Fetching 100,000 rows of five columns from SQLite: through the layer, and
// through the driver manager's own command-line client in batch mode with
// its output thrown away.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "libs/odbc/odbc_cmd.h"

namespace {

constexpr int kRows = 100000;
const char* const kSelect = "SELECT id, amount, code, name, day FROM t";

// A database file with the test table, made once and removed at exit.
class Database {
public:
    Database() {
        // mkdtemp fills in the trailing XXXXXX of the template in place, so the string's buffer
        // must be writable and the pattern must end with those six characters.
        std::string tmpl = (std::filesystem::temp_directory_path() / "odbc-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        file_ = dir_ + "/bench.db";
        TODBC ctx;
        ODBCInit(ctx);
        Connect(ctx);
        ODBCQuery(ctx, "CREATE TABLE t(id INTEGER, amount REAL, code VARCHAR(20), name TEXT, day DATE)");
        // The recursive CTE counts x from 1 to kRows, one row each; for x = 3 the row is 3, 3.75,
        // 'C3', 'name of row 3' and the base date plus 3 days.
        ODBCQuery(ctx,
                  "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                      std::to_string(kRows) +
                      ") SELECT x, x * 1.25, 'C' || x, 'name of row ' || x, date('2024-01-01', '+' || (x % 365) || "
                      "' days') FROM c");
        // This script is fed to isql's standard input by BM_IsqlBatch.
        std::ofstream(dir_ + "/select.sql") << kSelect << "\n";
    }
    ~Database() {
        // The error code keeps remove_all from throwing out of a destructor at exit.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string ConnectionString() const { return "Driver=SQLite3;Database=" + file_ + ";"; }
    std::string Script() const { return dir_ + "/select.sql"; }

    void Connect(TODBC& ctx) const {
        ODBCSetParam(ctx, "Driver", "SQLite3");
        ODBCSetParam(ctx, "Database", file_);
    }

private:
    std::string dir_, file_;
};

// The function-local static is built on the first call, outside any timed loop, and is shared by
// both benchmarks.
const Database& TheDatabase() {
    static Database db;
    return db;
}

void BM_LayerQuery(benchmark::State& state) {
    const Database& db = TheDatabase();
    TODBC ctx;
    ODBCInit(ctx);
    db.Connect(ctx);
    for (auto _ : state) {
        auto r = ODBCQuery(ctx, kSelect);
        // Any other row count marks the benchmark as failed rather than timing a partial fetch.
        if (r->RowCount() != kRows) state.SkipWithError("short result");
        benchmark::DoNotOptimize(r);
    }
    // Each iteration fetches kRows rows, so the reported rate is rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LayerQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IsqlBatch(benchmark::State& state) {
    const Database& db = TheDatabase();
    const std::string conn = db.ConnectionString();
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            int in = open(db.Script().c_str(), O_RDONLY);
            // Output and errors are discarded so that terminal writes are not part of the timing.
            int out = open("/dev/null", O_WRONLY);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            execlp("isql", "isql", "-k", conn.c_str(), "-b", "-d,", static_cast<char*>(nullptr));
            // Reached only if exec fails; exit status 127 then trips the check after waitpid.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("isql failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
// The work happens in the child, so wall time is measured rather than the parent's CPU time.
BENCHMARK(BM_IsqlBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
