#!/usr/bin/env bash
# The game's script mode paired with Debian's Z-machine interpreter for a dumb terminal (dfrotz,
# package frotz), one command each: process CPU time (user + system, from wait4; runs alternate
# between the two, median of RUNS pairs, default 40) and peak resident memory (GNU time, median of
# 5). Brackenmoor plays its own story (assets/raw.json); dfrotz plays a story file written here, the
# least a Z-machine story can be (a line told, a command read, a line told back), so its figures are
# the interpreter's own floor. A third program gives the floor of ours: one that does nothing but
# start with the system's C++ library (compiled here with g++ -O2), which the game links against.
# usage: bench/paired_dfrotz.sh BRACKENMOOR_BINARY STORY_JSON [RUNS]
set -euo pipefail
binary=$(realpath "$1")
story=$(realpath "$2")
runs=${3:-40}
command -v /usr/games/dfrotz >/dev/null || { echo "dfrotz is missing: apt-get install frotz"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets"
cp "$story" "$work/assets/raw.json"
echo look > "$work/one.commands"
cat > "$work/floor.cpp" <<'CPP'
#include <cstdio>
#include <string>
int main(int, char** argv) { return std::printf("%zu\n", std::string(argv[0]).size()) > 0 ? 0 : 1; }
CPP
g++ -O2 -o "$work/cxx-floor" "$work/floor.cpp"
cd "$work"
python3 - "$binary" "$runs" <<'PY'
import os, statistics, struct, subprocess, sys
binary, runs = sys.argv[1], int(sys.argv[2])

def zstring(text):
    """Lower-case letters and spaces as Z-machine text: three 5-bit codes a word, the last marked."""
    codes = [0 if c == " " else ord(c) - ord("a") + 6 for c in text]
    codes += [5] * (-len(codes) % 3)
    words = [(codes[i] << 10) | (codes[i + 1] << 5) | codes[i + 2] for i in range(0, len(codes), 3)]
    words[-1] |= 0x8000
    return b"".join(struct.pack(">H", w) for w in words)

# A version 5 story: header, empty abbreviations, object defaults, globals, the input buffers, an
# empty dictionary; then the code: print, new_line, aread, print, new_line, quit.
TEXT, PARSE, DICTIONARY, CODE = 0x360, 0x3B4, 0x400, 0x410
memory = bytearray(CODE)
memory[TEXT], memory[PARSE] = 80, 10
memory[DICTIONARY:DICTIONARY + 4] = bytes([0, 9, 0, 0])
memory += b"\xb2" + zstring("you wake on cold stone with bracken in your hair") + b"\xbb"
memory += b"\xe4\x0f" + struct.pack(">HH", TEXT, PARSE) + b"\x00"
memory += b"\xb2" + zstring("a low hollow hardly a cave") + b"\xbb\xba"
memory += bytes(-len(memory) % 4)
memory[0] = 5
for offset, value in ((0x04, CODE), (0x06, CODE), (0x08, DICTIONARY), (0x0A, 0x100), (0x0C, 0x180),
                      (0x0E, DICTIONARY), (0x18, 0x40), (0x1A, len(memory) // 4),
                      (0x1C, sum(memory[0x40:]) & 0xFFFF)):
    struct.pack_into(">H", memory, offset, value)
with open("least.z5", "wb") as f:
    f.write(memory)

games = {
    "brackenmoor": [binary, "--script", "one.commands"],
    "dfrotz": ["/usr/games/dfrotz", "-q", "-m", "least.z5"],
    "C++ floor": ["./cxx-floor"],
}

def cpu(argv):
    with open("one.commands", "rb") as commands, open(os.devnull, "wb") as null:
        process = subprocess.Popen(argv, stdin=commands, stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"{argv}: exit status {status}")
    return usage.ru_utime + usage.ru_stime

def peak(argv):
    with open("one.commands", "rb") as commands:
        result = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdin=commands,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.split()[-1]) / 1024

times = {name: [] for name in games}
for _ in range(runs):
    for name, argv in games.items():
        times[name].append(cpu(argv))
cpus = {name: statistics.median(t) for name, t in times.items()}
peaks = {name: statistics.median(peak(argv) for _ in range(5)) for name, argv in games.items()}
for name in games:
    print(f"{name:12} CPU {1000 * cpus[name]:5.2f} ms (median of {runs})   peak memory {peaks[name]:5.2f} MiB")
for name in ("brackenmoor", "C++ floor"):
    print(f"{name} / dfrotz: CPU {cpus[name] / cpus['dfrotz']:.2f}x, "
          f"peak memory {peaks[name] / peaks['dfrotz']:.2f}x")
PY
