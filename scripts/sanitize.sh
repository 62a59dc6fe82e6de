#!/usr/bin/env bash
# Builds the whole suite a second time, in build-asan, with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer, and runs it. Any sanitizer report fails, also one from a run of the
# game whose exit status a test script does not look at: every report is written to a file under
# build-asan/sanitizer-reports, and the run fails when that folder is not empty.
# usage: scripts/sanitize.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-asan
reports="$PWD/$build/sanitizer-reports"

flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# Linked into each program, the two runtimes share one set of options, so UBSan's reports also go
# to the report folder (with g++'s shared runtimes they go to standard error whatever the options
# say, and a test that discards it would lose them).
# -rdynamic: the program exports the sanitizers' runtime to the modules it loads; a module links
# none of its own (-static-lib* names none for a shared object).
link_flags="$flags -static-libasan -static-libubsan -rdynamic"
module_link_flags="-static-libasan -static-libubsan"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$link_flags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$module_link_flags" >/dev/null

# SDL's window mode starts libdbus, which keeps a buffer until the process ends (the window test
# reports 1032 bytes "leaked" inside libdbus-1 otherwise). That is the library's, not the game's.
# The map's drawing: Graphviz 2.42's HTML-label parser drops what it parsed, and the font caches
# under its text layout (pango, fontconfig, glib) live until the process ends.
cat > "$build/lsan.supp" <<'EOF'
leak:libdbus-1.so
leak:libgvc.so
leak:libpango
leak:libfontconfig.so
leak:libglib-2.0.so
EOF

# The build runs the test programs too (to list their tests), so the options hold for it as well.
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$PWD/$build/lsan.supp:print_suppressions=0"
# The window test's steps take longer under the sanitizers.
export WINDOW_TEST_STEP_TIMEOUT=60

cmake --build "$build" -j2
status=0
ctest --test-dir "$build" -j2 --output-on-failure --timeout 600 "$@" || status=$?

if [ -n "$(ls -A "$reports")" ]; then
  echo "sanitize: sanitizer reports:"
  for report in "$reports"/*; do
    echo "--- $report"
    cat "$report"
  done
  status=1
fi
if [ $status -ne 0 ]; then echo "sanitize: FAILED"; else echo "sanitize: clean"; fi
exit $status
