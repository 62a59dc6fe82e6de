// Boxed text: word-wrapped, coloured text laid out inside a rectangle, line by line.
#pragma once

#include "platform/Platform.h"
#include "util/DynamicString.h"

// The font and canvas every log entry is drawn with. With no canvas, text is laid out but not
// drawn (offsets are still computed).
extern const platform::Font* font;
extern platform::Canvas* textCanvas;

// Draws the whole entry word-wrapped inside `drawRect` from its top-left corner; sets
// `textOffsetsToUpdate` to the offsets where drawing ended (y = height used).
void drawTextNextLine(const DynamicString& textToDraw, Rectangle drawRect, Vector2& textOffsetsToUpdate);

// The same, for the bytes from `startIndex` up to `endIndexExclusive` (the part revealed so far).
void drawTextNextLineSubStr(const DynamicString& textToDraw, Rectangle drawRect, Vector2& textOffsetsToUpdate,
                            int startIndex, int endIndexExclusive);

Vector2 DrawDynamicStringBoxedSelectable(const DynamicString& dynamicString, const platform::Font& font,
                                         Rectangle rec, float fontSize, float spacing, bool wordWrap, Color tint,
                                         int selectStart, int selectLength, Color selectTint, Color selectBackTint,
                                         int substringIndexStart, int substringIndexEndExclusive);

Vector2 DrawTextBoxedSelectable(const platform::Font& font, const char* text, Rectangle rec, float fontSize,
                                float spacing, bool wordWrap, Color tint, int selectStart, int selectLength,
                                Color selectTint, Color selectBackTint);

Vector2 DrawTextBoxed(const platform::Font& font, const char* text, Rectangle rec, float fontSize, float spacing,
                      bool wordWrap, Color tint);
