#!/usr/bin/python3
"""Terminal play in a pseudo-terminal: the real executable with its standard input, output and
error on a pty, driven by keys as a player would type them.

usage: pty_test.py BINARY ASSETS_DIR
"""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

BINARY, ASSETS = sys.argv[1], sys.argv[2]
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")
WAIT = 30  # seconds to wait for expected output before failing (a guard, not a measurement)
UP, CTRL_C, CTRL_D = "\x1b[A", "\x03", "\x04"
ANSI = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")

failures = 0


def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name)
    if not ok:
        failures += 1
        if detail:
            print(detail)


class Session:
    """The game on a pseudo-terminal of `columns` x 30."""

    def __init__(self, work, args, columns=40, env=None, binary=BINARY):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 30, columns, 0, 0))
                os.chdir(work)
                os.execve(binary, [binary] + args, env)
            finally:
                os._exit(127)
        self.raw = ""     # everything the game wrote
        self.output = ""  # the same without colour codes (what expect and the rows read)
        self.status = None

    def read_available(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # the game has gone and the pty is closed
            data = b""
        if not data:
            return None
        self.raw += data.decode("utf-8", "replace")
        self.output = ANSI.sub("", self.raw)
        return True

    def expect(self, text, since=0):
        """Waits until `text` appears in the output after position `since`; returns its end."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            found = self.output.find(text, since)
            if found >= 0:
                return found + len(text)
            if self.read_available(0.2) is None:
                break
        raise AssertionError(f"never saw {text!r}; output so far:\n{self.output[-1500:]!r}")

    def saw(self, text, since=0):
        try:
            self.expect(text, since)
            return True
        except AssertionError:
            return False

    def type(self, keys):
        os.write(self.fd, keys.encode())

    def command(self, keys, reply, since):
        """Types `keys` (ending with Enter) and waits for `reply` and the prompt after it; returns
        the end of that prompt, or `since` when the reply never came."""
        self.type(keys)
        if not self.saw(reply, since):
            return since
        return self.expect("> ", self.expect(reply, since))

    def resize(self, columns):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, columns, 0, 0))

    def wait(self):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                while self.read_available(0.1):
                    pass
                self.status = os.waitstatus_to_exitcode(status)
                return self.status
            self.read_available(0.1)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        raise AssertionError("the game did not exit; output:\n" + self.output[-1500:])


def rows_between(text, start, end):
    """The printed rows of the output between two positions."""
    return text[start:end].replace("\r\n", "\n").split("\n")


def transcript(work, commands, env):
    """The piped transcript of the same commands: the reference for the story's lines."""
    result = subprocess.run([BINARY, "--script", "-"], input="".join(c + "\n" for c in commands), cwd=work,
                            env=env, capture_output=True, text=True, check=True)
    return result.stdout.splitlines()


def reply_rows_fit(rows, reference_line, columns):
    """Whether `reference_line` is printed as rows no wider than `columns`, broken only at spaces."""
    for first in range(len(rows)):
        joined, taken = "", []
        for row in rows[first:]:
            taken.append(row)
            joined = " ".join(taken)
            if len(joined) >= len(reference_line):
                break
        if joined == reference_line:
            return all(len(row) <= columns for row in taken) and len(taken) > 1
    return False


def watched_story(env):
    """--watch: the story file changed on disk while the game waits at its prompt."""
    work = tempfile.mkdtemp()
    try:
        story_file = os.path.join(work, "assets", "raw.json")
        os.makedirs(os.path.dirname(story_file))
        with open(os.path.join(FIXTURES, "minimal.json")) as f:
            story = f.read()
        shutil.copy(os.path.join(FIXTURES, "minimal.json"), story_file)
        game = Session(work, ["--terminal", "--color=never", "--watch"], 80, env)
        after = game.command("talk\r", "Hoo.", game.expect("> "))

        # Saved as editors do: a new file renamed over the old one. The line typed is replayed.
        changed = story.replace("A cave.", "A dripping cave.").replace('"Hoo.", "Hoo hoo."', '"Whoo.", "Whoo whoo."')
        with open(story_file + ".new", "w") as f:
            f.write(changed)
        os.rename(story_file + ".new", story_file)
        replayed = game.saw("replayed 1 line", after)
        shown = game.output[after:]
        check("--watch: a story replaced on disk is replayed, its new text shown",
              replayed and "A dripping cave." in shown and "Whoo." in shown, repr(shown[-600:]))
        after = game.expect("> ", after) if replayed else after

        # A broken save, written in place while a line is half typed: its errors are shown and the
        # game goes on where it was, with the half-typed line kept.
        game.type("ta")
        with open(story_file, "w") as f:
            f.write(changed.replace('"exp": 1', '"exp": "one"'))
        errors = game.saw("/monsters/monsterArray/0/exp: error", after)
        check("--watch: a broken change shows its check errors",
              errors and "has errors" in game.output[after:] and "raw.json" in game.output[after:],
              repr(game.output[after:][-600:]))
        after = len(game.output)
        game.type("lk\r")
        check("--watch: after the errors the game goes on with the line typed before",
              game.saw("Whoo whoo.", after), repr(game.output[after:][-600:]))
        game.type(CTRL_D)
        game.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    work = tempfile.mkdtemp()
    try:
        shutil.copytree(ASSETS, os.path.join(work, "assets"), ignore=shutil.ignore_patterns("save.json"))
        state = os.path.join(work, "state")
        base_env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "COLUMNS", "NO_COLOR", "COLORTERM")}
        base_env.update({"TERM": "xterm", "XDG_STATE_HOME": state, "LANG": "C.UTF-8"})
        look = [line for line in transcript(work, ["look"], base_env) if not line.startswith(">")][-1]
        assert len(look) > 60, "the shipped story's look reply is long enough to wrap: " + look

        # A prompt, one echo, words whole at 40 columns, the log kept off the screen; the prompt's
        # module and libedit loaded, SDL and Graphviz not (the dynamic loader's own account).
        loader_log = os.path.join(work, "loaded")
        game = Session(work, ["--terminal", "--color=never"], 40,
                       dict(base_env, LD_DEBUG="libs", LD_DEBUG_OUTPUT=loader_log))
        prompt = game.expect("> ")
        after = game.command("look\r", look.split()[-1], prompt)
        rows = rows_between(game.output, prompt, after)
        check("a prompt '> ' waits for the first command", game.output[:prompt].rstrip().endswith(">"))
        check("the typed line is shown once (no '>look' from the game)",
              ">look" not in game.output and rows[0].strip() == "look", repr(rows[:3]))
        check("the reply is wrapped at word boundaries to 40 columns", reply_rows_fit(rows, look, 40),
              "\n".join(rows))
        check("no log line on the player's screen", "[debug]" not in game.output and "[info]" not in game.output)

        # The terminal grows: the next reply uses the new width.
        game.resize(70)
        after_resize = game.command("look\r", look.split()[-1], after)
        rows = rows_between(game.output, after, after_resize)
        check("after a resize to 70 columns the reply is wrapped to 70", reply_rows_fit(rows, look, 70),
              "\n".join(rows))

        # Up recalls the last command; Ctrl+D leaves cleanly.
        check("Up recalls the last command", game.command(UP + "\r", look.split()[-1], after_resize) > after_resize,
              repr(game.output[after_resize:]))
        game.type(CTRL_D)
        check("Ctrl+D on an empty line exits with status 0", game.wait() == 0, f"status {game.status}")
        loaded = ""
        for name in os.listdir(work):
            if name.startswith("loaded."):
                with open(os.path.join(work, name)) as f:
                    loaded += f.read()
        libraries = set(re.findall(r"(?:file=|calling init: )(\S+)", loaded))
        check("the prompt loads its module and libedit, neither SDL nor Graphviz",
              any("brackenmoor-prompt.so" in f for f in libraries) and any("libedit" in f for f in libraries)
              and not any(re.search("libSDL2|libgvc|brackenmoor-(window|map)", f) for f in libraries),
              " ".join(sorted(libraries)))
        history_file = os.path.join(state, "brackenmoor", "history")
        with open(history_file) as f:
            check("the history file keeps the entered lines", f.read() == "look\n")
        with open(os.path.join(state, "brackenmoor", "brackenmoor.log")) as f:
            check("the log is written to the state folder's log file", "[debug]" in f.read())

        # A second session: the history is there at once; Ctrl+C leaves cleanly; COLUMNS wins over
        # the terminal's width; colours by default, green prompt included.
        env = dict(base_env, COLUMNS="50", COLORTERM="truecolor")
        game = Session(work, ["--terminal"], 100, env)
        prompt = game.expect("> ")
        # The prompt's green is darkened or lightened to read on any background (the terminal's is
        # not known): its code names a green.
        green = re.search(r"\x1b\[38;2;(\d+);(\d+);(\d+)m>\x1b\[0m ", game.raw)
        check("colours are on by default at a terminal (a green prompt)",
              green is not None and int(green[2]) > max(int(green[1]), int(green[3])), repr(game.raw[-200:]))
        after = game.command(UP + "\r", look.split()[-1], prompt)
        rows = rows_between(game.output, prompt, after)
        check("Up recalls a command of the earlier session", reply_rows_fit(rows, look, 50), "\n".join(rows))
        game.type("nor" + CTRL_C)
        check("Ctrl+C exits with status 0", game.wait() == 0, f"status {game.status}")

        # NO_COLOR, and --color=always over it; the colours the terminal says it shows.
        for args, extra, want, name in [
                ([], {"NO_COLOR": "1"}, None, "NO_COLOR turns colours off"),
                (["--color=always"], {"NO_COLOR": "1", "COLORTERM": "truecolor"}, "\x1b[38;2;",
                 "--color=always overrides NO_COLOR"),
                ([], {"TERM": "dumb", "COLORTERM": "truecolor"}, None, "TERM=dumb: no colours"),
                ([], {"TERM": "xterm-256color"}, "\x1b[38;5;", "xterm-256color without COLORTERM: 256 colours"),
                ([], {"TERM": "xterm"}, "\x1b[32m", "xterm without COLORTERM: the 16 basic colours")]:
            game = Session(work, ["--terminal"] + args, 80, dict(base_env, **extra))
            game.expect("> ")
            game.type(CTRL_D)
            game.wait()
            if want is None:
                check(name, "\x1b[3" not in game.raw and "\x1b[9" not in game.raw, repr(game.raw[-200:]))
            else:
                other_depth = want != "\x1b[38;2;" and "\x1b[38;2;" in game.raw
                check(name, want in game.raw and not other_depth, repr(game.raw[-200:]))

        # The reveal: the space bar shows the rest of the narration at once and is not typed (in a
        # new game: the one in progress would be resumed with its text shown whole).
        game = Session(work, ["--terminal", "--reveal", "--new", "--color=never"], 80, base_env)
        game.expect("You")
        game.type(" ")
        prompt = game.expect("> ")
        after = game.command("look\r", look.split()[-1], prompt)
        rows = rows_between(game.output, prompt, after)
        check("--reveal: the space bar skips the reveal and is not typed into the next line",
              rows[0].strip() == "look" and look[:30] in " ".join(rows), repr(rows[:3]))
        game.type(CTRL_D)
        game.wait()

        # --reveal keeps a line typed while the story is told: it is entered at the prompt, with
        # its echo, lower-cased as the game reads it.
        game = Session(work, ["--terminal", "--reveal", "--new", "--color=never"], 80, base_env)
        game.expect("You")
        game.type("LOOK\r")
        check("--reveal: a line typed during the narration is entered at the prompt",
              game.saw(look.split()[-1]) and "look" in game.output, game.output[-600:])
        game.type(CTRL_D)
        check("--reveal: Ctrl+D at the next prompt exits with status 0", game.wait() == 0, f"status {game.status}")

        # Ctrl+D pressed before the first prompt shows, as at the prompt: the game ends, status 0.
        statuses = []
        for _ in range(20):
            game = Session(work, ["--terminal", "--new", "--color=never"], 80, base_env)
            game.type(CTRL_D)
            try:
                statuses.append(game.wait())
            except AssertionError:
                statuses.append(None)
        check("Ctrl+D before the first prompt leaves with status 0 (20 runs)",
              statuses == [0] * 20, repr(statuses))

        # quit asks first; yes ends the terminal with status 0. Before it, a line longer than the game
        # reads is echoed as it was read, so the player sees where it was cut.
        game = Session(work, ["--terminal", "--color=never"], 80, base_env)
        prompt = game.expect("> ")
        long_line = "look " + "x" * 120
        prompt = game.command(long_line + "\r", look.split()[-1], prompt)
        check("a line past 79 bytes is echoed as read, cut to 79", "\n>" + long_line[:79] + "\r\n" in game.output
              or "\n>" + long_line[:79] + "\n" in game.output, repr(game.output[-600:]))
        after = game.command("quit\r", "Leave the game? It is kept for next time. (y/n)", prompt)
        game.type("y\r")
        check("quit, then y, ends the terminal with status 0", game.wait() == 0 and after > prompt,
              game.output[-400:])

        # No display: the game says so and plays in the terminal; --window fails clearly.
        game = Session(work, [], 80, base_env)
        prompt = game.expect("> ")
        check("without a display the game says so in one line",
              "no display (neither DISPLAY nor WAYLAND_DISPLAY is set); playing in the terminal instead"
              in game.output, game.output[:400])
        game.type("look\r")
        game.expect(look[:20], prompt)
        game.type(CTRL_D)
        check("without a display the game plays in the terminal and exits 0", game.wait() == 0)

        # The program copied without its modules still plays at a terminal, without line editing.
        lone = os.path.join(work, "lone")
        os.makedirs(lone)
        shutil.copy(BINARY, lone)
        game = Session(work, ["--terminal"], 80, base_env, os.path.join(lone, os.path.basename(BINARY)))
        game.expect("no line editing: the prompt's module is missing")
        game.type("look\r")
        game.expect(look[:20])
        game.type(CTRL_D)
        check("without the prompt's module the game plays at a terminal and exits 0", game.wait() == 0,
              game.output[-400:])

        game = Session(work, ["--window"], 80, base_env)
        status = game.wait()
        check("--window without a display exits non-zero with a clear message",
              status != 0 and "cannot start the display: no display" in game.output, game.output[-400:])

        # --log FILE takes the log wherever it is asked to go.
        log_file = os.path.join(work, "asked.log")
        game = Session(work, ["--terminal", "--log", log_file], 80, base_env)
        game.expect("> ")
        game.type(CTRL_D)
        game.wait()
        with open(log_file) as f:
            check("--log FILE receives the log, the screen none of it",
                  "[debug]" in f.read() and "[debug]" not in game.output and "[info]" not in game.output)

        # A story that cannot start: one plain line on the screen, no log lines, a non-zero exit.
        broken = os.path.join(work, "broken")
        os.makedirs(os.path.join(broken, "assets"))
        with open(os.path.join(broken, "assets", "raw.json"), "w") as f:
            f.write('{"a": ')
        game = Session(broken, ["--terminal"], 80, base_env)
        status = game.wait()
        lines = [line for line in game.output.replace("\r\n", "\n").split("\n") if line]
        check("a story that cannot start is one plain line at the terminal",
              status == 1 and len(lines) == 1 and lines[0].startswith("brackenmoor: ") and "raw.json" in lines[0],
              game.output)

        result = subprocess.run([BINARY], cwd=work, env=base_env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=WAIT)
        check("without a display or a terminal the game exits non-zero at once",
              result.returncode == 1 and "no display" in result.stderr and "--terminal" in result.stderr,
              result.stderr)

        watched_story(base_env)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return failures == 0


if __name__ == "__main__":
    sys.exit(0 if main() else 1)
