// Drawing kept layouts: walks the runs and draws each glyph where the layout put it.
#include "screen/TextRenderer.h"

#include <cstdint>

void drawLayout(const TextPen& pen, const TextLayout& layout, const DynamicString& entry, Vector2 at,
                const SelectedBytes& selected) {
    // Nothing is drawn without a canvas or without a font; a default-made layout has no font.
    if (pen.canvas == nullptr || layout.font() == nullptr) return;
    const platform::Font& font = *layout.font();
    const Color tint = pen.palette != nullptr ? pen.palette->theme->text : BLACK;
    Color storyColour = tint;
    // The colour value packs red, green and blue into bits 16–23, 8–15 and 0–7; for example
    // 0x336699 gives red 0x33, green 0x66 and blue 0x99, always fully opaque.
    if (const TextEffectData* effect = findColourEffect(entry)) {
        const auto value = static_cast<std::uint32_t>(effect->colorValue);
        storyColour = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                       static_cast<std::uint8_t>(value), 255};
        if (pen.palette != nullptr) storyColour = pen.palette->shown(storyColour);
    }
    // This works out to the layout's font size (15 pixels at FONT_SIZE), so each selection box is
    // one line of glyphs tall.
    const float glyphHeight =
        static_cast<float>(font.baseSize) * (layout.fontSize() / static_cast<float>(font.baseSize));
    layout.forEachGlyph(entry, [&](const LaidOutGlyph& glyph) {
        // The background goes down before the glyph, so the glyph stays on top of it.
        if (glyph.byte >= selected.from && glyph.byte < selected.to) {
            pen.canvas->fillRect({at.x + glyph.x - 1, at.y + glyph.y, glyph.width, glyphHeight},
                                 selected.colour);
        }
        // Spaces and tabs get their room and any selection background, but no glyph.
        if (glyph.codepoint != ' ' && glyph.codepoint != '\t') {
            pen.canvas->drawGlyph(font, glyph.glyphIndex, {at.x + glyph.x, at.y + glyph.y}, layout.fontSize(),
                                  glyph.storyColour ? storyColour : tint);
        }
    });
}
