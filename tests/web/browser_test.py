#!/usr/bin/python3
"""The browser build in a real browser: serves the built page on 127.0.0.1, drives Chromium
headless through its DevTools protocol, plays a walkthrough of the shipped story to its ending
(the space bar held through the narration, each command typed into the box and entered), then
checks the page's text against the walkthrough's checks, the endings record kept in
localStorage, and keeps screenshots.

Then other stories beside the page: an author's own (its first line shown, its own record key)
and a broken one (the page says what is wrong instead of playing).

Then the page against the native program: a seeded game with fights gives the same transcript
as --script, and a play with help, a move and a choice the same text as --script --screen.
These parts run in the browser's virtual time, past the page's service worker.

Last, in real time in a browser of its own, the page as an app: its web manifest is linked, valid
and has the game's icon (Chromium finds the page installable); its service worker registers, and
with the server stopped a reload still plays; a new build put on the server does not reach the
open page, and then comes whole (its page with its engine) once the old page is closed; a page of
the old build that the new build's worker serves is refused the new engine and loads again once.
And a new build over the old build's files kept in the browser's cache (no service worker): the
page refuses them, loads again with its files asked anew, and plays the new build.

usage: browser_test.py BUILD_WEB_DIR COMMANDS CHECKS SCREENSHOT_DIR OTHER_STORY BINARY FIXTURES_DIR
                       AGREE_SCREEN WORKER_WRITER
Exits 77 (skipped) when BUILD_WEB_DIR holds no built page (scripts/web.sh builds it).
"""
import base64
import contextlib
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import types
import urllib.request

import websocket

SKIPPED = 77
# A guard against a page that never answers; play itself runs in the browser's virtual time.
WAIT_LIMIT_S = 60
# The screenshot mid-story is taken after this many lines.
MID_STORY_LINES = 6


