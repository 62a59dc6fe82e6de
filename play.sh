#!/usr/bin/env bash
# Sets up, builds and starts Brackenmoor. Extra arguments go to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target brackenmoor
exec ./build/brackenmoor "$@"
