// Laying out and drawing entries: heights, wrapping and glyph colours, drawn with SDL's software
// renderer.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "TestSupport.h"
#include "platform/Platform.h"
#include "screen/FrameLoop.h"
#include "screen/TextLayout.h"
#include "screen/TextRenderer.h"
#include "util/Utf8.h"

extern "C" const unsigned char brackenmoor_builtin_font[];
extern "C" const unsigned char brackenmoor_builtin_font_end[];

namespace {

// Lays out `text` (its first `bytes` bytes) at `width` and draws it with the pen, its top-left
// corner at `at`; returns the height of its lines.
float drawAt(const TextPen& pen, const DynamicString& text, Vector2 at, float width,
             int bytes = TextLayout::ALL_BYTES, const SelectedBytes& selected = {}) {
    const TextLayout layout(*pen.font, pen.fontSize, text, width, bytes);
    drawLayout(pen, layout, text, at, selected);
    return layout.exactHeight();
}

class RendererTest : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        builtIn = testFont();
        ASSERT_NE(builtIn, nullptr);
    }
    void SetUp() override { offscreen.canvas().clear(WHITE); }
    // Draws the markup's text at (10, 10) and returns its height.
    float draw(const std::string& markup, float width = 700, int endIndex = -1) {
        return drawAt({builtIn, &offscreen.canvas()}, DynamicString(markup), {10, 10}, width,
                      endIndex < 0 ? TextLayout::ALL_BYTES : endIndex);
    }
    int advance(char c) const {
        return builtIn->glyphs[static_cast<std::size_t>(builtIn->glyphIndex(c))].advanceX;
    }

    static platform::Font* builtIn;
    platform::OffscreenCanvas offscreen{800, 600};
};
platform::Font* RendererTest::builtIn = nullptr;

struct HeightCase {
    const char* name;
    std::string text;
    bool tenLettersWide;  // a panel with room for ten letters, else a wide one
    int revealed;         // bytes revealed, -1 for all
    float height;
};

TEST_F(RendererTest, HeightOfWrappedText) {
    const std::vector<HeightCase> cases{
        {"empty text takes no room", "", false, -1, 0},
        {"a short line is one line high", "A few words.", false, -1, 22},
        {"line feeds make lines", "a\n\nb", false, -1, 66},
        {"a trailing line feed adds none", "a\n", false, -1, 22},
        {"words wrap at the last space before the edge", "xxxx xxxx xxxx", true, -1, 44},
        {"a too long word breaks at the edge", std::string(25, 'x'), true, -1, 66},
        // "xxxx xxxx" fits on one line while revealed up to the second word's fourth letter.
        {"a revealed prefix wraps on its own", "xxxx xxxxxxxx", true, 9, 22},
        {"the whole of it wraps", "xxxx xxxxxxxx", true, 13, 44},
    };
    const float tenLetters = static_cast<float>(advance('x') + 1) * 10;
    for (const auto& c : cases) {
        EXPECT_EQ(draw(c.text, c.tenLettersWide ? tenLetters : 700, c.revealed), c.height) << c.name;
    }
}

// The lowest row of the canvas with ink, or -1 when there is none.
int lowestInkRow(const platform::OffscreenCanvas& canvas) {
    for (int y = canvas.height() - 1; y >= 0; --y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.pixel(x, y) != WHITE) return y;
        }
    }
    return -1;
}

// How far below the baseline the font file says a glyph's ink reaches, at the font's size.
int descentOf(const platform::Font& font, char letter) {
    SDL_RWops* bytes = SDL_RWFromConstMem(
        brackenmoor_builtin_font, static_cast<int>(brackenmoor_builtin_font_end - brackenmoor_builtin_font));
    TTF_Font* ttf = TTF_OpenFontRW(bytes, 1, font.pointSize);
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    TTF_GlyphMetrics32(ttf, static_cast<Uint32>(letter), &minX, &maxX, &minY, &maxY, &advance);
    TTF_CloseFont(ttf);
    return -minY;
}

TEST_F(RendererTest, DescendersAreDrawnWhole) {
    // At every text size the ink of g, j, p, q and y reaches as far below the bottom of "x" (the
    // baseline) as the font says, and stays inside the line.
    platform::OffscreenCanvas small(100, 100);
    for (const int size : TEXT_SIZES) {
        const TextPen pen{testFont(size), &small.canvas(), static_cast<float>(size)};
        auto lowestOf = [&](char letter) {
            small.canvas().clear(WHITE);
            drawAt(pen, DynamicString(std::string(1, letter)), {10, 10}, 80);
            return lowestInkRow(small);
        };
        const int baseline = lowestOf('x');
        ASSERT_GT(baseline, 10) << size;
        ASSERT_EQ(descentOf(*pen.font, 'x'), 0);
        for (const char letter : std::string("gjpqy")) {
            const int lowest = lowestOf(letter);
            EXPECT_GE(lowest - baseline, descentOf(*pen.font, letter))
                << "'" << letter << "' at size " << size;
            EXPECT_LT(lowest, 10 + static_cast<int>(lineHeightOf(*pen.font, pen.fontSize)))
                << "'" << letter << "' stays inside its line";
        }
    }
}

