#!/usr/bin/env bash
# Installs the Debian packages of tools/packages.txt that are missing.
#   tools/install-deps.sh [GROUP...]
# installs the named groups ("test", "bench", "demo", "fuzz") and always "build".
# Without root, it uses sudo when sudo runs without a password; otherwise it
# prints what is missing and the command to run as root, and fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="$here/packages.txt"

groups=(build "$@")
known=$(sed -n 's/^[[:space:]]*\[\([^]]*\)\].*/\1/p' "$list")
for g in "${groups[@]}"; do
  if ! grep -qxF -- "$g" <<<"$known"; then
    echo "install-deps.sh: no group \"$g\" in $list (groups: ${known//$'\n'/ })" >&2
    exit 2
  fi
done

# The packages of the wanted groups, each once.
mapfile -t wanted < <(
  awk -v want=" ${groups[*]} " '
    { sub(/#.*/, ""); gsub(/[[:space:]]/, "") }
    /^\[.*\]$/ { group = substr($0, 2, length($0) - 2); next }
    $0 != "" && index(want, " " group " ") && !seen[$0]++ { print }
  ' "$list")

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n env DEBIAN_FRONTEND=noninteractive)
else
  echo "missing Debian packages: ${missing[*]}" >&2
  echo "run as root:" >&2
  echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
# Another package manager holding the lock is the usual cause of a failure.
if ! "${as_root[@]}" apt-get update -qq ||
   ! "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null; then
  echo "install-deps.sh: could not install: ${missing[*]}" >&2
  exit 1
fi
