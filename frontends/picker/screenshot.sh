#!/usr/bin/env bash
# Saves a picture of picker's window, drawn offscreen, with the example
# script chosen and three enterprises ticked: builds `script` and `picker`
# (release build), makes a picker folder with a small enterprise directory
# (examples/make_directory.script) and the example picker_list.script.
#   frontends/picker/screenshot.sh [FILE.png [end|failed]]
#     default picker.png here; "end": a directory of 5,000 enterprises, the
#     group that lists them all scrolled to its end; "failed": a script
#     that fails, run, with the message box it leaves
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$(realpath -m "${1:-picker.png}")"
mode="${2:-}"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_TESTS=OFF >/dev/null
cmake --build "$build" --target script picker -j 3 >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$root/frontends/common/make_screenshot_directory.sh" "$build/programs/script/script" "$mode"
cp "$root/examples/picker_list.script" .
case "$mode" in
  end) QT_QPA_PLATFORM=offscreen "$build/frontends/picker/picker" --screenshot "$out" picker_list 3 end ;;
  failed)
    ln -s "$build/programs/script/script" script
    printf '#$pred name\r\nOutput(\x27before\x27);\r\ny = 1 / 0;\r\n' > failing.script
    QT_QPA_PLATFORM=offscreen "$build/frontends/picker/picker" --screenshot "$out" failing 3 run ;;
  *) QT_QPA_PLATFORM=offscreen "$build/frontends/picker/picker" --screenshot "$out" picker_list 3 ;;
esac
echo "saved $out"
