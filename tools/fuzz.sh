#!/usr/bin/env bash
# Builds the fuzz targets with clang 16 in build/fuzz and runs them.
#
#   tools/fuzz.sh [-t SECONDS] [-j PARALLEL] [TARGET...]
#
# Each target (all of fuzz/CMakeLists.txt when none is named) runs for
# SECONDS (600 by default) in one job; PARALLEL targets (1 by default) run
# at the same time. A run starts from the seeds in fuzz/corpus/<target> and
# the inputs in fuzz/regressions/<target>, merges the new inputs it finds
# into a work corpus outside the repository and keeps going after a crash,
# saving every crashing input. The work folder is $VEL_FUZZ_WORK, by
# default ~/.cache/vel-fuzz:
#   corpus/<target>/   the work corpus, grown from run to run
#   crashes/<target>/  crash-*, leak-*, oom-* and timeout-* inputs
#   logs/<target>.log  the fuzzer's output; its last "#N:" line gives the
#                      executions and the oom/timeout/crash counts
# A crashing input replays with build/fuzz/fuzz/fuzz_<target> <file> (an
# absolute path: some targets work in a scratch folder of their own).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=600
parallel=1
while getopts "t:j:h" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) sed -n '2,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

# clang 16, and the libclang_rt archives of libFuzzer and the sanitizers
# that every fuzz target links (package libclang-rt-16-dev), come with the
# "fuzz" group of the package list. Without them the build would fail only
# at its first link, with a message that names no package.
clang=clang++-16
if ! "$root/tools/install-deps.sh" fuzz; then
  echo "fuzz.sh: the fuzz group is not installed (the packages are named above;" \
       "libclang-rt-16-dev brings the libclang_rt archives the fuzz targets link)" >&2
  exit 1
fi

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$clang" -DVEL_FUZZ=ON -DVEL_TESTS=OFF >/dev/null
all=$(sed -n 's/^set(fuzz_targets \(.*\))$/\1/p' "$root/fuzz/CMakeLists.txt")
targets=("$@")
if ((${#targets[@]} == 0)); then read -r -a targets <<<"$all"; fi
for t in "${targets[@]}"; do
  [[ " $all " == *" $t "* ]] || { echo "no fuzz target '$t' (targets: $all)" >&2; exit 2; }
done
cmake --build "$build" -j4 --target "${targets[@]/#/fuzz_}"

work="${VEL_FUZZ_WORK:-$HOME/.cache/vel-fuzz}"
run_one() {
  local t=$1
  mkdir -p "$work/corpus/$t" "$work/crashes/$t" "$work/logs"
  local args=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1
              -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048
              -artifact_prefix="$work/crashes/$t/")
  [[ -f "$root/fuzz/dict/$t.dict" ]] && args+=(-dict="$root/fuzz/dict/$t.dict")
  local seeds=("$root/fuzz/corpus/$t")
  [[ -d "$root/fuzz/regressions/$t" ]] && seeds+=("$root/fuzz/regressions/$t")
  (cd "$work" && "$build/fuzz/fuzz_$t" "${args[@]}" "$work/corpus/$t" "${seeds[@]}") \
    >"$work/logs/$t.log" 2>&1 || true
  local last
  last=$(grep -E '^#[0-9]+:' "$work/logs/$t.log" | tail -1 || true)
  echo "$t: ${last:-no statistics, see $work/logs/$t.log}"
  echo "$t: $(find "$work/crashes/$t" -type f | wc -l) saved inputs in $work/crashes/$t"
}

running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if ((running >= parallel)); then
    wait -n
    running=$((running - 1))
  fi
done
wait
