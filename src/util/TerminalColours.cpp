// Choosing a terminal's colour depth and writing colour codes for it.
#include "util/TerminalColours.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "util/Palette.h"

namespace {

struct Rgb {
    int r, g, b;
};

// Takes the channels out of 0xRRGGBB; for example, 0x7F6A4F gives r 127, g 106 and b 79.
Rgb split(std::uint32_t rgb) {
    return {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
            static_cast<int>(rgb & 0xFF)};
}

// Squared distance in RGB space, with no square root because callers only compare distances. The
// largest value, 3 × 255² = 195075, fits in an int.
int distance(Rgb a, Rgb b) {
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// xterm's 16 basic colours: 0–7 are codes 30–37, 8–15 the bright ones, codes 90–97.
constexpr std::array<Rgb, 16> BASIC{{{0, 0, 0},
                                     {205, 0, 0},
                                     {0, 205, 0},
                                     {205, 205, 0},
                                     {0, 0, 238},
                                     {205, 0, 205},
                                     {0, 205, 205},
                                     {229, 229, 229},
                                     {127, 127, 127},
                                     {255, 0, 0},
                                     {0, 255, 0},
                                     {255, 255, 0},
                                     {92, 92, 255},
                                     {255, 0, 255},
                                     {0, 255, 255},
                                     {255, 255, 255}}};

// The levels of each primary in the 256-colour palette's 6 × 6 × 6 cube (entries 16–231).
constexpr std::array<int, 6> CUBE_LEVELS{0, 95, 135, 175, 215, 255};

// Picks the cube level closest to `value`. The strict < keeps the lower index on a tie: 115 is 20
// from both 95 and 135, so it gives index 1.
int nearestCubeIndex(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(CUBE_LEVELS[i] - value) < std::abs(CUBE_LEVELS[best] - value)) best = i;
    }
    return best;
}

// The palette entry nearest to `colour`: from the cube, or from the grey ramp (232–255).
int nearest256(Rgb colour) {
    // Each channel snaps to its own nearest cube level, which gives one cube candidate to weigh
    // against one grey-ramp candidate.
    const int r = nearestCubeIndex(colour.r), g = nearestCubeIndex(colour.g), b = nearestCubeIndex(colour.b);
    const Rgb cube{CUBE_LEVELS[r], CUBE_LEVELS[g], CUBE_LEVELS[b]};
    const int average = (colour.r + colour.g + colour.b) / 3;
    // The grey ramp runs from 8 to 238 in steps of 10. Adding 5 rounds to the nearest step,
    // averages below 8 take step 0, and min caps the step at 23. For example, (128,128,128)
    // averages 128, and (128 − 8 + 5) / 10 gives step 12, which is level 128.
    const int greyStep = average < 8 ? 0 : std::min(23, (average - 8 + 5) / 10);
    const int greyLevel = 8 + 10 * greyStep;
    const Rgb grey{greyLevel, greyLevel, greyLevel};
    // Continuing that example, the cube candidate is (135,135,135), at distance 147, while the
    // grey is at distance 0, so the result is 232 + 12 = 244. On a tie the cube entry wins.
    if (distance(colour, grey) < distance(colour, cube)) return 232 + greyStep;
    // The cube is indexed as 16 + 36r + 6g + b; pure red (255,0,0) has r = 5, g = 0, b = 0 and
    // gives 196.
    return 16 + 36 * r + 6 * g + b;
}

// Finds the nearest of the 16 basic colours and turns its index into an SGR code. For example,
// (255,0,0) equals entry 9 and gives 90 + 9 − 8 = 91.
int nearestBasic(Rgb colour) {
    int best = 0;
    for (int i = 1; i < static_cast<int>(BASIC.size()); ++i) {
        if (distance(colour, BASIC[i]) < distance(colour, BASIC[best])) best = i;
    }
    return best < 8 ? 30 + best : 90 + best - 8;
}

}  // namespace

// TERM is checked first, so a "truecolor" COLORTERM has no effect when TERM is unset or "dumb".
// With TERM "xterm-256color", the result is TRUE_COLOUR when COLORTERM is "24bit" and PALETTE_256
// when COLORTERM is unset.
ColourDepth terminalColourDepth(const char* term, const char* colorterm) {
    const std::string_view terminal = term != nullptr ? term : "";
    if (terminal.empty() || terminal == "dumb") return ColourDepth::NONE;
    const std::string_view depth = colorterm != nullptr ? colorterm : "";
    if (depth == "truecolor" || depth == "24bit") return ColourDepth::TRUE_COLOUR;
    if (terminal.find("256color") != std::string_view::npos) return ColourDepth::PALETTE_256;
    return ColourDepth::BASIC_16;
}

ColourDepth environmentColourDepth() {
    return terminalColourDepth(std::getenv("TERM"), std::getenv("COLORTERM"));
}

// TRUE_COLOUR breaks out to the shared final return, so any value that reaches the end, even one
// outside the enum, is named "24-bit".
const char* colourDepthName(ColourDepth depth) {
    switch (depth) {
        case ColourDepth::NONE:
            return "none";
        case ColourDepth::BASIC_16:
            return "16";
        case ColourDepth::PALETTE_256:
            return "256";
        case ColourDepth::TRUE_COLOUR:
            break;
    }
    return "24-bit";
}

// At full depth the channels are written as they are; for example, 0x7F6A4F gives
// "\x1b[38;2;127;106;79m".
std::string foregroundCode(std::uint32_t rgb, ColourDepth depth) {
    const Rgb colour = split(rgb);
    switch (depth) {
        case ColourDepth::NONE:
            return "";
        case ColourDepth::BASIC_16:
            return "\x1b[" + std::to_string(nearestBasic(colour)) + "m";
        case ColourDepth::PALETTE_256:
            return "\x1b[38;5;" + std::to_string(nearest256(colour)) + "m";
        case ColourDepth::TRUE_COLOUR:
            break;
    }
    return "\x1b[38;2;" + std::to_string(colour.r) + ";" + std::to_string(colour.g) + ";" +
           std::to_string(colour.b) + "m";
}

// Only the field after the last ';' is read. "7" or "15" adjusts the colour against WHITE. Any
// other all-digit value adjusts it against BLACK; for example, "15;0" takes the BLACK path. No
// semicolon, an empty field or a non-numeric field falls back to readableOnAnyBackground. Alpha is
// always 255.
std::uint32_t readableInTerminal(std::uint32_t rgb, const char* colorfgbg) {
    const Color colour{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                       static_cast<std::uint8_t>(rgb), 255};
    // COLORFGBG ends with the background's number among the 16 basic colours: 7 and 15 are light
    // (white, bright white), the others dark.
    std::string_view value = colorfgbg != nullptr ? colorfgbg : "";
    // rfind takes the last field, so a value with more than two fields is still read by its final
    // one.
    const auto semicolon = value.rfind(';');
    if (semicolon != std::string_view::npos) {
        const std::string_view background = value.substr(semicolon + 1);
        if (background == "7" || background == "15") return rgbOf(readableOn(colour, WHITE));
        if (!background.empty() && background.find_first_not_of("0123456789") == std::string_view::npos)
            return rgbOf(readableOn(colour, BLACK));
    }
    return rgbOf(readableOnAnyBackground(colour));
}
