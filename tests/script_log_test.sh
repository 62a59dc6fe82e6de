#!/usr/bin/env bash
# The script mode's log when standard error is kept in a file: only info and above by default,
# the detailed log (debug and trace lines) and the engine's console lines with -v; the story on
# standard output is the same.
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
"$binary" --script commands.txt > plain.out 2> plain.err || fail "the script did not run"
"$binary" --script commands.txt -v > verbose.out 2> verbose.err || fail "the script with -v did not run"
! grep -qE '\] \[(debug|trace)\] ' plain.err || fail "detailed lines in the log without -v"
grep -qE '\] \[(debug|trace)\] ' verbose.err || fail "no detailed lines in the log with -v"
# The engine's console lines (the vocabulary loaded, the locations looked up) only with -v.
! grep -qE 'Command strings loaded|^key: ' plain.err || fail "console lines on standard error without -v"
grep -qE 'Command strings loaded' verbose.err || fail "no console lines with -v"
cmp -s plain.out verbose.out || fail "-v changed the story"
# A story that cannot start: its error is said once on standard error (not again by the log there),
# and kept in a log file when there is one.
printf '{"not": "a story"}' > assets/raw.json
"$binary" --script commands.txt > broken.out 2> broken.err && fail "a broken story started"
[ "$(grep -c 'error:' broken.err)" -gt 0 ] || fail "the broken story's errors were not said: $(cat broken.err)"
[ "$(grep -c '\] \[error\] ' broken.err)" -eq 0 ] || fail "the errors were said twice: $(cat broken.err)"
"$binary" --script commands.txt --log broken.log > /dev/null 2>&1 && fail "a broken story started"
grep -q '\] \[error\] ' broken.log || fail "the log file lacks the story's errors"
echo PASS