class Browser:
    """Chromium headless with one page, spoken to over the DevTools protocol."""

    def __init__(self, profile):
        # No sandbox: a container running the tests seldom allows Chromium's, and the browser
        # opens nothing but the page served here.
        command = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                   "--no-first-run", "--remote-debugging-port=0", "--remote-allow-origins=*",
                   f"--user-data-dir={profile}", "--window-size=800,600", "about:blank"]
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        port = wait_for(lambda: open(port_file).readline().strip() if os.path.exists(port_file) else None,
                        "Chromium's DevTools port")
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], suppress_origin=True)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            self.events.append(message)

    def reload(self):
        """Reloads the page and returns once the new document has loaded."""
        self.events.clear()
        self.call("Page.reload")
        while not any(e.get("method") == "Page.loadEventFired" for e in self.events):
            self.events.append(json.loads(self.socket.recv()))

    def eval(self, expression, wait=False):
        """The value of `expression`; with `wait`, of the promise it gives once it settles."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=wait)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def eval_between(self, expression):
        """As eval, but None while one document gives way to another (a page that loads again)."""
        try:
            return self.eval(expression)
        except RuntimeError as e:
            if not str(e).startswith("Runtime.evaluate:"):  # the expression's own exception
                raise
            return None

    def key(self, kind, key, code, keycode, text=None, modifiers=0):
        params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": keycode,
                  "modifiers": modifiers}
        if text is not None:
            params["text"] = text
        self.call("Input.dispatchKeyEvent", **params)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        self.socket.close()
        self.process.terminate()
        self.process.wait(timeout=20)


def wait_for(probe, what):
    deadline = time.monotonic() + WAIT_LIMIT_S
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.02)
    raise TimeoutError(f"waited {WAIT_LIMIT_S} s for {what}")


def serve(folder, port=0, handler=None):
    server = QuietServer(("127.0.0.1", port), functools.partial(handler or QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class QuietServer(http.server.ThreadingHTTPServer):
    def __init__(self, *args):
        super().__init__(*args)
        self.requested = []  # the paths asked for, in order

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):  # a reload drops a download
            super().handle_error(request, client_address)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml"}

    def do_GET(self):
        self.server.requested.append(self.path)
        super().do_GET()

    def log_message(self, *args):
        pass


# The record the browser holds before the walkthrough, and what it must hold after it.
EARLIER_RECORD = {"DAWN": True, "KEEPER": False, "MIRE": False}
RECORD_AFTER = {"DAWN": True, "KEEPER": False, "MIRE": True}
GAME_OVER_LINE = "The night is over. You have found 2 of the moor's 3 endings."

# Read through a stand-in while the page is still loading.
STATE = "(document.getElementById('game') || {dataset: {}}).dataset.state"
STORY = "(document.getElementById('game') || {dataset: {}}).dataset.story"
PARAGRAPHS = "[...document.querySelectorAll('#panel p')].map(p => p.textContent)"
# The lines the panel shows: an empty paragraph takes no room, as an empty entry in the window.
SHOWN_LINES = "[...document.querySelectorAll('#panel p')].filter(p => p.offsetHeight > 0).map(p => p.textContent)"


def play(browser, commands, shots):
    problems = []
    wait_for(lambda: browser.eval(STATE) in ("narration", "input", "error"), "the game to start")
    if browser.eval(STATE) == "error":
        return [f"the page reports: {browser.eval(PARAGRAPHS)}"]

    # Left alone, the first line is revealed whole and waits for the space bar or a tap.
    wait_for(lambda: browser.eval("!document.querySelector('#place p[aria-hidden]') && "
                                  "document.querySelectorAll('#place p').length === 1"), "the first line")
    first = browser.eval(PARAGRAPHS)
    if browser.eval("document.getElementById('prompt').hidden"):
        problems.append("no 'Press SPACE to continue' under a line that waits")
    box = browser.eval("(() => { const r = document.getElementById('prompt').getBoundingClientRect();"
                       " return [r.x + 5, r.y + 5]; })()")
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left", clickCount=1)
    wait_for(lambda: browser.eval("document.querySelectorAll('#place p').length") > len(first),
             "a tap on the prompt to move on to the next line")

    for number, command in enumerate(commands):
        browser.key("keyDown", " ", "Space", 32)  # held through the narration
        wait_for(lambda: browser.eval(STATE) == "input", f"the input box before '{command}'")
        browser.key("keyUp", " ", "Space", 32)
        if browser.eval("document.activeElement.id") != "line":
            problems.append(f"the input box has no focus before '{command}'")
        browser.call("Input.insertText", text=command)
        browser.key("keyDown", "Enter", "Enter", 13, "\r")
        browser.key("keyUp", "Enter", "Enter", 13)
        wait_for(lambda: browser.eval("document.getElementById('line').value") == "",
                 f"the game to take '{command}'")
        if number + 1 == MID_STORY_LINES:
            browser.key("keyDown", " ", "Space", 32)
            wait_for(lambda: browser.eval(STATE) == "input", "the input box")
            browser.key("keyUp", " ", "Space", 32)
            browser.screenshot(os.path.join(shots, "web-mid-story.png"))
    browser.key("keyDown", " ", "Space", 32)
    wait_for(lambda: browser.eval(STATE) == "input", "the input box after the ending")
    browser.key("keyUp", " ", "Space", 32)
    browser.screenshot(os.path.join(shots, "web-ending.png"))
    return problems


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def readable_for_everyone(browser):
    """Every colour on the page reaches 4.5:1 on its background in both themes, the theme button
    switches them, and a screen reader finds a heading, a labelled prompt and box, and the story
    told in a live log (the instruction to continue among it)."""
    problems = []
    colours = ("(() => { const rgb = (c) => c.match(/\\d+/g).slice(0, 3).map(Number);"
               " const panel = rgb(getComputedStyle(document.getElementById('panel')).backgroundColor);"
               " const ground = rgb(getComputedStyle(document.body).backgroundColor);"
               " const pairs = [['text', getComputedStyle(document.getElementById('panel')).color, panel],"
               "  ['prompt', getComputedStyle(document.getElementById('prompt')).color, ground],"
               "  ['box', getComputedStyle(document.getElementById('line')).color,"
               "   getComputedStyle(document.getElementById('line')).backgroundColor]];"
               " for (const s of document.querySelectorAll('#panel span[data-colour]'))"
               "  pairs.push([s.textContent.slice(0, 20), s.style.color, panel]);"
               " return pairs.map(([n, c, b]) => [n, rgb(c), Array.isArray(b) ? b : rgb(b)]); })()")
    for theme in ("dark", "light"):
        for _ in range(2):
            if browser.eval("document.documentElement.dataset.theme || ''") == theme:
                break
            browser.eval("document.getElementById('theme').click()")
        if browser.eval("document.documentElement.dataset.theme") != theme:
            problems.append(f"the theme button does not reach the {theme} theme")
            continue
        for name, colour, background in browser.eval(colours):
            if contrast(colour, background) < 4.5:
                problems.append(f"{theme}: '{name}' {colour} on {background} is "
                                f"{contrast(colour, background):.2f}:1")
    tree = browser.call("Accessibility.getFullAXTree")["nodes"]
    def nodes(role):
        return [n for n in tree if n.get("role", {}).get("value") == role and not n.get("ignored")]
    def name(n):
        return n.get("name", {}).get("value", "")
    def prop(n, key):
        return next((p["value"].get("value") for p in n.get("properties", []) if p["name"] == key), None)
    if not any(name(n) == "Brackenmoor" for n in nodes("heading")):
        problems.append("no heading named Brackenmoor in the accessibility tree")
    if not any(name(n) == "Command" for n in nodes("textbox")):
        problems.append("the input box has no label in the accessibility tree")
    if not any(prop(n, "live") == "polite" for n in nodes("log")):
        problems.append("the story is not told in a live log")
    told = browser.eval("document.getElementById('announcer').textContent")
    if "to continue" not in told:
        problems.append("the instruction to continue is never told to screen readers")
    prompt = browser.eval("document.getElementById('prompt').tabIndex")
    if prompt != 0:
        problems.append(f"the prompt cannot take focus (tabIndex {prompt})")
    # Hidden while the box is open, the prompt is a button named by its own text.
    if browser.eval("document.getElementById('prompt').getAttribute('role')") != "button" or \
            "to continue" not in browser.eval("document.getElementById('prompt').textContent"):
        problems.append("the prompt is not a button named by its instruction")
    return problems


def check(browser, checks, commands):
    problems = []
    shown = browser.eval(PARAGRAPHS)
    # The walkthrough's own game-over line counts a first ending; this browser had one already.
    checks = [c for c in checks if not c.startswith("+ The night is over.")] + [f"+ {GAME_OVER_LINE}"]
    for line in checks:
        kind, text = line[0], line[2:]
        if kind == "+" and text not in shown:
            problems.append(f"missing line: {text}")
        if kind == "-" and text in shown:
            problems.append(f"unexpected line: {text}")
    echoes = [p[1:] for p in shown if p.startswith(">")]
    if echoes != commands:
        problems.append(f"echoed lines {echoes}, typed {commands}")
    colour = browser.eval("(() => { const s = [...document.querySelectorAll('#panel span')]"
                          ".find(s => s.textContent.startsWith('>')); return s && s.style.color; })()")
    if colour != "rgb(0, 138, 29)":
        problems.append(f"the echo is drawn in {colour}, not the window's green made readable on white")

    story = browser.eval(STORY)
    record = browser.eval(f"localStorage.getItem('brackenmoor/{story}/endings')")
    if record is None:
        problems.append(f"no endings record in localStorage under brackenmoor/{story}/endings")
    elif json.loads(record) != RECORD_AFTER:
        problems.append(f"endings record {record}")
    history = json.loads(browser.eval("localStorage.getItem('brackenmoor/history')") or "[]")
    if history[-1:] != commands[-1:]:
        problems.append(f"command history ends with {history[-1:]}, not the last line typed")
    # The box's own rules: a space into an empty box is refused, text that does not fit is cut,
    # Ctrl+U clears the line.
    line = "document.getElementById('line').value"
    browser.call("Input.insertText", text=" ")
    browser.call("Input.insertText", text="x" * 100)
    box = [browser.eval(line)]
    browser.key("keyDown", "u", "KeyU", 85, modifiers=2)
    box.append(browser.eval(line))
    if box != ["x" * 79, ""]:
        problems.append(f"' ', 100 x and Ctrl+U in the box gave {box}")
    # Up and Down walk the lines typed before and come back to the line in progress.
    browser.call("Input.insertText", text="lo")
    walk = []
    for key in ("ArrowUp", "ArrowUp", "ArrowDown", "ArrowDown"):
        browser.key("keyDown", key, key, 38 if key == "ArrowUp" else 40)
        walk.append(browser.eval("document.getElementById('line').value"))
    if walk != [commands[-1], commands[-2], commands[-1], "lo"]:
        problems.append(f"Up, Up, Down, Down from 'lo' gave {walk}")

    # The view's keys work from the box: Ctrl+Home to the first line, Page Down a page on.
    scroll = "document.getElementById('panel').scrollTop"
    browser.key("keyDown", "Home", "Home", 36, modifiers=2)
    top = browser.eval(scroll)
    browser.key("keyDown", "PageDown", "PageDown", 34)
    page = browser.eval(f"{scroll} - (document.getElementById('panel').clientHeight - 22)")
    if top != 0 or page != 0:
        problems.append(f"Ctrl+Home left the view at {top}, Page Down moved it {page} px off a page")
    browser.key("keyDown", "End", "End", 35, modifiers=2)

    # The game-over line reaches the live region for screen readers.
    told = browser.eval("document.getElementById('announcer').textContent")
    if GAME_OVER_LINE not in told:
        problems.append("the game-over line is not in the live region")
    return problems


def resume(browser, commands):
    """A reload gives the game in progress back, opened on its newest text; undo takes its last
    line back."""
    shown = browser.eval(PARAGRAPHS)
    browser.reload()
    browser.call("Emulation.setVirtualTimePolicy", policy="advance")
    wait_for(lambda: browser.eval(STATE) in ("narration", "input", "error"), "the game given back")
    if browser.eval(STATE) != "input":
        return [f"after a reload the page is at '{browser.eval(STATE)}', not at the input box"]
    again = browser.eval(PARAGRAPHS)
    # The game comes back whole, with the engine's line saying so after it.
    if again[:len(shown)] != shown or len(again) == len(shown):
        return [f"after a reload the page shows {len(again)} lines ending {again[-2:]}, "
                f"not the {len(shown)} ending {shown[-2:]} and a line saying play resumed"]
    view_bottom = browser.eval("(() => { const p = document.getElementById('panel');"
                               " return p.scrollTop + p.clientHeight; })()")
    text_bottom = browser.eval("(() => { const p = document.getElementById('place');"
                               " return p.offsetTop + p.offsetHeight; })()")
    if view_bottom < text_bottom:
        return [f"the game given back opens with its newest text below the view ({view_bottom} < {text_bottom})"]

    # Undo puts the game without its last line in its place, and the browser keeps that one.
    story = browser.eval(STORY)
    browser.call("Input.insertText", text="undo")
    browser.key("keyDown", "Enter", "Enter", 13, "\r")
    browser.key("keyDown", " ", "Space", 32)
    wait_for(lambda: browser.eval(STATE) == "input", "the game after undo")
    browser.key("keyUp", " ", "Space", 32)
    lines = kept_lines(browser, story)
    if lines != commands[:-1]:
        return [f"after undo the game in progress holds {lines}, not the walkthrough's lines but the last"]
    return []


def kept_lines(browser, story):
    """The lines of the game in progress the browser keeps: its file's, then its journal's (after
    the journal's first line, which names the file)."""
    progress = json.loads(browser.eval(f"localStorage.getItem('brackenmoor/{story}/progress')") or "{}")
    journal = browser.eval(f"localStorage.getItem('brackenmoor/{story}/progress-journal')") or ""
    return progress.get("lines", []) + [json.loads(line) for line in journal.splitlines()[1:]]


def play_lines(browser, url, lines):
    """Opens `url` (a new game: nothing kept for its story yet), plays `lines` with the space bar
    held through the narration, and returns the lines shown at the end."""
    browser.call("Page.navigate", url=url)
    wait_for(lambda: browser.eval(STATE) in ("narration", "input", "error"), f"the game at {url}")
    for line in lines + [None]:
        browser.key("keyDown", " ", "Space", 32)
        wait_for(lambda: browser.eval(STATE) == "input", f"the input box before '{line}'")
        browser.key("keyUp", " ", "Space", 32)
        if line is None:
            break
        browser.call("Input.insertText", text=line)
        browser.key("keyDown", "Enter", "Enter", 13, "\r")
        browser.key("keyUp", "Enter", "Enter", 13)
        wait_for(lambda: browser.eval("document.getElementById('line').value") == "", f"the game to take '{line}'")
    return browser.eval(SHOWN_LINES)


def native(binary, story_file, lines, seed, screen):
    """What the native program prints for `lines` played with --script on `story_file`."""
    work = tempfile.mkdtemp(prefix="brackenmoor-native-")
    try:
        os.makedirs(os.path.join(work, "assets"))
        shutil.copy(story_file, os.path.join(work, "assets", "raw.json"))
        command = [binary, "--script", "-", "--seed", str(seed)] + (["--screen"] if screen else [])
        env = dict(os.environ, XDG_STATE_HOME=os.path.join(work, "state"),
                   XDG_DATA_HOME=os.path.join(work, "data"), XDG_CONFIG_HOME=os.path.join(work, "config"))
        out = subprocess.run(command, input="\n".join(lines) + "\n", capture_output=True, text=True,
                             cwd=work, env=env, check=True).stdout
        return out.splitlines()
    finally:
        shutil.rmtree(work, ignore_errors=True)


# Help's lines on leaving and on the window's theme key name each front end's own keys: they are
# the lines that differ.
def without_leaving(lines):
    return [line for line in lines if not line.startswith(("To leave,", "F2 "))]


def same_as_native(browser, base, binary, fixtures, agree_screen):
    """The page and the native program give the same text for the same play: a seeded game with
    fights (the dice are the same in both builds), and a play with help, a move and a choice,
    compared with the script's screen kept beside the transcripts."""
    problems = []
    fight = ["north", "north", "north", "north", "south", "north", "north", "look"]
    shown = play_lines(browser, f"{base}/?story=stories/fight/raw.json&seed=7", fight)
    printed = native(binary, os.path.join(fixtures, "fight.json"), fight, 7, False)
    if shown != printed:
        problems.append(f"seed 7 on fight.json: the page shows {shown}, --script prints {printed}")
    agree = [line.rstrip("\r") for line in open(agree_screen.replace(".screen", ".commands")).read().splitlines()]
    shown = without_leaving(play_lines(browser, f"{base}/?story=stories/agree/raw.json&seed=3", agree))
    expected = without_leaving(open(agree_screen).read().splitlines())
    if shown != expected:
        problems.append(f"help, a move and a choice: the page shows {shown}, --script --screen {expected}")
    return problems


def other_stories(browser, base, story_file):
    """An author's story and a broken one, each put beside the page as assets/raw.json would be."""
    problems = []
    browser.call("Page.navigate", url=f"{base}/?story=stories/own/raw.json")
    wait_for(lambda: browser.eval(STATE) in ("narration", "input", "error"), "the author's story to start")
    first = json.load(open(story_file))["locations"]["locationArray"]
    first = next(l for l in first if l["id"] == "CAVE_SPAWN_POINT")["narrative_first_visit"].split("\n")[0]
    wait_for(lambda: first in browser.eval(PARAGRAPHS), f"the author's first line '{first}'")
    own = browser.eval(STORY)
    browser.key("keyDown", " ", "Space", 32)
    wait_for(lambda: browser.eval(STATE) == "input", "the input box in the author's story")
    browser.key("keyUp", " ", "Space", 32)
    browser.call("Input.insertText", text="look")
    browser.key("keyDown", "Enter", "Enter", 13, "\r")
    wait_for(lambda: browser.eval("document.getElementById('line').value") == "", "the game to take 'look'")
    keys = browser.eval("Object.keys(localStorage)")
    if f"brackenmoor/{own}/endings" in keys:
        problems.append("the author's story has a record before it reached an ending")
    if f"brackenmoor/{own}/progress" not in keys or len([k for k in keys if k.endswith("/progress")]) != 2:
        problems.append(f"each story should keep its own game in progress: {keys}")

    browser.call("Page.navigate", url=f"{base}/?story=stories/broken/raw.json")
    wait_for(lambda: browser.eval(STATE) == "error", "the page to refuse the broken story")
    said = browser.eval("document.getElementById('panel').textContent")
    if "cannot start" not in said or "/stories/broken/raw.json" not in said:
        problems.append(f"the broken story is reported as: {said}")
    return problems


def site(folder, story_file, fixtures):
    """The built page with more stories beside it: stories/own (a copy of `story_file`),
    stories/fight and stories/agree (fixtures), and stories/broken."""
    root = tempfile.mkdtemp(prefix="brackenmoor-site-")
    for name in os.listdir(folder):
        os.symlink(os.path.abspath(os.path.join(folder, name)), os.path.join(root, name))
    for name, source in (("own", story_file), ("fight", os.path.join(fixtures, "fight.json")),
                         ("agree", os.path.join(fixtures, "story.json"))):
        os.makedirs(os.path.join(root, "stories", name))
        shutil.copy(source, os.path.join(root, "stories", name, "raw.json"))
    os.makedirs(os.path.join(root, "stories", "broken"))
    with open(os.path.join(root, "stories", "broken", "raw.json"), "w") as f:
        f.write('{"locations": ')
    return root


def press_key(browser, key):
    """A key pressed and let go: a character, or Enter."""
    if key == "\r":
        browser.key("keyDown", "Enter", "Enter", 13, "\r")
        browser.key("keyUp", "Enter", "Enter", 13)
    else:
        code = "Key" + key.upper()
        browser.key("keyDown", key, code, ord(key.upper()), key)
        browser.key("keyUp", key, code, ord(key.upper()))


def type_ahead(browser):
    """After a restart the first place is told again: look and north typed with their Enter while
    it is told are both entered, and Enter with nothing typed moves the narration on and enters no
    line (no empty echo)."""
    problems = []
    for line in ("restart", "y"):
        wait_for(lambda: browser.eval(STATE) == "input", f"the input box before '{line}'")
        browser.call("Input.insertText", text=line)
        press_key(browser, "\r")
    wait_for(lambda: browser.eval(STATE) == "narration", "the narration after the restart")
    for key in "look\rnorth\r":
        press_key(browser, key)
    for _ in range(200):  # Enter to continue, until the box opens
        if browser.eval(STATE) == "input":
            break
        press_key(browser, "\r")
    wait_for(lambda: browser.eval(STATE) == "input", "Enter to move the narration on to the input box")
    shown = browser.eval("Array.from(document.querySelectorAll('#panel p'), p => p.textContent)")
    # The restarted game is shown afresh; were the old game's lines still above, they are skipped.
    answers = [i for i, text in enumerate(shown) if text == ">y"]
    after = shown[answers[-1] + 1:] if answers else shown
    echoes = [text for text in after if text.startswith(">")]
    if echoes != [">look", ">north"]:
        problems.append(f"typed during the narration, look and north were entered as {echoes}")
    for echo in (">look", ">north"):
        if echo in after and (after.index(echo) + 1 >= len(after) or after[after.index(echo) + 1].startswith(">")):
            problems.append(f"no reply after {echo}")
    if browser.eval("document.getElementById('line').value") != "":
        problems.append("the box is not empty after the lines typed ahead")
    return problems


def hold_space_until_input(browser, what):
    browser.key("keyDown", " ", "Space", 32)
    wait_for(lambda: browser.eval(STATE) == "input", what)
    browser.key("keyUp", " ", "Space", 32)


def plays(browser, what):
    """The page plays: its game starts, the narration moves on to the input box, and a line
    entered gets its echo and a reply. Returns the problems."""
    wait_for(lambda: browser.eval(STATE) in ("narration", "input", "error"), f"the game to start {what}")
    if browser.eval(STATE) == "error":
        return [f"{what} the page reports: {browser.eval(PARAGRAPHS)}"]
    hold_space_until_input(browser, f"the input box {what}")
    shown = len(browser.eval(PARAGRAPHS))
    browser.call("Input.insertText", text="look")
    press_key(browser, "\r")
    wait_for(lambda: len(browser.eval(PARAGRAPHS)) > shown + 1, f"a reply to 'look' {what}")
    if ">look" not in browser.eval(PARAGRAPHS):
        return [f"{what} 'look' was not taken: {browser.eval(PARAGRAPHS)[-3:]}"]
    return []


# The engine and the page of a build put on the server after the first one; the first build's have
# neither mark.
NEW_ENGINE_MARK = 'window.brackenmoorBuild = "two";'
NEW_PAGE_MARK = '<meta name="build" content="two">'
NEW_WASM_SECTION = b"\x00\x05\x04mark"  # a custom section (id 0) of 5 bytes, named "mark"
BUILD_SHOWN = ("[document.querySelector('meta[name=build]') ? 'page two' : 'page one',"
               " window.brackenmoorBuild === 'two' ? 'engine two' : 'engine one']")
NEW_BUILD_VISITS = 20
WORKER_STATE = ("navigator.serviceWorker.getRegistration().then(r => !r ? 'none' : r.waiting ? 'waiting' :"
                " r.installing ? 'installing' : r.active ? r.active.state : 'none')")


def manifest_problems(browser):
    """The manifest is linked, valid JSON, names the game and has its icon, which the server gives
    as an image; Chromium reads it without errors and finds the page installable."""
    problems = []
    href = browser.eval("document.querySelector('link[rel=manifest]')?.href")
    if not href:
        return ["the page links no web manifest"]
    text = browser.eval(f"fetch({json.dumps(href)}).then(r => r.text())", wait=True)
    try:
        manifest = json.loads(text)
    except ValueError as e:
        return [f"the manifest is not valid JSON: {e}"]
    if manifest.get("name") != "Brackenmoor" or manifest.get("display") != "standalone":
        problems.append(f"the manifest names {manifest.get('name')} shown {manifest.get('display')}")
    icons = manifest.get("icons") or []
    if not any(i.get("src") == "brackenmoor.svg" for i in icons):
        problems.append(f"the manifest's icons {icons} do not hold the game's icon")
    for icon in icons:
        kind = browser.eval(f"fetch(new URL({json.dumps(icon['src'])}, {json.dumps(href)}))"
                            f".then(r => r.ok ? r.headers.get('content-type') : 'status ' + r.status)", wait=True)
        if not (kind or "").startswith("image/"):
            problems.append(f"the icon {icon['src']} comes as {kind}")
    read = browser.call("Page.getAppManifest")
    if read.get("errors"):
        problems.append(f"Chromium's errors in the manifest: {read['errors']}")
    installability = browser.call("Page.getInstallabilityErrors")["installabilityErrors"]
    if installability:
        problems.append(f"Chromium does not find the page installable: {installability}")
    return problems


@contextlib.contextmanager
def served_copy(folder, handler=None):
    """A copy of the built page (a new build may be put in its place) served here, and a browser
    of its own; both ended afterwards. Gives the folder, the server, its address and the browser."""
    site = tempfile.mkdtemp(prefix="brackenmoor-site-")
    profile = tempfile.mkdtemp(prefix="brackenmoor-chromium-")
    shutil.copytree(folder, site, dirs_exist_ok=True)
    served = types.SimpleNamespace(site=site, server=serve(site, handler=handler))
    served.base = f"http://127.0.0.1:{served.server.server_address[1]}"
    served.browser = Browser(profile)
    try:
        served.browser.call("Page.enable")
        yield served
    finally:
        served.browser.close()
        served.server.shutdown()
        served.server.server_close()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(site, ignore_errors=True)


def visit_again(browser, url):
    """Closes the page and opens `url` anew; returns once its game has started or given up (a page
    that loads again on the way is waited for)."""
    browser.call("Page.navigate", url="about:blank")
    wait_for(lambda: browser.eval("location.href") == "about:blank", "the page to close")
    browser.call("Page.navigate", url=url)
    wait_for(lambda: browser.eval_between(STATE) in ("narration", "input", "error"), f"the page at {url}")


def put_second_build(site, worker_writer):
    """Puts a new build in the place of the one in `site` (its page, engine, WebAssembly and script
    changed), with its own worker; returns the first build's page."""
    with open(os.path.join(site, "index.html")) as f:
        first_page = f.read()
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write(first_page.replace("<head>", "<head>\n" + NEW_PAGE_MARK))
    with open(os.path.join(site, "brackenmoor.js"), "a") as f:
        f.write("\n" + NEW_ENGINE_MARK + "\n")
    for name, addition in (("brackenmoor.wasm", NEW_WASM_SECTION), ("page.js", b"\n// two\n")):
        with open(os.path.join(site, name), "ab") as f:
            f.write(addition)
    subprocess.run([sys.executable, worker_writer, site], check=True, stdout=subprocess.DEVNULL)
    return first_page


class KeepingHandler(QuietHandler):
    """A server that lets the browser keep the page's files for an hour (the page itself it asks
    for again every time) and has no service worker to give."""

    def end_headers(self):
        page = self.path.split("?")[0] in ("/", "/index.html")
        self.send_header("Cache-Control", "no-cache" if page else "max-age=3600")
        super().end_headers()

    def do_GET(self):
        if self.path.startswith("/sw.js"):
            self.send_error(404)
        else:
            super().do_GET()


def kept_files_problems(folder, worker_writer):
    """A new build published where the browser keeps the old build's files in its cache: the new
    page refuses them (they are not the files it names) and loads again with its files asked of
    the server anew, then plays the new build whole."""
    with served_copy(folder, KeepingHandler) as served:
        browser = served.browser
        browser.call("Page.navigate", url=f"{served.base}/?seed=5")
        problems = plays(browser, "with files the browser keeps")
        put_second_build(served.site, worker_writer)
        visit_again(browser, f"{served.base}/?seed=5")
        shown = browser.eval(BUILD_SHOWN)
        if shown != ["page two", "engine two"] or browser.eval(STATE) == "error":
            return problems + [f"the new build over kept files shows {shown}: {browser.eval(PARAGRAPHS)}"]
        return problems + plays(browser, "in the new build over kept files")


def stale_page_problems(browser, server, base, site, first_page):
    """A page of the first build that the new build's worker serves (as when it takes over while
    that page loads; here the first page is put beside the new one under another name): the
    browser refuses it the new build's script and engine, as they do not match the hashes the page
    names; the page loads again once on that, not round and round, and then says its files did
    not load."""
    with open(os.path.join(site, "first.html"), "w") as f:
        f.write(first_page)
    problems = []
    browser.eval("sessionStorage.clear()")  # the page loads again at most once a minute in a tab
    asked = len(server.requested)
    browser.call("Page.navigate", url=f"{base}/first.html")
    state = wait_for(lambda: (now := browser.eval_between(STATE)) in ("narration", "input", "error") and now,
                     "the first build's page to start or give up")
    if state != "error":
        return [f"the first build's page plays ({state}) with the new build's files"]
    loads = server.requested[asked:].count("/first.html")
    if loads != 2:
        problems.append(f"the first build's page was loaded {loads} times, not once and once again")
    if browser.eval("typeof createBrackenmoor") != "undefined":
        problems.append("the first build's page ran the new build's engine")
    said = browser.eval("document.getElementById('prompt').textContent")
    if said != "Brackenmoor's files did not load: reload the page.":
        problems.append(f"the first build's page, its files refused, says '{said}'")
    return problems


def as_an_app(folder, worker_writer):
    """The page as an app, in real time (a service worker's answers are timed in real time): the
    manifest; the worker registered on the first visit; a reload with the server stopped plays;
    then a new build on the server: the open page keeps its build, and once it is closed the next
    visit has the new page with the new engine, and only the new build's cache is kept."""
    problems = []
    with served_copy(folder) as served:
        browser, base, port = served.browser, served.base, served.server.server_address[1]
        browser.call("Page.navigate", url=f"{base}/?seed=5")
        problems += plays(browser, "on the first visit")
        problems += manifest_problems(browser)
        state = browser.eval("navigator.serviceWorker.ready.then(r => r.active.state)", wait=True)
        if state != "activated":
            return problems + [f"the service worker is {state} after the first visit"]

        served.server.shutdown()
        served.server.server_close()
        browser.reload()
        problems += plays(browser, "offline (the server stopped)")
        if browser.eval("navigator.serviceWorker.controller === null"):
            problems.append("offline, the page is not served by its service worker")

        first_page = put_second_build(served.site, worker_writer)
        served.server = serve(served.site, port)
        browser.reload()
        wait_for(lambda: browser.eval(STATE) in ("narration", "input", "error"), "the page after the new build")
        shown = browser.eval(BUILD_SHOWN)
        if shown != ["page one", "engine one"]:
            problems.append(f"with the first build's page open, a reload shows {shown}")
        wait_for(lambda: browser.eval(WORKER_STATE, wait=True) == "waiting", "the new build's worker to install")
        # The new worker takes over once no page of the first build is open; until it has, a
        # visit may still get the first build, but always whole (a first build's page it takes
        # over while that page loads comes again from the new build).
        for _ in range(NEW_BUILD_VISITS):
            visit_again(browser, f"{base}/?seed=5")
            shown = browser.eval(BUILD_SHOWN)
            if shown not in (["page one", "engine one"], ["page two", "engine two"]):
                problems.append(f"a visit after the new build shows {shown}")
            if browser.eval(STATE) == "error":
                problems.append(f"a visit after the new build showing {shown} did not start: "
                                f"{browser.eval(PARAGRAPHS)}")
            if shown == ["page two", "engine two"]:
                break
        else:
            problems.append(f"{NEW_BUILD_VISITS} visits after closing the page still showed the first build")
        problems += plays(browser, "in the new build")
        kept = browser.eval("caches.keys()", wait=True)
        if len([name for name in kept if name.startswith("brackenmoor-")]) != 1:
            problems.append(f"the caches after the new build took over: {kept}")
        problems += stale_page_problems(browser, served.server, base, served.site, first_page)
    return problems


def main():
    folder, commands_file, checks_file, shots, story_file, binary, fixtures, agree_screen = sys.argv[1:9]
    worker_writer = sys.argv[9]
    if not os.path.exists(os.path.join(folder, "index.html")):
        print(f"skipped: no browser build in {folder} (scripts/web.sh builds it)")
        return SKIPPED
    if shutil.which("chromium") is None:
        print("chromium is missing: run scripts/setup.sh")
        return 1
    commands = [line.rstrip("\r") for line in open(commands_file).read().splitlines()]
    checks = [line for line in open(checks_file).read().splitlines() if line.strip()]
    os.makedirs(shots, exist_ok=True)
    root = site(folder, story_file, fixtures)
    server = serve(root)
    base = f"http://127.0.0.1:{server.server_address[1]}"
    profile = tempfile.mkdtemp(prefix="brackenmoor-chromium-")
    browser = Browser(profile)
    try:
        browser.call("Page.enable")
        # Virtual time runs out the browser's time limits on a service worker's answers at once, so
        # these parts go to the server directly; the worker has a part of its own below.
        browser.call("Network.enable")
        browser.call("Network.setBypassServiceWorker", bypass=True)
        browser.call("Emulation.setDeviceMetricsOverride", width=800, height=600, deviceScaleFactor=1,
                     mobile=False)
        browser.call("Page.navigate", url=f"{base}/?seed=5")
        # This browser has reached one ending of the story before: the page must read that record.
        wait_for(lambda: browser.eval(STORY), "the story's fingerprint")
        browser.eval(f"localStorage.setItem('brackenmoor/' + document.getElementById('game').dataset.story"
                     f" + '/endings', '{json.dumps(EARLIER_RECORD)}')")
        browser.reload()
        # Virtual time runs the page's frame timers as fast as they can go: the reveal keeps its
        # rules, the test does not wait for it in real time.
        browser.call("Emulation.setVirtualTimePolicy", policy="advance")
        problems = play(browser, commands, shots)
        if not problems:
            problems = check(browser, checks, commands)
        if not problems:
            problems = readable_for_everyone(browser)
        if not problems:
            problems = resume(browser, commands)
        if not problems:
            problems = type_ahead(browser)
        browser.call("Emulation.setVirtualTimePolicy", policy="advance")
        problems += other_stories(browser, base, story_file)
        problems += same_as_native(browser, base, binary, fixtures, agree_screen)
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(root, ignore_errors=True)
    problems += as_an_app(folder, worker_writer)
    problems += kept_files_problems(folder, worker_writer)
    if problems:
        print("FAIL browser walkthrough")
        for p in problems:
            print("   ", p)
        return 1
    print(f"ok   browser walkthrough ({len(commands)} lines), screenshots in {shots}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
