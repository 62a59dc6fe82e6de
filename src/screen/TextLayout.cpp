// Laying out an entry: one pass per line finds where it breaks, a second places its glyph runs;
// both read glyph advances from the font and never draw.
#include "screen/TextLayout.h"

#include <algorithm>

namespace {

// The room between two glyphs on a line, in pixels.
constexpr float GLYPH_SPACING = 1.0f;

bool insideColourTag(const TextEffectData* colour, int byte) {
    return colour != nullptr && byte >= colour->textPos && byte < colour->textPos + colour->effectRange;
}

}  // namespace

float lineHeightOf(const platform::Font& font, float fontSize) {
    return static_cast<float>(font.baseSize + font.baseSize / 2) *
           (fontSize / static_cast<float>(font.baseSize));
}

std::string_view laidOutText(const DynamicString& entry, int shownBytes) {
    std::string_view text(entry.text);
    text = text.substr(0, static_cast<std::size_t>(std::clamp(shownBytes, 0, static_cast<int>(text.size()))));
    // The text ends at its first zero byte, as a C string would.
    return text.substr(0, text.find('\0'));
}

TextLayout::TextLayout(const platform::Font& font, float fontSize, const DynamicString& entry, float width,
                       int shownBytes)
    : font_(&font), fontSize_(fontSize), width_(width), shownBytes_(shownBytes) {
    const std::string_view text = laidOutText(entry, shownBytes);
    length_ = static_cast<int>(text.size());
    layOutFrom(text, findColourEffect(entry), 0, 0);
}

void TextLayout::reveal(const DynamicString& entry, int shownBytes) {
    if (font_ == nullptr) return;
    const std::string_view text = laidOutText(entry, shownBytes);
    const int length = static_cast<int>(text.size());
    shownBytes_ = shownBytes;
    if (length == length_) return;
    // Less shown than before, or a character cut off at the old end (read as '?' glyphs: with its
    // other bytes it is one character, which may change the lines before the last one): anew.
    if (length < length_ ||
        (length_ > 0 &&
         (static_cast<unsigned char>(text[static_cast<std::size_t>(length_)]) & 0xC0u) == 0x80u)) {
        *this = TextLayout(*font_, fontSize_, entry, width_, shownBytes);
        return;
    }
    length_ = length;
    runs_.resize(lastLineRun_);
    layOutFrom(text, findColourEffect(entry), lastLineStart_, lastLineTop_);
}

float TextLayout::advanceOf(int glyphIndex, bool last) const {
    return glyphAdvance(*font_, glyphIndex, fontSize_) + (last ? 0.0f : GLYPH_SPACING);
}

void TextLayout::layOutFrom(std::string_view text, const TextEffectData* colour, int lineStart, float top) {
    const float lineHeight = lineHeightOf(*font_, fontSize_);
    float y = top;
    while (lineStart < length_) {
        lastLineStart_ = lineStart;
        lastLineRun_ = runs_.size();
        lastLineTop_ = y;
        const int last = lineEnd(text, lineStart);
        if (last < lineStart) {
            // The line cannot break: the rest of the text stands on it, and it adds no height.
            placeLine(text, colour, lineStart, length_, y);
            break;
        }
        placeLine(text, colour, lineStart, last + 1, y);
        y += lineHeight;
        lineStart = last + 1;
    }
    height_ = y;
}

int TextLayout::lineEnd(std::string_view text, int lineStart) const {
    // The last byte of the last space, tab or line feed seen (-1: none yet).
    int breakAfter = -1;
    float x = 0;
    for (int i = lineStart; i < length_;) {
        int bytes = 1;
        const int codepoint = decodeCodepoint(text, static_cast<std::size_t>(i), bytes);
        const int lastByte = i + bytes - 1;
        const float width =
            codepoint == '\n' ? 0.0f : advanceOf(font_->glyphIndex(codepoint), lastByte + 1 == length_);
        if (codepoint == ' ' || codepoint == '\t' || codepoint == '\n') breakAfter = lastByte;
        if (x + width > width_) {
            // A space at the text's very first byte is no place to break.
            if (breakAfter < 1) breakAfter = lastByte;
            // The character that does not fit starts the next line: a space that overflows, or
            // a word with no space before it on the line.
            if (breakAfter == lastByte) breakAfter = i - 1;
            // Breaking after a space that opens the line would leave only that space on it.
            if (lineStart - 1 + bytes == breakAfter) breakAfter = i - 1;
            return breakAfter;
        }
        if (lastByte + 1 == length_ || codepoint == '\n') return lastByte;
        if (x != 0 || codepoint != ' ') x += width;
        i = lastByte + 1;
    }
    return length_ - 1;
}

void TextLayout::placeLine(std::string_view text, const TextEffectData* colour, int lineStart, int end,
                           float top) {
    float x = 0;
    bool runOpen = false;
    for (int i = lineStart; i < end;) {
        int bytes = 1;
        const int codepoint = decodeCodepoint(text, static_cast<std::size_t>(i), bytes);
        const int lastByte = i + bytes - 1;
        if (codepoint == '\n') {
            runOpen = false;
            i = lastByte + 1;
            continue;
        }
        const float width = advanceOf(font_->glyphIndex(codepoint), lastByte + 1 == length_);
        const bool coloured = insideColourTag(colour, lastByte);
        if (!runOpen || runs_.back().storyColour != coloured) {
            runs_.push_back({i, i, x, top, 0, coloured});
            runOpen = true;
        }
        GlyphRun& run = runs_.back();
        run.to = lastByte + 1;
        if (x != 0 || codepoint != ' ') {
            x += width;
            run.width += width;
        }
        i = lastByte + 1;
    }
}

std::vector<PlacedGlyph> TextLayout::placedGlyphs(const DynamicString& entry) const {
    std::vector<PlacedGlyph> placed;
    forEachGlyph(entry, [&](const LaidOutGlyph& glyph) {
        placed.push_back({glyph.byte, glyph.x, glyph.y, glyph.takesRoom ? glyph.width : 0});
    });
    return placed;
}
