// The boxed text renderer: each line is measured first (to find where it wraps), then drawn.
#include "screen/TextRenderer.h"

#include <cstring>
#include <string_view>

#include "util/Utf8.h"

namespace {

enum { MEASURE_STATE = 0, DRAW_STATE = 1 };

// How a glyph gets its colour: from a string's colour effect (dynamic strings), or from the
// selection (plain text).
struct GlyphColouring {
    const TextEffectData* colourEffect = nullptr;  // dynamic strings only
    int positionOffset = 0;                        // byte offset of the drawn text in the whole string
    bool selectionColoursGlyph = false;            // plain text: selected glyphs take selectTint
    const Palette* palette = nullptr;              // how the story's colours are shown; as written without
};

Vector2 layOutAndDraw(platform::Canvas* textCanvas, std::string_view text, const platform::Font& font,
                      Rectangle rec, float fontSize, float spacing, bool wordWrap, Color tint,
                      int selectStart, int selectLength, Color selectTint, Color selectBackTint,
                      const GlyphColouring& colouring, std::vector<PlacedGlyph>* placed = nullptr) {
    const int length = static_cast<int>(text.size());
    float textOffsetY = 0;
    float textOffsetX = 0;
    const float scaleFactor = fontSize / static_cast<float>(font.baseSize);
    const float lineHeight = lineHeightOf(font, fontSize);
    const float glyphHeight = static_cast<float>(font.baseSize) * scaleFactor;
    int state = wordWrap ? MEASURE_STATE : DRAW_STATE;
    int startLine = -1;
    int endLine = -1;
    int lastk = -1;

    for (int i = 0, k = 0; i < length; i++, k++) {
        int codepointByteCount = 0;
        const int codepoint = decodeCodepoint(text, static_cast<std::size_t>(i), codepointByteCount);
        const int index = font.glyphIndex(codepoint);
        if (codepoint == 0x3f) codepointByteCount = 1;
        i += codepointByteCount - 1;

        float glyphWidth = 0;
        if (codepoint != '\n') {
            const platform::Glyph& glyph = font.glyphs[static_cast<std::size_t>(index)];
            glyphWidth = glyph.advanceX == 0 ? static_cast<float>(glyph.recWidth) * scaleFactor
                                             : static_cast<float>(glyph.advanceX) * scaleFactor;
            if (i + 1 < length) glyphWidth += spacing;
        }

        if (state == MEASURE_STATE) {
            if (codepoint == ' ' || codepoint == '\t' || codepoint == '\n') endLine = i;
            if (textOffsetX + glyphWidth > rec.width) {
                endLine = endLine < 1 ? i : endLine;
                if (i == endLine) endLine -= codepointByteCount;
                if (startLine + codepointByteCount == endLine) endLine = i - codepointByteCount;
                state = DRAW_STATE;
            } else if (i + 1 == length) {
                endLine = i;
                state = DRAW_STATE;
            } else if (codepoint == '\n') {
                state = DRAW_STATE;
            }
            if (state == DRAW_STATE) {
                textOffsetX = 0;
                i = startLine;
                glyphWidth = 0;
                const int tmp = lastk;
                lastk = k - 1;
                k = tmp;
            }
        } else {
            if (codepoint == '\n') {
                if (!wordWrap) {
                    textOffsetY += lineHeight;
                    textOffsetX = 0;
                }
            } else {
                if (!wordWrap && textOffsetX + glyphWidth > rec.width) {
                    textOffsetY += lineHeight;
                    textOffsetX = 0;
                }
                if (textOffsetY + glyphHeight > rec.height) break;
                if (placed != nullptr) {
                    const bool takesRoom = textOffsetX != 0 || codepoint != ' ';
                    placed->push_back({i - (codepointByteCount - 1) + colouring.positionOffset, textOffsetX,
                                       textOffsetY, takesRoom ? glyphWidth : 0});
                }

                bool isGlyphSelected = false;
                if (selectStart >= 0 && k >= selectStart && k < selectStart + selectLength) {
                    if (textCanvas != nullptr) {
                        textCanvas->fillRect(
                            {rec.x + textOffsetX - 1, rec.y + textOffsetY, glyphWidth, glyphHeight},
                            selectBackTint);
                    }
                    isGlyphSelected = true;
                }
                if (codepoint != ' ' && codepoint != '\t' && textCanvas != nullptr) {
                    Color colour = tint;
                    if (colouring.selectionColoursGlyph && isGlyphSelected) colour = selectTint;
                    if (const TextEffectData* effect = colouring.colourEffect) {
                        const int p = i + colouring.positionOffset;
                        if (p >= effect->textPos && p < effect->textPos + effect->effectRange) {
                            const auto value = static_cast<std::uint32_t>(effect->colorValue);
                            colour = {static_cast<std::uint8_t>(value >> 16),
                                      static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value),
                                      255};
                            if (colouring.palette != nullptr) colour = colouring.palette->shown(colour);
                        } else {
                            colour = tint;
                        }
                    }
                    textCanvas->drawGlyph(font, index, {rec.x + textOffsetX, rec.y + textOffsetY}, fontSize,
                                          colour);
                }
            }

            if (wordWrap && i == endLine) {
                textOffsetY += lineHeight;
                textOffsetX = 0;
                startLine = endLine;
                endLine = -1;
                glyphWidth = 0;
                selectStart += lastk - k;
                k = lastk;
                state = MEASURE_STATE;
            }
        }

        // Spaces at the start of a line take no room.
        if (textOffsetX != 0 || codepoint != ' ') textOffsetX += glyphWidth;
    }
    return {textOffsetX, textOffsetY};
}

