#!/usr/bin/env bash
# Makes the enterprise directory the screenshot scripts draw, in the current
# folder, with the built `script`:
#
#   make_screenshot_directory.sh SCRIPT [end]
#
# "end" makes a directory of 5,000 enterprises in one group, with the
# example's fields; anything else, the example directory itself.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
script="$1"
if [ "${2:-}" = end ]; then
  { sed -n '/^DBF.Create/,/^db = /p' "$root/examples/make_directory.script"
    for i in $(seq 1 5000); do printf "db.Insert.Line('%05d', 'Enterprise %05d', 1, '', 16, 47, 1110, 0, 0);\n" "$i" "$i"; done
    echo "db.Close;"; } > many.script
  "$script" many.script </dev/null >/dev/null
else
  "$script" "$root/examples/make_directory.script" </dev/null >/dev/null
fi
