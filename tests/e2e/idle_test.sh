#!/usr/bin/env bash
# The window sleeps while it waits for the player: at "Press SPACE to continue" with the line
# shown whole, and at the input box, the window mode's periodic count in its log shows no frame
# drawn and only a few wake-ups in a whole period (a window that polls wakes 60 times a second).
# usage: idle_test.sh BRACKENMOOR_BINARY FIXTURES_DIR
#
# Nothing here waits a fixed time: each step polls the game's log until a quiet period shows, and
# fails naming the step after WINDOW_TEST_STEP_TIMEOUT seconds (default 60). A loaded machine
# wakes the window less, never more, so load cannot turn this red.
set -euo pipefail
binary=$1
fixtures=$2
step_timeout=${WINDOW_TEST_STEP_TIMEOUT:-60}
work=$(mktemp -d)
game_pid=""
xvfb_pid=""
mkdir -p "$work/assets"
. "$(dirname "$0")/xvfb.sh"
trap finish EXIT
export XDG_STATE_HOME="$work/state"  # the game in progress, never in the user's own state folder
cp "$fixtures/story.json" "$work/assets/raw.json"
printf '{\n    "FREE": false,\n    "STAY": false\n}\n' > "$work/assets/save.json"

fail() {
  echo "FAIL: $*"
  if [ -f "$work/game.log" ]; then echo "--- last log lines"; tail -20 "$work/game.log"; fi
  exit 1
}

start_xvfb
cd "$work"
SDL_VIDEODRIVER=x11 XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" "$binary" -v > "$work/game.log" 2>&1 &
game_pid=$!

# quiet_since N: a period reported after the first N reports drew no frame and woke the window at
# most a few times (the report itself, a stray window event).
reports() { grep -c 'frames drawn in the last' "$work/game.log" || true; }
quiet_since() {
  grep 'frames drawn in the last' "$work/game.log" | tail -n +$(($1 + 1)) |
    grep -qE 'last [0-9]+ s: 0 \(woken [0-5] times\)'
}

# The story starts with two lines: the first is revealed by itself, then the window waits at
# "Press SPACE to continue".
wait_for "at 'Press SPACE to continue' the window keeps waking" quiet_since 0

# The space bar held through the narration reaches the input box; there too the window sleeps.
window=""
find_window() { window=$(xdotool search --name '^Brackenmoor$' 2>/dev/null | head -1) && [ -n "$window" ]; }
wait_for "the window did not appear" find_window
xdotool windowfocus --sync "$window" 2>/dev/null || true
# "Press SPACE to continue" (green, bottom left) gives way to the input box.
prompt_gone() {
  import -window root "$work/shot.png" &&
    [ "$(convert "$work/shot.png" -crop 220x16+10+550 +repage -fuzz 12% -fill black +opaque 'rgb(0,228,48)' \
      -fill white -opaque 'rgb(0,228,48)' -format '%[fx:round(mean*w*h)]' info:)" -eq 0 ]
}
xdotool keydown space
wait_for "the held space bar did not reach the input box" prompt_gone
xdotool keyup space
seen=$(reports)
wait_for "at the input box the window keeps waking" quiet_since "$seen"
echo "PASS"