// The drawn text ends at the first zero byte, as a C string would.
std::string_view asCString(std::string_view text) {
    const auto zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

}  // namespace

namespace {

// The text of a dynamic string from byte `start` to `end`, and how its glyphs are coloured.
struct DrawnPart {
    std::string_view text;
    GlyphColouring colouring;
    bool empty;
};

DrawnPart drawnPart(const DynamicString& dynamicString, int substringIndexStart,
                    int substringIndexEndExclusive) {
    const std::string_view whole(dynamicString.text);
    const auto start = static_cast<std::size_t>(std::max(substringIndexStart, 0));
    if (start >= whole.size() || substringIndexEndExclusive <= substringIndexStart) return {{}, {}, true};
    // The second bound is an end index; the drawn text has no length limit.
    const std::size_t end = std::min(whole.size(), static_cast<std::size_t>(substringIndexEndExclusive));
    GlyphColouring colouring;
    colouring.colourEffect = findColourEffect(dynamicString);
    colouring.positionOffset = static_cast<int>(start);
    return {asCString(whole.substr(start, end - start)), colouring, false};
}

// The number of characters in the first `bytes` bytes of `text`, counted as the renderer counts
// them.
int characterCount(std::string_view text, int bytes) {
    int count = 0;
    for (std::size_t i = 0; i < text.size() && static_cast<int>(i) < bytes; ++count) {
        int length = 1;
        decodeCodepoint(text, i, length);
        i += static_cast<std::size_t>(length);
    }
    return count;
}

}  // namespace

Vector2 DrawDynamicStringBoxedSelectable(platform::Canvas* canvas, const DynamicString& dynamicString,
                                         const platform::Font& font, Rectangle rec, float fontSize,
                                         float spacing, bool wordWrap, Color tint, int selectStart,
                                         int selectLength, Color selectTint, Color selectBackTint,
                                         int substringIndexStart, int substringIndexEndExclusive) {
    const DrawnPart part = drawnPart(dynamicString, substringIndexStart, substringIndexEndExclusive);
    if (part.empty) return {0, 0};
    return layOutAndDraw(canvas, part.text, font, rec, fontSize, spacing, wordWrap, tint, selectStart,
                         selectLength, selectTint, selectBackTint, part.colouring);
}

