// Costs of the ring list's positional access and name lookup, and of one
// operation on a value through its wrapper (a push and a pop on the
// current-value stack).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/values/engine_startup.h"
#include "engine/values/literals.h"
#include "engine/values/name_tables.h"
#include "foundation/ring/graf_array.h"

namespace {

void FillRing(GrafArray& g, int n) {
    for (int i = 0; i < n; ++i) g.Add(std::to_string(i), nullptr);
}

// Alternating far positions: GoTo picks the nearest starting point.
void BM_RingGoTo(benchmark::State& state) {
    GrafArray g;
    const int n = static_cast<int>(state.range(0));
    FillRing(g, n);
    int i = 0;
    for (auto _ : state) {
        g.GoTo((i * 7919) % n);
        ++i;
        benchmark::DoNotOptimize(g.Cursor);
    }
}
BENCHMARK(BM_RingGoTo)->Arg(10)->Arg(100)->Arg(10000);

// A name at the cursor costs nothing; a name elsewhere is a linear search.
void BM_RingLocate(benchmark::State& state) {
    GrafArray g;
    const int n = static_cast<int>(state.range(0));
    FillRing(g, n);
    const std::string a = "0", b = std::to_string(n - 1);
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.Locate(flip ? a : b));
        if (state.range(1)) flip = !flip;
    }
}
BENCHMARK(BM_RingLocate)->Args({1000, 0})->Args({1000, 1});

class Engine {
public:
    Engine() { EngineStartup("bench"); }
    ~Engine() { EngineShutdown(); }
};

void BM_WrapperDispatch(benchmark::State& state) {
    Engine engine;
    VarPtr a(NewNilVar()), b(NewNilVar());
    for (auto _ : state) benchmark::DoNotOptimize(a->IsEqual(b.get()));
}
BENCHMARK(BM_WrapperDispatch);

void BM_TableGetByName(benchmark::State& state) {
    Engine engine;
    GrafVarArray t;
    for (int i = 0; i < 100; ++i) t.Add(std::to_string(i), nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(t.Get("50"));
}
BENCHMARK(BM_TableGetByName);

void BM_TableDump(benchmark::State& state) {
    Engine engine;
    GrafVarArray t;
    for (int i = 0; i < 100; ++i) t.Add(std::to_string(i), nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(t.Dump());
}
BENCHMARK(BM_TableDump);

}  // namespace

BENCHMARK_MAIN();
