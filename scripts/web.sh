#!/usr/bin/env bash
# Builds the game for the browser into build-web/: the page (index.html, page.js, page.css), the
# engine as brackenmoor.js and brackenmoor.wasm, the font and its licence, the shipped story under
# assets/, the web manifest with the game's icon (to install the page as an app) and the service
# worker (sw.js: the page offline, versioned by a hash of the files written here); nothing else, so
# the folder is published as it is. The JavaScript is minified with terser (WEB_MINIFY=0 keeps it
# readable).
# Any static file server serves the folder: python3 -m http.server -d build-web
#
# From the environment: WEB_JOBS, the compiler jobs (2); WEB_CMAKE_ARGS, settings for web/CMakeLists.txt
# (for instance -DWEB_OPTIMIZE=O3); WEB_OUT and WEB_TREE, the output folder and the build folder
# instead of build-web/ and build-web-tree/ (bench/page_weight.sh builds variants of the page so).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --web
# build-web/ holds only the page's files, to publish as it is; the build itself (objects, the
# folder of header links) is in build-web-tree/.
out=${WEB_OUT:-build-web}
tree=${WEB_TREE:-build-web-tree}
mkdir -p "$tree/obj" "$tree/include"
rm -rf "$out"
mkdir -p "$out/assets"
# Only these header-only libraries are taken from the system: the folder of links keeps the
# host's own C and C++ headers out of Emscripten's way.
for lib in nlohmann spdlog fmt; do ln -sfn "/usr/include/$lib" "$tree/include/$lib"; done
# Emscripten's JavaScript tools need Debian's node modules (acorn), which a Node.js from
# elsewhere does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
read -r -a settings <<<"${WEB_CMAKE_ARGS:-}"
emcmake cmake -S web -B "$tree/obj" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DWEB_INCLUDE_DIR="$(realpath "$tree/include")" "${launcher[@]}" "${settings[@]}" >/dev/null
cmake --build "$tree/obj" -j"${WEB_JOBS:-2}"
cp "$tree/obj/brackenmoor.js" "$tree/obj/brackenmoor.wasm" "$out/"
cp web/index.html web/page.js web/page.css web/manifest.webmanifest data/brackenmoor.svg "$out/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf src/platform/fonts/LICENSE-DejaVu.txt "$out/"
cp assets/raw.json assets/save.json "$out/assets/"
if [ "${WEB_MINIFY:-1}" != 0 ]; then
  # page.js's own names are its alone (the page's head names the engine's), so they go too.
  terser "$out/brackenmoor.js" --compress --mangle --ecma 2020 -o "$tree/brackenmoor.js.min"
  terser "$out/page.js" --compress --mangle --toplevel --ecma 2020 -o "$tree/page.js.min"
  mv "$tree/brackenmoor.js.min" "$out/brackenmoor.js"
  mv "$tree/page.js.min" "$out/page.js"
  # The script in the page's head minified as page.js is, and every line's indentation (the page
  # has no preformatted text).
  python3 - "$out/index.html" <<'PY'
import re, subprocess, sys
page = open(sys.argv[1]).read()
start = page.index("<script>") + len("<script>")
end = page.index("</script>", start)
script = subprocess.run(["terser", "--compress", "--mangle", "--ecma", "2020"], input=page[start:end], text=True,
                        capture_output=True, check=True).stdout.strip()
page = page[:start] + script + page[end:]
open(sys.argv[1], "w").write(re.sub(r"(?m)^[ \t]+", "", page))
PY
  # The manifest without the space between its items.
  python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); json.dump(d, open(sys.argv[1], "w"), separators=(",", ":"), ensure_ascii=False)' "$out/manifest.webmanifest"
  # The style without its comments and the space around its punctuation.
  python3 - "$out/page.css" <<'PY'
import re, sys
css = open(sys.argv[1]).read()
css = re.sub(r"/\*.*?\*/", "", css, flags=re.S)
css = re.sub(r"\s+", " ", css)
css = re.sub(r"\s*([{};:,>])\s*", r"\1", css).replace(";}", "}")
open(sys.argv[1], "w").write(css.strip() + "\n")
PY
  # The icon without its comments and the space between its elements.
  python3 - "$out/brackenmoor.svg" <<'PY'
import re, sys
svg = open(sys.argv[1]).read()
svg = re.sub(r"<!--.*?-->", "", svg, flags=re.S)
svg = re.sub(r">\s+<", "><", svg)
svg = re.sub(r"\s+", " ", svg)
open(sys.argv[1], "w").write(svg.strip() + "\n")
PY
fi
# Last, as it hashes every file written above.
python3 scripts/web_worker.py "$out"
if [ "${WEB_MINIFY:-1}" != 0 ]; then
  terser "$out/sw.js" --compress --mangle --ecma 2020 -o "$tree/sw.js.min"
  mv "$tree/sw.js.min" "$out/sw.js"
fi
# The folder to publish: regular files only, no link out of it.
if find "$out" ! -type f ! -type d | grep -q .; then echo "web: $out holds more than files" >&2; exit 1; fi
echo "web: built $out/ (serve it with: python3 -m http.server -d $out)"