Vector2 DrawTextBoxedSelectable(platform::Canvas* canvas, const platform::Font& font, const char* text,
                                Rectangle rec, float fontSize, float spacing, bool wordWrap, Color tint,
                                int selectStart, int selectLength, Color selectTint, Color selectBackTint) {
    GlyphColouring colouring;
    colouring.selectionColoursGlyph = true;
    return layOutAndDraw(canvas, std::string_view(text, std::strlen(text)), font, rec, fontSize, spacing,
                         wordWrap, tint, selectStart, selectLength, selectTint, selectBackTint, colouring);
}

Vector2 DrawTextBoxed(platform::Canvas* canvas, const platform::Font& font, const char* text, Rectangle rec,
                      float fontSize, float spacing, bool wordWrap, Color tint) {
    return DrawTextBoxedSelectable(canvas, font, text, rec, fontSize, spacing, wordWrap, tint, 0, 0, WHITE,
                                   WHITE);
}

float lineHeightOf(const platform::Font& font, float fontSize) {
    return static_cast<float>(font.baseSize + font.baseSize / 2) *
           (fontSize / static_cast<float>(font.baseSize));
}

namespace {

// An entry drawn with the pen: in its theme's text colour, the story's colours as the pen's
// palette shows them.
Vector2 drawWithPen(const TextPen& pen, const DynamicString& text, Rectangle rec, int selectStart,
                    int selectLength, Color selectBackTint, int startIndex, int endIndexExclusive) {
    DrawnPart part = drawnPart(text, startIndex, endIndexExclusive);
    if (part.empty) return {0, 0};
    part.colouring.palette = pen.palette;
    const Color tint = pen.palette != nullptr ? pen.palette->theme->text : BLACK;
    return layOutAndDraw(pen.canvas, part.text, *pen.font, rec, pen.fontSize, 1.0f, true, tint, selectStart,
                         selectLength, WHITE, selectBackTint, part.colouring);
}

}  // namespace

void drawTextNextLineSubStr(const TextPen& pen, const DynamicString& textToDraw, Rectangle drawRect,
                            Vector2& textOffsetsToUpdate, int startIndex, int endIndexExclusive) {
    textOffsetsToUpdate = drawWithPen(pen, textToDraw, drawRect, 0, 0, WHITE, startIndex, endIndexExclusive);
}

void drawTextNextLine(const TextPen& pen, const DynamicString& textToDraw, Rectangle drawRect,
                      Vector2& textOffsetsToUpdate) {
    drawTextNextLineSubStr(pen, textToDraw, drawRect, textOffsetsToUpdate, 0,
                           static_cast<int>(textToDraw.text.size()));
}

void drawTextNextLineSelected(const TextPen& pen, const DynamicString& textToDraw, Rectangle drawRect,
                              Vector2& textOffsetsToUpdate, int endIndexExclusive, int selectedFrom,
                              int selectedTo, Color selectionColour) {
    // The renderer counts the selection in characters from the start of the drawn text.
    const std::string_view text(textToDraw.text);
    const int first = characterCount(text, selectedFrom);
    const int length = characterCount(text, selectedTo) - first;
    textOffsetsToUpdate =
        drawWithPen(pen, textToDraw, drawRect, first, length, selectionColour, 0, endIndexExclusive);
}

std::vector<PlacedGlyph> layOutGlyphs(const TextPen& pen, const DynamicString& text, float width,
                                      int endIndexExclusive) {
    std::vector<PlacedGlyph> placed;
    const DrawnPart part = drawnPart(text, 0, endIndexExclusive);
    if (part.empty) return placed;
    layOutAndDraw(nullptr, part.text, *pen.font, {0, 0, width, 1e30f}, pen.fontSize, 1.0f, true, BLACK, 0, 0,
                  WHITE, WHITE, part.colouring, &placed);
    return placed;
}

float textLineHeight(const TextPen& pen) {
    const auto base = static_cast<float>(pen.font->baseSize + pen.font->baseSize / 2);
    return base * pen.fontSize / static_cast<float>(pen.font->baseSize);
}
