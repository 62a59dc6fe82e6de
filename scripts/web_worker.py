#!/usr/bin/python3
"""Writes the page's service worker into a built page's folder: web/sw.js with the build's
version (a hash of every file in the folder and of the worker itself), the page's files it keeps
with their SHA-256 hashes (as fetch checks them), and the story files it keeps; and writes the
hashes of the page's own script, style and engine into the page (index.html), which the browser
checks them against.

usage: web_worker.py FOLDER        (scripts/web.sh runs it on build-web/)
"""
import base64
import hashlib
import json
import os
import re
import sys

# The files the page loads, the story's aside; a missing one is left out.
CODE = ["index.html", "page.js", "page.css", "brackenmoor.js", "brackenmoor.wasm", "DejaVuSansMono.ttf",
        "manifest.webmanifest", "brackenmoor.svg"]
DATA = ["assets/raw.json", "assets/save.json"]
WORKER = "sw.js"
PLACEHOLDER = 'const BUILD = { version: "", code: {}, data: [] };'


# Where the page names the hash of each of its own files, which the browser checks them against:
# the engine's on its root element (its script loads the engine), its style's and its script's on
# their links.
PAGE = "index.html"
PAGE_HASHES = [('data-engine="', "brackenmoor.js"), ('data-wasm="', "brackenmoor.wasm"),
               ('href="page.css" integrity="', "page.css"), ('src="page.js" integrity="', "page.js")]


def integrity(folder, path):
    """The file's hash in the form the browser checks it in."""
    digest = hashlib.sha256(open(os.path.join(folder, path), "rb").read()).digest()
    return "sha256-" + base64.b64encode(digest).decode()


def write_page_hashes(folder):
    path = os.path.join(folder, PAGE)
    with open(path, encoding="utf-8") as f:
        page = f.read()
    for before, file in PAGE_HASHES:
        if not os.path.isfile(os.path.join(folder, file)):
            sys.exit(f"web_worker: {folder} has the page but not its {file}")
        value = integrity(folder, file)
        page, count = re.subn(re.escape(before) + '[^"]*"', lambda m: before + value + '"', page)
        if count != 1:
            sys.exit(f"web_worker: {path} should hold {before}\" once, not {count} times")
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)


def files_in(folder):
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/")
            if path != WORKER:
                yield path


def main():
    folder = sys.argv[1]
    template = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", WORKER)).read()
    if PLACEHOLDER not in template:
        sys.exit(f"web_worker: web/{WORKER} has no line '{PLACEHOLDER}'")
    if os.path.isfile(os.path.join(folder, PAGE)):
        write_page_hashes(folder)  # first: the version and the page's own hash cover them
    version = hashlib.sha256(template.encode())
    for path in sorted(files_in(folder)):
        data = open(os.path.join(folder, path), "rb").read()
        version.update(f"{path}\0{len(data)}\0".encode())
        version.update(data)
    code = {path: integrity(folder, path) for path in CODE if os.path.isfile(os.path.join(folder, path))}
    data = [path for path in DATA if os.path.isfile(os.path.join(folder, path))]
    build = {"version": version.hexdigest()[:16], "code": code, "data": data}
    line = f"const BUILD = {json.dumps(build, indent=2)};"
    with open(os.path.join(folder, WORKER), "w") as f:
        f.write(template.replace(PLACEHOLDER, line))
    print(f"web: {WORKER} for version {build['version']}")


if __name__ == "__main__":
    main()
