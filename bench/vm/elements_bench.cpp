// What one array element costs, against Lua 5.4 in the same run:
// - bytes per element: the peak resident size of a run over its element
//   count N, at N = 100,000 and 1,000,000, for
//     * `a = Diap(1, N);` run by the built program with its trace on (the
//       trace files are links to /dev/null, so the entries are made and
//       written nowhere),
//     * an array filled with N integers by a loop, the trace off,
//     * the same fill in Lua;
//   each run is a process of its own, so that its peak is its own;
// - the seconds of an array filled with N integers and walked once (the
//   trace off) over the same in Lua: the best of three alternating rounds;
// - the seconds of one walk alone, by `for`, by `each` and by position
//   (`a[i]`), against the same walk in Lua: the best fill and walk less the
//   best fill, of three alternating rounds.
// Usage: bench_vm_elements [path of the script program]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/support/engine_peak.h"
#include "engine/compiler/func_var.h"
#include "engine/values/engine_startup.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"

#ifndef SCRIPT_PROGRAM
#define SCRIPT_PROGRAM "script"
#endif

namespace {

std::string Fill(long n) {
    return "a = []; i = 0; while i < " + std::to_string(n) + " do { a += i; i += 1; }";
}
std::string FillAndWalk(long n) { return Fill(n) + " s = 0; for (x in a) { s += x; }"; }
// The walks timed alone, each after the same fill, and Lua's.
struct Walk {
    const char* name;
    std::string (*script)(long n);
    std::string (*lua)(long n);
};
const Walk kWalks[] = {
    {"for", [](long) { return std::string(" s = 0; for (x in a) s += x;"); },
     [](long) { return std::string("; local s = 0; for _, x in ipairs(a) do s = s + x end"); }},
    {"each", [](long) { return std::string(" s = 0; each (x in a) s += x;"); },
     [](long) { return std::string("; local s = 0; for _, x in ipairs(a) do s = s + x end"); }},
    {"a[i]",
     [](long n) { return " s = 0; i = 0; while i < " + std::to_string(n) + " do { s += a[i]; i += 1; }"; },
     [](long n) {
         return "; local s = 0; local i = 0; while i < " + std::to_string(n) + " do s = s + a[i + 1]; i = i + 1 end";
     }},
};
std::string LuaFill(long n) {
    return "local a = {}; local i = 0; while i < " + std::to_string(n) + " do a[#a + 1] = i; i = i + 1 end";
}
std::string LuaFillAndWalk(long n) {
    return LuaFill(n) + "; local s = 0; local j = 1; while j <= #a do s = s + a[j]; j = j + 1 end";
}

long EnginePeakKiB(const std::string& source) {
    std::fflush(stdout);
    return benchsupport::EnginePeakKiB(source);
}

bool RunLuaOnce(const std::string& source) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    const bool ok = luaL_dostring(lua, source.c_str()) == LUA_OK;
    lua_close(lua);
    return ok;
}

long LuaPeakKiB(const std::string& source) {
    std::fflush(stdout);
    return benchsupport::PeakKiBInChild([&] {
        if (!RunLuaOnce(source)) throw std::runtime_error("lua failed");
    });
}

double EngineSeconds(const std::string& source) {
    std::unique_ptr<CFuncVar> script = CFuncVar::Create("bench", source);
    const auto start = std::chrono::steady_clock::now();
    { VarPtr result(Run(*script, nullptr)); }
    return benchsupport::Seconds(std::chrono::steady_clock::now() - start);
}

double LuaSeconds(const std::string& source) {
    const auto start = std::chrono::steady_clock::now();
    if (!RunLuaOnce(source)) return -1;
    return benchsupport::Seconds(std::chrono::steady_clock::now() - start);
}

double PerElement(long kib, long n) { return static_cast<double>(kib) * 1024.0 / static_cast<double>(n); }

}  // namespace

int main(int argc, char** argv) {
    // The runs start in folders of their own.
    const std::string program = std::filesystem::absolute(argc > 1 ? argv[1] : SCRIPT_PROGRAM).string();
    std::printf("bytes per element (peak RSS / N)\n");
    std::printf("%9s %14s %14s %14s\n", "N", "Diap traced", "fill", "Lua fill");
    for (long n : {100000L, 1000000L}) {
        const long diap = benchsupport::ProgramPeakKiB(program, "a = Diap(1, " + std::to_string(n) + ");");
        const long fill = EnginePeakKiB(Fill(n));
        const long lua = LuaPeakKiB(LuaFill(n));
        if (diap < 0 || fill < 0 || lua < 0) {
            std::fprintf(stderr, "a run failed: Diap %ld, fill %ld, Lua %ld\n", diap, fill, lua);
            return 1;
        }
        std::printf("%9ld %14.1f %14.1f %14.1f   (peaks %ld, %ld, %ld KiB)\n", n, PerElement(diap, n),
                    PerElement(fill, n), PerElement(lua, n), diap, fill, lua);
    }

    EngineStartup("bench");
    Trace().SetEnabled(false);
    std::printf("\nfill and walk, trace off (best of 3)\n");
    std::printf("%9s %12s %12s %8s\n", "N", "engine s", "Lua s", "ratio");
    for (long n : {100000L, 1000000L}) {
        double engine = -1, lua = -1;
        for (int round = 0; round < 3; ++round) {
            const double e = EngineSeconds(FillAndWalk(n));
            const double l = LuaSeconds(LuaFillAndWalk(n));
            if (l < 0) {
                std::fprintf(stderr, "the Lua run failed\n");
                return 1;
            }
            engine = engine < 0 ? e : std::min(engine, e);
            lua = lua < 0 ? l : std::min(lua, l);
        }
        std::printf("%9ld %12.4f %12.4f %8.2f\n", n, engine, lua, engine / lua);
    }

    std::printf("\none walk alone, trace off (best fill and walk less best fill, of 3)\n");
    std::printf("%9s %6s %12s %12s %8s\n", "N", "walk", "engine s", "Lua s", "ratio");
    for (long n : {100000L, 1000000L}) {
        for (const Walk& w : kWalks) {
            double fill = -1, walk = -1, luaFill = -1, luaWalk = -1;
            auto best = [](double& b, double t) { b = b < 0 ? t : std::min(b, t); };
            for (int round = 0; round < 3; ++round) {
                best(fill, EngineSeconds(Fill(n)));
                best(walk, EngineSeconds(Fill(n) + w.script(n)));
                best(luaFill, LuaSeconds(LuaFill(n)));
                best(luaWalk, LuaSeconds(LuaFill(n) + w.lua(n)));
            }
            const double e = walk - fill;
            const double l = luaWalk - luaFill;
            std::printf("%9ld %6s %12.4f %12.4f %8.2f\n", n, w.name, e, l, e / l);
        }
    }
    EngineShutdown();
    return 0;
}
