#!/usr/bin/env bash
# End to end: the real game in a real window on a virtual X server, real key presses, screenshots.
# usage: window_test.sh BRACKENMOOR_BINARY FIXTURES_DIR
#
# Nothing here waits a fixed time: every step polls the game's log (its standard output, captured
# in game.log) or fresh screenshots until what it waits for shows, and fails naming the step when
# it has not shown within WINDOW_TEST_STEP_TIMEOUT seconds (default 20). A loaded machine makes
# the test slower, not red.
set -euo pipefail
binary=$1
fixtures=$2
step_timeout=${WINDOW_TEST_STEP_TIMEOUT:-20}
work=$(mktemp -d)
game_pid=""
xvfb_pid=""
trap '[ -n "$game_pid" ] && kill $game_pid 2>/dev/null; [ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/assets"
# The game in progress is kept here, never in the user's own state folder.
export XDG_STATE_HOME="$work/state"
# The fixture story, with a reply (its words in magenta) to a line that picks no option of a choice.
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); d["messages_chooseAnOption"]=["(text-colour:0xAA22AA)[Answer with a letter]"]; json.dump(d, open(sys.argv[2],"w"))' \
  "$fixtures/story.json" "$work/assets/raw.json"
printf '{\n    "FREE": false,\n    "STAY": false\n}\n' > "$work/assets/save.json"

