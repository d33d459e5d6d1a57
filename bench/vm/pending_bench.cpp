// What a statement's result costs where nothing reads it, the trace off
// unless said (the best of three alternating rounds):
// - a fill whose loop body ends with the append, `{ i += 1; a += i; }`, and
//   a for-in loop that appends each element of another array, at N and 4N:
//   the seconds, and the growth (seconds per element at 4N over those at
//   N; 1 when linear), beside the peer, the same fill with the append
//   first; and `for (r in db) a += db.SUM;` over a dBase table of N and 4N
//   records beside the same walk with a statement after the append;
// - the peak resident size of `a = Diap(1, 1000000); Output(1);` run by the
//   built program with its trace on (the trace files are links to
//   /dev/null) against `a = Diap(1, 1000000);` alone;
// - a helper script of 40 statements called 10,000 times through Include,
//   against the same statements run 10,000 times in a loop of one script;
// - the seconds of common jobs, for a comparison between builds: an array
//   of 20,000 integers filled and walked by `each` and by `a[i]`, and
//   100,000 appends.
// Usage: bench_vm_pending [path of the script program]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/builtins/builtins.h"
#include "engine/compiler/func_var.h"
#include "engine/values/engine_startup.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"
#include "libs/data_libraries/data_libraries.h"

#ifndef SCRIPT_PROGRAM
#define SCRIPT_PROGRAM "script"
#endif