TEST_F(RendererTest, PartialUtf8DrawsWithoutCrashing) {
    EXPECT_EQ(draw("\xC3\xA9t\xC3\xA9", 700, 4), 22);
}

TEST_F(RendererTest, TextLongerThanAKilobyteDrawsWhole) {
    const std::string text(3000, 'y');
    const float height = draw(text, 742);
    const int perLine = static_cast<int>(742 / static_cast<float>(advance('y') + 1));
    EXPECT_GE(height, 22.0f * static_cast<float>(3000 / perLine));
}

TEST_F(RendererTest, ColourTagColoursOnlyItsStretch) {
    draw("(text-colour:0x00FF00)[Game over].");
    const int stretchEnd = 10 + 9 * (advance('G') + 1);
    int green = 0, black = 0, blackInStretch = 0;
    for (int y = 10; y < 32; ++y) {
        for (int x = 10; x < stretchEnd + advance('.') + 2; ++x) {
            const Color c = offscreen.pixel(x, y);
            if (c == Color{0, 255, 0, 255}) ++green;
            if (c == Color{0, 0, 0, 255}) {
                ++black;
                if (x < stretchEnd - 1) ++blackInStretch;
            }
        }
    }
    EXPECT_GT(green, 5);
    EXPECT_GT(black, 0) << "the full stop is black";
    EXPECT_EQ(blackInStretch, 0);
}

TEST_F(RendererTest, LongParagraphStaysInsideTheWidthWithLines22Apart) {
    std::string paragraph;
    for (int i = 0; i < 60; ++i) paragraph += "bracken heather stone ";
    const float width = 742;
    const float height = draw(paragraph, width);
    int lastInkRow = -1, rightmost = 0;
    std::vector<int> rowsWithInk;
    for (int y = 0; y < 600; ++y) {
        bool ink = false;
        for (int x = 0; x < 800; ++x) {
            if (offscreen.pixel(x, y) != WHITE) {
                ink = true;
                rightmost = std::max(rightmost, x);
            }
        }
        if (ink) rowsWithInk.push_back(y), lastInkRow = y;
    }
    EXPECT_LT(rightmost, 10 + static_cast<int>(width));
    ASSERT_GT(lastInkRow, 0);
    // Each line's ink starts at the same offset within its 22-pixel band.
    const int firstRow = rowsWithInk.front();
    for (int line = 1; line * 22 + firstRow < 600 && line * 22 < static_cast<int>(height); ++line) {
        EXPECT_NE(std::find(rowsWithInk.begin(), rowsWithInk.end(), firstRow + line * 22), rowsWithInk.end())
            << line;
    }
}

TEST_F(RendererTest, SelectionDrawsItsBackground) {
    drawAt({builtIn, &offscreen.canvas()}, DynamicString("select me"), {10, 10}, 700, TextLayout::ALL_BYTES,
           {0, 3, {255, 0, 0, 255}});
    EXPECT_EQ(offscreen.pixel(11, 12), (Color{255, 0, 0, 255}));
}

TEST_F(RendererTest, ASelectionGoesOnPastALineFeed) {
    // Selected from the first character to the last, over three lines.
    drawAt({builtIn, &offscreen.canvas()}, DynamicString("one\ntwo\nthree"), {10, 10}, 700,
           TextLayout::ALL_BYTES, {0, 13, {255, 0, 0, 255}});
    for (const int line : {0, 1, 2})
        EXPECT_EQ(offscreen.pixel(9, 12 + 22 * line), (Color{255, 0, 0, 255})) << line;
}

}  // namespace

