#!/usr/bin/env bash
# Transcript tests: the real executable replays a script on a fixture story in a temporary folder,
# and its output is compared with the expected transcript.
# usage: run.sh BINARY FIXTURES_DIR TRANSCRIPTS_DIR
set -uo pipefail
binary=$1; fixtures=$2; here=$3
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
failures=0
# The game in progress goes here, never into the user's own state folder.
export XDG_STATE_HOME="$work/state"

setup() {  # setup FIXTURE
  rm -rf "$work/assets"; mkdir -p "$work/assets"
  cp "$fixtures/$1" "$work/assets/raw.json"
  printf '{\n    "FREE": false,\n    "STAY": false\n}\n' > "$work/assets/save.json"
}
compare() {  # compare NAME EXPECTED_FILE ACTUAL_FILE
  if diff -u "$2" "$3" > "$work/diff"; then echo "ok   $1"; else
    echo "FAIL $1"; echo "--- Expected"; cat "$2"; echo "--- Actual"; cat "$3"; echo "--- Diff"; cat "$work/diff"
    failures=$((failures + 1)); fi
}

cd "$work"
setup story.json
"$binary" --script "$here/stay_ending.commands" --seed 3 > actual.txt 2> log.txt
compare "script transcript" "$here/stay_ending.expected" actual.txt
grep -q '"STAY": true' assets/save.json && echo "ok   save file records the ending" || { echo "FAIL save file"; failures=$((failures + 1)); }

setup story.json
"$binary" --script "$here/stay_ending.commands" --screen --seed 3 > actual.txt 2> log.txt
compare "screen after the last command" "$here/stay_ending.screen" actual.txt

# The story's optional replies: with them every line typed gets an answer; without them the
# same lines get only their echo. A forced choice met again is listed once, and after a choice
# the scene (with what was typed at it) stays on screen above the choice's text.
setup replies.json
"$binary" --script "$here/replies.commands" --seed 3 > actual.txt 2> log.txt
compare "optional replies" "$here/replies.expected" actual.txt
"$binary" --script "$here/replies.commands" --screen --seed 3 > actual.txt 2> log.txt
compare "optional replies: screen after the last command" "$here/replies.screen" actual.txt
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); [d.pop(k) for k in ("messages_noExit", "messages_noSuchItem", "messages_chooseAnOption")]; json.dump(d, open("assets/raw.json","w"))' "$fixtures/replies.json"
"$binary" --script "$here/replies.commands" --seed 3 > actual.txt 2> log.txt
compare "without the optional replies" "$here/replies_without_keys.expected" actual.txt

# Items by name and by the verbs the story gives them, and the engine's sentences in the story's
# words: two items answering "lamp" are asked about, x where the story's LOOK has it still looks
# at the place for a word naming nothing carried, an item's verb gives way to the location's own
# command of the same word (unlock at the gate), and full stops and quotes are left aside. The
# same story without the keys: the engine's own sentences, and the verbs are rebuffed as before.
setup words.json
"$binary" --script "$here/words.commands" --seed 1 > actual.txt 2> log.txt
compare "items by name, item verbs, the story's sentences" "$here/words.expected" actual.txt
python3 - "$fixtures/words.json" <<'PY'
import json, sys
story = json.load(open(sys.argv[1]))
stock = {"messages_nothingToLookAt", "messages_nothingToThinkAbout", "messages_noOneToTalkTo",
         "messages_noExit", "messages_noSuchItem", "messages_chooseAnOption"}
for key in [k for k in story if k.startswith("messages_") and k not in stock]:
    del story[key]
for item in story["items"]["itemsArray"]:
    item.pop("nouns", None)
    item.pop("verbs", None)
json.dump(story, open("assets/raw.json", "w"))
PY
"$binary" --script "$here/words.commands" --seed 1 > actual.txt 2> log.txt
compare "the same story without nouns, verbs and sentences" "$here/words_without_keys.expected" actual.txt

