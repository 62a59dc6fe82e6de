#!/usr/bin/env bash
# End to end: the real game in a real window on a virtual X server, real key presses and mouse
# drags, screenshots, the clipboard read and filled with xclip.
# usage: window_test.sh BRACKENMOOR_BINARY FIXTURES_DIR
#
# Nothing here waits a fixed time: every step polls the game's log (with -v on standard error, captured
# in game.log) or fresh screenshots until what it waits for shows, and fails naming the step when
# it has not shown within WINDOW_TEST_STEP_TIMEOUT seconds (default 20). A loaded machine makes
# the test slower, not red. The one fixed time is how long the space bar is held on a return
# visit: the time a player holds it, not a wait for the game.
set -euo pipefail
binary=$1
fixtures=$2
step_timeout=${WINDOW_TEST_STEP_TIMEOUT:-20}
work=$(mktemp -d)
game_pid=""
xvfb_pid=""
mkdir -p "$work/assets"
. "$(dirname "$0")/xvfb.sh"
trap finish EXIT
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
  if [ -f "${game_log:-}" ]; then echo "--- last log lines"; tail -20 "$game_log"; fi
  keep_shots
  exit 1
}

start_xvfb

cd "$work"
# The settings file (text size, window size and place), the command history and the game in
# progress go into the test's own folders.
export XDG_CONFIG_HOME="$work/config"
export XDG_STATE_HOME="$work/state"
game_log=$work/game.log
SDL_VIDEODRIVER=x11 "$binary" -v > "$game_log" 2>&1 &
game_pid=$!

logged() { grep -qF -- "$1" "$game_log"; }
shot() { import -window root "$work/$1.png"; }
# Counts pixels of an exact colour inside a region (x y w h) of a screenshot.
count_colour() {
  convert "$work/$1.png" -crop "$4x$5+$2+$3" +repage -fuzz 12% -fill black +opaque "$6" -fill white -opaque "$6" \
    -format '%[fx:round(mean*w*h)]' info:
}
# shows NAME X Y W H COLOUR OP N: takes the screenshot NAME and compares the count of COLOUR in
# the region with N (OP is -eq, -gt, ...).
shows() { shot "$1" && [ "$(count_colour "$@")" "$7" "$8" ]; }
# ink NAME X Y W H: the pixels of the region that are not the panel's white.
ink() { echo $(($4 * $5 - $(count_colour "$1" "$2" "$3" "$4" "$5" 'rgb(255,255,255)'))); }
# bounds NAME X Y W H COLOUR: the box around the pixels of COLOUR in the region, as W H X Y.
bounds() {
  local box
  box=$(convert "$work/$1.png" -crop "$4x$5+$2+$3" +repage -fuzz 12% -fill black +opaque "$6" -fill white -opaque "$6" \
    -format '%@' info:)
  echo "$box" | tr 'x+' '  '
}
# ink_bottom NAME X Y W H: the row under the lowest ink in a region of the white panel, counted
# from the region's top.
ink_bottom() {
  local box
  box=$(convert "$work/$1.png" -crop "$4x$5+$2+$3" +repage -fuzz 30% -format '%@' info: | tr 'x+' '  ')
  read -r _ height _ top <<< "$box"
  echo $((top + height))
}

