// Boxed text: word-wrapped, coloured text laid out inside a rectangle, line by line.
#pragma once

#include <vector>

#include "platform/Platform.h"
#include "util/DynamicString.h"
#include "util/Palette.h"

// The size log entries are drawn at.
inline constexpr float FONT_SIZE = 15.0f;

// What log entries are drawn with: a font at a size, and a canvas. Without a canvas, text is
// laid out but not drawn (offsets are still computed).
struct TextPen {
    const platform::Font* font = nullptr;
    platform::Canvas* canvas = nullptr;
    float fontSize = FONT_SIZE;
    const Palette* palette = nullptr;  // the theme and colour rule; black text, colours as written without
};

// The distance between lines of text drawn with `font` at `fontSize`: one and a half times the
// font's size, in whole pixels at the font's own size (22 at 15).
float lineHeightOf(const platform::Font& font, float fontSize);

// Draws the whole entry word-wrapped inside `drawRect` from its top-left corner; sets
// `textOffsetsToUpdate` to the offsets where drawing ended (y = height used).
void drawTextNextLine(const TextPen& pen, const DynamicString& textToDraw, Rectangle drawRect,
                      Vector2& textOffsetsToUpdate);

// The same, for the bytes from `startIndex` up to `endIndexExclusive` (the part revealed so far).
void drawTextNextLineSubStr(const TextPen& pen, const DynamicString& textToDraw, Rectangle drawRect,
                            Vector2& textOffsetsToUpdate, int startIndex, int endIndexExclusive);

// The same, with the bytes from `selectedFrom` up to `selectedTo` (offsets in the whole text) on
// a background of `selectionColour`.
void drawTextNextLineSelected(const TextPen& pen, const DynamicString& textToDraw, Rectangle drawRect,
                              Vector2& textOffsetsToUpdate, int endIndexExclusive, int selectedFrom,
                              int selectedTo, Color selectionColour);

// Where drawTextNextLine puts a character: its first byte in the text, and its box's left edge,
// top and width relative to the drawn rectangle's top-left corner (a line is textLineHeight tall).
struct PlacedGlyph {
    int byte = 0;
    float x = 0, y = 0, width = 0;
};

// Lays out the bytes of `text` before `endIndexExclusive` as drawTextNextLineSubStr draws them at
// `width`, and returns where each character goes, in the text's order (line feeds are left out).
std::vector<PlacedGlyph> layOutGlyphs(const TextPen& pen, const DynamicString& text, float width,
                                      int endIndexExclusive);

// The distance from one line of boxed text to the next.
float textLineHeight(const TextPen& pen);

Vector2 DrawDynamicStringBoxedSelectable(platform::Canvas* canvas, const DynamicString& dynamicString,
                                         const platform::Font& font, Rectangle rec, float fontSize,
                                         float spacing, bool wordWrap, Color tint, int selectStart,
                                         int selectLength, Color selectTint, Color selectBackTint,
                                         int substringIndexStart, int substringIndexEndExclusive);

Vector2 DrawTextBoxedSelectable(platform::Canvas* canvas, const platform::Font& font, const char* text,
                                Rectangle rec, float fontSize, float spacing, bool wordWrap, Color tint,
                                int selectStart, int selectLength, Color selectTint, Color selectBackTint);

Vector2 DrawTextBoxed(platform::Canvas* canvas, const platform::Font& font, const char* text, Rectangle rec,
                      float fontSize, float spacing, bool wordWrap, Color tint);
