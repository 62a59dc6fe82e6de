#!/usr/bin/env bash
# Script mode's start-up and memory: the process CPU time (user + system) of a one-command script
# (median of RUNS runs, default 20, from wait4), and the peak resident memory of a one-command
# and of a 10,000-command script (median of 3, from GNU time: a process started straight from
# Python would count Python's own memory as its peak). Run from a folder with assets/raw.json, or
# with the game's own story beside it.
# usage: bench/startup_memory.sh BRACKENMOOR_BINARY [RUNS]
set -euo pipefail
binary=$(realpath "$1")
runs=${2:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo look > "$work/one.commands"
for _ in $(seq 2500); do printf 'look\ninventory\nexamine wall\nwait\n'; done > "$work/long.commands"
python3 - "$binary" "$runs" "$work" <<'PY'
import os, statistics, subprocess, sys
binary, runs, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def cpu(script):
    """CPU seconds of one script run (story to /dev/null)."""
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen([binary, "--script", script], stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"{binary} --script {script}: exit status {status}")
    return usage.ru_utime + usage.ru_stime

def peak(script):
    """Peak resident memory of one script run, in MiB."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M", binary, "--script", script],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.split()[-1]) / 1024

one = statistics.median(cpu(f"{work}/one.commands") for _ in range(runs))
long = statistics.median(cpu(f"{work}/long.commands") for _ in range(3))
print(f"script start-up, one command, CPU (median of {runs}): {1000 * one:.1f} ms")
print(f"script peak memory, one command:       {statistics.median(peak(f'{work}/one.commands') for _ in range(3)):.1f} MiB")
print(f"script peak memory, 10,000 commands:   {statistics.median(peak(f'{work}/long.commands') for _ in range(3)):.1f} MiB"
      f" (CPU {long:.2f} s)")
PY