# Past z the inventory's letters go on with two: aa, ab.
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); d["initialInventoryLoadout"]=[{"id": "LAMP", "count": 27}, {"id": "MAP", "count": 1}]; json.dump(d, open("assets/raw.json","w"))' "$fixtures/replies.json"
printf 'i\ni ab\ni ac\ni {\n' | "$binary" --script - > actual.txt 2> log.txt
{ printf 'A sheepfold.\n>i\n'; for l in a b c d e f g h i j k l m n o p q r s t u v w x y z aa; do printf '%s) Lamp ' $l; done
  printf 'ab) Map \n>i ab\nThis is a Map. A folded map.\nIt feels meaningful that you'"'"'ve taken a look at this item.\n'
  printf '>i ac\nYou carry nothing called ac.\n>i {\nYou carry nothing called {.\n'; } > expected.txt
compare "inventory letters past z" expected.txt actual.txt

# One play with help, a move and a choice: the screen the window's panel and the page must show too
# (their tests compare with this file).
setup story.json
"$binary" --script "$here/agree.commands" --screen --seed 3 > actual.txt 2> log.txt
compare "help, a move and a choice: the screen" "$here/agree.screen" actual.txt

# Taken back to a choice: its options are told again after the note (a transcript has no panel
# that shows them).
setup story.json
printf 'north\neast\n1\nundo\n' | "$binary" --script - --seed 3 > actual.txt 2> log.txt
if [ "$(tail -3 actual.txt)" = "$(printf 'Taken back: "1". You are at: Gate.\na) Go through.\nb) Stay.')" ]; then
  echo "ok   undo to a choice tells its options"; else echo "FAIL undo to a choice"; cat actual.txt; failures=$((failures + 1)); fi

# Leaving: quit and q ask first; yes ends play at once (status 0), and the lines after it are not
# played. A story that uses the word keeps its own meaning.
setup story.json
"$binary" --script "$here/quit.commands" --seed 3 > actual.txt 2> log.txt; status=$?
compare "quit asks, then leaves" "$here/quit.expected" actual.txt
[ $status -eq 0 ] && echo "ok   leaving ends with status 0" || { echo "FAIL leaving ended with status $status"; failures=$((failures + 1)); }
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); d["commands"]["commandArray"][0]["textTriggers"].append("quit"); json.dump(d, open("assets/raw.json","w"))' "$fixtures/story.json"
printf 'quit\nlook\n' | "$binary" --script - > actual.txt 2> log.txt
if grep -q '^>quit$' actual.txt && ! grep -q 'Leave the game' actual.txt && [ "$(grep -c 'Drips fall from the roof.' actual.txt)" -eq 2 ]; then
  echo "ok   a story's own quit"; else echo "FAIL a story's own quit"; cat actual.txt; failures=$((failures + 1)); fi

setup fight.json
printf 'north\nnorth\nnorth\nnorth\n' > fight.commands
"$binary" --script fight.commands --seed 11 > first.txt 2>/dev/null
setup fight.json
"$binary" --script fight.commands --seed 11 > second.txt 2>/dev/null
compare "same seed, same fight" first.txt second.txt
grep -q 'appears! This is: A grey snake.' first.txt && echo "ok   the fight happened" || { echo "FAIL no fight in the transcript"; failures=$((failures + 1)); }

setup story.json
printf 'look\ninventory\n' | "$binary" --terminal > terminal.txt 2> terminal.log
printf 'You wake in a cold cave.\nLight comes from the north.\n>look\nDrips fall from the roof.\n>inventory\na) Lamp b) Iron key \n' > terminal.expected
compare "terminal through a pipe" terminal.expected terminal.txt
grep -qE '\] \[(info|warning|error)\] ' terminal.log && echo "ok   the log goes to standard error" || { echo "FAIL log not on standard error"; failures=$((failures + 1)); }

