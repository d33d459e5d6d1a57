// Peak memory of a loop that fetches methods from temporaries and replaces
// an attribute on every turn, against a peer loop of the same number of
// turns that only adds integers. Each run is a child process of its own,
// so that its peak resident size (getrusage ru_maxrss) is its own. With
// one owner for every value, the ratio stays the same from 100,000 to
// 1,000,000 turns; a leak makes it grow with the turns.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/compiler/func_var.h"
#include "engine/values/engine_startup.h"
#include "engine/vm/machine.h"
#include "engine/vm/trace_log.h"

namespace {

std::string MethodLoop(long turns) {
    return "x = 1; i = 0; while i < " + std::to_string(turns) +
           " do { fn = 'a,b'.Split; fp = [1, 2].Push; x.a = i; x.b = [i]; i += 1; }";
}

std::string PeerLoop(long turns) {
    return "x = 1; i = 0; while i < " + std::to_string(turns) + " do { x = x + 1; i += 1; }";
}

// Runs SOURCE in a child process; its peak resident size in KiB, -1 when
// it failed.
long PeakKiB(const std::string& source) {
    return benchsupport::PeakKiBInChild([&] {
        EngineStartup("bench");
        Trace().SetEnabled(false);
        std::unique_ptr<CFuncVar> script = CFuncVar::Create("bench", source);
        { VarPtr result(Run(*script, nullptr)); }
        script.reset();
        EngineShutdown();
    });
}

}  // namespace

int main() {
    std::printf("%10s %14s %14s %8s\n", "turns", "methods KiB", "peer KiB", "ratio");
    for (long turns : {100000L, 1000000L}) {
        const long methods = PeakKiB(MethodLoop(turns));
        const long peer = PeakKiB(PeerLoop(turns));
        if (methods < 0 || peer <= 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        std::printf("%10ld %14ld %14ld %8.3f\n", turns, methods, peer,
                    static_cast<double>(methods) / static_cast<double>(peer));
    }
    return 0;
}
