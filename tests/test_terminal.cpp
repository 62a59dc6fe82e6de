// Terminal play without a terminal: wrapping the story's lines to a width, and the command
// history file (kept lines, broken files, the size limit, atomic replacement).
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "app/History.h"
#include "app/TerminalMode.h"
#include "util/TerminalColours.h"

namespace {

// One wrapping case: the width in columns, the expected rows, and a name that is streamed into the
// failure message.
struct WrapCase {
    const char* name;
    std::string line;
    int columns;
    std::vector<std::string> rows;
};

// Each case is wrapped by wrapToColumns and must give exactly the listed rows. A width of 0 turns
// wrapping off. A word longer than the width is cut. For "ab abcdefghij cd" at 4, "ab" fills a
// row, the long word becomes "abcd", "efgh" and "ij", and "cd" follows on its own row. Escape
// codes count no columns: "You wake in a " plus "cold" is 14 + 4 = 18, so the reset code stays on
// the first row and " cave." starts the next row without its space.
TEST(TerminalWrap, BreaksAtSpacesAndNeverInsideAWordThatFits) {
    const std::string green = "\x1b[38;2;0;228;48m";
    const std::string reset = "\x1b[0m";
    // In the UTF-8 cases the width counts characters, not bytes. "café café" is 11 bytes but 9
    // columns, so it fills a 9-column row. The two wide characters take 4 of the 5 columns, so "
    // ab" moves down. The combining mark adds nothing, so the first word is 3 columns.
    const std::vector<WrapCase> cases{
        {"fits", "a small flame", 40, {"a small flame"}},
        {"exactly the width", "abcd efgh", 9, {"abcd efgh"}},
        {"break at the last space that fits",
         "Scratched into the wall at the height of a sitting man: a ring of seven strokes, and under it a "
         "small "
         "flame.",
         40,
         {"Scratched into the wall at the height of", "a sitting man: a ring of seven strokes,",
          "and under it a small flame."}},
        {"no wrapping without a width", "one two three", 0, {"one two three"}},
        {"a word wider than a row is cut", "ab abcdefghij cd", 4, {"ab", "abcd", "efgh", "ij", "cd"}},
        {"a trailing blank that does not fit is dropped",
         "a) Lamp b) Iron key ",
         19,
         {"a) Lamp b) Iron key"}},
        {"a trailing blank that fits stays", "a) Lamp ", 10, {"a) Lamp "}},
        {"two spaces inside a row stay", "a  b", 10, {"a  b"}},
        {"a leading space stays", " indented line", 20, {" indented line"}},
        {"colour codes take no room",
         "You wake in a " + green + "cold" + reset + " cave.",
         18,
         {"You wake in a " + green + "cold" + reset, "cave."}},
        {"a coloured word that fits whole",
         green + ">look around" + reset,
         12,
         {green + ">look around" + reset}},
        {"several UTF-8 bytes are one column", "café café café", 9, {"café café", "café"}},
        {"wide characters take two columns",
         "\xe6\xb0\xb4\xe6\xb0\xb4 ab",
         5,
         {"\xe6\xb0\xb4\xe6\xb0\xb4", "ab"}},
        {"combining marks take none", "e\xcc\x81te ab", 5, {"e\xcc\x81te", "ab"}},
        {"an empty line is one empty row", "", 10, {""}},
    };
    // The case name is streamed so that a failing case can be found among the sixteen.
    for (const auto& c : cases) EXPECT_EQ(wrapToColumns(c.line, c.columns), c.rows) << c.name;
}

}  // namespace

// An unset or empty TERM, or "dumb", gives NONE whatever COLORTERM says. Otherwise a COLORTERM of
// "truecolor" or "24bit" gives TRUE_COLOUR. Other COLORTERM values such as "yes" or "1" add
// nothing, so TERM alone decides between PALETTE_256 (the -256color names) and BASIC_16.
TEST(TerminalColours, DepthFollowsTermAndColorterm) {
    struct Case {
        const char* term;
        const char* colorterm;
        ColourDepth depth;
    };
    const std::vector<Case> cases{
        {nullptr, nullptr, ColourDepth::NONE},
        {nullptr, "truecolor", ColourDepth::NONE},
        {"", "truecolor", ColourDepth::NONE},
        {"dumb", "truecolor", ColourDepth::NONE},
        {"xterm", nullptr, ColourDepth::BASIC_16},
        {"linux", "", ColourDepth::BASIC_16},
        {"xterm", "yes", ColourDepth::BASIC_16},
        {"xterm-256color", nullptr, ColourDepth::PALETTE_256},
        {"screen-256color", "1", ColourDepth::PALETTE_256},
        {"xterm", "truecolor", ColourDepth::TRUE_COLOUR},
        {"xterm-256color", "24bit", ColourDepth::TRUE_COLOUR},
    };
    for (const auto& c : cases) {
        // A null TERM or COLORTERM is printed as "(unset)", because streaming a null char pointer
        // is undefined.
        EXPECT_EQ(terminalColourDepth(c.term, c.colorterm), c.depth)
            << "TERM=" << (c.term ? c.term : "(unset)")
            << " COLORTERM=" << (c.colorterm ? c.colorterm : "(unset)");
    }
}

// For 0x00E430, TRUE_COLOUR writes the three bytes in decimal (0xE4 = 228, 0x30 = 48). PALETTE_256
// maps 215 and 95 to cube levels 4 and 1, so the index is 16 + 0*36 + 4*6 + 1 = 41. Grey 0x808080
// (128) falls on the ramp at 232 + (128 - 8) / 10 = 244. NONE gives an empty code.
TEST(TerminalColours, CodesAtEachDepth) {
    struct Case {
        std::uint32_t rgb;
        ColourDepth depth;
        std::string code;
    };
    const std::vector<Case> cases{
        {0x00E430, ColourDepth::NONE, ""},
        {0x00E430, ColourDepth::TRUE_COLOUR, "\x1b[38;2;0;228;48m"},
        {0x00E430, ColourDepth::PALETTE_256, "\x1b[38;5;41m"},   // the cube's (0, 215, 95)
        {0x808080, ColourDepth::PALETTE_256, "\x1b[38;5;244m"},  // a grey from the ramp
        {0x00E430, ColourDepth::BASIC_16, "\x1b[32m"},           // green
        {0xCD0000, ColourDepth::BASIC_16, "\x1b[31m"},
        {0x000000, ColourDepth::BASIC_16, "\x1b[30m"},
    };
    for (const auto& c : cases) {
        // std::hex prints the colour in the same form as the case table.
        EXPECT_EQ(foregroundCode(c.rgb, c.depth), c.code)
            << std::hex << c.rgb << " at " << colourDepthName(c.depth);
    }
}
