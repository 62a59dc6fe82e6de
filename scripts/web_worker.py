#!/usr/bin/python3
"""Writes the page's service worker into a built page's folder: web/sw.js with the build's
version (a hash of every file in the folder and of the worker itself), the page's files it keeps with their SHA-256 hashes
(as fetch checks them), and the story files it keeps.

usage: web_worker.py FOLDER        (scripts/web.sh runs it on build-web/)
"""
import base64
import hashlib
import json
import os
import sys

# The files the page loads, the story's aside; a missing one is left out.
CODE = ["index.html", "page.js", "page.css", "brackenmoor.js", "brackenmoor.wasm", "DejaVuSansMono.ttf",
        "manifest.webmanifest", "brackenmoor.svg"]
DATA = ["assets/raw.json", "assets/save.json"]
WORKER = "sw.js"
PLACEHOLDER = 'const BUILD = { version: "", code: {}, data: [] };'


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
    version = hashlib.sha256(template.encode())
    for path in sorted(files_in(folder)):
        data = open(os.path.join(folder, path), "rb").read()
        version.update(f"{path}\0{len(data)}\0".encode())
        version.update(data)
    code = {}
    for path in CODE:
        full = os.path.join(folder, path)
        if os.path.isfile(full):
            digest = hashlib.sha256(open(full, "rb").read()).digest()
            code[path] = "sha256-" + base64.b64encode(digest).decode()
    data = [path for path in DATA if os.path.isfile(os.path.join(folder, path))]
    build = {"version": version.hexdigest()[:16], "code": code, "data": data}
    line = f"const BUILD = {json.dumps(build, indent=2)};"
    with open(os.path.join(folder, WORKER), "w") as f:
        f.write(template.replace(PLACEHOLDER, line))
    print(f"web: {WORKER} for version {build['version']}")


if __name__ == "__main__":
    main()
