#!/usr/bin/env bash
# End to end: the real game in a real window on a virtual X server, real key presses, screenshots.
# usage: window_test.sh BRACKENMOOR_BINARY FIXTURES_DIR
set -euo pipefail
binary=$1
fixtures=$2
work=$(mktemp -d)
trap 'kill $game_pid 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/assets"
cp "$fixtures/story.json" "$work/assets/raw.json"
printf '{\n    "FREE": false,\n    "STAY": false\n}\n' > "$work/assets/save.json"

display=":$((100 + RANDOM % 400))"
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

cd "$work"
SDL_VIDEODRIVER=x11 "$binary" > "$work/game.log" 2>&1 &
game_pid=$!

fail() { echo "FAIL: $*"; echo "--- last log lines"; tail -20 "$work/game.log"; exit 1; }
shot() { import -window root "$work/$1.png"; }
# Counts pixels of an exact colour inside a region (x y w h) of a screenshot.
count_colour() {
  convert "$work/$1.png" -crop "$4x$5+$2+$3" +repage -fuzz 12% -fill black +opaque "$6" -fill white -opaque "$6" \
    -format '%[fx:round(mean*w*h)]' info:
}

for _ in $(seq 50); do window=$(xdotool search --name '^Brackenmoor$' 2>/dev/null | head -1) && [ -n "$window" ] && break; sleep 0.1; done
[ -n "${window:-}" ] || fail "no window titled Brackenmoor"
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5

shot start
[ "$(count_colour start 10 550 220 16 'rgb(0,228,48)')" -gt 20 ] || fail "the green prompt is not at the bottom left"
[ "$(count_colour start 5 5 10 10 'rgb(245,245,245)')" -eq 100 ] || fail "background colour"

# Hold the space bar until the narration is complete and the input box appears.
xdotool keydown space; sleep 1.5; xdotool keyup space; sleep 0.3
# The space bar held from the narration must not have typed spaces into the box.
shot narrated
[ "$(count_colour narrated 10 550 220 16 'rgb(0,228,48)')" -eq 0 ] || fail "the prompt is still shown"
[ "$(count_colour narrated 30 30 400 22 'rgb(170,34,34)')" -gt 4 ] || fail "the coloured word is not drawn"

xdotool type --delay 60 'look'; sleep 0.3
shot typed
[ "$(count_colour typed 10 550 300 30 'rgb(54,139,175)')" -gt 20 ] || fail "typed text is not shown in the box"
xdotool key Return; sleep 0.5
shot looked
grep -q 'Executing location-specific command LOOK.' "$work/game.log" || fail "look was not handled"

xdotool type --delay 40 'help'; xdotool key Return; sleep 0.5
shot help
[ "$(count_colour help 20 20 760 510 'rgb(230,41,55)')" -gt 20 ] || fail "help's red command names are not shown"

xdotool type --delay 40 'i'; xdotool key Return; sleep 0.3
grep -q 'Got player inventory string a) Lamp b) Iron key ' "$work/game.log" || fail "inventory"

xdotool type --delay 40 'north'; xdotool key Return; sleep 0.3
grep -q 'Move requested to location MOOR' "$work/game.log" || fail "the move north"
# This narration may already be complete when the space bar goes down; a space pressed while the
# box is shown types spaces, so clear them.
xdotool keydown space; sleep 1.5; xdotool keyup space; sleep 0.2
for _ in $(seq 40); do xdotool key BackSpace; done
xdotool type --delay 40 'east'; xdotool key Return; sleep 0.3
xdotool keydown space; sleep 2; xdotool keyup space; sleep 0.2
for _ in $(seq 40); do xdotool key BackSpace; done
xdotool type --delay 40 'a'; xdotool key Return; sleep 0.3
grep -q 'Saving global variable \[ENDING_TYPE\] to value FREE' "$work/game.log" || fail "the forced choice"
xdotool keydown space; sleep 3; xdotool keyup space; sleep 0.5
grep -q 'Setting ending type FREE to true' "$work/game.log" || fail "the game over"
grep -q '"FREE": true' "$work/assets/save.json" || fail "the save file"
shot ended

xdotool key Escape
for _ in $(seq 30); do kill -0 $game_pid 2>/dev/null || break; sleep 0.1; done
kill -0 $game_pid 2>/dev/null && fail "Escape did not end the game"
wait $game_pid || fail "the game exited with an error"
if [ -n "${BRACKENMOOR_SHOTS:-}" ]; then cp "$work"/*.png "$BRACKENMOOR_SHOTS"/; fi
echo "PASS"
