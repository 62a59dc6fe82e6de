// Playing without a window: in the terminal, or replaying a script of commands as a transcript.
#pragma once

#include <iosfwd>
#include <string>

struct HeadlessOptions {
    std::string scriptPath;  // empty: read commands from standard input as a player types them
    bool screenOnly = false; // print only what the window would show after the last command
    bool colour = false;     // ANSI colours for coloured stretches
};

// Runs the game's own frames with no window: each typed line goes into the input buffer and
// Enter is pressed; then narration is revealed as if the space bar were held. New entries are
// written to `out` as they appear. Returns the process exit status.
int runHeadless(const HeadlessOptions& options, std::istream& commands, std::ostream& out);
