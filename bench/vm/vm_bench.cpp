// The machine against Lua 5.4 and its trace writer against dd, each pair
// in the same run:
// - a counting loop of about a million instructions with the trace written
//   to files, to /dev/null (every file name of the trace is a link to it)
//   and switched off, and dd writing as many bytes as the traced run from
//   /dev/zero into a new file in a folder like the trace's, in blocks of
//   250,000 bytes (trace_over_dd: the trace's bytes per second over dd's);
// - the counting loop, text appends and an array fill with the trace off,
//   against the same loops in Lua 5.4 (the time ratio);
// - text appends, array fills and stores and reads by key at N, 4N, 16N
//   and 64N elements with the trace off, which show how the cost grows with
//   the size of the value, the last two beside the same loops in Lua.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/support/bench_support.h"
#include "engine/compiler/func_var.h"
#include "engine/values/engine_startup.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"

namespace {

std::string CountLoop(long n) { return "i = 0; while i < " + std::to_string(n) + " do i += 1;"; }
std::string TextLoop(long n) {
    return "s = ''; i = 0; while i < " + std::to_string(n) + " do { s += 'ab'; i += 1; }";
}
std::string ArrayLoop(long n) {
    return "a = []; i = 0; while i < " + std::to_string(n) + " do { a += i; i += 1; }";
}
// Stores under N keys, then reads each of them back.
std::string KeyedLoop(long n) {
    const std::string count = std::to_string(n);
    return "a = []; i = 0; while i < " + count + " do { a[i] = i; i += 1; } i = 0; while i < " + count +
           " do { x = a[i]; i += 1; }";
}
std::string LuaCountLoop(long n) {
    return "local i = 0; while i < " + std::to_string(n) + " do i = i + 1 end";
}
std::string LuaTextLoop(long n) {
    return "local s = ''; local i = 0; while i < " + std::to_string(n) +
           " do s = s .. 'ab'; i = i + 1 end";
}
std::string LuaArrayLoop(long n) {
    return "local a = {}; local i = 0; while i < " + std::to_string(n) +
           " do a[#a + 1] = i; i = i + 1 end";
}

constexpr long kCount = 100000;
constexpr long kTexts = 20000;
constexpr long kArray = 2000;

std::string MakeFolder() { return benchsupport::NewFolder("vm_bench"); }
using benchsupport::TraceName;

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

// The bytes of one traced run of the counting loop and the rate at which
// the trace was written to files, measured once.
uint64_t gTraceBytesPerRun = 0;
double gTraceBytesPerSecond = 0;

void RunLoop(benchmark::State& state, bool trace, bool toNull) {
    Engine engine;
    std::unique_ptr<CFuncVar> script = CFuncVar::Create("bench", CountLoop(kCount));
    // Two shorter runs of the same loop give the count: a + b * iterations.
    std::unique_ptr<CFuncVar> one = CFuncVar::Create("probe", CountLoop(1000));
    std::unique_ptr<CFuncVar> two = CFuncVar::Create("probe", CountLoop(2000));
    const uint64_t i1 = CountInstructions(*one);
    const uint64_t perThousand = CountInstructions(*two) - i1;
    const uint64_t instructions = i1 + 99 * perThousand;

    const std::string folder = MakeFolder();
    if (toNull) benchsupport::TraceToDevNull(folder);
    Trace().SetFolder(folder);
    Trace().SetEnabled(trace);
    if (trace) Trace().Start();
    const uint64_t bytesBefore = Trace().TotalBytes();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        VarPtr result(Run(*script, nullptr));
        benchmark::DoNotOptimize(result.get());
        Trace().Flush();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t bytes = Trace().TotalBytes() - bytesBefore;
    if (trace && !toNull && seconds > 0) gTraceBytesPerSecond = static_cast<double>(bytes) / seconds;
    Trace().Close();
    Trace().SetEnabled(true);
    std::filesystem::remove_all(folder);
    if (trace && state.iterations() > 0) gTraceBytesPerRun = bytes / state.iterations();
    state.counters["instructions"] = static_cast<double>(instructions);
    state.counters["instr/s"] = benchmark::Counter(static_cast<double>(instructions) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
    state.counters["trace_bytes/s"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
}

void BM_LoopTraceToFiles(benchmark::State& state) { RunLoop(state, true, false); }
void BM_LoopTraceToDevNull(benchmark::State& state) { RunLoop(state, true, true); }
void BM_LoopTraceOff(benchmark::State& state) { RunLoop(state, false, false); }

extern "C" char** environ;

// dd writing as many bytes as one traced run writes from /dev/zero into a
// new file in a folder like the trace's, in blocks of the trace files'
// size, started straight from this process.
void BM_DdFromZero(benchmark::State& state) {
    const std::string folder = MakeFolder();
    const uint64_t bytes = gTraceBytesPerRun ? gTraceBytesPerRun : (uint64_t{200} << 20);
    const std::string target = folder + "/copy";
    std::string args[] = {"dd", "if=/dev/zero", "of=" + target, "bs=" + std::to_string(TraceLog::kRollOverSize),
                          "count=" + std::to_string(bytes), "iflag=count_bytes", "status=none"};
    char* argv[std::size(args) + 1] = {};
    for (std::size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
    double spent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(target);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawnp(&pid, "dd", nullptr, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("dd failed");
            break;
        }
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::filesystem::remove_all(folder);
    state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(bytes) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
    // The trace writer's bytes per second over dd's.
    if (spent > 0 && gTraceBytesPerSecond > 0)
        state.counters["trace_over_dd"] =
            gTraceBytesPerSecond / (static_cast<double>(bytes) * static_cast<double>(state.iterations()) / spent);
}

BENCHMARK(BM_LoopTraceToFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DdFromZero)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LoopTraceToDevNull)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LoopTraceOff)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// ---- the machine against Lua, the trace off ----

// With LOOP, one run before the timed ones, so that every timed run finds
// the heap as the run before it left it, and the seconds of the timed runs
// in *LOOP.
void RunScript(benchmark::State& state, const std::string& source, double* loop = nullptr) {
    Engine engine;
    Trace().SetEnabled(false);
    std::unique_ptr<CFuncVar> script = CFuncVar::Create("bench", source);
    if (loop) VarPtr(Run(*script, nullptr));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        VarPtr result(Run(*script, nullptr));
        benchmark::DoNotOptimize(result.get());
    }
    if (loop) *loop = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Trace().SetEnabled(true);
}

void RunLua(benchmark::State& state, const std::string& source, double* loop = nullptr) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_loadstring(lua, source.c_str()) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    if (loop) {
        lua_pushvalue(lua, -1);
        lua_pcall(lua, 0, 0, 0);
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        lua_pushvalue(lua, -1);
        if (lua_pcall(lua, 0, 0, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
    }
    if (loop) *loop = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lua_close(lua);
}

void BM_MachineCount(benchmark::State& state) { RunScript(state, CountLoop(kCount)); }
void BM_LuaCount(benchmark::State& state) { RunLua(state, LuaCountLoop(kCount)); }
void BM_MachineTexts(benchmark::State& state) { RunScript(state, TextLoop(kTexts)); }
void BM_LuaTexts(benchmark::State& state) { RunLua(state, LuaTextLoop(kTexts)); }
void BM_MachineArray(benchmark::State& state) { RunScript(state, ArrayLoop(kArray)); }
void BM_LuaArray(benchmark::State& state) { RunLua(state, LuaArrayLoop(kArray)); }

BENCHMARK(BM_MachineCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuaCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MachineTexts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuaTexts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MachineArray)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuaArray)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- growth with the value's size, the trace off ----

// The counter "growth" is the time per element over the time per element
// at the smallest size of the same benchmark (1 when linear); Lua 5.4 runs
// the same loops as the peer, the keyed one under text keys as here.
constexpr long kGrowthBase = 6250;

void RunGrowth(benchmark::State& state, const char* what, void (*run)(benchmark::State&, const std::string&, double*),
               const std::string& source) {
    static std::map<std::string, double> basePerElement;
    double spent = 0;
    run(state, source, &spent);
    const double perElement = spent / static_cast<double>(state.iterations()) / static_cast<double>(state.range(0));
    if (state.range(0) == kGrowthBase) basePerElement[what] = perElement;
    if (auto base = basePerElement.find(what); base != basePerElement.end())
        state.counters["growth"] = perElement / base->second;
}

std::string LuaKeyedLoop(long n) {
    const std::string count = std::to_string(n);
    return "local a = {}; local i = 0; while i < " + count + " do a[tostring(i)] = i; i = i + 1 end; i = 0; while i < " +
           count + " do local x = a[tostring(i)]; i = i + 1 end";
}

void BM_TextAppends(benchmark::State& state) { RunGrowth(state, "texts", RunScript, TextLoop(state.range(0))); }
void BM_ArrayFill(benchmark::State& state) { RunGrowth(state, "array", RunScript, ArrayLoop(state.range(0))); }
void BM_LuaArrayFill(benchmark::State& state) { RunGrowth(state, "lua array", RunLua, LuaArrayLoop(state.range(0))); }
void BM_KeyedStoreAndRead(benchmark::State& state) { RunGrowth(state, "keyed", RunScript, KeyedLoop(state.range(0))); }
void BM_LuaKeyedStoreAndRead(benchmark::State& state) {
    RunGrowth(state, "lua keyed", RunLua, LuaKeyedLoop(state.range(0)));
}

void GrowthSizes(benchmark::internal::Benchmark* b) {
    for (long n = kGrowthBase; n <= 64 * kGrowthBase; n *= 4) b->Arg(n);
    b->MinTime(0.5)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_TextAppends)->Apply(GrowthSizes);
BENCHMARK(BM_ArrayFill)->Apply(GrowthSizes);
BENCHMARK(BM_LuaArrayFill)->Apply(GrowthSizes);
BENCHMARK(BM_KeyedStoreAndRead)->Apply(GrowthSizes);
BENCHMARK(BM_LuaKeyedStoreAndRead)->Apply(GrowthSizes);

}  // namespace

BENCHMARK_MAIN();
