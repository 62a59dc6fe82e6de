#!/usr/bin/env bash
# Writes src/platform/WindowIcon.h, the window's icon as 48x48 RGBA pixels, from the game's icon
# (data/brackenmoor.svg). Run it again after the icon changes; it needs rsvg-convert and
# ImageMagick (scripts/setup.sh --tests installs both).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
rsvg-convert -w 48 -h 48 data/brackenmoor.svg -o "$work/icon.png"
convert "$work/icon.png" -depth 8 rgba:"$work/icon.rgba"
python3 - "$work/icon.rgba" > src/platform/WindowIcon.h <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
assert len(data) == 48 * 48 * 4
print("// The window's icon: data/brackenmoor.svg at 48x48, as RGBA pixels row by row.")
print("// Written by scripts/window_icon.sh; do not edit.")
print("#pragma once\n")
print("#include <cstdint>\n")
print("inline constexpr int WINDOW_ICON_SIZE = 48;")
print("inline constexpr std::uint8_t WINDOW_ICON_PIXELS[] = {")
for i in range(0, len(data), 24):
    print("    " + ", ".join(str(b) for b in data[i:i + 24]) + ",")
print("};")
PY
echo "wrote src/platform/WindowIcon.h"
