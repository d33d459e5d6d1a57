// The machine on a counting loop of about a million instructions: with the
// trace written to files, with the trace written to /dev/null (every file
// name of the trace is a link to it), and with the trace off.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/compiler/func_var.h"
#include "engine/values/engine_startup.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"

namespace {

constexpr const char* kLoop = "i = 0; while i < 100000 do i += 1;";

std::string MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vm_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

std::string TraceName(int number) {
    if (number < 0) return "resultTestRunVar.log";
    char name[32];
    std::snprintf(name, sizeof name, "resultTestRunVar%03d.log", number);
    return name;
}

// The instructions one run of SCRIPT executes: the trace entries, less the
// entries written after a nested part (those follow a level's result line).
uint64_t CountInstructions(CFuncVar& script) {
    const std::string folder = MakeFolder();
    Trace().SetFolder(folder);
    Trace().SetEnabled(true);
    Trace().Start();
    { VarPtr result(Run(script, nullptr)); }
    Trace().Close();
    uint64_t entries = 0;
    bool afterResult = false;
    for (int n = -1; n < 256; ++n) {
        std::ifstream in(folder + "/" + TraceName(n), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (line.find("~=result@= : ") != std::string::npos) afterResult = true;
            if (line.find("-> eip: ") != std::string::npos) {
                if (!afterResult) ++entries;
                afterResult = false;
            }
        }
    }
    std::filesystem::remove_all(folder);
    return entries;
}

struct Engine {
    Engine() { EngineStartup("bench"); }
    ~Engine() { EngineShutdown(); }
};

void RunLoop(benchmark::State& state, bool trace, bool toNull) {
    Engine engine;
    std::unique_ptr<CFuncVar> script = CFuncVar::Create("bench", kLoop);
    // Two shorter runs of the same loop give the count: a + b * iterations.
    std::unique_ptr<CFuncVar> one = CFuncVar::Create("probe", "i = 0; while i < 1000 do i += 1;");
    std::unique_ptr<CFuncVar> two = CFuncVar::Create("probe", "i = 0; while i < 2000 do i += 1;");
    const uint64_t i1 = CountInstructions(*one);
    const uint64_t perThousand = CountInstructions(*two) - i1;
    const uint64_t instructions = i1 + 99 * perThousand;

    const std::string folder = MakeFolder();
    if (toNull)
        for (int n = -1; n < 256; ++n)
            std::filesystem::create_symlink("/dev/null", folder + "/" + TraceName(n));
    Trace().SetFolder(folder);
    Trace().SetEnabled(trace);
    if (trace) Trace().Start();
    const uint64_t bytesBefore = Trace().TotalBytes();
    for (auto _ : state) {
        VarPtr result(Run(*script, nullptr));
        benchmark::DoNotOptimize(result.get());
        Trace().Flush();
    }
    const uint64_t bytes = Trace().TotalBytes() - bytesBefore;
    Trace().Close();
    Trace().SetEnabled(true);
    std::filesystem::remove_all(folder);
    state.counters["instructions"] = static_cast<double>(instructions);
    state.counters["instr/s"] = benchmark::Counter(static_cast<double>(instructions) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
    state.counters["trace_bytes/s"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
}

void BM_LoopTraceToFiles(benchmark::State& state) { RunLoop(state, true, false); }
void BM_LoopTraceToDevNull(benchmark::State& state) { RunLoop(state, true, true); }
void BM_LoopTraceOff(benchmark::State& state) { RunLoop(state, false, false); }

BENCHMARK(BM_LoopTraceToFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LoopTraceToDevNull)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LoopTraceOff)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
