// The common jobs every script runs through, the trace off, for comparing
// two builds: each program built from its own tree runs the same jobs, and
// a caller alternates the two (tools of its own). Printed per job: the
// seconds of the best of three rounds (or of those asked for).
// - `each` and `a[i]` walks over an array of N integers: the fill and walk
//   less the fill alone;
// - a fill whose loop body ends with the append;
// - a dBase table of N records read into an array by `for (r in db)`.
// Usage: bench_vm_common N [rounds, 3 unless given: 1 for a slow build]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/builtins/builtins.h"
#include "engine/compiler/func_var.h"
#include "engine/values/engine_startup.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"
#include "libs/data_libraries/data_libraries.h"

namespace {

double Seconds(const std::string& source) {
    std::unique_ptr<CFuncVar> script = CFuncVar::Create("bench", source);
    const auto start = std::chrono::steady_clock::now();
    { VarPtr result(Run(*script, nullptr)); }
    return benchsupport::Seconds(std::chrono::steady_clock::now() - start);
}

int rounds = 3;

double Best(const std::string& source) {
    double best = Seconds(source);
    for (int round = 1; round < rounds; ++round) best = std::min(best, Seconds(source));
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 20000;
    if (argc > 2) rounds = std::max(1, std::atoi(argv[2]));
    const std::string count = std::to_string(n);
    EngineStartup("bench");
    StartDataLibraries();
    ScriptRunStartup();
    Trace().SetEnabled(false);
    const std::string fill = "a = []; i = 0; while i < " + count + " do { a += i; i += 1; } s = 0; ";
    const double filled = Best(fill);
    std::printf("%-28s %8ld %10.4f\n", "each walk", n, Best(fill + "each (v in a) s += v;") - filled);
    std::printf("%-28s %8ld %10.4f\n", "a[i] walk", n,
                Best(fill + "i = 0; while i < " + count + " do { s += a[i]; i += 1; }") - filled);
    std::printf("%-28s %8ld %10.4f\n", "fill ending with the append", n,
                Best("a = []; i = 0; while i < " + count + " do { i += 1; a += i; }"));
    benchsupport::Folder tables("vm_common_dbf");
    const std::string table = tables.path + "/t";
    Seconds("DBF.Create('" + table + "', ['SUM' :> 'N,10,2']); db = DBF('" + table + "'); i = 0; while i < " + count +
            " do { db.Insert.Line(i); i += 1; } db.Close;");
    std::printf("%-28s %8ld %10.4f\n", "table read into an array", n,
                Best("db = DBF('" + table + "'); a = []; for (r in db) a += db.SUM; db.Close;"));
    return 0;
}
