#!/usr/bin/env bash
# The page's weight: every file the page loads apart from the story and the font (the page, its
# style and script, the engine's JavaScript and WebAssembly, the service worker, the manifest and
# the icon), each as served and gzipped (-9), and their total against the budget of 400 KB
# (409,600 bytes).
#
# usage: bench/page_weight.sh [BUILD_WEB_DIR]     (build-web/ by default: scripts/web.sh builds it)
#        bench/page_weight.sh --steps             builds the page once per step below, each step
#                                                 adding one setting to the one before, and prints
#                                                 the engine's sizes at each (about 3 minutes a
#                                                 step with one compiler job; WEB_JOBS=2 for two)
set -euo pipefail
cd "$(dirname "$0")/.."
BUDGET=409600
FILES=(index.html page.css page.js brackenmoor.js brackenmoor.wasm sw.js manifest.webmanifest brackenmoor.svg)

sizes() {
  local file=$1
  printf '%s %s\n' "$(stat -c %s "$file")" "$(gzip -9c "$file" | wc -c)"
}

weigh() {
  local folder=$1 total=0 zipped=0
  printf '%-22s %9s %9s\n' file bytes gzip
  for name in "${FILES[@]}"; do
    [ -f "$folder/$name" ] || continue
    read -r raw gz < <(sizes "$folder/$name")
    printf '%-22s %9d %9d\n' "$name" "$raw" "$gz"
    total=$((total + raw))
    zipped=$((zipped + gz))
  done
  printf '%-22s %9d %9d   (budget %d: %s)\n' total "$total" "$zipped" "$BUDGET" \
    "$([ "$total" -le "$BUDGET" ] && echo within || echo OVER)"
}

if [ "${1:-}" != --steps ]; then
  weigh "${1:-build-web}"
  exit 0
fi

# Each step: its name, the settings of web/CMakeLists.txt, and whether the JavaScript is minified.
before="-DWEB_LOG=full -DWEB_OPTIMIZE=O3 -DWEB_LTO=OFF -DWEB_EXCEPTIONS=js -DWEB_JSON_DIAGNOSTICS=ON"
steps=(
  "every setting back|$before|0"
  "log macros compiled out|-DWEB_LOG=off -DWEB_OPTIMIZE=O3 -DWEB_LTO=OFF -DWEB_EXCEPTIONS=js -DWEB_JSON_DIAGNOSTICS=ON|0"
  "no log library|-DWEB_LOG=none -DWEB_OPTIMIZE=O3 -DWEB_LTO=OFF -DWEB_EXCEPTIONS=js -DWEB_JSON_DIAGNOSTICS=ON|0"
  "JSON diagnostics off|-DWEB_LOG=none -DWEB_OPTIMIZE=O3 -DWEB_LTO=OFF -DWEB_EXCEPTIONS=js -DWEB_JSON_DIAGNOSTICS=OFF|0"
  "-Oz|-DWEB_LOG=none -DWEB_OPTIMIZE=Oz -DWEB_LTO=OFF -DWEB_EXCEPTIONS=js -DWEB_JSON_DIAGNOSTICS=OFF|0"
  "link-time optimisation|-DWEB_LOG=none -DWEB_OPTIMIZE=Oz -DWEB_LTO=ON -DWEB_EXCEPTIONS=js -DWEB_JSON_DIAGNOSTICS=OFF|0"
  "wasm exceptions|-DWEB_LOG=none -DWEB_OPTIMIZE=Oz -DWEB_LTO=ON -DWEB_EXCEPTIONS=wasm -DWEB_JSON_DIAGNOSTICS=OFF|0"
  "minified JavaScript (the build)|-DWEB_LOG=none -DWEB_OPTIMIZE=Oz -DWEB_LTO=ON -DWEB_EXCEPTIONS=wasm -DWEB_JSON_DIAGNOSTICS=OFF|1"
)
mkdir -p build-web-tree/steps
printf '%-34s %9s %8s %9s %8s %10s\n' step wasm gzip js gzip 'page total'
n=0
for step in "${steps[@]}"; do
  IFS='|' read -r name settings minify <<<"$step"
  tree=build-web-tree/steps/$n
  WEB_JOBS=${WEB_JOBS:-1} WEB_TREE=$tree WEB_OUT=$tree/out WEB_CMAKE_ARGS="$settings" WEB_MINIFY=$minify \
    scripts/web.sh >"$tree.log" 2>&1 || { echo "step $n failed: see $tree.log" >&2; exit 1; }
  read -r wasm wasmgz < <(sizes "$tree/out/brackenmoor.wasm")
  read -r js jsgz < <(sizes "$tree/out/brackenmoor.js")
  total=$(weigh "$tree/out" | awk '$1 == "total" { print $2 }')
  printf '%-34s %9d %8d %9d %8d %10d\n' "$name" "$wasm" "$wasmgz" "$js" "$jsgz" "$total"
  n=$((n + 1))
done