# With BRACKENMOOR_SHOTS set to a folder, the screenshots are kept there (also when a step fails).
keep_shots() { if [ -n "${BRACKENMOOR_SHOTS:-}" ]; then cp "$work"/*.png "$BRACKENMOOR_SHOTS"/ 2>/dev/null || true; fi; }
fail() {
  echo "FAIL: $*"
  if [ -f "$work/game.log" ]; then echo "--- last log lines"; tail -20 "$work/game.log"; fi
  keep_shots
  exit 1
}

# wait_for STEP COMMAND...: runs COMMAND until it succeeds; fails naming STEP after the timeout,
# or at once when the game has exited.
wait_for() {
  local step=$1
  shift
  local deadline=$((SECONDS + step_timeout))
  until "$@"; do
    if [ -n "$game_pid" ] && ! kill -0 "$game_pid" 2>/dev/null; then fail "$step (the game has exited)"; fi
    [ "$SECONDS" -lt "$deadline" ] || fail "$step (waited ${step_timeout} s)"
    sleep 0.1
  done
}

# The virtual X server picks a free display itself and names it once it accepts connections, so
# a server another test or user left running is never used by mistake.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_for "the virtual X server did not start" test -s "$work/display"
export DISPLAY=":$(head -1 "$work/display")"

cd "$work"
start_game() {
  SDL_VIDEODRIVER=x11 "$binary" > "$work/game.log" 2>&1 &
  game_pid=$!
}
start_game

logged() { grep -qF -- "$1" "$work/game.log"; }
shot() { import -window root "$work/$1.png"; }
# Counts pixels of an exact colour inside a region (x y w h) of a screenshot.
count_colour() {
  convert "$work/$1.png" -crop "$4x$5+$2+$3" +repage -fuzz 12% -fill black +opaque "$6" -fill white -opaque "$6" \
    -format '%[fx:round(mean*w*h)]' info:
}
# shows NAME X Y W H COLOUR OP N: takes the screenshot NAME and compares the count of COLOUR in
# the region with N (OP is -eq, -gt, ...).
shows() { shot "$1" && [ "$(count_colour "$@")" "$7" "$8" ]; }

prompt=(10 550 220 16 'rgb(0,228,48)')  # "Press SPACE to continue", bottom left
# The input box (its left edge at x 10) draws the typed text from 4 px in and a 2 px cursor 1 px
# after the text, both in the typed text's colour: the cursor's right edge shows how much the box
# holds, spaces included. With nothing typed it is at x 10 + 4 + 1 + 1.
typed_colour='rgb(54,139,175)'
cursor_home=16
# Takes the screenshot NAME and sets `cursor` to the x of the rightmost typed-colour pixel in the
# box (-1 when there is none).
read_cursor() {
  shot "$1" || return 1
  local box
  box=$(convert "$work/$1.png" -crop 780x30+10+550 +repage -fuzz 12% -fill black +opaque "$typed_colour" \
    -fill white -opaque "$typed_colour" -format '%@' info: 2>/dev/null) || return 1
  local width=${box%%x*} rest=${box#*+}
  local left=${rest%%+*}
  if [ "$width" -eq 0 ]; then cursor=-1; else cursor=$((10 + left + width - 1)); fi
}
box_empty() { read_cursor box && [ "$cursor" -eq "$cursor_home" ]; }
cursor_past() { read_cursor box && [ "$cursor" -gt "$1" ]; }

# Types WORD one key at a time into the empty box, waiting after each key until the cursor has
# moved on: a key still queued when Return arrives could land in the same frame as Return.
type_into_box() {
  local word=$1 i at
  wait_for "typing '$word': the input box is not empty" box_empty
  at=$cursor_home
  for ((i = 0; i < ${#word}; i++)); do
    xdotool type -- "${word:i:1}"
    wait_for "typing '$word': '${word:0:i+1}' did not reach the input box" cursor_past "$at"
    at=$cursor
  done
}
enter() {
  type_into_box "$1"
  xdotool key Return
}

# After a command or at the start, the first frame always shows the narration's "Press SPACE to
# continue" prompt; the input box comes back, empty, once the narration is complete.
after_command() { shows "$1" "${prompt[@]}" -gt 20 || box_empty; }
narration_over() { read_cursor "$1" && [ "$cursor" -ge "$cursor_home" ] && [ "$(count_colour "$1" "${prompt[@]}")" -eq 0 ]; }

# narrate NAME [waits]: holds the space bar through the narration that a command (or the start)
# began, until the prompt gives way to the input box, in the screenshot NAME. A narration of
# several lines waits for the space bar between them ("waits"), so the key surely goes down while
# it plays; the space bar held from the narration must then not type spaces into the box while it
# stays down. A one-line narration may be complete before the key goes down, and then the key
# types spaces. Either way the box is cleared after the release: a key-repeat space that reaches
# the game in the same frame as the release is typed.
narrate() {
  local name=$1 waits=${2:-}
  wait_for "$name: the screen did not move on from the command" after_command "$name"
  xdotool keydown space
  wait_for "$name: the prompt is still shown" narration_over "$name"
  if [ "$waits" = waits ]; then
    wait_for "$name: the held space bar typed into the box" box_empty
  fi
  xdotool keyup space
  xdotool key --repeat 40 --delay 5 BackSpace
  wait_for "$name: the input box does not empty" box_empty
}

window=""
find_window() { window=$(xdotool search --name '^Brackenmoor$' 2>/dev/null | head -1) && [ -n "$window" ]; }
wait_for "no window titled Brackenmoor" find_window
wait_for "the green prompt is not at the bottom left" shows start "${prompt[@]}" -gt 20
[ "$(count_colour start 5 5 10 10 'rgb(245,245,245)')" -eq 100 ] || fail "background colour"
xdotool windowfocus --sync "$window" 2>/dev/null || true

narrate narrated waits
wait_for "narrated: the coloured word is not drawn" shows narrated 30 30 400 22 'rgb(170,34,34)' -gt 4

type_into_box look
wait_for "typed text is not shown in the box" shows typed 10 550 300 30 "$typed_colour" -gt 20
xdotool key Return
wait_for "look was not handled" logged 'Executing location-specific command LOOK.'
shot looked

enter help
wait_for "help was not handled" logged 'Processing player command with ID: HELP'
wait_for "help's red command names are not shown" shows help 20 20 760 510 'rgb(230,41,55)' -gt 20

enter i
wait_for "inventory" logged 'Got player inventory string a) Lamp b) Iron key '

enter north
wait_for "the move north" logged 'Move requested to location MOOR'
narrate moor
enter east
wait_for "the move east" logged 'Move requested to location GATE'
narrate gate waits
# A command at a pending choice is answered with the prompt for a letter, and the choice waits.
enter look
wait_for "look at the choice was not read as a letter" logged 'Input for branching dialgue must be single character.'
wait_for "no prompt for a letter after look at the choice" shows choose 20 20 760 510 'rgb(170,34,170)' -gt 20
enter a
wait_for "the forced choice" logged 'Saving global variable [ENDING_TYPE] to value FREE'
wait_for "the game over" logged 'Setting ending type FREE to true'
wait_for "the save file" grep -q '"FREE": true' "$work/assets/save.json"
narrate ended waits

quit_with_escape() {
  xdotool key Escape
  local pid=$game_pid
  game_pid=""  # its exit is what is awaited now
  wait_for "Escape did not end the game" game_gone "$pid"
  wait "$pid" || fail "the game exited with an error"
}
game_gone() { ! kill -0 "$1" 2>/dev/null; }
quit_with_escape

# same_text BEFORE AFTER: the text in the panel of screenshot BEFORE stands unchanged at the top
# of the panel in AFTER (which may show more below it).
same_text() {
  local box rows
  box=$(convert "$work/$1.png" -crop 720x505+25+22 +repage -trim -format '%@' info:)
  rows=${box#*x}
  rows=$((${rows%%+*} + ${box##*+}))
  for name in "$1" "$2"; do convert "$work/$name.png" -crop "720x${rows}+25+22" +repage "$work/$name.text.png"; done
  [ "$(compare -metric AE "$work/$1.text.png" "$work/$2.text.png" null: 2>&1)" = 0 ]
}

# Quitting lost nothing: started again, the game is replayed to where it was left and shows the
# same text at once (narration complete, the input box open), with the line saying so below it.
mv "$work/game.log" "$work/first-run.log"
start_game
wait_for "resume: the game was not replayed" logged 'Replayed 7 lines'
wait_for "resume: no window titled Brackenmoor" find_window
xdotool windowfocus --sync "$window" 2>/dev/null || true
wait_for "resume: the narration is not complete with the box open" narration_over resumed
same_text ended resumed || fail "resume: the text on screen is not the text the game was left with"

# Undo takes back the choice: the gate is shown as it was before it, the reply to look included.
enter undo
wait_for "undo was not handled" logged 'Replayed 6 lines'
wait_for "undo: the input box is not open and empty" box_empty
shot undone
same_text choose undone || fail "undo: the gate is not shown as it was before the choice"
quit_with_escape
keep_shots
echo "PASS"
