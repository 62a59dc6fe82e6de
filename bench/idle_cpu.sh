#!/usr/bin/env bash
# The share of a core the window uses while it waits for the player, under Xvfb, at "Press SPACE
# to continue" with a line shown whole and at the input box, SECONDS_EACH seconds each (default
# 60), from the process's user + system time in /proc/PID/stat; and its resident memory. Twice:
# a new game (an empty history), then a game of 2,000 moves resumed (its history about 10,000
# entries: the game in progress was made by playing the moves with --terminal, which keeps it).
# usage: bench/idle_cpu.sh BRACKENMOOR_BINARY STORY_JSON [SECONDS_EACH]
# The story must have a way east from its start and back west (the shipped one has).
set -euo pipefail
binary=$(realpath "$1")
story=$(realpath "$2")
seconds=${3:-60}
work=$(mktemp -d)
game_pid=""
xvfb_pid=""
mkdir -p "$work/assets"
cp "$story" "$work/assets/raw.json"
# The end-to-end tests' virtual X server (start_xvfb sets DISPLAY).
step_timeout=30
fail() { echo "$0: $*" >&2; exit 1; }
# shellcheck source=../tests/e2e/xvfb.sh
source "$(dirname "$0")/../tests/e2e/xvfb.sh"
trap finish EXIT
start_xvfb
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
cd "$work"
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
# measure NAME: the share of a core over the next $seconds seconds.
measure() {
  local before after
  before=$(cpu_ticks)
  sleep "$seconds"
  after=$(cpu_ticks)
  awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" -v n="$1" \
    'BEGIN { printf "  %-26s %.2f %% of a core (%d ticks in %d s)\n", n, 100 * d / t / s, d, s }'
}
start_window() {
  SDL_VIDEODRIVER=x11 "$binary" -v > "$work/game.log" 2>&1 &
  game_pid=$!
  until window=$(xdotool search --name '^Brackenmoor$' 2>/dev/null | head -1) && [ -n "$window" ]; do sleep 0.2; done
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}
stop_window() {
  echo "  resident memory: $(awk '/VmRSS/ {printf "%.1f MiB", $2 / 1024}' "/proc/$game_pid/status")"
  grep 'frames drawn' "$work/game.log" | tail -1 | sed 's/^.*frames/  last report: frames/'
  kill "$game_pid"
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
}

echo "new game, empty history:"
start_window
sleep 10  # the first line's reveal ends
measure "Press SPACE to continue"
xdotool keydown space
sleep 15  # held through the narration to the input box
xdotool keyup space
sleep 2
measure "input box"
stop_window

for _ in $(seq 1000); do printf 'east\nwest\n'; done | "$binary" --terminal --new > /dev/null 2>&1
echo "a game of 2,000 moves resumed:"
start_window
sleep 10  # resumed at the input box
grep -o 'Replayed [0-9]* lines' "$work/game.log" | sed 's/^/  /'
measure "input box"
xdotool type --delay 50 east
xdotool key Return
sleep 10  # the first line of the new place is revealed
measure "Press SPACE to continue"
stop_window