prompt=(10 550 220 16 'rgb(0,131,28)')  # "Press SPACE to continue", bottom left, in green made readable on the grey ground
# The input box (its left edge at x 10) draws the typed text from 4 px in and a 2 px cursor 1 px
# after the text, both in the typed text's colour: the cursor's right edge shows how much the box
# holds, spaces included. With nothing typed it is at x 10 + 4 + 1 + 1.
typed_colour='rgb(49,126,159)'  # the box's blue, made readable on white
cursor_home=16
# Takes the screenshot NAME and sets `cursor` to the x of the rightmost typed-colour pixel in the
# box (-1 when there is none).
box_rect=780x30+10+550  # where the box is in the window at its first size
read_cursor() {
  shot "$1" || return 1
  local box
  box=$(convert "$work/$1.png" -crop "$box_rect" +repage -fuzz 12% -fill black +opaque "$typed_colour" \
    -fill white -opaque "$typed_colour" -format '%@' info: 2>/dev/null) || return 1
  local width=${box%%x*} rest=${box#*+}
  local left=${rest%%+*} box_left=${box_rect#*+}
  if [ "$width" -eq 0 ]; then cursor=-1; else cursor=$((${box_left%%+*} + left + width - 1)); fi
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

# narrate NAME: holds the space bar through the narration that a command (or the start) began,
# until the prompt gives way to the input box, in the screenshot NAME. The held key's repeat never
# types into the empty box, neither while it stays down nor in the frame it is let go.
narrate() {
  local name=$1
  wait_for "$name: the screen did not move on from the command" after_command "$name"
  xdotool keydown space
  wait_for "$name: the prompt is still shown" narration_over "$name"
  wait_for "$name: the held space bar typed into the box" box_empty
  xdotool keyup space
  wait_for "$name: the released space bar typed into the box" box_empty
}

look_count() { grep -cF 'Executing location-specific command LOOK.' "$work/game.log" || true; }
looked_more_than() { [ "$(look_count)" -gt "$1" ]; }
# clipboard_is TEXT: the clipboard (read as another program would) holds exactly TEXT.
clipboard_is() { [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }

window=""
find_window() { window=$(xdotool search --name '^Brackenmoor$' 2>/dev/null | head -1) && [ -n "$window" ]; }
wait_for "no window titled Brackenmoor" find_window
wait_for "the green prompt is not at the bottom left" shows start "${prompt[@]}" -gt 20
[ "$(count_colour start 5 5 10 10 'rgb(245,245,245)')" -eq 100 ] || fail "background colour"
xdotool windowfocus --sync "$window" 2>/dev/null || true
# The window's class names the menu entry (brackenmoor.desktop), not the program file that opened
# it, so a dock shows the game's icon for it.
xdotool search --classname '^brackenmoor$' 2>/dev/null | grep -qx "$window" || fail "the window's class is not brackenmoor"

narrate narrated
wait_for "narrated: the coloured word is not drawn" shows narrated 30 30 400 22 'rgb(170,34,34)' -gt 4
# Glyphs are drawn whole: the ink of "Light comes from the" (the second line) reaches three rows
# further below its line's top than that of "You wake in a cold" (the first, no descenders): the
# tail of the g.
plain=$(ink_bottom narrated 30 30 170 22)
descending=$(ink_bottom narrated 30 52 170 22)
[ $((descending - plain)) -ge 3 ] || fail "the descender of the g is cut off ($plain, $descending)"

type_into_box look
wait_for "typed text is not shown in the box" shows typed 10 550 300 30 "$typed_colour" -gt 20
xdotool key Return
wait_for "look was not handled" logged 'Executing location-specific command LOOK.'
shot looked

enter help
wait_for "help was not handled" logged 'Processing player command with ID: HELP'
wait_for "help's red command names are not shown" shows help 20 20 760 510 'rgb(227,41,54)' -gt 20
# Help is taller than the panel: it opens at its start, the echo ">help" on the view's first line.
wait_for "after help the echo >help is not at the top" shows help 30 30 200 22 'rgb(0,138,29)' -gt 10

# The wheel stops at the last line: turned far down, the last line sits at the bottom of the
# panel (ink in its band from 488 to 510, none in the margin under it), and more turns keep it
# there.
at_bottom() { shot "$1" && [ "$(ink "$1" 30 488 700 22)" -gt 20 ] && [ "$(ink "$1" 30 511 700 17)" -eq 0 ]; }
xdotool mousemove --window "$window" 400 300
xdotool click --repeat 30 --delay 10 5
wait_for "the wheel did not stop at the last line" at_bottom wheeled
xdotool click --repeat 10 --delay 10 5
wait_for "more turns of the wheel moved the text out of view" at_bottom wheeled_more
# Page Up moves the view up by a panel less a line: the margin under the last line fills.
paged() { shot "$1" && [ "$(ink "$1" 30 511 700 17)" -gt 0 ]; }
xdotool key Prior
wait_for "Page Up did not move the view" paged paged_up
# A reply that lands below the view comes into view: the echo ">look" and its one-line reply are
# the last two lines.
enter look
wait_for "the reply to look below the view did not come into view" shows reply_in_view 30 466 200 22 \
  'rgb(0,138,29)' -gt 10

enter i
wait_for "inventory" logged 'Got player inventory string a) Lamp b) Iron key '

enter north
wait_for "the move north" logged 'Move requested to location MOOR'
narrate moor

# Back in the cave: a return visit shows the place's text at once, so the box is there while the
# space bar, pressed to hurry the text, is still held. Its key repeat must not type into the empty
# box, and the look typed after it is read as look.
enter south
wait_for "the move south" logged 'Move requested to location CAVE_SPAWN_POINT'
wait_for "south: the prompt is still shown" narration_over south
xdotool keydown space
sleep 1.5  # held as long as a player hurrying the text would: the key repeats many times
xdotool keyup space
looks=$(look_count)
enter look
wait_for "a look typed after a held space bar was not read as look" looked_more_than "$looks"

# Up recalls the last line; keypad Enter enters it.
xdotool key Up
wait_for "Up did not bring back the last line" cursor_past "$cursor_home"
xdotool key KP_Enter
wait_for "the recalled look was not entered" looked_more_than $((looks + 1))

# Dragging over the cave's two lines under the echo of the move at the top of the panel (from the
# first line's first letter to past the second line's end) selects them; Ctrl+C copies them, one
# line each.
wait_for "the box does not empty after the recalled line" box_empty
xdotool mousemove 31 59 mousedown 1 mousemove 300 72 mousemove 700 81 mouseup 1
xdotool key ctrl+c
wait_for "Ctrl+C did not copy the selected lines" clipboard_is $'You wake in a cold cave.\nLight comes from the north.'
shot selected
wait_for "the selection is not drawn" shows selected 20 20 760 60 'rgb(173,214,255)' -gt 200

# Ctrl+V pastes the clipboard's first line; Ctrl and Alt keys type nothing before it.
printf 'look\nnot this line\n' | xclip -selection clipboard -i >/dev/null 2>&1
wait_for "xclip did not take the clipboard" clipboard_is $'look\nnot this line'
xdotool key ctrl+slash alt+x ctrl+v
wait_for "Ctrl+V did not paste" cursor_past "$cursor_home"
xdotool key Return
wait_for "the pasted look was not entered as look" looked_more_than $((looks + 2))
# The middle button pastes the primary selection (the text last selected anywhere), as in every
# X11 program.
wait_for "the box does not empty after the pasted line" box_empty
printf 'look\n' | xclip -selection primary -i >/dev/null 2>&1
xdotool mousemove 400 300 click 2
wait_for "the middle button did not paste" cursor_past "$cursor_home"
xdotool key Return
wait_for "the look pasted with the middle button was not entered" looked_more_than $((looks + 3))

enter north
moved_north_twice() { [ "$(grep -cF 'Move requested to location MOOR' "$work/game.log")" -ge 2 ]; }
wait_for "the move north again" moved_north_twice
narrate moor-again
enter east
wait_for "the move east" logged 'Move requested to location GATE'
narrate gate
# A command at a pending choice is answered with the prompt for a letter, and the choice waits.
enter look
wait_for "look at the choice was not read as a letter" logged 'Input for branching dialgue must be single character.'
wait_for "no prompt for a letter after look at the choice" shows choose 20 20 760 510 'rgb(170,34,170)' -gt 20
enter a
wait_for "the forced choice" logged 'Saving global variable [ENDING_TYPE] to value FREE'
wait_for "the game over" logged 'Setting ending type FREE to true'
wait_for "the save file" grep -q '"FREE": true' "$work/assets/save.json"
narrate ended

# A resizable window: made 560 x 420, the text is laid out again at the new width (the panel's
# 520 less its frame, scroll bar and margins) and the box, with its cursor, moves to the bottom.
xdotool windowsize "$window" 560 420
wait_for "the text was not laid out at the new width" logged 'The text is laid out at width 492 and size 15'
wait_for "the box did not follow the window" shows resized 10 370 100 30 "$typed_colour" -gt 5
# Ctrl+= makes the text larger: the box's cursor, as tall as the text plus 4 pixels, grows from
# 19 rows to 21.
cursor_height() { shot "$1" && read -r _ height _ _ <<< "$(bounds "$1" 0 300 560 120 "$typed_colour")" && [ "$height" "$2" "$3" ]; }
wait_for "the cursor is not 19 rows tall at size 15" cursor_height unzoomed -eq 19
xdotool key ctrl+equal
wait_for "Ctrl+= did not make the text larger" cursor_height zoomed -eq 21
wait_for "Ctrl+= did not lay the text out again" logged 'The text is laid out at width 492 and size 17'

# moved_up BEFORE AFTER: the text in the panel of screenshot BEFORE (the 560 x 420 window's: 480
# x 325 from its top left corner) stands unchanged in AFTER, moved up to make room for the lines
# added below it.
moved_up() {
  local box bottom shift
  box=$(convert "$work/$1.png" -crop 480x325+25+22 +repage -trim -format '%@' info:)
  bottom=${box#*x}
  bottom=$((${bottom%%+*} + ${box##*+}))
  # From the view's top (y 30; text above it is clipped), down to BEFORE's last line.
  for ((shift = 1; shift < bottom / 2; shift++)); do
    convert "$work/$1.png" -crop "480x$((bottom - shift - 8))+25+$((30 + shift))" +repage "$work/$1.text.png"
    convert "$work/$2.png" -crop "480x$((bottom - shift - 8))+25+30" +repage "$work/$2.text.png"
    [ "$(compare -metric AE "$work/$1.text.png" "$work/$2.text.png" null: 2>&1)" = 0 ] && return 0
  done
  return 1
}

game_gone_pid() { ! kill -0 "$1" 2>/dev/null; }
# quit NAME: Escape ends the game and it exits without an error.
quit() {
  xdotool key Escape
  local pid=$game_pid
  game_pid=""  # its exit is what is awaited now
  wait_for "$1: Escape did not end the game" game_gone_pid "$pid"
  wait "$pid" || fail "$1: the game exited with an error"
}
# The view at its last line, as the next start opens it; then quit in the middle of the story.
# steady NAME: the screenshot NAME is the same twice in a row (the window has drawn what it was
# asked to).
steady() {
  [ -f "$work/$1.png" ] && mv "$work/$1.png" "$work/$1.before.png"
  shot "$1" && [ -f "$work/$1.before.png" ] &&
    [ "$(compare -metric AE "$work/$1.before.png" "$work/$1.png" null: 2>&1)" = 0 ]
}
xdotool key ctrl+End
wait_for "Ctrl+End: the window did not settle" steady left
quit "first start"
# The lines entered are kept for the next run, a repeated line once.
[ "$(cat "$work/state/brackenmoor/history")" = "$(printf '%s\n' look help look i north south look north east look a)" ] ||
  fail "the command history file: $(cat "$work/state/brackenmoor/history")"
settings=$work/config/brackenmoor/settings.json
grep -q '"textSize": 17' "$settings" || fail "the text size is not kept in $settings"
grep -q '"width": 560' "$settings" || fail "the window's width is not kept in $settings"

# A second start opens at the kept size, in the kept window, and with --log the detailed log goes
# to the file, not to standard output. Quitting lost nothing: the game is replayed to where it was
# left and shows the same text at once (narration complete, the input box open, at the kept text
# size), with the line saying play resumed below it.
game_log=$work/second.log
SDL_VIDEODRIVER=x11 "$binary" --log "$game_log" > "$work/second.out" 2>&1 &
game_pid=$!
find_new_window() { find_window && xdotool getwindowgeometry "$window" | grep -q 'Geometry: 560x420'; }
wait_for "the second start did not open the kept 560 x 420 window" find_new_window
xdotool windowfocus --sync "$window" 2>/dev/null || true
wait_for "resume: the game was not replayed" logged 'Replayed 14 lines'
box_rect=540x50+10+360
wait_for "resume: the narration is not complete with the box open" narration_over resumed
wait_for "the second start is not at the kept text size" cursor_height resumed -eq 21
moved_up left resumed || fail "resume: the text on screen is not the text the game was left with"
wait_for "--log: the log file has no log lines" grep -q 'Instantiating' "$game_log"
! grep -q 'Instantiating' "$work/second.out" || fail "--log: the log still went to standard output"

# Undo takes back the choice: the gate comes back with its choice pending, the reply to look
# (magenta) in view above the echo of undo.
enter undo
wait_for "undo was not handled" logged 'Undo: taking back "a"'
wait_for "undo: the game was not replayed" logged 'Replayed 13 lines'
wait_for "undo: the input box is not open and empty" box_empty
wait_for "undo: the gate's choice is not shown as it was" shows undone 20 20 520 330 'rgb(170,34,170)' -gt 20
# F2: the dark theme, kept for the next start.
xdotool key F2
quit "second start"
grep -q '"theme": "dark"' "$settings" || fail "F2: the dark theme is not kept in $settings"

# Without --log or -v (as from a menu) the window writes nothing to standard output or standard
# error: its log goes to the state folder's log file.
SDL_VIDEODRIVER=x11 "$binary" > "$work/third.out" 2>&1 &
game_pid=$!
wait_for "the third start did not open its window" find_window
xdotool windowfocus --sync "$window" 2>/dev/null || true
wait_for "without --log: the state folder's log has no log lines" \
  grep -q 'Replayed' "$work/state/brackenmoor/brackenmoor.log"
# F2 in a window that opened in the kept dark theme: back to the light one (the steps below read
# the light theme's colours).
xdotool key F2
wait_for "F2 from the kept dark theme did not switch to the light one" shows light 2 2 10 10 'rgb(245,245,245)' -gt 50
# Type-ahead: after a restart the cave's text is told again; look and north typed with their Enter
# while it is told are both entered (their replies come), and no empty line is.
enter restart
enter y
third_log=$work/state/brackenmoor/brackenmoor.log
restarted() { grep -qF 'Restart: a new game' "$third_log"; }
wait_for "restart was not answered" restarted
xdotool type --delay 40 look
xdotool key Return
xdotool type --delay 40 north
xdotool key Return
after_restart() { sed -n '/Restart: a new game/,$p' "$third_log"; }
typed_ahead() {
  after_restart | grep -qF 'Executing location-specific command LOOK.' &&
    after_restart | grep -qF 'Move requested to location MOOR'
}
wait_for "look and north typed during the narration did not both get their replies" typed_ahead
# The game in progress: its file's lines, then those of its journal (after the journal's first line).
kept_lines() {
  python3 - "$work"/state/brackenmoor/story-*/progress.json <<'PY'
import json, sys
path = sys.argv[1]
lines = json.load(open(path))["lines"]
try:
    lines += [json.loads(l) for l in open(path + ".lines").read().splitlines()[1:]]
except FileNotFoundError:
    pass
sys.exit(lines != ["look", "north"])
PY
}
wait_for "the lines typed ahead were not kept as look and north alone (an empty line was entered)" kept_lines
quit "third start"
grep -q '"theme": "light"' "$settings" || fail "F2 from the kept dark theme did not switch to the light one"
[ -s "$work/third.out" ] && fail "without --log the window wrote to standard output or error: $(head -3 "$work/third.out")"
keep_shots
echo "PASS"