namespace {

TEST(ScrollPanel, WheelAndDraggingTheBarMoveTheContentWithinItsRange) {
    const Rectangle bounds{20, 20, 760, 510};
    const Rectangle content{20, 20, 745, 5000};
    platform::ScrollPanelState state;
    Vector2 scroll{99, 0};
    const float step = 66;  // pixels a wheel notch
    const Rectangle view = platform::updateScrollPanel(bounds, content, scroll, {}, state, step);
    EXPECT_EQ(scroll.x, 0) << "clamped to the content";
    EXPECT_EQ(view.height, 508);
    const float maxScroll = content.height - view.height;

    platform::updateScrollPanel(bounds, content, scroll, {-2, {400, 300}, false, false}, state, step);
    EXPECT_EQ(scroll.y, -2 * step);
    platform::updateScrollPanel(bounds, content, scroll, {-2, {5, 5}, false, false}, state, step);
    EXPECT_EQ(scroll.y, -2 * step) << "the wheel outside the panel does nothing";

    // Grab the thumb near the top of the bar and drag it to the bottom.
    const float barX = bounds.x + bounds.width - 1 - platform::SCROLL_BAR_WIDTH / 2.0f;
    platform::updateScrollPanel(bounds, content, scroll, {0, {barX, 25}, true, true}, state, step);
    EXPECT_TRUE(state.dragging);
    platform::updateScrollPanel(bounds, content, scroll, {0, {barX, 1000}, true, false}, state, step);
    EXPECT_FLOAT_EQ(scroll.y, -maxScroll);
    platform::updateScrollPanel(bounds, content, scroll, {0, {barX, 1000}, false, false}, state, step);
    EXPECT_FALSE(state.dragging);
    platform::updateScrollPanel(bounds, content, scroll, {-1000, {400, 300}, false, false}, state, step);
    EXPECT_FLOAT_EQ(scroll.y, -maxScroll) << "never past the end";
    platform::updateScrollPanel(bounds, content, scroll, {1000, {400, 300}, false, false}, state, step);
    EXPECT_EQ(scroll.y, 0) << "never before the start";
}

}  // namespace

namespace {

// The alpha of every pixel of glyph `index`'s cell in the font's atlas.
std::vector<std::uint8_t> inkOf(const platform::Font& font, int index) {
    const platform::Glyph& glyph = font.glyphs[static_cast<std::size_t>(index)];
    SDL_Surface* atlas = font.atlas();
    std::vector<std::uint8_t> ink;
    for (int y = glyph.recY; y < glyph.recY + glyph.recHeight; ++y) {
        for (int x = glyph.recX; x < glyph.recX + glyph.recWidth; ++x) {
            const auto* row = static_cast<const std::uint8_t*>(atlas->pixels) + y * atlas->pitch;
            Uint32 pixel = 0;
            std::memcpy(&pixel, row + x * 4, 4);
            Uint8 r = 0, g = 0, b = 0, a = 0;
            SDL_GetRGBA(pixel, atlas->format, &r, &g, &b, &a);
            ink.push_back(a);
        }
    }
    return ink;
}

int codepointOf(std::string_view text) {
    int bytes = 1;
    return decodeCodepoint(text, 0, bytes);
}

}  // namespace

// Every character the font holds is drawn with its own glyph, not '?': typographic quotes and
// dashes, accented and other alphabets' letters. A character the font lacks comes from a fallback
// font that has it (Hebrew from DejaVu Sans), and one no font has is an empty box.
TEST_F(RendererTest, EveryCharacterHasItsOwnGlyph) {
    const platform::Font& font = *testFont(15);
    const auto question = inkOf(font, font.glyphIndex('?'));
    for (const char* character : {"\u2019", "\u201C", "\u201D", "\u2014", "\u2026", "\u00E9", "\u00DF",
                                  "\u0142", "\u03A9", "\u0416", "\u05D0"}) {
        const int index = font.glyphIndex(codepointOf(character));
        const auto ink = inkOf(font, index);
        EXPECT_NE(ink, question) << character;
        EXPECT_GT(std::count_if(ink.begin(), ink.end(), [](std::uint8_t a) { return a > 128; }), 0)
            << character;
        EXPECT_EQ(font.glyphIndex(codepointOf(character)), index) << character << " is rendered once";
    }
    // A character in no font: a box, not '?', and it takes a letter's width.
    const int none = font.glyphIndex(0x10FFFD);
    EXPECT_NE(inkOf(font, none), question);
    EXPECT_EQ(font.glyphs[static_cast<std::size_t>(none)].advanceX,
              font.glyphs[static_cast<std::size_t>(font.glyphIndex('M'))].advanceX);
    // Drawn text reaches them too: the Hebrew letter, last on the line, leaves ink.
    platform::OffscreenCanvas picture(400, 60);
    picture.canvas().clear(WHITE);
    const TextPen pen{&font, &picture.canvas(), 15};
    drawAt(pen, DynamicString("\u05D0"), {10, 10}, 380);
    int ink = 0;
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 30; ++x) ink += picture.pixel(x, y) == WHITE ? 0 : 1;
    EXPECT_GT(ink, 5);
}
