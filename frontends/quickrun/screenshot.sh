#!/usr/bin/env bash
# Saves a picture of quickrun's window, drawn offscreen, with the example
# script chosen and three enterprises ticked: builds `script` and
# `quickrun` (release build), makes a quickrun folder with a small
# enterprise directory (examples/make_directory.script) and the example
# quickrun_chosen.script.
#   frontends/quickrun/screenshot.sh [FILE.png]     default: quickrun.png here
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$(realpath -m "${1:-quickrun.png}")"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_TESTS=OFF >/dev/null
cmake --build "$build" --target script quickrun -j 3 >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/programs/script/script" "$root/examples/make_directory.script" </dev/null >/dev/null
cp "$root/examples/quickrun_chosen.script" .
QT_QPA_PLATFORM=offscreen "$build/frontends/quickrun/quickrun" --screenshot "$out" quickrun_chosen.script 3
echo "saved $out"