# The terminal keeps the game in progress and resumes it: the screen as it was, at once, then play
# goes on; undo and restart are the engine's own. A script never reads or writes it.
[ "$(find "$XDG_STATE_HOME" -name progress.json | wc -l)" -eq 1 ] && echo "ok   the terminal keeps the game in progress" || { echo "FAIL no progress file"; failures=$((failures + 1)); }
printf 'undo\nrestart\ny\n' | "$binary" --terminal > resumed.txt 2> resumed.log
printf '%s\n' 'You wake in a cold cave.' 'Light comes from the north.' '>look' 'Drips fall from the roof.' '>inventory' \
  'a) Lamp b) Iron key ' 'Play resumed where you left off. Type restart to begin again.' '>undo' \
  'Taken back: "inventory". You are at: Cave.' '>restart' 'Start again from the beginning? (y/n)' '>y' \
  'You wake in a cold cave.' 'Light comes from the north.' > resumed.expected
compare "terminal resumes, undoes and restarts" resumed.expected resumed.txt
rm -rf "$XDG_STATE_HOME"
"$binary" --script "$here/stay_ending.commands" --seed 3 > /dev/null 2>&1
[ ! -e "$XDG_STATE_HOME" ] && echo "ok   a script leaves no progress file" || { echo "FAIL a script wrote $(find "$XDG_STATE_HOME" -type f)"; failures=$((failures + 1)); }
printf 'look\n' | "$binary" --terminal > /dev/null 2>&1
printf 'look\n' | "$binary" --terminal --new > new.txt 2> /dev/null
if grep -q '^A new game begins; the last one was kept aside as progress.json.previous.$' new.txt && [ "$(find "$XDG_STATE_HOME" -name progress.json.previous | wc -l)" -eq 1 ]; then
  echo "ok   --new keeps the game in progress aside"; else echo "FAIL --new"; cat new.txt; failures=$((failures + 1)); fi
"$binary" --script - --new < /dev/null > /dev/null 2> err.txt; status=$?
[ $status -eq 2 ] && grep -q -- '--new works only with the window or --terminal' err.txt && echo "ok   --new with a script" || { echo "FAIL --new with a script"; failures=$((failures + 1)); }

# A script or story file that cannot be read: one line naming it and saying why.
mkdir -p folder.commands
for row in "--script missing.commands|cannot read the script file 'missing.commands': No such file or directory" \
  "--script folder.commands|cannot read the script file 'folder.commands': it is a folder" \
  "--script - --story missing.json|cannot read the story file 'missing.json': No such file or directory" \
  "--script - --story folder.commands|cannot read the story file 'folder.commands': it is a folder" \
  "--map out.svg missing.json|cannot read the story file 'missing.json': No such file or directory" \
  "--map out.svg folder.commands|cannot read the story file 'folder.commands': it is a folder"; do
  read -r -a arguments <<< "${row%%|*}"
  "$binary" "${arguments[@]}" < /dev/null > /dev/null 2> err.txt; status=$?
  [ $status -ne 0 ] && grep -qF "${row#*|}" err.txt && echo "ok   ${row%%|*}" || { echo "FAIL ${row%%|*}"; cat err.txt; failures=$((failures + 1)); }
done
"$binary" --seed -4 > /dev/null 2> err.txt; status=$?
[ $status -ne 0 ] && grep -q "seed needs a whole number" err.txt && echo "ok   unusable seed" || { echo "FAIL unusable seed"; failures=$((failures + 1)); }

# Unusable content: one clear message naming the file and the problem, and a non-zero exit.
for broken in 'not-json' 'no-start'; do
  rm -rf "$work/assets"; mkdir -p "$work/assets"
  case $broken in
    not-json) printf '{"a": ' > assets/raw.json ;;
    no-start) python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); del d["gameStartLocation"]; json.dump(d, open("assets/raw.json","w"))' "$fixtures/story.json" ;;
  esac
  printf 'look\n' | "$binary" --script - > /dev/null 2> err.txt; status=$?
  want='raw.json: '
  if [ $status -ne 0 ] && [ "$(grep -c "$want" err.txt)" -ge 1 ]; then echo "ok   content $broken: $(grep -m1 "$want" err.txt)"; else
    echo "FAIL content $broken (status $status)"; cat err.txt | tail -3; failures=$((failures + 1)); fi
done

