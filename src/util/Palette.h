// The colours the game is shown in: a light and a dark theme, and the rule that keeps every
// colour readable on its background. A colour that stands out too little (less than 4.5:1, the
// contrast asked of body text) keeps its hue and is darkened on a light background or lightened
// on a dark one until it reaches that contrast. With exact colours the story's and the engine's
// colours are drawn as they are written.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/Color.h"

// The contrast asked of every colour the game draws against its background.
inline constexpr double MIN_CONTRAST = 4.5;

// The contrast of two colours, from 1 (the same) to 21 (black on white).
double contrastRatio(Color a, Color b);

// `colour` with its hue kept, darkened (on a light background) or lightened (on a dark one) just
// enough to reach `minimum` against `background`; unchanged when it already does.
Color readableOn(Color colour, Color background, double minimum = MIN_CONTRAST);

// `colour` with its hue kept, brought to a lightness that reaches 4.5:1 against black and
// against white alike: for a background that is not known (a terminal's own).
Color readableOnAnyBackground(Color colour);

struct Theme {
    const char* name;
    Color window;     // around the panel
    Color panel;      // behind the story's text
    Color text;       // text without a colour of its own
    Color selection;  // behind selected text
    Color boxBackground;
    Color boxText;    // what is typed, and the caret
    Color scrollBar;  // the scroll bar's thumb
    Color scrollTrack;
};

// The two themes. One object each for the whole process, defined in util/Palette.cpp: the window's
// module compares a theme's address with them, and a copy of its own would never match the theme
// the engine chose.
extern const Theme LIGHT_THEME;
extern const Theme DARK_THEME;

// The theme named `name` ("light" or "dark"), or null.
const Theme* themeNamed(std::string_view name);

// How colours are shown: the theme, and whether colours are drawn exactly as written.
struct Palette {
    const Theme* theme = &LIGHT_THEME;
    bool exactColours = false;

    // A colour of the story or the engine as it is drawn on the panel.
    Color shown(Color written) const { return exactColours ? written : readableOn(written, theme->panel); }
    Color shown(std::uint32_t rgb) const {
        return shown(Color{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                           static_cast<std::uint8_t>(rgb), 255});
    }
};

// 0xRRGGBB of a colour.
inline std::uint32_t rgbOf(Color c) {
    return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}
