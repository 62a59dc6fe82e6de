#!/usr/bin/env bash
# Installs every Debian 12 package that building, playing and testing Brackenmoor needs.
# Idempotent: does nothing when all are present; otherwise runs apt-get update once and installs
# the missing ones (through sudo when not root).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang-format
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core
  nlohmann-json3-dev libspdlog-dev libfmt-dev libboost-dev libedit-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool xclip imagemagick python3 python3-fastjsonschema
  emscripten chromium python3-websocket
  libgraphviz-dev
  help2man librsvg2-bin dpkg-dev file desktop-file-utils man-db
)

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
