// The page: loads the engine and a story, runs the game's frames at the window's pace of 60 a
// second, shows what the engine reports as real text, and turns keys, clicks and taps into the
// window's input (a held space bar, the input box's keys, Enter). The engine's own input box and
// command history decide what each key does to the line; the page's text field only shows it.
// The endings record, the game in progress and the lines typed are kept in the browser's
// localStorage, the first two under the story's fingerprint.
"use strict";

const FRAME_MS = 1000 / 60;
// How long the box's border shows that something typed or pasted did not fit: 15 frames.
const REFUSED_FLASH_MS = 250;
const STORE_PREFIX = "brackenmoor/";
// What a frame did (the engine's bits): the input box changed, the endings record was written, a
// line went to the game.
const BOX_CHANGED = 1;
const RECORD_WRITTEN = 2;
const LINE_TAKEN = 4;
// What a key did to the input box: the box took it, something typed or pasted did not fit.
const KEY_TAKEN = 1;
const KEY_REFUSED = 2;

// localStorage, when the browser allows it; without it the game plays and keeps nothing.
const store = {
  get(key) {
    try {
      return window.localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  },
  set(key, value) {
    try {
      window.localStorage.setItem(key, value);
    } catch (e) {
      console.warn(`Brackenmoor: cannot keep ${key} in this browser: ${e}`);
    }
  },
  remove(key) {
    try {
      window.localStorage.removeItem(key);
    } catch (e) {
      // nothing kept, nothing to remove
    }
  },
};

// Colours are drawn readable: one that stands out less than 4.5:1 from the panel keeps its hue
// and is darkened (on the light panel) or lightened (on the dark one) until it does, as in the
// window. ?exact-colours draws them as written.
const EXACT_COLOURS = new URLSearchParams(window.location.search).has("exact-colours");
const PANEL = { light: 0xffffff, dark: 0x1e1e1e };

function channels(rgb) {
  return [(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255];
}
function luminance(rgb) {
  const linear = (c) => {
    const v = c / 255;
    return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
  };
  const [r, g, b] = channels(rgb).map(linear);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
function contrast(a, b) {
  const [la, lb] = [luminance(a), luminance(b)];
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}
function readableOn(rgb, background) {
  if (contrast(rgb, background) >= 4.5) return rgb;
  const target = luminance(background) > 0.18 ? 0 : 255;
  const toward = (t) => {
    const [r, g, b] = channels(rgb).map((c) => Math.round(c + (target - c) * t));
    return (r << 16) | (g << 8) | b;
  };
  let [low, high] = [0, 1];
  for (let i = 0; i < 20; ++i) {
    const middle = (low + high) / 2;
    if (contrast(toward(middle), background) >= 4.5) high = middle;
    else low = middle;
  }
  return toward(high);
}
// The theme shown: the one the player chose on this page, else the system's preference.
function currentTheme() {
  const chosen = document.documentElement.dataset.theme;
  if (chosen === "light" || chosen === "dark") return chosen;
  return window.matchMedia && window.matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light";
}
function cssColour(rgb) {
  const shown = EXACT_COLOURS ? rgb : readableOn(rgb, PANEL[currentTheme()]);
  return "#" + shown.toString(16).padStart(6, "0");
}
// Every coloured word again, after the theme changed.
function recolour() {
  for (const span of document.querySelectorAll("#panel span[data-colour]")) {
    span.style.color = cssColour(Number(span.dataset.colour));
  }
}

// An entry of the story as a paragraph: runs of text, each in its colour (0xRRGGBB) or the text's.
function paragraphOf(runs) {
  const p = document.createElement("p");
  for (const [text, colour] of runs) {
    if (colour === null) {
      p.append(text);
    } else {
      const span = document.createElement("span");
      span.dataset.colour = String(colour);
      span.style.color = cssColour(colour);
      span.textContent = text;
      p.append(span);
    }
  }
  return p;
}

// The engine's session, through the plain functions the engine exports: strings are handed over
// as UTF-8 and read back from the engine's reply before the next call; flags go as 0 or 1.
class EngineSession {
  constructor(engine) {
    const call = (name, result, args) => engine.cwrap(name, result, args);
    this.handle = call("sessionNew", "number", [])();
    this.calls = {
      start: call("sessionStart", "string", ["number", "string", "string", "string", "number"]),
      frame: call("sessionFrame", "number", ["number", "number", "number", "number"]),
      view: call("sessionView", "string", ["number", "number", "number"]),
      setBox: call("sessionSetBox", null, ["number", "string", "number"]),
      editKey: call("sessionEditKey", "number", ["number", "string", "string", "number", "number"]),
      boxText: call("sessionBoxText", "string", ["number"]),
      boxCaret: call("sessionBoxCaret", "number", ["number"]),
      historyLines: call("sessionHistoryLines", "string", ["number"]),
      setHistoryLines: call("sessionSetHistoryLines", null, ["number", "string"]),
      fingerprint: call("sessionFingerprint", "string", ["number", "string"]),
    };
  }
  start(content, save, progress, seed) {
    return this.calls.start(this.handle, content, save, progress, seed);
  }
  frame(enter, spaceDown, seconds) {
    return this.calls.frame(this.handle, enter ? 1 : 0, spaceDown ? 1 : 0, seconds);
  }
  view(historyKnown, generationKnown) {
    return this.calls.view(this.handle, historyKnown, generationKnown);
  }
  setBox(text, caret) {
    this.calls.setBox(this.handle, text, caret);
  }
  editKey(key, text, ctrl, shift) {
    return this.calls.editKey(this.handle, key, text, ctrl ? 1 : 0, shift ? 1 : 0);
  }
  boxText() {
    return this.calls.boxText(this.handle);
  }
  boxCaret() {
    return this.calls.boxCaret(this.handle);
  }
  historyLines() {
    return this.calls.historyLines(this.handle);
  }
  setHistoryLines(lines) {
    this.calls.setHistoryLines(this.handle, lines);
  }
  fingerprint(path) {
    return this.calls.fingerprint(this.handle, path);
  }
}

class Page {
  constructor(session, kept) {
    this.session = session;
    this.kept = kept;
    this.root = document.getElementById("game");
    this.panel = document.getElementById("panel");
    this.historyBox = document.getElementById("history");
    this.placeBox = document.getElementById("place");
    this.room = document.getElementById("room");
    this.prompt = document.getElementById("prompt");
    this.line = document.getElementById("line");
    this.announcer = document.getElementById("announcer");
    session.setHistoryLines(store.get(STORE_PREFIX + "history") || "[]");

    // What the page shows of the game.
    this.generation = -1;
    this.historyShown = 0;
    this.tailKeys = [];
    this.awaitingInput = false;
    this.moving = true;
    // Following new text, in pixels from the text's top (see scrollToNewText).
    this.placesSeen = null; // a game not shown yet
    this.textHeight = 0;
    this.hiddenHeight = 0;
    this.shownTo = 0;
    this.followFrom = 0;
    this.lineEntered = false;

    // Input gathered between frames.
    this.spaceKeyHeld = false;
    this.pointerHeld = false;
    this.spacePressed = false; // a tap shorter than a frame still counts for one frame
    this.refusedTimer = 0;

    this.left = false; // the player left the game (quit, answered yes)
    // On a touch screen the prompt speaks of a tap.
    if (window.matchMedia && window.matchMedia("(pointer: coarse)").matches) {
      this.prompt.textContent = "Tap or press space to continue";
    }

    this.running = false;
    this.lastTime = performance.now();
    this.listen();
  }

  listen() {
    // The theme: the system's preference, or the player's choice on this page (kept).
    const toggle = document.getElementById("theme");
    const kept = store.get(STORE_PREFIX + "theme");
    if (kept === "light" || kept === "dark") document.documentElement.dataset.theme = kept;
    const showTheme = () => {
      const dark = currentTheme() === "dark";
      toggle.textContent = dark ? "Light theme" : "Dark theme";
      toggle.setAttribute("aria-pressed", String(dark));
      recolour();
    };
    toggle.addEventListener("click", () => {
      const next = currentTheme() === "dark" ? "light" : "dark";
      document.documentElement.dataset.theme = next;
      store.set(STORE_PREFIX + "theme", next);
      showTheme();
      this.line.hidden ? this.panel.focus({ preventScroll: true }) : this.line.focus({ preventScroll: true });
    });
    if (window.matchMedia) window.matchMedia("(prefers-color-scheme: dark)").addEventListener("change", showTheme);
    showTheme();
    // The prompt is a button: Enter or space on it moves the story on, as anywhere on the page.
    this.prompt.tabIndex = 0;
    document.addEventListener("keydown", (e) => this.keyDown(e));
    document.addEventListener("keyup", (e) => {
      if (e.key === " ") this.spaceKeyHeld = false;
    });
    const hold = (e) => {
      if (this.awaitingInput || this.left || e.button > 0) return;
      this.pointerHeld = true;
      this.spacePressed = true;
      this.wake();
    };
    this.panel.addEventListener("pointerdown", hold);
    this.prompt.addEventListener("pointerdown", hold);
    const release = () => {
      this.pointerHeld = false;
    };
    window.addEventListener("pointerup", release);
    window.addEventListener("pointercancel", release);
    window.addEventListener("blur", () => {
      this.spaceKeyHeld = false;
      this.pointerHeld = false;
    });
    this.line.addEventListener("beforeinput", (e) => this.beforeInput(e));
    this.line.addEventListener("paste", (e) => {
      e.preventDefault();
      this.edit("paste", e.clipboardData.getData("text/plain"), false, false);
    });
    // What the browser edited by itself (an input method, a phone's keyboard, cutting): the box
    // takes it as far as it may.
    this.line.addEventListener("input", () => {
      this.fieldToBox();
      this.boxToField();
    });
    window.addEventListener("resize", () => this.sizeRoom());
    this.panel.addEventListener("scroll", () => this.noteShown());
  }

  keyDown(e) {
    if (e.isComposing) return; // keys that build a character in an input method
    if (this.left) return;
    if (e.key === " ") {
      if (!e.repeat) this.spacePressed = true;
      this.spaceKeyHeld = true;
      // During the narration the space bar does not scroll the page; it types into the line
      // typed ahead (a space into an empty line is not added, so a held space bar cannot fill
      // it). In the box it types.
      if (!this.awaitingInput || e.target !== this.line) e.preventDefault();
      if (!this.awaitingInput) this.edit("text", " ", false, false);
      this.wake();
      return;
    }
    if (e.key === "Enter") {
      // Enter hands the line over, during the narration too (with nothing typed there it moves
      // the narration on, as the space bar does); held down it does not repeat.
      if (e.target === this.line || !this.awaitingInput) {
        e.preventDefault();
        if (!e.repeat) this.enter();
      }
      return;
    }
    if (this.viewKey(e)) {
      e.preventDefault();
      return;
    }
    if (e.target === this.line && !e.altKey && !e.metaKey) {
      const key = e.ctrlKey && e.key.length === 1 ? e.key.toLowerCase() : e.key;
      // Keys with Shift held, bar Shift+Insert, are the browser's (selecting in the field).
      if (e.shiftKey && key !== "Insert") return;
      if (this.edit(key, "", e.ctrlKey, e.shiftKey)) e.preventDefault();
      return;
    }
    // Keys typed while the narration is told go into the line, hidden until the box opens.
    if (!this.awaitingInput && !e.altKey && !e.metaKey) {
      if (e.key.length === 1 && !e.ctrlKey) {
        this.edit("text", e.key, false, false);
        e.preventDefault();
      } else if (e.key.length > 1 || e.ctrlKey) {
        const key = e.ctrlKey && e.key.length === 1 ? e.key.toLowerCase() : e.key;
        if (this.edit(key, "", e.ctrlKey, e.shiftKey)) e.preventDefault();
      }
      return;
    }
    // Typing while the box waits but has no focus (after selecting text in the panel) types
    // into the box.
    if (this.awaitingInput && e.key.length === 1 && !e.ctrlKey && !e.metaKey) this.line.focus();
  }

  // The window's keys for the view, wherever the focus is: Page Up and Page Down move the text
  // by the panel's height less one line, Ctrl+Home and Ctrl+End go to the first and last line.
  viewKey(e) {
    const panel = this.panel;
    const line = parseFloat(getComputedStyle(panel).lineHeight) || 22;
    if (e.key === "PageUp" || e.key === "PageDown") {
      panel.scrollTop += (e.key === "PageDown" ? 1 : -1) * (panel.clientHeight - line);
    } else if (e.ctrlKey && (e.key === "Home" || e.key === "End")) {
      panel.scrollTop = e.key === "Home" ? 0 : panel.scrollHeight;
    } else {
      return false;
    }
    return true;
  }

  // Typed text goes through the box, which refuses what does not fit.
  beforeInput(e) {
    if (e.inputType === "insertText" || e.inputType === "insertFromDrop") {
      e.preventDefault();
      this.edit("text", e.data ?? e.dataTransfer?.getData("text/plain") ?? "", false, false);
    }
  }

  // A key or text for the box. Returns whether the box took it.
  edit(key, text, ctrl, shift) {
    this.fieldToBox();
    const result = this.session.editKey(key, text, ctrl, shift);
    if (result & KEY_TAKEN) this.boxToField();
    if (result & KEY_REFUSED) this.flashRefused();
    return (result & KEY_TAKEN) !== 0;
  }

  // The field's text and caret into the box; a selection in the field is dropped first, as
  // typing over it would.
  fieldToBox() {
    const field = this.line;
    const value = field.value.slice(0, field.selectionStart) + field.value.slice(field.selectionEnd);
    this.session.setBox(value, Array.from(field.value.slice(0, field.selectionStart)).length);
  }

  boxToField() {
    const text = this.session.boxText();
    const caret = Array.from(text).slice(0, this.session.boxCaret()).join("").length;
    if (this.line.value !== text) this.line.value = text;
    this.line.setSelectionRange(caret, caret);
  }

  flashRefused() {
    this.line.classList.add("refused");
    clearTimeout(this.refusedTimer);
    this.refusedTimer = setTimeout(() => this.line.classList.remove("refused"), REFUSED_FLASH_MS);
  }

  // Enter runs a frame at once, so that the keys typed after it go to the next line; the frame's
  // time is taken from the time the clock owes.
  enter() {
    this.fieldToBox();
    this.wake();
    const now = performance.now();
    this.runFrame(true, Math.max(0, now - this.lastTime) / 1000);
    this.lastTime = now;
    this.show(JSON.parse(this.session.view(this.historyShown, this.generation)));
  }

  // The first frame at once (one frame's time of the reveal, so the first text shows without
  // waiting a frame), then frames as wake runs them.
  start() {
    this.running = true;
    this.tick(this.lastTime + FRAME_MS);
  }

  // Runs frames from now on, until nothing on screen can change by itself. The time the page
  // slept still counts: the engine moves the reveal on by it, as the frames would have.
  wake() {
    if (this.running) return;
    this.running = true;
    this.schedule();
  }

  // Frames are timed with timers rather than with the display's refresh, so that they run at
  // the window's pace on any display (and in a browser's virtual time).
  schedule() {
    setTimeout(() => this.tick(performance.now()), FRAME_MS);
  }

  tick(now) {
    // The engine takes the time as it passed and moves the reveal on at its own rate.
    this.runFrame(false, Math.max(0, now - this.lastTime) / 1000);
    this.lastTime = now;
    this.show(JSON.parse(this.session.view(this.historyShown, this.generation)));
    const held = this.spaceKeyHeld || this.pointerHeld || this.spacePressed;
    if ((this.moving || held) && !this.left) {
      this.schedule();
    } else {
      this.running = false; // asleep until a key, a click or a tap
    }
  }

  runFrame(enter, seconds) {
    const spaceDown = this.spaceKeyHeld || this.pointerHeld || this.spacePressed;
    this.spacePressed = false;
    const result = this.session.frame(enter, spaceDown, seconds);
    if (result & BOX_CHANGED) this.boxToField();
    if (result & LINE_TAKEN) {
      this.lineEntered = true;
      this.kept.keepProgress();
      store.set(STORE_PREFIX + "history", this.session.historyLines());
    }
    if (result & RECORD_WRITTEN) this.kept.keep("save");
  }

  // Brings the page up to date with the engine's view.
  show(view) {
    const movedToHistory = new Map();
    // A game shown afresh (the first, or one that undo or restart put in the last one's place):
    // its earlier text is not told to screen readers again, and the view opens on its newest text.
    const fresh = view.generation !== this.generation;
    if (fresh) this.placesSeen = null;
    if (fresh || view.historyFrom < this.historyShown) {
      while (this.historyBox.children.length > view.historyFrom) this.historyBox.lastElementChild.remove();
    }
    this.generation = view.generation;

    // The tail: the narration revealed so far and, once it is complete, the action log. Only
    // what changed is replaced, so text selected at rest stays selected.
    const keys = view.tail.map((runs) => JSON.stringify(runs));
    let same = 0;
    while (same < keys.length && same < this.tailKeys.length && keys[same] === this.tailKeys[same]) ++same;
    for (const key of this.tailKeys.slice(same)) movedToHistory.set(key, (movedToHistory.get(key) || 0) + 1);
    while (this.placeBox.children.length > same) this.placeBox.lastElementChild.remove();
    view.tail.slice(same).forEach((runs, i) => {
      const p = paragraphOf(runs);
      const revealing = view.revealing && same + i === keys.length - 1;
      if (revealing) {
        p.setAttribute("aria-hidden", "true");
      } else {
        this.announce(p.textContent);
      }
      this.placeBox.append(p);
    });
    this.tailKeys = keys;

    // New history: the old tail filed away is not told again; anything else is.
    for (const runs of view.history) {
      const key = JSON.stringify(runs);
      const p = paragraphOf(runs);
      if (movedToHistory.get(key) > 0) {
        movedToHistory.set(key, movedToHistory.get(key) - 1);
      } else if (!fresh) {
        this.announce(p.textContent);
      }
      this.historyBox.append(p);
    }
    this.historyShown = view.historyFrom + view.history.length;

    this.moving = view.moving;
    this.setAwaitingInput(view.awaitingInput);
    this.scrollToNewText(view);
    if (view.left) this.leave();
  }

  // The player answered yes to quit's question: play ends here, and the page says the game is
  // kept for the next visit.
  leave() {
    if (this.left) return;
    this.left = true;
    this.root.dataset.state = "left";
    this.line.hidden = true;
    this.prompt.hidden = false;
    this.prompt.removeAttribute("role");
    this.prompt.textContent = "You have left the game. It is kept: open this page again to go on where you left off.";
    this.announce(this.prompt.textContent);
  }

  announce(text) {
    if (text === "") return;
    const p = document.createElement("p");
    p.textContent = text;
    this.announcer.append(p);
    while (this.announcer.children.length > 50) this.announcer.firstElementChild.remove();
  }

  setAwaitingInput(awaiting) {
    if (this.left) return;
    if (awaiting === this.awaitingInput && this.root.dataset.state !== "loading") return;
    // The instruction to continue is told to screen readers when it comes back.
    if (!awaiting && this.root.dataset.state !== "loading") this.announce(this.prompt.textContent);
    this.awaitingInput = awaiting;
    this.root.dataset.state = awaiting ? "input" : "narration";
    this.prompt.hidden = awaiting;
    this.line.hidden = !awaiting;
    if (awaiting) this.line.focus({ preventScroll: true });
  }

  // Room below the text, enough to scroll the text of earlier places above the view.
  sizeRoom() {
    const height = this.placeBox.offsetTop + this.placeBox.offsetHeight;
    this.room.style.height = Math.max(0, this.hiddenHeight + this.panel.clientHeight - height) + "px";
  }

  // How far down the view has shown the text.
  noteShown() {
    const viewBottom = this.panel.scrollTop + this.panel.clientHeight;
    this.shownTo = Math.max(this.shownTo, Math.min(viewBottom, this.textHeight));
  }

  // After a move, the new place's text starts at the top of the view (the echo of the command
  // that moved first, the earlier text above the view); a game shown afresh opens on its newest
  // text. When text was added, the view moves down to show it, but never past the first line of
  // what was added, so that a reply taller than the view is read from its start.
  scrollToNewText(view) {
    let before = this.textHeight;
    const opening = this.placesSeen === null;
    if (opening || view.placesEntered !== this.placesSeen) {
      this.placesSeen = view.placesEntered;
      const entries = this.historyBox.children;
      const hidden = Math.min(view.historyBeforePlace, entries.length);
      this.hiddenHeight = hidden < entries.length ? entries[hidden].offsetTop : this.placeBox.offsetTop;
      this.sizeRoom();
      this.panel.scrollTop = this.hiddenHeight;
      before = this.shownTo = this.followFrom = this.hiddenHeight;
    }
    this.sizeRoom();
    const height = this.placeBox.offsetTop + this.placeBox.offsetHeight;
    if (opening) {
      this.panel.scrollTop = this.panel.scrollHeight;
      before = this.shownTo = this.followFrom = height;
    }
    if (height > before) {
      // New text starts a new stretch to follow once the last one was shown to its end, or when
      // the player has entered a line (which moves on from it).
      if (this.lineEntered || this.shownTo >= before) this.followFrom = before;
      const target = Math.min(height - this.panel.clientHeight, this.followFrom);
      if (target > this.panel.scrollTop) this.panel.scrollTop = target;
    }
    this.lineEntered = false;
    this.textHeight = height;
    this.noteShown();
  }
}

function showProblem(message) {
  const root = document.getElementById("game");
  root.dataset.state = "error";
  const p = document.createElement("p");
  p.className = "problem";
  p.textContent = message;
  document.getElementById("place").append(p);
  document.getElementById("prompt").hidden = true;
}

// What the browser keeps of one story, under its fingerprint: the endings record and the game
// in progress (its file and the journal of the lines entered since the file was written). The
// engine reads and writes them as files in its own file system (`save`, `progress`, `journal`);
// the page copies them from and to localStorage.
class StoryKeeper {
  constructor(engine, identity, files) {
    this.engine = engine;
    this.files = files;
    this.keys = {
      save: `${STORE_PREFIX}${identity}/endings`,
      progress: `${STORE_PREFIX}${identity}/progress`,
      journal: `${STORE_PREFIX}${identity}/progress-journal`,
    };
  }
  kept(which) {
    return store.get(this.keys[which]);
  }
  // Hands a kept file to the engine.
  put(which, text) {
    this.engine.FS.writeFile(this.files[which], text);
  }
  // Keeps the file the engine wrote.
  keep(which) {
    try {
      store.set(this.keys[which], this.engine.FS.readFile(this.files[which], { encoding: "utf8" }));
    } catch (e) {
      console.warn(`Brackenmoor: ${this.keys[which]} was not kept: ${e}`);
    }
  }
  // Keeps the game in progress: its file and its journal (none when the engine has none).
  keepProgress() {
    this.keep("progress");
    if (this.engine.FS.analyzePath(this.files.journal).exists) {
      this.keep("journal");
    } else {
      store.remove(this.keys.journal);
    }
  }
}

// Loads the story (assets/raw.json beside the page, or ?story=URL), its endings record (the
// browser's, else the save.json beside the story) and starts the game: the game in progress when
// the browser holds one for this story, else a new game (?seed=N fixes its dice). The engine, the
// story and the shipped record were started by the page's head (brackenmoorDownloads), before this
// script loaded.
async function main() {
  const root = document.getElementById("game");
  root.dataset.state = "loading";
  const params = new URLSearchParams(window.location.search);
  const seed = Number.parseInt(params.get("seed"), 10);
  const downloads = window.brackenmoorDownloads;
  if (!downloads) {
    showProblem("Brackenmoor cannot start in this browser: it has no WebAssembly.");
    return;
  }
  const storyUrl = downloads.storyUrl;
  let engine;
  try {
    engine = await downloads.engine;
  } catch (e) {
    showProblem(`Brackenmoor cannot start in this browser: ${e}`);
    return;
  }
  const story = await downloads.story;
  if (story === null) {
    showProblem(`Brackenmoor cannot read the story ${storyUrl}.`);
    return;
  }
  // The story sits in the engine's file system at its path on the server, so that what the
  // engine says about it names the file the author published; the record goes beside it.
  const path = decodeURIComponent(storyUrl.pathname);
  const folder = path.slice(0, path.lastIndexOf("/")) || "/";
  const content = path.endsWith("/") ? path + "raw.json" : path;
  const save = folder.replace(/\/$/, "") + "/save.json";
  engine.FS.mkdirTree(folder);
  engine.FS.writeFile(content, new Uint8Array(story));
  const session = new EngineSession(engine);
  const identity = session.fingerprint(content);
  const progressFile = folder.replace(/\/$/, "") + "/progress.json";
  const kept = new StoryKeeper(engine, identity, { save, progress: progressFile, journal: progressFile + ".lines" });
  let record = kept.kept("save");
  if (record === null) record = await downloads.record;
  if (record !== null) kept.put("save", record);
  for (const which of ["progress", "journal"]) {
    const text = kept.kept(which);
    if (text !== null) kept.put(which, text);
  }

  const problem = session.start(content, save, kept.files.progress, seed >= 0 ? seed : -1);
  if (problem !== "") {
    showProblem(`Brackenmoor cannot start: ${problem}`);
    return;
  }
  root.dataset.story = identity;
  const page = new Page(session, kept);
  page.start();
  keepForOffline();
}

// Registers the service worker (sw.js), which keeps the page, the engine and the story for play
// offline; once the game has started, so that it does not hold up the first text. Browsers allow
// one only for pages served over HTTPS or from this machine.
function keepForOffline() {
  if (!("serviceWorker" in navigator)) return;
  navigator.serviceWorker.register("sw.js").catch((e) => console.warn(`Brackenmoor: no play offline: ${e}`));
}

main();
