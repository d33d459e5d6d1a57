// A script reading 100,000 records by field name through DBF, run by the
// script program, against shapelib's dbfopen doing the same walk (a name
// looked up for every field read, as the script does). The program keeps
// its trace of every executed instruction: once in its files, once with
// those files pointing to /dev/null. The times of the script include the
// program's start, a few milliseconds. The ratios to shapelib are printed
// at the end.
#include <benchmark/benchmark.h>
#include <shapefil.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "foundation/dbf/dbf_data.h"
#include "foundation/dbf/dbf_tables.h"

namespace {

constexpr int kRecords = 100000;

// One folder for the run, removed at exit.
const std::string& Dir() {
    static benchsupport::Folder f("dbf_objects_bench");
    return f.path;
}

// Seconds per iteration of each benchmark, for the ratios.
std::map<std::string, double>& Seconds() {
    static std::map<std::string, double> s;
    return s;
}

// NAME C 20, SUM N 12.2, DAY D, written once by the engine.
void MakeTable() {
    static bool made = false;
    if (made) return;
    made = true;
    DBFLogFlag = false;
    TDBF_Fields f;
    AddField(f, "NAME", 'C', 20, 0, false);
    AddField(f, "SUM", 'N', 12, 2, false);
    AddField(f, "DAY", 'D', 8, 0, false);
    const std::string base = Dir() + "/read";
    CreateBase(base, f, false);
    TDBF_Data d;
    d.Open(base, "rw", okOnce, true, true);
    for (int i = 0; i < kRecords; ++i) {
        d.Append(true);
        d.SetFieldByName("NAME", platform::Variant::FromString("name " + std::to_string(i)));
        d.SetFieldByName("SUM", platform::Variant::FromDouble(i * 0.25));
        d.SetFieldByName("DAY", platform::Variant::FromDate(40000 + i % 3000));
        d.WriteCurrent(false, false);
    }
    d.Close();
    std::ofstream(Dir() + "/read.script") << "db = DBF('read', 'r'); s = 0;\n"
                                             "for (r in db) { n = r.NAME; s += r.SUM; d = r.DAY; }\n"
                                             "Output(s);\n";
}

using benchsupport::TraceName;

// The trace files of the run: removed, or made links to /dev/null.
void PrepareTrace(bool devNull) {
    for (int n = -1; n < 256; ++n) {
        const std::string p = Dir() + "/" + TraceName(n);
        std::filesystem::remove(p);
        if (devNull) std::filesystem::create_symlink("/dev/null", p);
    }
}

void RunScript(benchmark::State& state, bool devNull) {
    MakeTable();
    for (auto _ : state) {
        PrepareTrace(devNull);
        const auto start = std::chrono::steady_clock::now();
        const int rc = std::system(("cd " + Dir() + " && " SCRIPT_BINARY " read.script >/dev/null").c_str());
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (rc != 0) state.SkipWithError("the script failed");
        state.SetIterationTime(s);
    }
    PrepareTrace(false);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ScriptReadByName(benchmark::State& state) { RunScript(state, false); }
BENCHMARK(BM_ScriptReadByName)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ScriptReadByNameTraceToDevNull(benchmark::State& state) { RunScript(state, true); }
BENCHMARK(BM_ScriptReadByNameTraceToDevNull)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ShapelibReadByName(benchmark::State& state) {
    MakeTable();
    double sum = 0;
    for (auto _ : state) {
        DBFHandle h = DBFOpen((Dir() + "/read.dbf").c_str(), "rb");
        const int n = DBFGetRecordCount(h);
        for (int i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(DBFReadStringAttribute(h, i, DBFGetFieldIndex(h, "NAME")));
            sum += DBFReadDoubleAttribute(h, i, DBFGetFieldIndex(h, "SUM"));
            benchmark::DoNotOptimize(DBFReadStringAttribute(h, i, DBFGetFieldIndex(h, "DAY")));
        }
        DBFClose(h);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ShapelibReadByName)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's real time per iteration.
class Keeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) Seconds()[r.benchmark_name()] = r.GetAdjustedRealTime() / 1000.0;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    auto& s = Seconds();
    const std::string peer = "BM_ShapelibReadByName";
    if (s.count(peer) && s[peer] > 0)
        for (const char* name : {"BM_ScriptReadByName/iterations:3/manual_time",
                                 "BM_ScriptReadByNameTraceToDevNull/iterations:3/manual_time"})
            if (s.count(name)) std::printf("%s / shapelib: %.1f\n", name, s[name] / s[peer]);
    return 0;
}
