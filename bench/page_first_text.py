#!/usr/bin/python3
"""Time to the first story text: Brackenmoor's page against a page on the ink engine's JavaScript
runtime (inkjs) with a one-paragraph story about as long as Brackenmoor's first screen.

Each page is served from its own local server (its own origin) and opened in headless Chromium,
spoken to over the DevTools protocol, in alternating pairs (Brackenmoor first in odd pairs, ink
first in even ones). Before every load the browser's HTTP cache and everything the origin keeps
(service workers, their caches, localStorage) are cleared, so each load is a first visit. The time
is the page's own clock (milliseconds since navigation began) when a paragraph of story text first
appears in the document, seen by a MutationObserver installed before the page's scripts run.

usage: bench/page_first_text.py [PAIRS] [BUILD_WEB_DIR]      (11 pairs, build-web/)
Needs a built page (scripts/web.sh) and inkjs from the npm registry, which it installs into
build-ink/ on its first run (npm install inkjs; not part of the project).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser_test import Browser, serve, wait_for  # noqa: E402

INK_FOLDER = os.path.join(ROOT, "build-ink")
INK_DIST = os.path.join(INK_FOLDER, "node_modules", "inkjs", "dist")

# The story text each page shows first: Brackenmoor's place text, the ink page's paragraphs.
FIRST_TEXT = {"brackenmoor": "#place p", "ink": "#story p"}
WATCH = """
window.__firstText = null;
new MutationObserver((changes, observer) => {
  const p = document.querySelector(%r);
  if (p && p.textContent.trim() !== "") {
    window.__firstText = performance.now();
    observer.disconnect();
  }
}).observe(document, { subtree: true, childList: true, characterData: true });
"""


def ink_site():
    """A folder with the ink page: its HTML, the runtime and the compiled story."""
    if not os.path.exists(os.path.join(INK_DIST, "ink.js")):
        os.makedirs(INK_FOLDER, exist_ok=True)
        print("installing inkjs into build-ink/ (npm install inkjs) for the comparison", file=sys.stderr)
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "inkjs"], cwd=INK_FOLDER, check=True,
                       stdout=subprocess.DEVNULL)
    site = tempfile.mkdtemp(prefix="ink-page-")
    shutil.copy(os.path.join(HERE, "ink", "index.html"), site)
    shutil.copy(os.path.join(INK_DIST, "ink.js"), site)
    subprocess.run(["node", os.path.join(HERE, "ink", "compile.js"), os.path.join(INK_DIST, "ink-full.js"),
                    os.path.join(HERE, "ink", "first.ink"), os.path.join(site, "story.json")], check=True)
    return site


def first_text(browser, name, base):
    """Milliseconds from navigation to the first story text of a first visit to `base`."""
    browser.call("Page.navigate", url="about:blank")
    wait_for(lambda: browser.eval("location.href") == "about:blank", "about:blank")
    browser.call("Network.clearBrowserCache")
    browser.call("Storage.clearDataForOrigin", origin=base, storageTypes="all")
    script = browser.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH % FIRST_TEXT[name])
    browser.call("Page.navigate", url=base + "/")
    try:
        return wait_for(lambda: browser.eval("window.__firstText"), f"the first text of the {name} page")
    finally:
        browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script["identifier"])


def weight(folder, files):
    return sum(os.path.getsize(os.path.join(folder, f)) for f in files)


def main():
    pairs = int(sys.argv[1]) if len(sys.argv) > 1 else 11
    build = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build-web")
    if not os.path.exists(os.path.join(build, "index.html")):
        sys.exit(f"no built page in {build}: run scripts/web.sh")
    ink = ink_site()
    servers = {"brackenmoor": serve(build), "ink": serve(ink)}
    bases = {name: f"http://127.0.0.1:{s.server_address[1]}" for name, s in servers.items()}
    profile = tempfile.mkdtemp(prefix="first-text-chromium-")
    browser = Browser(profile)
    times = {"brackenmoor": [], "ink": []}
    try:
        browser.call("Page.enable")
        browser.call("Network.enable")
        for pair in range(pairs):
            order = ("brackenmoor", "ink") if pair % 2 == 0 else ("ink", "brackenmoor")
            for name in order:
                times[name].append(first_text(browser, name, bases[name]))
            print(f"pair {pair + 1:2d}: Brackenmoor {times['brackenmoor'][-1]:6.0f} ms, "
                  f"ink {times['ink'][-1]:6.0f} ms")
            time.sleep(0.2)
    finally:
        browser.close()
        for server in servers.values():
            server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    ours, theirs = times["brackenmoor"], times["ink"]
    later = sum(1 for a, b in zip(ours, theirs) if a > b)
    print(f"median of {pairs}: Brackenmoor {statistics.median(ours):.0f} ms "
          f"({min(ours):.0f}-{max(ours):.0f}), ink {statistics.median(theirs):.0f} ms "
          f"({min(theirs):.0f}-{max(theirs):.0f}); Brackenmoor later in {later} of {pairs} pairs")
    print(f"weight without story and font: ink page {weight(ink, ['index.html', 'ink.js'])} bytes")
    shutil.rmtree(ink, ignore_errors=True)


if __name__ == "__main__":
    main()
