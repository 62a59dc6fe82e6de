#!/usr/bin/env bash
# The share of a core the window uses while it waits for the player, under Xvfb: at "Press SPACE
# to continue" with the first line shown whole, then at the input box, SECONDS_EACH seconds each
# (default 60), from the process's user + system time in /proc/PID/stat.
# usage: bench/idle_cpu.sh BRACKENMOOR_BINARY STORY_JSON [SECONDS_EACH]
set -euo pipefail
binary=$(realpath "$1")
story=$(realpath "$2")
seconds=${3:-60}
work=$(mktemp -d)
game_pid=""
xvfb_pid=""
trap '[ -n "$game_pid" ] && kill $game_pid 2>/dev/null; [ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/assets"
cp "$story" "$work/assets/raw.json"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
until [ -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
cd "$work"
SDL_VIDEODRIVER=x11 "$binary" > "$work/game.log" 2>&1 &
game_pid=$!
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
# measure NAME: the share of a core over the next $seconds seconds.
measure() {
  local before after
  before=$(cpu_ticks)
  sleep "$seconds"
  after=$(cpu_ticks)
  awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" -v n="$1" \
    'BEGIN { printf "%-28s %.2f %% of a core (%d ticks in %d s)\n", n, 100 * d / t / s, d, s }'
}
until window=$(xdotool search --name '^Brackenmoor$' 2>/dev/null | head -1) && [ -n "$window" ]; do sleep 0.2; done
sleep 10  # the first line's reveal ends
measure "Press SPACE to continue"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool keydown space
sleep 15  # held through the narration to the input box
xdotool keyup space
sleep 2
measure "input box"
grep 'frames drawn' "$work/game.log" | tail -3
