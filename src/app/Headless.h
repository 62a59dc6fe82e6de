// Playing without a window: in the terminal, or replaying a script of commands as a transcript.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>

#include "game/Game.h"
#include "game/Replay.h"

struct HeadlessOptions {
    bool screenOnly = false;  // print only what the window would show after the last command
    bool colour = false;      // ANSI colours for coloured stretches
    std::optional<std::uint32_t> seed;
    // With a progress file in the story's files: resume the game in progress, or start anew.
    ProgressStart progressStart = ProgressStart::RESUME;
};

// Plays the story in `files` with the game's own frames and no window: each typed line is
// entered as from the input box (cut to its 79 bytes, spaces at either end trimmed); then narration is
// revealed as if the space bar were held. New entries are written to `out` as they appear; the engine's
// console lines go to `console`. Returns the process exit status.
int runHeadless(const StoryFiles& files, const HeadlessOptions& options, std::istream& commands,
                std::ostream& out, Console console);
