// How many colours a terminal shows, read from its environment, and the escape code that asks it
// for a colour at that depth.
#pragma once

#include <cstdint>
#include <string>

enum class ColourDepth { NONE, BASIC_16, PALETTE_256, TRUE_COLOUR };

// The colours a terminal shows, from the values of TERM and COLORTERM (null when unset): none
// when TERM is unset, empty or "dumb"; 24-bit only when COLORTERM is "truecolor" or "24bit"; 256
// when TERM names a 256-colour terminal (…-256color); else the 16 basic colours.
ColourDepth terminalColourDepth(const char* term, const char* colorterm);

// terminalColourDepth of this process's environment.
ColourDepth environmentColourDepth();

// "none", "16", "256" or "24-bit", for the log.
const char* colourDepthName(ColourDepth depth);

// The code that sets the foreground to `rgb` (0xRRGGBB) at `depth`, the nearest colour the depth
// has (the xterm palette); empty for NONE.
std::string foregroundCode(std::uint32_t rgb, ColourDepth depth);

// 0xRRGGBB `rgb` made readable on the terminal's own background: against the background
// COLORFGBG names (`colorfgbg`, "FG;BG", null when unset), else against black and white alike.
std::uint32_t readableInTerminal(std::uint32_t rgb, const char* colorfgbg);

// The code that sets the colours back to the terminal's own.
inline constexpr const char* COLOUR_RESET = "\x1b[0m";
