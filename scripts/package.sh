#!/usr/bin/env bash
# Builds Brackenmoor's Debian package: a release build in Debian's games layout (/usr/games,
# /usr/lib/games/brackenmoor, /usr/share/games/brackenmoor), compiled with Debian's hardening
# flags (dpkg-buildflags) and with the source and build folders mapped away (-ffile-prefix-map,
# so no binary holds a path of this machine), packed with CPack (dependencies found by
# dpkg-shlibdeps). Install the package with: sudo apt install ./dist/brackenmoor_*.deb
# usage: scripts/package.sh [BUILD_DIR [OUT_DIR]]   (default: build-package and dist)
# BRACKENMOOR_SKIP_SETUP=1 skips installing the packages (the package test sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=$(realpath -m "${1:-build-package}")
out=$(realpath -m "${2:-dist}")
[ -n "${BRACKENMOOR_SKIP_SETUP:-}" ] || ./scripts/setup.sh --tests

flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
map="-ffile-prefix-map=$source=. -ffile-prefix-map=$build=."
cflags="$(flags CPPFLAGS) $(flags CFLAGS) $map"
cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS) $map"
ldflags=$(flags LDFLAGS)
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${launcher[@]}" \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DBRACKENMOOR_INSTALL_PROGRAMDIR=games \
  -DBRACKENMOOR_INSTALL_PRIVATEDIR=lib/games/brackenmoor \
  -DBRACKENMOOR_INSTALL_STORYDIR=share/games/brackenmoor \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_ASM_FLAGS="$map" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" ${BRACKENMOOR_BUILD_JOBS:+-j "$BRACKENMOOR_BUILD_JOBS"}
cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
