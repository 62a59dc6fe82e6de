#!/usr/bin/env bash
# Long piped play: LINES lines (default 20,000) played with --terminal from a pipe, which keeps
# the game in progress after every line, against the same lines with --script, which keeps
# none. Prints both times and their ratio; exits 1 when --terminal takes more than 3 times as long.
# usage: bench/piped_terminal.sh BRACKENMOOR_BINARY STORY_JSON [LINES]
set -euo pipefail
binary=$(realpath "$1")
story=$(realpath "$2")
lines=${3:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets"
cp "$story" "$work/assets/raw.json"
cd "$work"
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
for ((i = 0; i < lines; i += 4)); do printf 'look\ni\nhelp\nxyzzy\n'; done | head -n "$lines" > lines.txt
seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null 2>&1 || true; end=$(date +%s.%N); echo "$end - $start" | bc; }
script=$(seconds "$binary" --script lines.txt)
terminal=$(seconds sh -c "cat lines.txt | '$binary' --terminal --new")
kept=$(python3 -c "import json,sys,glob
f=glob.glob('state/brackenmoor/story-*/progress.json')[0]
base=len(json.load(open(f))['lines']); journal=sum(1 for _ in open(f+'.lines'))-1
print(base+journal)")
ratio=$(echo "scale=2; $terminal / $script" | bc)
echo "lines: $lines  --script: ${script}s  piped --terminal: ${terminal}s  ratio: $ratio  lines kept: $kept"
[ "$kept" -eq "$lines" ] || { echo "the game in progress holds $kept lines, not $lines"; exit 1; }
(($(echo "$ratio <= 3" | bc))) || { echo "piped --terminal is more than 3 times slower than --script"; exit 1; }
