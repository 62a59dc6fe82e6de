#!/usr/bin/env bash
# The text modes at the edges of their input and output: a line without end (a file of zeros)
# is read to a bound and the rest skipped with a warning, in bounded memory; a transcript that
# cannot be written (a full disk, a closed standard output) is an error with a message.
# usage: text_output_input_test.sh BRACKENMOOR_BINARY FIXTURES_DIR
set -euo pipefail
binary=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets"
cp "$2/story.json" "$work/assets/raw.json"
cd "$work"
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
fail() { echo "FAIL: $*"; exit 1; }
printf 'look\nnorth\n' > commands.txt

# 300 MB without a line feed, then a command, within 200 MB of address space. AddressSanitizer
# reserves terabytes of address space for its shadow memory, so under it (ASAN_OPTIONS set by
# scripts/sanitize.sh) the line is read without the limit.
limit=200000
[ -z "${ASAN_OPTIONS:-}" ] || limit=unlimited
status=0
(ulimit -v "$limit"; { head -c 300000000 /dev/zero; printf '\nlook\n'; } | "$binary" --script - > zeros.out 2> zeros.err) ||
    status=$?
[ "$status" -eq 0 ] || fail "a line without end stopped the script (status $status): $(tail -c 300 zeros.err)"
grep -q 'the rest of it is skipped' zeros.err || fail "no warning for the line cut short"
grep -q '^>look$' zeros.out || fail "the line after it was not played"

"$binary" --script commands.txt > plain.out 2> /dev/null || fail "the script did not run"
for target in /dev/full closed; do
    status=0
    if [ "$target" = closed ]; then
        "$binary" --script commands.txt 2> err.txt >&- || status=$?
    else
        "$binary" --script commands.txt 2> err.txt > "$target" || status=$?
    fi
    [ "$status" -ne 0 ] || fail "a transcript written to $target exits 0"
    grep -q 'could not be written to standard output' err.txt || fail "no message for $target"
done
echo PASS
