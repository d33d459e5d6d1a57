#!/usr/bin/env bash
# Installs what is missing, builds the test build (with sanitizers), compiles
# its sources once more with clang (syntax only) and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/tools/install-deps.sh" test
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEL_SANITIZE=ON -DVEL_TESTS=ON -DVEL_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
# The fuzz build's clang compiles every source once, syntax only, so that
# a compiler the project lists cannot break unseen.
"$root/tools/clang-syntax.sh" "$build"
# The tests get the sanitizers' options from their ctest properties
# (cmake/ProjectTargets.cmake); ASAN_OPTIONS, LSAN_OPTIONS or UBSAN_OPTIONS in
# the environment are added after them and win.
cd "$build"
exec ctest --output-on-failure -j "$(nproc)" "$@"
