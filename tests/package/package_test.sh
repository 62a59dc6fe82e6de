#!/usr/bin/env bash
# The Debian package, as scripts/package.sh makes it (games layout, hardening flags, paths mapped
# away) in PACKAGE_BUILD_DIR: checked by lintian (no error, no warning), its control fields, its
# files, its metadata (desktop entry, AppStream, manual page), then unpacked with dpkg-deb -x into
# a temporary root (never installed on the system) and played there from a folder of its own. The
# same build is also installed with cmake --install under a DESTDIR and played from there.
# usage: package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR
set -uo pipefail
source=$(realpath "$1"); build=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! BRACKENMOOR_SKIP_SETUP=1 BRACKENMOOR_BUILD_JOBS=1 "$source/scripts/package.sh" "$build" "$work/out" \
    > "$work/package.log" 2>&1; then
  tail -30 "$work/package.log"; echo "FAIL: scripts/package.sh"; exit 1
fi
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# lintian, with every tag it shows (informational ones too) printed; errors and warnings fail.
echo "--- lintian"
lintian --info --display-info --fail-on error,warning "$deb" > "$work/lintian.txt" 2>&1
status=$?
cat "$work/lintian.txt"
[ $status -eq 0 ] || fail "lintian: exit status $status"

# Control fields: each dependency named once, a one-paragraph description without list separators.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libgvc6 libedit2; do
  count=$(tr ',' '\n' <<< "$depends" | grep -cE "^ *$package( |$)")
  [ "$count" = 1 ] || fail "Depends names $package $count times: $depends"
done
description=$(dpkg-deb -f "$deb" Description)
# A CMake list joined into the text would show as a ';' with no space after it.
grep -q ';[^ ]' <<< "$description" && fail "the description holds a list separator: $description"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is $(dpkg-deb -f "$deb" Section)"

# The files of the games layout, and nothing else of ours outside /usr/share.
root=$work/root
dpkg-deb -x "$deb" "$root"
game=$root/usr/games/brackenmoor
for file in usr/games/brackenmoor usr/lib/games/brackenmoor/brackenmoor-window.so \
    usr/lib/games/brackenmoor/brackenmoor-map.so usr/lib/games/brackenmoor/brackenmoor-prompt.so \
    usr/share/games/brackenmoor/raw.json usr/share/games/brackenmoor/save.json \
    usr/share/applications/brackenmoor.desktop usr/share/metainfo/org.example.brackenmoor.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/brackenmoor.svg \
    usr/share/icons/hicolor/48x48/apps/brackenmoor.png usr/share/icons/hicolor/256x256/apps/brackenmoor.png \
    usr/share/man/man6/brackenmoor.6.gz usr/share/doc/brackenmoor/copyright usr/share/doc/brackenmoor/changelog.gz; do
  [ -s "$root/$file" ] || fail "the package has no $file"
done
for size in 48 256; do
  got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/brackenmoor.png" 2>&1)
  [ "$got" = "${size}x${size}" ] || fail "the ${size}px icon is $got"
done
for licence in "MIT License" "Bitstream Vera"; do
  grep -q "$licence" "$root/usr/share/doc/brackenmoor/copyright" || fail "copyright lacks '$licence'"
done
version=$(dpkg-deb -f "$deb" Version)
gzip -dc "$root/usr/share/doc/brackenmoor/changelog.gz" | head -1 | grep -qF "brackenmoor ($version)" ||
  fail "the changelog's latest entry is not for $version"
# No path of the machine that built it: the source and build folders are mapped away.
binaries="usr/games/brackenmoor usr/lib/games/brackenmoor/brackenmoor-window.so usr/lib/games/brackenmoor/brackenmoor-map.so
  usr/lib/games/brackenmoor/brackenmoor-prompt.so"
for binary in $binaries; do
  for path in "$source" "$(realpath "$build")"; do
    grep -qaF "$path" "$root/$binary" && fail "$binary holds the build path $path"
  done
done
# Debian's hardening flags: read-only relocations bound at start, stack protection, fortified calls.
for binary in $binaries; do
  headers=$(readelf -lW "$root/$binary"); dynamic=$(readelf -dW "$root/$binary")
  symbols=$(readelf -sW --dyn-syms "$root/$binary")
  grep -q GNU_RELRO <<< "$headers" || fail "$binary: no RELRO"
  grep -qE 'BIND_NOW|FLAGS.*NOW' <<< "$dynamic" || fail "$binary: not bound now"
  grep -q __stack_chk_fail <<< "$symbols" || fail "$binary: no stack protector"
done
grep -q '__[a-z]*_chk@' <<< "$(readelf -sW --dyn-syms "$game")" || fail "brackenmoor: no fortified call"
# One program linked against the system's C++ library; each module only its own mode's libraries.
needed() { readelf -dW "$root/$1" | grep -o 'NEEDED.*' | tr '\n' ' '; }
grep -q 'libstdc++' <<< "$(needed usr/games/brackenmoor)" || fail "brackenmoor has the C++ library linked in"
grep -qE 'libSDL2|libgvc|libedit' <<< "$(needed usr/games/brackenmoor)" && fail "brackenmoor needs SDL, Graphviz or libedit"
grep -q libedit <<< "$(needed usr/lib/games/brackenmoor/brackenmoor-prompt.so)" || fail "the prompt's module lacks libedit"
grep -q libgvc <<< "$(needed usr/lib/games/brackenmoor/brackenmoor-window.so)" && fail "the window's module needs Graphviz"
desktop-file-validate "$root/usr/share/applications/brackenmoor.desktop" || fail "desktop-file-validate"
echo "--- appstreamcli validate"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.example.brackenmoor.metainfo.xml" ||
  fail "appstreamcli validate"

