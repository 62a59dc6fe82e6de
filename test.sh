#!/usr/bin/env bash
# Sets up (the play part and the tests' part of scripts/setup.sh), builds and runs every test: logic, drawing (software renderer), transcripts and
# end-to-end tests of the real window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh --tests
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure --no-tests=error "$@"