# The content check: errors stop the game with every problem line; warnings alone do not.
mkdir -p "$work/checked" && cd "$work/checked"
rm -rf assets; mkdir assets
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); d["genericHelpMessage"]="(text-colour:red)[x]"; d["randomRebuff"]=[]; json.dump(d, open("assets/raw.json","w"))' "$fixtures/story.json"
printf 'look\n' | "$binary" --script - > /dev/null 2> err.txt; status=$?
if [ $status -ne 0 ] && grep -q '/genericHelpMessage: error: the colour value "red"' err.txt && grep -q '/randomRebuff: error: must hold at least one string' err.txt; then
  echo "ok   a story with errors does not start"; else echo "FAIL story with errors (status $status)"; cat err.txt; failures=$((failures + 1)); fi
"$binary" --check assets/raw.json > check.txt; status=$?
if [ $status -eq 1 ] && [ "$(tail -1 check.txt)" = "2 errors, 3 warnings" ]; then echo "ok   --check reports errors"; else
  echo "FAIL --check on errors (status $status)"; cat check.txt; failures=$((failures + 1)); fi
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); d["commands"]["commandArray"][0]["textTriggers"].append("Look"); json.dump(d, open("assets/raw.json","w"))' "$fixtures/story.json"
printf 'look\n' | "$binary" --script - > out.txt 2> err.txt; status=$?
if [ $status -eq 0 ] && grep -q 'Drips fall from the roof.' out.txt && grep -q 'warning.*"Look" has an upper-case letter' err.txt; then
  echo "ok   a story with warnings only starts (warnings logged)"; else echo "FAIL story with warnings (status $status)"; failures=$((failures + 1)); fi
"$binary" --check assets/raw.json > check.txt; status=$?
if [ $status -eq 0 ] && [ "$(tail -1 check.txt)" = "0 errors, 4 warnings" ] &&
   [ "$(head -1 check.txt)" = "Checking assets/raw.json and the endings record beside it" ]; then echo "ok   --check with warnings only"; else
  echo "FAIL --check with warnings (status $status)"; cat check.txt; failures=$((failures + 1)); fi

# The check never aborts nor waits: a number too large for a double in either file, a save file
# that is a FIFO (the game starts on it too, and keeps it aside at the first game over).
cp "$fixtures/story.json" assets/raw.json
printf '{"FREE": 1e400}' > assets/save.json
timeout 20 "$binary" --check assets/raw.json > check.txt; status=$?
if [ $status -eq 1 ] && grep -q "save.json: /: error: not valid JSON: number overflow parsing '1e400' at line 1, column 14; the game keeps it aside" check.txt; then
  echo "ok   --check on a save file with 1e400"; else echo "FAIL --check on a save file with 1e400 (status $status)"; cat check.txt; failures=$((failures + 1)); fi
rm -f assets/save.json; mkfifo assets/save.json
timeout 20 "$binary" --check assets/raw.json > check.txt; status=$?
if [ $status -eq 1 ] && grep -q "save.json: /: error: not a regular file; the game keeps it aside" check.txt; then
  echo "ok   --check on a FIFO save file"; else echo "FAIL --check on a FIFO save file (status $status)"; cat check.txt; failures=$((failures + 1)); fi
printf 'look\n' | timeout 20 "$binary" --script - > out.txt 2> err.txt; status=$?
if [ $status -eq 0 ] && grep -q 'Drips fall from the roof.' out.txt; then echo "ok   the game starts on a FIFO save file"; else
  echo "FAIL the game on a FIFO save file (status $status)"; failures=$((failures + 1)); fi
rm -f assets/save.json
printf '{"a": 1e400}' > assets/raw.json
timeout 20 "$binary" --check assets/raw.json > check.txt; status=$?
if [ $status -eq 1 ] && grep -q "raw.json: /: error: not valid JSON: number overflow parsing '1e400' at line 1, column 11" check.txt; then
  echo "ok   --check on a story with 1e400"; else echo "FAIL --check on a story with 1e400 (status $status)"; cat check.txt; failures=$((failures + 1)); fi
cd "$work"

[ $failures -eq 0 ]
