// Playing at a terminal: a prompt with line editing and history (libedit), the story wrapped to
// the terminal's width, and optionally the narration revealed letter by letter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/Game.h"
#include "game/Replay.h"
#include "util/TerminalColours.h"

struct TerminalOptions {
    ColourDepth colour = ColourDepth::NONE;  // our colour codes in the story and a green prompt
    bool reveal = false;        // the narration revealed at 30 characters a second; any key shows it whole
    bool watch = false;         // a change of the story file replays the game on it (or shows its errors)
    bool exactColours = false;  // colours as written, not made readable on the terminal's background
    std::optional<std::uint32_t> seed;
    ProgressStart progressStart = ProgressStart::RESUME;  // with a progress file: resume or start anew
};

// Plays the story in `files` with standard input and output on a terminal: reads each line with
// the prompt "> ", never echoes it a second time (but for a line cut to the game's length), wraps
// the story's lines to the terminal's width and keeps the entered lines in the history file. Ctrl+D
// or Ctrl+C on the prompt ends the game. Returns the process exit status.
int runTerminal(const StoryFiles& files, const TerminalOptions& options, Console console);

// The width to wrap the story to: COLUMNS when it holds a positive number, else the width of the
// terminal on standard output, else 0 (do not wrap).
int terminalColumns();

// Splits one line of the story into rows of at most `columns` columns, breaking at spaces (the
// space at a break is dropped; a word wider than a row is cut). Colour codes (ESC [ … m) take
// no room; wide characters take two columns and combining marks none. With `columns` below 1 the
// line is one row.
std::vector<std::string> wrapToColumns(std::string_view line, int columns);
