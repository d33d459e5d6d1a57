// Peak memory of a loop that fetches methods from temporaries and replaces
// an attribute on every turn, against a peer loop of the same number of
// turns that only adds integers. Each run is a child process of its own,
// so that its peak resident size (getrusage ru_maxrss) is its own. With
// one owner for every value, the ratio stays the same from 100,000 to
// 1,000,000 turns; a leak makes it grow with the turns.
#include <cstdio>
#include <string>

#include "bench/support/engine_peak.h"

namespace {

std::string MethodLoop(long turns) {
    return "x = 1; i = 0; while i < " + std::to_string(turns) +
           " do { fn = 'a,b'.Split; fp = [1, 2].Push; x.a = i; x.b = [i]; i += 1; }";
}

std::string PeerLoop(long turns) {
    return "x = 1; i = 0; while i < " + std::to_string(turns) + " do { x = x + 1; i += 1; }";
}

}  // namespace

int main() {
    std::printf("%10s %14s %14s %8s\n", "turns", "methods KiB", "peer KiB", "ratio");
    for (long turns : {100000L, 1000000L}) {
        const long methods = benchsupport::EnginePeakKiB(MethodLoop(turns));
        const long peer = benchsupport::EnginePeakKiB(PeerLoop(turns));
        if (methods < 0 || peer <= 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        std::printf("%10ld %14ld %14ld %8.3f\n", turns, methods, peer,
                    static_cast<double>(methods) / static_cast<double>(peer));
    }
    return 0;
}
