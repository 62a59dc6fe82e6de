#!/usr/bin/env bash
# The installed size of each part of the set-up on a fresh Debian 12, from Debian's own package
# lists (no download, no install): apt-get --simulate resolves what a machine with nothing installed
# would install, with the packages of a minimal Debian 12 (debootstrap's minbase: every package of
# priority required, and apt) counted as already there; the sizes are the packages' Installed-Size.
# usage: scripts/setup_size.sh [PART OPTIONS...]   (default: the play part, then --tests, then --web)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
: > "$work/status"
closure() {  # the packages a machine with nothing installed gets for "$@", one a line
  apt-get --simulate -o Dir::State::status="$work/status" -o Debug::NoLocking=1 \
    install --no-install-recommends "$@" 2>/dev/null | awk '/^Inst /{print $2}' | sort -u
}
kib() { xargs -r apt-cache show --no-all-versions | awk '/^Installed-Size:/{s += $2} END {print s + 0}'; }
mapfile -t base < <(apt-cache dumpavail | awk '/^Package:/{p = $2} /^Priority: required/{print p}' | sort -u)
base+=(apt)
closure "${base[@]}" > "$work/base"
report() {  # report NAME PACKAGES...
  local name=$1; shift
  closure "${base[@]}" "$@" | comm -23 - "$work/base" > "$work/part"
  printf '%-34s %4d packages, %5d MiB\n' "$name" "$(wc -l < "$work/part")" $(( $(kib < "$work/part") / 1024 ))
}
if [ $# -gt 0 ]; then
  mapfile -t packages < <(scripts/setup.sh --print "$@")
  report "scripts/setup.sh $*" "${packages[@]}"
  exit 0
fi
mapfile -t play < <(scripts/setup.sh --print)
report "play (scripts/setup.sh)" "${play[@]}"
mapfile -t all < <(scripts/setup.sh --print --tests)
report "play and tests (--tests)" "${all[@]}"
mapfile -t all < <(scripts/setup.sh --print --tests --web)
report "everything (--tests --web)" "${all[@]}"
report "the package's libraries only" libsdl2-2.0-0 libsdl2-ttf-2.0-0 libgvc6 libedit2
