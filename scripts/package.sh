#!/usr/bin/env bash
# Builds Brackenmoor's Debian package into dist/: a release build in build-package/, packed with
# CPack (dependencies found by dpkg-shlibdeps, the SDL2 runtime named explicitly).
# Install it with: sudo apt install ./dist/brackenmoor_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-package
cpack --config build-package/CPackConfig.cmake -B dist
rm -rf dist/_CPack_Packages
ls -l dist/*.deb
