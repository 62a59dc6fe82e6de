#!/usr/bin/env bash
# From starting the program to its window mapped on the display (Xvfb): the time between the
# start and the first look-up that finds the window visible, looking every 10 ms; the median of
# RUNS starts (default 5), each a new game with an empty state folder.
# usage: bench/window_start.sh BRACKENMOOR_BINARY STORY_JSON [RUNS]
set -euo pipefail
binary=$(realpath "$1")
story=$(realpath "$2")
runs=${3:-5}
work=$(mktemp -d)
game_pid=""
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/assets"
cp "$story" "$work/assets/raw.json"
# The end-to-end tests' virtual X server (start_xvfb sets DISPLAY).
step_timeout=30
fail() { echo "$0: $*" >&2; exit 1; }
# shellcheck source=../tests/e2e/xvfb.sh
source "$(dirname "$0")/../tests/e2e/xvfb.sh"
start_xvfb
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
cd "$work"
times=()
for run in $(seq "$runs"); do
  export XDG_STATE_HOME="$work/state-$run"
  start=$(date +%s%N)
  SDL_VIDEODRIVER=x11 "$binary" -v > "$work/game.log" 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name '^Brackenmoor$' > /dev/null 2>&1; do sleep 0.01; done
  mapped=$(date +%s%N)
  times+=("$(( (mapped - start) / 1000000 ))")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  sleep 0.5
done
printf '%s\n' "${times[@]}" | sort -n | awk -v runs="$runs" '
  { t[NR] = $1 } END { printf "exec to window mapped: median %d ms of %d starts (%s)\n", t[int((NR + 1) / 2)], runs, t[1] "-" t[NR] " ms" }'
