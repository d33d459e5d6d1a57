// The peak memory of one script run by the engine in a child process of
// its own, the trace off, for the benchmarks that weigh what values cost.
#pragma once

#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/compiler/func_var.h"
#include "engine/values/engine_startup.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"

namespace benchsupport {

// Runs SOURCE in a child process; its peak resident size in KiB, -1 when
// it failed.
inline long EnginePeakKiB(const std::string& source) {
    return PeakKiBInChild([&] {
        EngineStartup("bench");
        Trace().SetEnabled(false);
        std::unique_ptr<CFuncVar> script = CFuncVar::Create("bench", source);
        { VarPtr result(Run(*script, nullptr)); }
        script.reset();
        EngineShutdown();
    });
}

}  // namespace benchsupport
