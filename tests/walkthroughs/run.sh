#!/usr/bin/env bash
# Story walkthroughs: each NAME.commands is replayed on the shipped story with a fixed seed, on a
# copy of the assets; NAME.checks lists lines that must appear ("+ line") or must not ("- line").
# every_command also requires that each typed line gets a reply and the log shows no error.
# usage: run.sh BINARY ASSETS_DIR WALKTHROUGHS_DIR
set -uo pipefail
binary=$1; assets=$2; here=$3
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
failures=0
for commands in "$here"/*.commands; do
  name=$(basename "$commands" .commands)
  rm -rf "$work/assets"; cp -r "$assets" "$work/assets"
  printf '{\n    "DAWN": false,\n    "KEEPER": false,\n    "MIRE": false\n}\n' > "$work/assets/save.json"
  (cd "$work" && "$binary" --script "$commands" --seed 5 > "$work/$name.txt" 2> "$work/$name.log"); status=$?
  /usr/bin/python3 - "$work/$name.txt" "$here/$name.checks" "$work/$name.log" "$name" "$status" <<'PY'
import sys
transcript, checks, log, name, status = sys.argv[1:]
lines = open(transcript).read().split("\n")
problems = []
if status != "0":
    problems.append(f"exit status {status}")
for check in open(checks).read().splitlines():
    if not check.strip():
        continue
    kind, text = check[0], check[2:]
    if kind == "+" and text not in lines:
        problems.append(f"missing line: {text}")
    if kind == "-" and text in lines:
        problems.append(f"unexpected line: {text}")
if name == "every_command":
    for i, line in enumerate(lines):
        if line.startswith(">") and (i + 1 >= len(lines) or lines[i + 1].startswith(">") or lines[i + 1] == ""):
            # an empty line is a legitimate reply (help's blank lines), but not at the very end
            if i + 1 >= len(lines) or lines[i + 1].startswith(">"):
                problems.append(f"no reply to '{line}' (transcript line {i + 1})")
    errors = [l for l in open(log) if "] [error] " in l]
    problems += [f"log error: {l.strip()}" for l in errors[:5]]
if problems:
    print(f"FAIL {name}")
    for p in problems[:20]:
        print("   ", p)
    print("--- transcript (last 40 lines)")
    print("\n".join(lines[-40:]))
    sys.exit(1)
print(f"ok   {name}")
PY
  [ $? -eq 0 ] || failures=$((failures + 1))
done
[ $failures -eq 0 ]
