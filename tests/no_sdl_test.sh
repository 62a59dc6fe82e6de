#!/usr/bin/env bash
# Each mode loads the libraries it needs and no other: the dynamic loader's own account of the
# libraries it loads (LD_DEBUG=libs). The text modes (a script, the check, piped commands) load
# neither SDL nor Graphviz nor libedit, nor any module (the prompt's, at a terminal, is checked by
# the terminal's own test); the map loads Graphviz and its module, not SDL; the
# window, asked for without a display, loads SDL and its module (which shows the check can see
# them), not Graphviz.
# usage: no_sdl_test.sh BRACKENMOOR_BINARY FIXTURES_DIR
set -uo pipefail
binary=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets"
cp "$2/story.json" "$work/assets/raw.json"
cd "$work"
echo look > one.commands
failures=0
# loads NAME COMMAND...: the libraries COMMAND loads, as "file=" lines, into NAME.libs (a library
# found by a search, and one loaded by its path, which the loader reports only as it starts it);
# returns COMMAND's exit status.
loads() {
  local name=$1 status=0; shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld-$name" \
    "$@" < one.commands > "$work/$name.out" 2> "$work/$name.err" || status=$?
  cat "$work/ld-$name".* 2>/dev/null | grep -oE '(file=|calling init: )[^ ]*' | sed 's/calling init: /file=/' |
    sort -u > "$work/$name.libs"
  return $status
}
# NAME EXIT LOADS NEVER ARGUMENTS: the mode's exit status, the libraries it must load and those it
# must not (extended expressions, '-' for none).
while read -r name status needed never arguments; do
  # shellcheck disable=SC2086
  loads "$name" "$binary" $arguments
  got=$?
  [ "$got" = "$status" ] || { echo "FAIL: $name: exit status $got ($(tail -2 "$work/$name.err"))"; failures=$((failures + 1)); }
  if [ "$needed" != - ] && ! grep -qE "$needed" "$work/$name.libs"; then
    echo "FAIL: $name does not load $needed: $(tr '\n' ' ' < "$work/$name.libs")"
    failures=$((failures + 1))
  fi
  if grep -qE "$never" "$work/$name.libs"; then
    echo "FAIL: $name loads $(grep -E "$never" "$work/$name.libs" | tr '\n' ' ')"
    failures=$((failures + 1))
  fi
done <<'MODES'
script   0 -                                  libSDL2|libgvc|libedit|brackenmoor-   --script one.commands
screen   0 -                                  libSDL2|libgvc|libedit|brackenmoor-   --script one.commands --screen
terminal 0 -                                  libSDL2|libgvc|libedit|brackenmoor-   --terminal
check    0 -                                  libSDL2|libgvc|libedit|brackenmoor-   --check
map      0 libgvc                             libSDL2|libedit|brackenmoor-[wp]     --map map.svg
window   1 libSDL2                            libgvc|libedit|brackenmoor-[mp]      --window
MODES
grep -q 'libSDL2-2' "$work/window.libs" && grep -q 'libSDL2_ttf' "$work/window.libs" ||
  { echo "FAIL: the window did not load SDL and SDL_ttf: $(tr '\n' ' ' < "$work/window.libs")"; failures=$((failures + 1)); }
grep -q 'libgvc' "$work/map.libs" && grep -q 'brackenmoor-map.so' "$work/map.libs" ||
  { echo "FAIL: the map did not load its module and Graphviz: $(tr '\n' ' ' < "$work/map.libs")"; failures=$((failures + 1)); }
[ $failures -eq 0 ] && echo PASS
[ $failures -eq 0 ]
