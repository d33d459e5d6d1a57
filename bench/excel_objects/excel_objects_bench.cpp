// A script that fills 10,000 cells (1,000 rows by 10 columns) one by one
// through a workbook value and saves the book, with the trace written to
// its files as the program writes it, with the trace written to /dev/null
// (every file name of the trace is a link to it) and with the trace off;
// against openpyxl filling and saving the same cells (the time the Python
// script measures itself, interpreter start left out). The counter
// "x_openpyxl" is the time of one run over openpyxl's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/builtins/hooks.h"
#include "engine/compiler/func_var.h"
#include "engine/values/engine_startup.h"
#include "engine/values/name_tables.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"
#include "libs/data_libraries/data_libraries.h"

namespace {

namespace fs = std::filesystem;

std::string MakeFolder() { return benchsupport::NewFolder("excel_objects_bench"); }

// Seconds openpyxl takes for the same cells, measured once; 0 when it did
// not run.
double OpenpyxlSeconds() {
    static const double seconds = [] {
        const std::string folder = MakeFolder();
        const std::string cmd = "/usr/bin/python3 '" PROJECT_SOURCE_DIR "/bench/excel_objects/openpyxl_fill.py' '" +
                                folder + "/openpyxl.xlsx'";
        double best = 0;
        for (int i = 0; i < 3; ++i) {
            FILE* p = popen(cmd.c_str(), "r");
            char buf[64] = {};
            const bool ok = p && std::fgets(buf, sizeof buf, p) != nullptr;
            if (p) pclose(p);
            if (!ok) break;
            const double t = std::atof(buf);
            if (best == 0 || t < best) best = t;
        }
        fs::remove_all(folder);
        return best;
    }();
    return seconds;
}

struct Engine {
    Engine() {
        EngineStartup("bench");
        StartDataLibraries();
        // The creator's notices are not what is measured.
        OutputHook = [](GrafVarArray*) { return std::string(); };
    }
    ~Engine() {
        ReleaseEngineTables();
        ShutDownDataLibraries();
        EngineShutdown();
    }
};

enum class TraceTo { Files, DevNull, Off };

void FillAndSave(benchmark::State& state, TraceTo to) {
    const std::string folder = MakeFolder();
    const std::string book = folder + "/filled.xlsx";
    Engine engine;
    std::unique_ptr<CFuncVar> script =
        CFuncVar::Create("bench", "w = Excel('" + book +
                                      "');"
                                      "for (r = 1, 1000) { w.Position = r; for (c = 1, 10) w[c] = r * c; }"
                                      "w.Save; w.Close;");
    if (to == TraceTo::DevNull) benchsupport::TraceToDevNull(folder);
    Trace().SetFolder(folder);
    Trace().SetEnabled(to != TraceTo::Off);
    if (to != TraceTo::Off) Trace().Start();
    for (auto _ : state) {
        VarPtr result(Run(*script, nullptr));
        Trace().Flush();
        state.PauseTiming();
        fs::remove(book);
        state.ResumeTiming();
    }
    Trace().Close();
    Trace().SetEnabled(true);
    Trace().SetFolder(std::string());
    fs::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * 10000);
    if (const double py = OpenpyxlSeconds(); py > 0)
        state.counters["x_openpyxl"] = benchmark::Counter(py * static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ScriptFillTraceToFiles(benchmark::State& state) { FillAndSave(state, TraceTo::Files); }
void BM_ScriptFillTraceToDevNull(benchmark::State& state) { FillAndSave(state, TraceTo::DevNull); }
void BM_ScriptFillTraceOff(benchmark::State& state) { FillAndSave(state, TraceTo::Off); }

void BM_OpenpyxlFill(benchmark::State& state) {
    const std::string folder = MakeFolder();
    const std::string cmd = "/usr/bin/python3 '" PROJECT_SOURCE_DIR "/bench/excel_objects/openpyxl_fill.py' '" +
                            folder + "/openpyxl.xlsx'";
    for (auto _ : state) {
        FILE* p = popen(cmd.c_str(), "r");
        char buf[64] = {};
        const bool ok = p && std::fgets(buf, sizeof buf, p) != nullptr;
        if (p) pclose(p);
        if (!ok) {
            state.SkipWithError("openpyxl did not run");
            break;
        }
        state.SetIterationTime(std::atof(buf));
    }
    fs::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * 10000);
}

BENCHMARK(BM_ScriptFillTraceToFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScriptFillTraceToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScriptFillTraceOff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenpyxlFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
