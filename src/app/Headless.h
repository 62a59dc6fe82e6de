// Playing without a window: in the terminal, or replaying a script of commands as a transcript.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "game/Game.h"
#include "game/Replay.h"
#include "util/TerminalColours.h"

struct HeadlessOptions {
    bool screenOnly = false;                 // print only what the window would show after the last command
    ColourDepth colour = ColourDepth::NONE;  // colours for coloured stretches, at this depth
    bool exactColours = false;               // as written, not made readable on the terminal
    // Print the echo of each typed line (a terminal shows it already, but for a line cut short).
    bool echoTyped = true;
    FrontEnd frontEnd = FrontEnd::SCRIPT;  // where the game is played (help's keys for leaving)
    std::optional<std::uint32_t> seed;
    // With a progress file in the story's files: resume the game in progress, or start anew.
    ProgressStart progressStart = ProgressStart::RESUME;
    // Told true when the game starts telling narration (new entries then arrive as the reveal
    // reaches them) and false when it awaits the next line; the terminal paces its output by it.
    std::function<void(bool)> narrating;
    // Asked when the line source gives no line: true when that was because the story file changed
    // (the story is then checked and replayed, and play goes on), false at the end of the lines.
    std::function<bool()> storyChanged;
};

// Where the typed lines come from: the next line, or nothing when there are no more.
using LineSource = std::function<std::optional<std::string>()>;

// Plays the story in `files` with the game's own frames and no window: each typed line is
// entered as from the input box (cut to its 79 bytes, spaces at either end trimmed); then
// narration is revealed as if the space bar were held. New entries are written to `out` as they
// appear; the engine's console lines go to `console`. Returns the process exit status.
int runHeadless(const StoryFiles& files, const HeadlessOptions& options, const LineSource& nextLine,
                std::ostream& out, Console console);
// The same with the lines of a stream (a script file, or piped standard input).
int runHeadless(const StoryFiles& files, const HeadlessOptions& options, std::istream& commands,
                std::ostream& out, Console console);
