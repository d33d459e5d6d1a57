#!/usr/bin/env bash
# Compiles every source of a build once more with clang, syntax only, so
# that the clang the fuzz build uses cannot be broken unseen.
#
#   tools/clang-syntax.sh [BUILD]
#
# BUILD (build/test by default) is a configured and built CMake build with
# compile_commands.json; its generated sources must exist. Each command is
# rerun with clang 16 in place of the compiler and -fsyntax-only in place of
# the object file. The build's warnings stay on but are not errors here
# (gcc's -Werror build holds the line on warnings): each warning is listed
# in one line, every failure in full, and the run ends with 1 when a source
# does not compile.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/test}"
clang="${CLANGXX:-clang++-16}"
command -v "$clang" >/dev/null || { echo "clang-syntax.sh: $clang is missing (tools/install-deps.sh test)" >&2; exit 1; }
[[ -f "$build/compile_commands.json" ]] ||
  { echo "clang-syntax.sh: no $build/compile_commands.json (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2; exit 1; }

exec python3 - "$build/compile_commands.json" "$clang" "$(nproc)" <<'EOF'
import json, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

entries = json.load(open(sys.argv[1]))
clang, jobs = sys.argv[2], int(sys.argv[3])

def check(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out = [clang, "-fsyntax-only"]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
        elif a in ("-o", "-c"):
            skip = a == "-o"
        elif not a.startswith("-fsanitize"):
            out.append(a)
    out.append("-Wno-error")
    run = subprocess.run(out, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], run.returncode, run.stdout + run.stderr

failed = warned = 0
with ThreadPoolExecutor(jobs) as pool:
    for name, rc, text in pool.map(check, entries):
        if rc != 0:
            failed += 1
            print(f"== {name}\n{text}", end="")
        elif "warning:" in text:
            warned += 1
            print("\n".join(l for l in text.splitlines() if "warning:" in l))
print(f"clang-syntax: {len(entries)} sources, {warned} with warnings, {failed} failed")
sys.exit(1 if failed else 0)
EOF
