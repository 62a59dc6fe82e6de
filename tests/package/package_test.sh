#!/usr/bin/env bash
# The Debian package: packed from the build tree with CPack, unpacked with dpkg-deb -x into a
# temporary root (never installed on the system), checked file by file, and the unpacked game
# played there in --script mode from a folder without assets/, so it must find its own story.
# usage: package_test.sh BUILD_DIR SOURCE_DIR CPACK
set -uo pipefail
build=$1; source=$2; cpack=$3
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1
fi
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libgvc6; do
  grep -q "\b$package\b" <<< "$depends" || fail "Depends does not name $package: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
game=$root/usr/bin/brackenmoor
for file in usr/bin/brackenmoor usr/lib/brackenmoor/brackenmoor-full usr/lib/brackenmoor/brackenmoor-window.so \
    usr/share/brackenmoor/raw.json usr/share/brackenmoor/save.json \
    usr/share/applications/brackenmoor.desktop usr/share/icons/hicolor/scalable/apps/brackenmoor.svg \
    usr/share/icons/hicolor/48x48/apps/brackenmoor.png usr/share/icons/hicolor/256x256/apps/brackenmoor.png \
    usr/share/man/man6/brackenmoor.6.gz usr/share/doc/brackenmoor/copyright; do
  [ -s "$root/$file" ] || fail "the package has no $file"
done
for size in 48 256; do
  got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/brackenmoor.png" 2>&1)
  [ "$got" = "${size}x${size}" ] || fail "the ${size}px icon is $got"
done
for licence in "MIT License" "Bitstream Vera"; do
  grep -q "$licence" "$root/usr/share/doc/brackenmoor/copyright" || fail "copyright lacks '$licence'"
done
desktop-file-validate "$root/usr/share/applications/brackenmoor.desktop" || fail "desktop-file-validate"

version=$(dpkg-deb -f "$deb" Version)
[ "$("$game" --version)" = "brackenmoor $version" ] || fail "--version says '$("$game" --version)', the package $version"
manual=$(MANPAGER=cat MANWIDTH=100 man -l "$root/usr/share/man/man6/brackenmoor.6.gz" 2> "$work/man.err")
for text in "brackenmoor - a text adventure" "--map OUT" "XDG_DATA_HOME"; do
  grep -qF -- "$text" <<< "$manual" || fail "the manual page lacks '$text'"
done
[ -s "$work/man.err" ] && fail "man -l complained: $(cat "$work/man.err")"

# Played from elsewhere: the story comes from the unpacked share/brackenmoor, the endings record
# goes to the player's data folder (started from the shipped one), the shipped one is untouched.
mkdir "$work/elsewhere"
shipped_before=$(cat "$root/usr/share/brackenmoor/save.json")
grep -q true <<< "$shipped_before" && fail "the shipped save.json has an ending already reached"
play() {  # play NAME ENV...: the dawn walkthrough with the given environment
  local name=$1; shift
  (cd "$work/elsewhere" && env "$@" "$game" --script "$source/tests/walkthroughs/dawn.commands" --seed 5 \
    > "$work/$name.txt" 2> "$work/$name.log") || fail "$name: exit status $? ($(tail -3 "$work/$name.log"))"
  while IFS= read -r check; do
    [ "${check:0:1}" = "+" ] || continue
    grep -qxF -- "${check:2}" "$work/$name.txt" || fail "$name: the transcript lacks '${check:2}'"
  done < "$source/tests/walkthroughs/dawn.checks"
}
play xdg XDG_DATA_HOME="$work/data" HOME="$work/nohome"
python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); sys.exit(0 if r == {"DAWN": True, "KEEPER": False, "MIRE": False} else 1)' \
  "$work/data/brackenmoor/save.json" || fail "after the dawn ending the record is $(cat "$work/data/brackenmoor/save.json" 2>&1)"
[ -e "$work/nohome" ] && fail "XDG_DATA_HOME was set, yet something was written under HOME"
play home -u XDG_DATA_HOME HOME="$work/home"
[ -s "$work/home/.local/share/brackenmoor/save.json" ] || fail "without XDG_DATA_HOME the record is not in ~/.local/share/brackenmoor"
[ "$(cat "$root/usr/share/brackenmoor/save.json")" = "$shipped_before" ] || fail "the shipped save.json was written to"
[ -e "$work/elsewhere/assets" ] && fail "the game made an assets folder in the current folder"

# The installed game finds its window's shared object: asked for the window without a display,
# it gets as far as the display.
(cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_DATA_HOME="$work/data" "$game" --window > /dev/null 2> "$work/window.err")
grep -q "cannot start the display: no display" "$work/window.err" || fail "the installed window: $(cat "$work/window.err")"

# --map works from the installation too (Graphviz's plugins come with the libraries), also when
# the game is started through PATH: the full program it hands the map to finds the same story.
(cd "$work/elsewhere" && PATH="$root/usr/bin:$PATH" brackenmoor --map "$work/map.svg") || fail "--map from the installed game"
grep -q "The beacon" "$work/map.svg" 2>/dev/null || fail "the installed game's map lacks 'The beacon'"

[ $failures -eq 0 ] && echo "ok: package"
[ $failures -eq 0 ]
