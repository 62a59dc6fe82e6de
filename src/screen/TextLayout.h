// Text laid out once: an entry word-wrapped at a width into lines of glyph runs, kept so that
// drawing it, measuring it and finding the character under the mouse read the kept lines instead
// of laying the entry out again.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "util/DynamicString.h"
#include "util/Utf8.h"

// The size log entries are drawn at.
inline constexpr float FONT_SIZE = 15.0f;

// The distance between lines of text drawn with `font` at `fontSize`: one and a half times the
// font's size, in whole pixels at the font's own size (22 at 15).
float lineHeightOf(const platform::Font& font, float fontSize);

// A stretch of one line drawn in one colour: the entry's bytes [from, to) (never a line feed),
// the left edge of its first glyph and the top of its line (from the entry's top-left corner),
// and the room its glyphs take.
struct GlyphRun {
    int from = 0, to = 0;
    float x = 0, y = 0, width = 0;
    bool storyColour = false;  // inside the entry's colour tag
};

// One character of a laid-out entry: its bytes, its glyph, and its box's left edge and top (from
// the entry's top-left corner) and width. A space at a line's start takes no room: the next
// character stands where it stands.
struct LaidOutGlyph {
    int byte = 0;      // its first byte in the entry
    int lastByte = 0;  // its last byte (the colour tag's stretch is counted by it)
    int codepoint = 0;
    int glyphIndex = 0;
    float x = 0, y = 0, width = 0;
    bool takesRoom = true;
    bool storyColour = false;
};

// Where a character goes: its first byte in the entry, and its box's left edge, top and the room
// it takes (0 for a space at a line's start), from the entry's top-left corner.
struct PlacedGlyph {
    int byte = 0;
    float x = 0, y = 0, width = 0;
};

class TextLayout {
   public:
    static constexpr int ALL_BYTES = std::numeric_limits<int>::max();

    TextLayout() = default;
    // Lays out the entry's bytes before `shownBytes` (and before its first zero byte) at `width`
    // pixels with `font` at `fontSize`, reading each glyph's advance from the font. A line breaks
    // after the last space, tab or line feed that fits, a word longer than the line breaks at
    // the edge, and spaces at a line's start take no room. The layout keeps a pointer to `font`,
    // not to the entry.
    TextLayout(const platform::Font& font, float fontSize, const DynamicString& entry, float width,
               int shownBytes = ALL_BYTES);

    // The same entry with another number of bytes shown (a reveal moving on). When more bytes
    // show, only the last line is laid out again: every line before it broke before the text's
    // end, where more text changes nothing.
    void reveal(const DynamicString& entry, int shownBytes);

    // Whether the layout was made with this font at this size and width.
    bool madeFor(const platform::Font* font, float fontSize, float width) const {
        return font_ == font && fontSize_ == fontSize && width_ == width;
    }
    const platform::Font* font() const { return font_; }
    float fontSize() const { return fontSize_; }
    // The height its lines take, in pixels; whole pixels for the panel's arithmetic.
    float exactHeight() const { return height_; }
    int height() const { return static_cast<int>(height_); }
    // The bytes laid out (the shown bytes before the first zero byte).
    int length() const { return length_; }
    int shownBytes() const { return shownBytes_; }
    const std::vector<GlyphRun>& runs() const { return runs_; }

    // Calls visit(const LaidOutGlyph&) for every character on the kept lines, in the text's order
    // (line feeds are left out). `entry` is the entry laid out.
    template <typename Visit>
    void forEachGlyph(const DynamicString& entry, Visit visit) const;

    // Where each character goes, in the text's order.
    std::vector<PlacedGlyph> placedGlyphs(const DynamicString& entry) const;

   private:
    // Lays out the lines from byte `lineStart`, the first of them at `top`.
    void layOutFrom(std::string_view text, const TextEffectData* colour, int lineStart, float top);
    // The last byte of the line that starts at `lineStart` (a line feed, a space or the last
    // character before the edge), or a byte before `lineStart` when the line cannot break (the
    // width is narrower than its first character).
    int lineEnd(std::string_view text, int lineStart) const;
    // Keeps the line [lineStart, end) as runs at `top`.
    void placeLine(std::string_view text, const TextEffectData* colour, int lineStart, int end, float top);
    // The room a character takes on a line; `last` when it is the last one laid out.
    float advanceOf(int glyphIndex, bool last) const;

    const platform::Font* font_ = nullptr;
    float fontSize_ = FONT_SIZE;
    float width_ = 0;
    int shownBytes_ = 0;
    int length_ = 0;
    float height_ = 0;
    std::vector<GlyphRun> runs_;
    // The last line: its first byte, its first run and its top, where a reveal goes on from.
    int lastLineStart_ = 0;
    std::size_t lastLineRun_ = 0;
    float lastLineTop_ = 0;
};

// The bytes of `entry` a layout reads: those before `shownBytes` and before the first zero byte.
std::string_view laidOutText(const DynamicString& entry, int shownBytes);

// How far a glyph moves the pen at `fontSize`: its advance, or its cell's width when it has
// none.
inline float glyphAdvance(const platform::Font& font, int glyphIndex, float fontSize) {
    const platform::Glyph& glyph = font.glyphs[static_cast<std::size_t>(glyphIndex)];
    const float scale = fontSize / static_cast<float>(font.baseSize);
    return glyph.advanceX == 0 ? static_cast<float>(glyph.recWidth) * scale
                               : static_cast<float>(glyph.advanceX) * scale;
}

template <typename Visit>
void TextLayout::forEachGlyph(const DynamicString& entry, Visit visit) const {
    if (font_ == nullptr) return;
    const std::string_view text = laidOutText(entry, shownBytes_);
    for (const GlyphRun& run : runs_) {
        float x = run.x;
        for (int i = run.from; i < run.to;) {
            LaidOutGlyph glyph;
            int bytes = 1;
            glyph.byte = i;
            glyph.codepoint = decodeCodepoint(text, static_cast<std::size_t>(i), bytes);
            glyph.lastByte = i + bytes - 1;
            glyph.glyphIndex = font_->glyphIndex(glyph.codepoint);
            glyph.x = x;
            glyph.y = run.y;
            glyph.width = advanceOf(glyph.glyphIndex, glyph.lastByte + 1 == length_);
            // Spaces at a line's start take no room (x is the offset from the line's start).
            glyph.takesRoom = x != 0 || glyph.codepoint != ' ';
            glyph.storyColour = run.storyColour;
            visit(static_cast<const LaidOutGlyph&>(glyph));
            if (glyph.takesRoom) x += glyph.width;
            i += bytes;
        }
    }
}
