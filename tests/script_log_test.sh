#!/usr/bin/env bash
# The log of a script and of piped terminal play when standard error is kept in a file: only info
# and above by default, the detailed log (debug and trace lines) and the engine's console lines
# with -v; the story on standard output is the same.
# usage: script_log_test.sh BRACKENMOOR_BINARY FIXTURES_DIR
set -euo pipefail
binary=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets"
cp "$2/story.json" "$work/assets/raw.json"
cd "$work"
printf 'look\nnorth\nlook\n' > commands.txt
fail() { echo "FAIL: $*"; exit 1; }
# A script and piped terminal play keep the same levels. Terminal play keeps the game in progress:
# each run starts from an empty state folder, so that both tell the same story.
export XDG_STATE_HOME="$work/state"
run() {
  if [ "$mode" = --script ]; then "$binary" --script commands.txt "$@"; else
    rm -rf "$XDG_STATE_HOME"
    "$binary" --terminal "$@" < commands.txt
  fi
}
for mode in --script --terminal; do
  run > plain.out 2> plain.err || fail "$mode did not run"
  run -v > verbose.out 2> verbose.err || fail "$mode with -v did not run"
  ! grep -qE '\] \[(debug|trace)\] ' plain.err || fail "$mode: detailed lines in the log without -v"
  grep -qE '\] \[(debug|trace)\] ' verbose.err || fail "$mode: no detailed lines in the log with -v"
  # The engine's console lines (the vocabulary loaded, the locations looked up) only with -v.
  ! grep -qE 'Command strings loaded|^key: |\] key: ' plain.err || fail "$mode: console lines on standard error without -v"
  grep -qE 'Command strings loaded' verbose.err || fail "$mode: no console lines with -v"
  cmp -s plain.out verbose.out || fail "$mode: -v changed the story"
done
# A story that cannot start: its error is said once on standard error (not again by the log there),
# and kept in a log file when there is one.
printf '{"not": "a story"}' > assets/raw.json
"$binary" --script commands.txt > broken.out 2> broken.err && fail "a broken story started"
[ "$(grep -c 'error:' broken.err)" -gt 0 ] || fail "the broken story's errors were not said: $(cat broken.err)"
[ "$(grep -c '\] \[error\] ' broken.err)" -eq 0 ] || fail "the errors were said twice: $(cat broken.err)"
"$binary" --script commands.txt --log broken.log > /dev/null 2>&1 && fail "a broken story started"
grep -q '\] \[error\] ' broken.log || fail "the log file lacks the story's errors"
echo PASS