[ "$("$game" --version)" = "brackenmoor $version" ] || fail "--version says '$("$game" --version)', the package $version"
manual=$(MANPAGER=cat MANWIDTH=100 man -l "$root/usr/share/man/man6/brackenmoor.6.gz" 2> "$work/man.err")
for text in "brackenmoor - a text adventure" "--map OUT" "--story FILE" "XDG_DATA_HOME" "COLORTERM" \
    "brackenmoor.log" "settings.json" "progress.json" "history" "Ctrl+D" "inventory"; do
  grep -qF -- "$text" <<< "$manual" || fail "the manual page lacks '$text'"
done
[ -s "$work/man.err" ] && fail "man -l complained: $(cat "$work/man.err")"

# Played from elsewhere: the story comes from the unpacked share/games/brackenmoor, the endings
# record goes to the player's data folder (started from the shipped one), the shipped one is
# untouched. The current folder holds an assets/ of its own, which an installed game never reads.
mkdir -p "$work/elsewhere/assets"
echo '{"not": "a story"}' > "$work/elsewhere/assets/raw.json"
shipped_before=$(cat "$root/usr/share/games/brackenmoor/save.json")
grep -q true <<< "$shipped_before" && fail "the shipped save.json has an ending already reached"
play() {  # play NAME GAME ENV... [-- OPTIONS...]: the dawn walkthrough with the given environment
  local name=$1 program=$2; shift 2
  local env=() options=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do env+=("$1"); shift; done
  [ $# -gt 0 ] && shift && options=("$@")
  (cd "$work/elsewhere" && env "${env[@]}" "$program" --script "$source/tests/walkthroughs/dawn.commands" --seed 5 \
    "${options[@]}" > "$work/$name.txt" 2> "$work/$name.log") || fail "$name: exit status $? ($(tail -3 "$work/$name.log"))"
  while IFS= read -r check; do
    [ "${check:0:1}" = "+" ] || continue
    grep -qxF -- "${check:2}" "$work/$name.txt" || fail "$name: the transcript lacks '${check:2}'"
  done < "$source/tests/walkthroughs/dawn.checks"
}
record_is_dawn() {  # record_is_dawn FILE NAME
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); sys.exit(0 if r == {"DAWN": True, "KEEPER": False, "MIRE": False} else 1)' \
    "$1" || fail "$2: after the dawn ending the record is $(cat "$1" 2>&1)"
}
play xdg "$game" XDG_DATA_HOME="$work/data" HOME="$work/nohome"
record_is_dawn "$work/data/brackenmoor/save.json" xdg
[ -e "$work/nohome" ] && fail "XDG_DATA_HOME was set, yet something was written under HOME"
play home "$game" -u XDG_DATA_HOME HOME="$work/home"
[ -s "$work/home/.local/share/brackenmoor/save.json" ] || fail "without XDG_DATA_HOME the record is not in ~/.local/share/brackenmoor"
[ "$(cat "$root/usr/share/games/brackenmoor/save.json")" = "$shipped_before" ] || fail "the shipped save.json was written to"
[ "$(cat "$work/elsewhere/assets/raw.json")" = '{"not": "a story"}' ] || fail "the current folder's assets/ was written to"
[ -e "$work/elsewhere/assets/save.json" ] && fail "the game wrote an endings record into the current folder's assets/"

# --story FILE: any story file, its record in the data folder under the story's name.
mkdir "$work/stories" && cp "$source/assets/raw.json" "$work/stories/fen.json"
play story "$game" XDG_DATA_HOME="$work/data" HOME="$work/nohome" -- --story "$work/stories/fen.json"
record_is_dawn "$work/data/brackenmoor/stories/fen/save.json" "--story"

# The installed game finds its window's module: asked for the window without a display,
# it gets as far as the display.
(cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_DATA_HOME="$work/data" "$game" --window > /dev/null 2> "$work/window.err")
grep -q "cannot start the display: no display" "$work/window.err" || fail "the installed window: $(cat "$work/window.err")"

# The installed game finds its prompt's module: at a terminal (a pseudo-terminal made by script),
# --terminal shows the prompt and answers a command.
printf 'look\n' | (cd "$work/elsewhere" && XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" \
  script -qec "$game --terminal --new --color=never" /dev/null > "$work/prompt.txt" 2>&1) ||
  fail "the installed prompt: $(tail -3 "$work/prompt.txt")"
grep -q "Scratched into the wall" "$work/prompt.txt" || fail "the installed prompt: $(tail -3 "$work/prompt.txt")"

# --map works from the installation too (Graphviz's plugins come with the libraries), also when
# the game is started through PATH: it finds its map's module and the same story.
(cd "$work/elsewhere" && PATH="$root/usr/games:$PATH" brackenmoor --map "$work/map.svg") || fail "--map from the installed game"
grep -q "The beacon" "$work/map.svg" 2>/dev/null || fail "the installed game's map lacks 'The beacon'"

# The same build installed with cmake --install under a DESTDIR, in the games layout, plays too.
echo "--- cmake --install with DESTDIR, games layout"
DESTDIR="$work/destdir" cmake --install "$build" > "$work/install.log" 2>&1 || fail "cmake --install: $(tail -3 "$work/install.log")"
(cd "$work/destdir" && find . -path ./usr/share/icons -prune -o -type f -print | sort)
for file in $binaries \
    usr/share/games/brackenmoor/raw.json; do
  [ -s "$work/destdir/$file" ] || fail "cmake --install put no $file"
done
play destdir "$work/destdir/usr/games/brackenmoor" XDG_DATA_HOME="$work/destdir-data" HOME="$work/nohome"
record_is_dawn "$work/destdir-data/brackenmoor/save.json" destdir

[ $failures -eq 0 ] && echo "ok: package"
[ $failures -eq 0 ]
