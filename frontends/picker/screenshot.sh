#!/usr/bin/env bash
# Saves a picture of picker's window, drawn offscreen, with the example
# script chosen and three enterprises ticked: builds `script` and `picker`
# (release build), makes a picker folder with a small enterprise directory
# (examples/make_directory.script) and the example picker_list.script.
#   frontends/picker/screenshot.sh [FILE.png]     default: picker.png here
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$(realpath -m "${1:-picker.png}")"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_TESTS=OFF >/dev/null
cmake --build "$build" --target script picker -j 3 >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/programs/script/script" "$root/examples/make_directory.script" </dev/null >/dev/null
cp "$root/examples/picker_list.script" .
QT_QPA_PLATFORM=offscreen "$build/frontends/picker/picker" --screenshot "$out" picker_list 3
echo "saved $out"
