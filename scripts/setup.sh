#!/usr/bin/env bash
# Installs the Debian 12 packages Brackenmoor needs, in parts:
#   scripts/setup.sh            building and playing the game (what ./play.sh and cmake --install need)
#   scripts/setup.sh --tests    also what the tests, the benchmarks and the package check need (./test.sh)
#   scripts/setup.sh --web      also the browser build (Emscripten) and its test in Chromium (scripts/web.sh)
# With --print it installs nothing and prints the packages of the parts asked for, one a line.
# Idempotent: does nothing when all are present; otherwise runs apt-get update once and installs
# the missing ones (through sudo when not root), without recommended packages.
set -euo pipefail

play=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
  nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev libedit-dev libgraphviz-dev libspeechd-dev
  help2man librsvg2-bin
)
tests=(
  clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool xclip imagemagick python3 python3-fastjsonschema
  dpkg-dev file desktop-file-utils man-db lintian appstream strace frotz speech-dispatcher
)
web=(
  emscripten terser chromium python3-websocket
)

print=false
packages=("${play[@]}")
for arg in "$@"; do
  case $arg in
    --print) print=true ;;
    --tests) packages+=("${tests[@]}") ;;
    --web) packages+=("${web[@]}") ;;
    *) echo "usage: scripts/setup.sh [--print] [--tests] [--web]" >&2; exit 2 ;;
  esac
done

if $print; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
