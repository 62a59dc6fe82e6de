// Drawing kept layouts: an entry's glyph runs in the theme's text colour or the story's colour,
// the selected part on the selection's background.
#pragma once

#include "platform/Platform.h"
#include "screen/TextLayout.h"
#include "util/DynamicString.h"
#include "util/Palette.h"

// What log entries are drawn with: a font at a size, a canvas, and the theme and colour rule
// (black text, colours as written, without a palette).
struct TextPen {
    const platform::Font* font = nullptr;
    platform::Canvas* canvas = nullptr;
    float fontSize = FONT_SIZE;
    const Palette* palette = nullptr;
};

// The entry's bytes [from, to) drawn on a background of `colour`; none when from == to.
struct SelectedBytes {
    int from = 0, to = 0;
    Color colour = WHITE;
};

// Draws `layout`, a kept layout of `entry`, with its top-left corner at `at` onto the pen's
// canvas, with the font and size it was laid out with.
void drawLayout(const TextPen& pen, const TextLayout& layout, const DynamicString& entry, Vector2 at,
                const SelectedBytes& selected = {});