namespace {

std::string AppendLast(long n) {
    return "a = []; i = 0; while i < " + std::to_string(n) + " do { i += 1; a += i; }";
}
std::string AppendFirst(long n) {
    return "a = []; i = 0; while i < " + std::to_string(n) + " do { a += i; i += 1; }";
}
std::string ForInAppend(long n) {
    return "b = Diap(1, " + std::to_string(n) + "); a = []; for (r in b) a += r;";
}

std::string FillThen(long n, const std::string& walk) {
    return "a = []; i = 0; while i < " + std::to_string(n) + " do { a += i; i += 1; } s = 0; " + walk;
}

// The helper's statements: a few of each kind a helper has.
std::string HelperBody() {
    std::string s = "x = Param[0]; s = 0; t = '';";
    for (int k = 0; k < 12; ++k) s += " s += x * " + std::to_string(k) + "; if s > 100 then s -= 100; t = s;";
    return s + " s;";
}

double Seconds(const std::string& source) {
    std::unique_ptr<CFuncVar> script = CFuncVar::Create("bench", source);
    const auto start = std::chrono::steady_clock::now();
    { VarPtr result(Run(*script, nullptr)); }
    return benchsupport::Seconds(std::chrono::steady_clock::now() - start);
}

// The best of three rounds of each of A and B, taken in turn.
void BestOfThree(const std::string& a, const std::string& b, double& sa, double& sb) {
    sa = sb = -1;
    for (int round = 0; round < 3; ++round) {
        const double x = Seconds(a);
        const double y = Seconds(b);
        sa = sa < 0 ? x : std::min(sa, x);
        sb = sb < 0 ? y : std::min(sb, y);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as it is measured
    const std::string program = std::filesystem::absolute(argc > 1 ? argv[1] : SCRIPT_PROGRAM).string();
    std::printf("peak RSS with the trace on (KiB)\n");
    const long alone = benchsupport::ProgramPeakKiB(program, "a = Diap(1, 1000000);");
    const long then = benchsupport::ProgramPeakKiB(program, "a = Diap(1, 1000000); Output(1);");
    if (alone < 0 || then < 0) {
        std::fprintf(stderr, "a run of %s failed\n", program.c_str());
        return 1;
    }
    std::printf("%40s %10ld\n%40s %10ld\n%40s %10.2f\n", "a = Diap(1, 1000000);", alone,
                "a = Diap(1, 1000000); Output(1);", then, "ratio", static_cast<double>(then) / alone);

    EngineStartup("bench");
    StartDataLibraries();
    ScriptRunStartup();
    Trace().SetEnabled(false);
    std::printf("\nappends, trace off (best of 3)\n");
    std::printf("%22s %8s %10s %10s %8s %8s\n", "loop", "N", "s", "peer s", "x peer", "growth");
    struct Row {
        const char* name;
        std::string (*source)(long);
        long n;
    };
    const Row rows[] = {{"append last", AppendLast, 16000}, {"for-in append", ForInAppend, 12000}};
    for (const Row& r : rows) {
        double base = 0;
        for (long n : {r.n, 4 * r.n}) {
            double s = 0, peer = 0;
            BestOfThree(r.source(n), AppendFirst(n), s, peer);
            const double perElement = s / static_cast<double>(n);
            if (n == r.n) base = perElement;
            std::printf("%22s %8ld %10.4f %10.4f %8.2f %8.2f\n", r.name, n, s, peer, s / peer, perElement / base);
        }
    }

    std::printf("\na dBase table walked, trace off (best of 3)\n");
    std::printf("%22s %8s %10s %10s %8s %8s\n", "loop", "N", "s", "peer s", "x peer", "growth");
    {
        benchsupport::Folder tables("vm_pending_dbf");
        double base = 0;
        for (long n : {6000L, 24000L}) {
            const std::string table = tables.path + "/t" + std::to_string(n);
            const std::string open = "db = DBF('" + table + "'); a = []; ";
            Seconds("DBF.Create('" + table + "', ['SUM' :> 'N,10,2']); db = DBF('" + table + "'); i = 0; while i < " +
                    std::to_string(n) + " do { db.Insert.Line(i); i += 1; } db.Close;");
            double s = 0, peer = 0;
            BestOfThree(open + "for (r in db) a += db.SUM; db.Close;",
                        open + "for (r in db) { a += db.SUM; x = 0; } db.Close;", s, peer);
            const double perElement = s / static_cast<double>(n);
            if (base == 0) base = perElement;
            std::printf("%22s %8ld %10.4f %10.4f %8.2f %8.2f\n", "for (r in db) append", n, s, peer, s / peer,
                        perElement / base);
        }
    }

    std::printf("\na helper of 40 statements, 10,000 calls, trace off (best of 3)\n");
    benchsupport::Folder folder("vm_pending");
    const std::string helper = folder.path + "/helper.script";
    std::ofstream(helper, std::ios::binary) << HelperBody();
    const std::string calls =
        "h = Include('" + helper + "'); i = 0; while i < 10000 do { y = h(i); i += 1; }";
    std::string body = HelperBody();
    body.replace(0, std::string("x = Param[0];").size(), "x = i;");
    const std::string inline_ = "i = 0; while i < 10000 do { " + body + " i += 1; }";
    double s = 0, peer = 0;
    BestOfThree(calls, inline_, s, peer);
    std::printf("%22s %10.4f\n%22s %10.4f\n%22s %10.2f\n", "Include calls s", s, "one loop s", peer, "ratio",
                s / peer);

    std::printf("\ncommon jobs, trace off (best of 3)\n");
    const struct {
        const char* name;
        std::string source;
    } jobs[] = {
        {"fill and each walk", FillThen(20000, "each (v in a) s += v;")},
        {"fill and a[i] walk", FillThen(20000, "i = 0; while i < 20000 do { s += a[i]; i += 1; }")},
        {"100,000 appends", AppendFirst(100000)},
    };
    for (const auto& j : jobs) {
        double best = -1;
        for (int round = 0; round < 3; ++round) {
            const double t = Seconds(j.source);
            best = best < 0 ? t : std::min(best, t);
        }
        std::printf("%22s %10.4f\n", j.name, best);
    }
    ReleaseEngineTables();
    ScriptRunShutdown();
    ShutDownDataLibraries();
    EngineShutdown();
    return 0;
}
