#!/usr/bin/env bash
# The modes without a window never load SDL (nor its font library): the dynamic loader's own
# account of the libraries it loads (LD_DEBUG=libs) names neither. The window, asked for without
# a display, does load it: that shows the library is found and the check can see it. With
# LINKING "alone" (a build whose program has the C++ library linked in), the modes the program
# plays itself load nothing but the C library: that is what keeps a script's start-up short.
# usage: no_sdl_test.sh BRACKENMOOR_BINARY FIXTURES_DIR [alone|shared]
set -uo pipefail
binary=$(realpath "$1")
linking=${3:-shared}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets"
cp "$2/story.json" "$work/assets/raw.json"
cd "$work"
echo look > one.commands
failures=0
# loads NAME COMMAND...: the libraries COMMAND loads, as "file=" lines, into NAME.libs
loads() {
  local name=$1; shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld-$name" \
    "$@" < one.commands > "$work/$name.out" 2> "$work/$name.err"
  cat "$work/ld-$name".* 2>/dev/null | grep -o 'file=[^ ]*' | sort -u > "$work/$name.libs"
}
while read -r name played arguments; do
  # shellcheck disable=SC2086
  loads "$name" "$binary" $arguments || { echo "FAIL: $name: exit status $? ($(tail -2 "$work/$name.err"))"; failures=$((failures + 1)); continue; }
  if grep -qiE 'libSDL2' "$work/$name.libs"; then
    echo "FAIL: $name loads $(grep -iE 'libSDL2' "$work/$name.libs" | tr '\n' ' ')"
    failures=$((failures + 1))
  fi
  if [ "$linking" = alone ] && [ "$played" = itself ] && grep -vqxE 'file=(.*\/)?lib[cm]\.so\.6' "$work/$name.libs"; then
    echo "FAIL: $name loads more than the C library (and its maths): $(tr '\n' ' ' < "$work/$name.libs")"
    failures=$((failures + 1))
  fi
done <<'MODES'
script itself --script one.commands
screen itself --script one.commands --screen
terminal itself --terminal
check itself --check
map handed --map map.dot
MODES
loads window "$binary" --window
grep -q 'libSDL2-2' "$work/window.libs" && grep -q 'libSDL2_ttf' "$work/window.libs" ||
  { echo "FAIL: the window did not load SDL and SDL_ttf: $(tr '\n' ' ' < "$work/window.libs")"; failures=$((failures + 1)); }
[ $failures -eq 0 ] && echo PASS
[ $failures -eq 0 ]
