// The frame loop: reveal speed, handing over to the input box, scrolling, and the drawn screen.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "app/WindowMode.h"
#include "game/Game.h"
#include "game/InputHandling.h"
#include "screen/FrameLoop.h"

using nlohmann::json;
using platform::InputEvent;
using platform::InputKey;

namespace {

InputEvent typed(const std::string& text) {
    return {InputKey::TEXT, text, 0, false, false};
}
InputEvent press(InputKey key) {
    return {key, {}, 0, false, false};
}
InputEvent ctrl(char letter) {
    return {InputKey::LETTER, {}, letter, true, false};
}
// A frame's input: its keys in order, and whether the space bar is held.
FrameInput keys(std::vector<InputEvent> events, bool space = false) {
    return {std::move(events), space, {}};
}

class FrameTest : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        builtIn = testFont();
        ASSERT_NE(builtIn, nullptr);
        applyGameStyle();
    }
    void SetUp() override {
        game = startGame(dir, loadFixture("story.json"));
        screen.font = builtIn;
    }
    void frame(const FrameInput& input = {}) { runFrame(*game, screen, input, canvas); }
    void frames(int n, bool space = false) {
        for (int i = 0; i < n; ++i) frame(keys({}, space));
    }
    void setBox(const std::string& line) { screen.inputBox.setText(line); }
    void enter(const std::string& line) {
        setBox(line);
        frame(keys({press(InputKey::ENTER)}));
    }
    std::string box() const { return screen.inputBox.text(); }
    int revealCounter() const { return game->textAnimFrameCounter; }
    static platform::Font* builtIn;
    TempDir dir;
    std::unique_ptr<Game> game;
    Screen screen;
    platform::Canvas* canvas = nullptr;
};
platform::Font* FrameTest::builtIn = nullptr;

TEST_F(FrameTest, RevealSpeedAndSpaceBar) {
    frames(1);
    EXPECT_EQ(revealCounter(), 5);
    frames(1, true);
    EXPECT_EQ(revealCounter(), 16);
}

TEST_F(FrameTest, HeldSpaceMovesToTheNextEntryInTheSameFrame) {
    const int firstLength = static_cast<int>(game->currentLocation.narrativeInDynamicStrings[0].text.size());
    while (revealCounter() / 10 < firstLength) frames(1);
    frames(3);  // released: the finished first entry waits
    EXPECT_EQ(game->currentLocation.currentAnimatedStringIndex, 0u);
    frames(1, true);
    EXPECT_EQ(game->currentLocation.currentAnimatedStringIndex, 1u);
    EXPECT_EQ(revealCounter(), 11);
}

TEST_F(FrameTest, LastEntryCompleteHandsOverToTheInputBox) {
    frames(400, true);
    EXPECT_EQ(game->currentInputState, AWAITING_USER_INPUT);
    frame(keys({typed("look")}));
    EXPECT_EQ(box(), "look");
    frame(keys({press(InputKey::BACKSPACE)}));
    EXPECT_EQ(box(), "loo");
}

TEST_F(FrameTest, SpaceHeldThroughAReturnVisitTypesNothing) {
    frames(400, true);
    enter("north");
    frames(400, true);
    enter("south");  // back to the cave, whose text shows at once
    // The held space bar's key repeat types a space in every frame, also in the one it is let go.
    for (int i = 0; i < 200; ++i) frame(keys({typed(" ")}, true));
    EXPECT_EQ(game->currentInputState, AWAITING_USER_INPUT);
    frame(keys({typed(" ")}));
    EXPECT_EQ(box(), "");
    frame(keys({typed("look"), press(InputKey::ENTER)}));
    const auto log = texts(game->playerActionLog());
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{">look", "Drips fall from the roof."}));
}

TEST_F(FrameTest, TheLineIsTrimmedBeforeItIsEchoedAndRead) {
    frames(400, true);
    frame(keys({typed("look   "), press(InputKey::HOME), typed(" "), press(InputKey::ENTER)}));
    EXPECT_EQ(texts(game->playerActionLog()),
              (std::vector<std::string>{">look", "Drips fall from the roof."}));
}

TEST_F(FrameTest, KeysOfAFrameAreHandledInTheOrderTheyCame) {
    frames(400, true);
    // Fast typing: several lines and the start of the next one in a single frame.
    frame(keys({typed("lo"), typed("ok"), press(InputKey::ENTER), typed("l"), typed("ook"),
                press(InputKey::ENTER), press(InputKey::ENTER), typed("no")}));
    EXPECT_EQ(texts(game->playerActionLog()),
              (std::vector<std::string>{">look", "Drips fall from the roof.", ">look",
                                        "Drips fall from the roof.", ">", "That means nothing here."}));
    EXPECT_EQ(box(), "no");
    // A move takes the box away: what was typed after it in the same frame is not kept.
    frame(keys({ctrl('u'), typed("north"), press(InputKey::ENTER), typed("look")}));
    EXPECT_EQ(game->currentLocation.id, "MOOR");
    EXPECT_EQ(box(), "");
}

TEST_F(FrameTest, UpAndDownRecallEnteredLines) {
    frames(400, true);
    frame(keys({typed("look"), press(InputKey::ENTER), typed("i"), press(InputKey::ENTER), typed("ta")}));
    frame(keys({press(InputKey::UP)}));
    EXPECT_EQ(box(), "i");
    frame(keys({press(InputKey::UP), press(InputKey::UP)}));
    EXPECT_EQ(box(), "look");
    frame(keys({press(InputKey::DOWN), press(InputKey::DOWN)}));
    EXPECT_EQ(box(), "ta");
    EXPECT_EQ(screen.history.lines(), (std::vector<std::string>{"look", "i"}));
}

TEST_F(FrameTest, PasteTakesTheClipboardsFirstLine) {
    std::string clipboard = "go\tnorth\nand more";
    screen.clipboard.read = [&] { return clipboard; };
    frames(400, true);
    for (const InputEvent& paste :
         {ctrl('v'), InputEvent{InputKey::INSERT, {}, 0, false, true}, press(InputKey::MIDDLE_BUTTON)}) {
        frame(keys({ctrl('u'), typed("x"), press(InputKey::HOME), paste}));
        EXPECT_EQ(box(), "gonorthx");
        EXPECT_EQ(screen.inputBox.caret(), 7u);
    }
    frame(keys({press(InputKey::END), press(InputKey::ENTER)}));
    EXPECT_EQ(texts(game->playerActionLog()).front(), ">gonorthx");
}

TEST_F(FrameTest, ARefusedCharacterFlashesTheBoxBorder) {
    platform::OffscreenCanvas picture(800, 600);
    canvas = &picture.canvas();
    frames(400, true);
    auto redBorder = [&] {
        int red = 0;
        for (int x = 10; x < 790; ++x) red += picture.pixel(x, 550) == Color{230, 41, 55, 255} ? 1 : 0;
        return red;
    };
    frame(keys({typed(std::string(79, 'W'))}));
    EXPECT_EQ(redBorder(), 0) << "everything fitted";
    frame(keys({typed("W")}));
    EXPECT_GT(redBorder(), 700) << "the refused character flashes the border";
    EXPECT_TRUE(changesByItself(*game, screen)) << "the window must not sleep on the flash";
    frames(REFUSED_FLASH_FRAMES);
    EXPECT_EQ(redBorder(), 0) << "the flash is brief";
    EXPECT_FALSE(changesByItself(*game, screen));
}

TEST_F(FrameTest, TheBoxScrollsToKeepTheCaretInView) {
    platform::OffscreenCanvas picture(800, 600);
    canvas = &picture.canvas();
    frames(400, true);
    auto inkAt = [&](int x0, int x1) {
        int ink = 0;
        for (int y = 552; y < 578; ++y) {
            for (int x = x0; x < x1; ++x) ink += picture.pixel(x, y) == Color{54, 139, 175, 255} ? 1 : 0;
        }
        return ink;
    };
    screen.textInputRec.width = 300;  // a narrow box (a larger text size has the same effect)
    frame(keys({typed(std::string(79, 'W'))}));
    EXPECT_GT(screen.inputView.scrollX, 0.0f);
    EXPECT_LE(screen.inputView.caretX - screen.inputView.scrollX, screen.textInputRec.width);
    EXPECT_GT(inkAt(290, 308), 0) << "the end of the text and the caret are in view";
    EXPECT_EQ(inkAt(308, 400), 0) << "nothing is drawn past the box";
    frame(keys({press(InputKey::HOME)}));
    EXPECT_EQ(screen.inputView.scrollX, 0.0f);
    frame(keys({press(InputKey::RIGHT)}));
    EXPECT_EQ(screen.inputView.scrollX, 0.0f) << "the view moves only when the caret would leave it";
    frame(keys({press(InputKey::END), press(InputKey::BACKSPACE)}));
    EXPECT_LT(screen.inputView.caretX - screen.inputView.scrollX, screen.textInputRec.width);
}

// A frame in which the mouse is at `at`, the left button held or not, pressed or not.
FrameInput mouseAt(Vector2 at, bool down, bool pressed = false, int clicks = 1) {
    FrameInput input;
    input.mouse = {0, at, down, pressed, at, clicks};
    return input;
}

// The panel's entries in screen order, when there is no history: the narration, then the action
// log.
std::vector<const DynamicString*> shownEntries(const Game& game) {
    std::vector<const DynamicString*> entries;
    for (const auto& e : game.currentLocation.narrativeInDynamicStrings) entries.push_back(&e);
    for (const auto& e : game.playerActionLog()) entries.push_back(&e);
    return entries;
}

// Where the character at byte `byte` of entry number `entry` is on screen (a point in its left
// half), with the glyph's place.
struct GlyphOnScreen {
    Vector2 point;
    PlacedGlyph glyph;
};
GlyphOnScreen glyphOnScreen(const Game& game, const Screen& screen, std::size_t entry, int byte) {
    const auto entries = shownEntries(game);
    float top = static_cast<float>(screen.textTop() + screen.historyHeight);
    for (std::size_t i = 0; i < entry; ++i)
        top += static_cast<float>(measureEntryHeight(screen.pen(), *entries[i], screen.textWidth()));
    const DynamicString& text = *entries[entry];
    for (const PlacedGlyph& g :
         layOutGlyphs(screen.pen(), text, screen.textWidth(), static_cast<int>(text.text.size()))) {
        if (g.byte == byte) return {{screen.textLeft() + g.x + 1, top + g.y + 2}, g};
    }
    ADD_FAILURE() << "no glyph at byte " << byte << " of " << text.text;
    return {};
}

class SelectionTest : public FrameTest {
   protected:
    void SetUp() override {
        FrameTest::SetUp();
        screen.clipboard.write = [this](const std::string& text) { clipboard = text; };
        frames(400, true);
        frame(keys({typed("look"), press(InputKey::ENTER)}));
        // You wake in a cold cave. | Light comes from the north. | >look | Drips fall from the roof.
    }
    Vector2 over(std::size_t entry, int byte) { return glyphOnScreen(*game, screen, entry, byte).point; }
    void drag(Vector2 from, Vector2 to) {
        frame(mouseAt(from, true, true));
        frame(mouseAt({(from.x + to.x) / 2, (from.y + to.y) / 2}, true));
        frame(mouseAt(to, true));
        frame(mouseAt(to, false));
    }
    std::string copied() {
        clipboard = "(nothing copied)";
        frame(keys({ctrl('c')}));
        return clipboard;
    }
    std::string clipboard;
};

TEST_F(SelectionTest, DraggingSelectsAndCtrlCCopiesOneLinePerEntry) {
    drag(over(0, 4), over(3, 5));
    EXPECT_EQ(copied(), "wake in a cold cave.\nLight comes from the north.\n>look\nDrips");
    drag(over(3, 5), over(1, 6));  // upwards
    EXPECT_EQ(copied(), "comes from the north.\n>look\nDrips");
    frame(keys({{InputKey::LETTER, {}, 'c', true, true}}));  // Ctrl+Shift+C
    EXPECT_EQ(clipboard, "comes from the north.\n>look\nDrips");
    drag(over(1, 6), {screen.textLeft() + 400, 520});  // past the text's end
    EXPECT_EQ(copied(), "comes from the north.\n>look\nDrips fall from the roof.");
    // A drag and Ctrl+C that reach the game in the same frame: the copy takes the new selection.
    FrameInput quick = keys({ctrl('c')});
    quick.mouse = {0, over(0, 8), false, true, over(0, 0), 1};
    frame(quick);
    EXPECT_EQ(clipboard, "You wake");
}

TEST_F(SelectionTest, DoubleClickSelectsAWordTripleClickAnEntry) {
    frame(mouseAt(over(0, 15), true, true, 2));  // the "o" of "cold"
    frame(mouseAt(over(0, 15), false));
    EXPECT_EQ(copied(), "cold");
    frame(mouseAt(over(1, 3), true, true, 3));
    frame(mouseAt(over(1, 3), false));
    EXPECT_EQ(copied(), "Light comes from the north.");
}

TEST_F(SelectionTest, AClickClearsTheSelectionAndTheScrollBarDoesNotSelect) {
    drag(over(0, 0), over(0, 8));
    EXPECT_EQ(copied(), "You wake");
    drag(over(1, 2), over(1, 2));
    EXPECT_EQ(copied(), "(nothing copied)") << "an empty selection copies nothing";
    drag(over(0, 0), over(0, 8));
    drag({775, 100}, {775, 300});
    EXPECT_EQ(copied(), "You wake") << "dragging the scroll bar keeps the selection";
}

TEST_F(SelectionTest, TheSelectionIsDroppedWhenTheStoryMovesOn) {
    drag(over(0, 0), over(1, 5));
    frame(keys({typed("look"), press(InputKey::ENTER)}));
    EXPECT_EQ(copied(), "You wake in a cold cave.\nLight") << "a reply below keeps it";
    frame(keys({typed("north"), press(InputKey::ENTER)}));
    EXPECT_TRUE(screen.selection.empty());
    EXPECT_EQ(copied(), "(nothing copied)");
}

TEST_F(SelectionTest, SelectedCharactersAreDrawnOnTheSelectionBackground) {
    platform::OffscreenCanvas picture(800, 600);
    canvas = &picture.canvas();
    // An entry that wraps over several lines, with characters of 1 to 3 bytes.
    std::string words;
    for (int i = 0; i < 12; ++i) words += "bracken \xC3\xA9t\xC3\xA9 moor \xE2\x80\x94 ";
    game->playerActionLog().emplace_back(words);
    frame();
    const std::size_t entry = 4;
    const auto glyphs = layOutGlyphs(screen.pen(), *shownEntries(*game)[entry], screen.textWidth(),
                                     static_cast<int>(words.size()));
    ASSERT_GT(glyphs.back().y, glyphs.front().y) << "the entry wraps";
    const int from = glyphs[30].byte, to = glyphs[glyphs.size() - 40].byte;
    drag(over(entry, from), over(entry, to));
    frame();
    const GlyphOnScreen first = glyphOnScreen(*game, screen, entry, glyphs.front().byte);
    const Vector2 origin{first.point.x - 1 - first.glyph.x, first.point.y - 2 - first.glyph.y};
    int checked = 0;
    for (const PlacedGlyph& g : glyphs) {
        if (g.width < 4) continue;  // a space that takes no room at a line's start
        const Color c = picture.pixel(static_cast<int>(origin.x + g.x + 2), static_cast<int>(origin.y + g.y));
        const bool selected = g.byte >= from && g.byte < to;
        EXPECT_EQ(c == SELECTION_BACKGROUND, selected) << "byte " << g.byte;
        ++checked;
    }
    EXPECT_GT(checked, 200);
}

TEST_F(FrameTest, EnterDuringNarrationEchoesAndRebuffs) {
    enter("");
    EXPECT_EQ(texts(game->playerActionLog()), (std::vector<std::string>{">", "That means nothing here."}));
    EXPECT_EQ(game->currentInputState, DIALOGUE_IN_PROGRESS);
}

TEST_F(FrameTest, TextBufferHoldsAtMost79BytesOfWholeCharacters) {
    frames(400, true);
    frame(keys({typed(std::string(78, 'x') + "\xC3\xA9" + "y")}));
    EXPECT_EQ(box(), std::string(78, 'x') + "y");
    frame(keys({press(InputKey::BACKSPACE), press(InputKey::BACKSPACE)}));
    frame(keys({typed("\xC3\xA9")}));
    EXPECT_EQ(box(), std::string(77, 'x') + "\xC3\xA9");
    frame(keys({press(InputKey::BACKSPACE)}));
    EXPECT_EQ(box(), std::string(77, 'x'));
}

TEST_F(FrameTest, ContentHeightStaysFiniteAndScrollingWorksAfter10000Lines) {
    frames(400, true);
    for (int i = 0; i < 10000; ++i) {
        if (i % 500 == 0) {
            enter("look");
        } else {
            processInput(*game, "look");
        }
    }
    frames(2);
    EXPECT_TRUE(std::isfinite(screen.panelContentRec.height));
    EXPECT_LT(screen.panelContentRec.height, 1e7f);
    const float bottom = screen.panelScroll.y;
    EXPECT_LT(bottom, -100000.0f);
    frame(FrameInput{{}, false, {3.0f, {400, 300}, false, false}});
    EXPECT_FLOAT_EQ(screen.panelScroll.y, bottom + 60.0f);
    frame(FrameInput{{}, false, {-1e6f, {400, 300}, false, false}});
    EXPECT_GE(screen.panelScroll.y, -(screen.panelContentRec.height - 508.0f) - 0.5f);
}

TEST_F(FrameTest, DrawsBackgroundPromptAndColouredNarration) {
    platform::OffscreenCanvas picture(800, 600);
    canvas = &picture.canvas();
    frames(30);
    EXPECT_EQ(picture.pixel(5, 5), (Color{245, 245, 245, 255}));
    int green = 0;
    for (int y = 550; y < 566; ++y) {
        for (int x = 10; x < 220; ++x) green += picture.pixel(x, y) == GREEN ? 1 : 0;
    }
    EXPECT_GT(green, 20) << "the prompt is drawn in green at the bottom left";
    frames(400, true);
    int red = 0;
    for (int y = 30; y < 52; ++y) {
        for (int x = 30; x < 400; ++x) {
            const Color c = picture.pixel(x, y);
            red += (c.r > 120 && c.g < 90 && c.b < 90) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10) << "the coloured word of the first line";
    int prompt = 0;
    for (int y = 550; y < 566; ++y) {
        for (int x = 10; x < 220; ++x) prompt += picture.pixel(x, y) == GREEN ? 1 : 0;
    }
    EXPECT_EQ(prompt, 0) << "the input box replaced the prompt";
}

}  // namespace

namespace {

// Plays one scene and returns the frames captured along the way.
std::vector<std::vector<std::uint32_t>> playScene(bool keepLayouts, platform::Font* builtIn) {
    TempDir dir;
    const auto game = startGame(dir, loadFixture("story.json"));
    Screen screen;
    screen.font = builtIn;
    screen.keepLayouts = keepLayouts;
    platform::OffscreenCanvas picture(800, 600);
    std::vector<std::vector<std::uint32_t>> frames;
    auto capture = [&] {
        std::vector<std::uint32_t> pixels;
        pixels.reserve(800 * 600);
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                const Color c = picture.pixel(x, y);
                pixels.push_back((static_cast<std::uint32_t>(c.r) << 16) | (c.g << 8) | c.b);
            }
        }
        frames.push_back(std::move(pixels));
    };
    auto frame = [&](FrameInput input = {}) { runFrame(*game, screen, input, &picture.canvas()); };
    for (int i = 0; i < 3000; ++i) {
        std::string text = "Entry " + std::to_string(i) + ": the bracken bends under the wind on the moor";
        if (i % 10 == 0)
            text = "Entry " + std::to_string(i) + " has (text-colour:0xAA2222)[a red stretch] in it";
        if (i % 97 == 0)
            text +=
                "\nand a second line, and then a long run of words that has to wrap at the right edge of the "
                "panel";
        if (i % 211 == 0) text = "";
        game->totalLog.emplace_back(text);
    }
    for (int i = 0; i < 300; ++i) frame(keys({}, true));
    capture();  // bottom, following the text
    screen.panelScroll.y = 0;
    frame();
    capture();  // top
    screen.panelScroll.y = -screen.panelContentRec.height / 2;
    frame();
    capture();                                                 // middle
    for (int i = 0; i < 30; ++i) processInput(*game, "look");  // an action log longer than the view
    frame();
    capture();  // a long action log
    screen.inputBox.setText("north");
    frame(keys({press(InputKey::ENTER)}));
    frame();
    capture();  // the move has emptied the action log and hidden earlier text
    for (int i = 0; i < 4; ++i) frame();
    capture();  // the new narration is being revealed
    for (int i = 0; i < 300; ++i) frame(keys({}, true));
    for (int i = 0; i < 40; ++i)
        processInput(*game, "look");  // the new action log grows past the old one's length
    frame();
    capture();
    return frames;
}

TEST_F(FrameTest, KeptLayoutsDrawTheSamePixelsAsLayingOutEverything) {
    const auto kept = playScene(true, builtIn);
    const auto fresh = playScene(false, builtIn);
    ASSERT_EQ(kept.size(), fresh.size());
    const char* names[] = {"bottom",
                           "top",
                           "middle",
                           "long action log",
                           "after a move",
                           "during a reveal",
                           "action log regrown"};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        std::size_t differing = 0;
        for (std::size_t p = 0; p < kept[i].size(); ++p) differing += kept[i][p] != fresh[i][p] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << names[i];
        std::size_t ink = 0;
        for (std::size_t p = 0; p < kept[i].size(); ++p) ink += kept[i][p] == 0 ? 1 : 0;
        EXPECT_GT(ink, 0u) << names[i] << ": the frame shows text";
    }
}

}  // namespace

namespace {

std::vector<Color> grab(platform::OffscreenCanvas& screen) {
    std::vector<Color> pixels;
    for (int y = 0; y < 600; y += 2) {
        for (int x = 0; x < 800; x += 2) pixels.push_back(screen.pixel(x, y));
    }
    return pixels;
}

TEST_F(FrameTest, IdleFramesAreRecognisedAndWouldDrawTheSamePicture) {
    platform::OffscreenCanvas picture(800, 600);
    FrameSkipper skipper;
    const FrameInput idle;
    updateFrame(*game, screen, idle);
    EXPECT_FALSE(skipper.wouldLookTheSame(*game, screen, idle)) << "nothing drawn yet";
    for (int i = 0; i < 400; ++i) {
        updateFrame(*game, screen, keys({}, true));
        drawFrame(*game, screen, picture.canvas());
        skipper.noteDrawn(*game, screen);
    }
    updateFrame(*game, screen, idle);
    drawFrame(*game, screen, picture.canvas());
    skipper.noteDrawn(*game, screen);
    const auto drawn = grab(picture);
    updateFrame(*game, screen, idle);
    ASSERT_TRUE(skipper.wouldLookTheSame(*game, screen, idle));
    drawFrame(*game, screen, picture.canvas());  // drawn anyway: the same picture
    EXPECT_EQ(grab(picture), drawn);

    EXPECT_FALSE(skipper.wouldLookTheSame(*game, screen, keys({typed("l")})));
    FrameInput moved;
    moved.mouse.mouse = {100, 100};
    EXPECT_FALSE(skipper.wouldLookTheSame(*game, screen, moved));
    EXPECT_TRUE(skipper.wouldLookTheSame(*game, screen, moved)) << "the pointer rests where it was";
    game->totalLog.emplace_back("something new");
    EXPECT_FALSE(skipper.wouldLookTheSame(*game, screen, moved));
}

// The window sleeps on events only when an idle frame is skipped and nothing moves by itself:
// at "Press SPACE to continue" with the entry shown whole, and at the input box, the reveal
// counter keeps counting but the picture must not change, while a running reveal keeps the
// frames coming.
TEST_F(FrameTest, BothWaitingScreensSleepAndTheRevealDoesNot) {
    platform::OffscreenCanvas picture(800, 600);
    FrameSkipper skipper;
    const FrameInput idle;
    // A frame drawn as the window draws one that is not skipped (the skipper sees every frame).
    auto drawn = [&](const FrameInput& input = {}) {
        skipper.wouldLookTheSame(*game, screen, input);
        drawFrame(*game, screen, picture.canvas());
        skipper.noteDrawn(*game, screen);
    };
    ASSERT_GT(game->currentLocation.narrativeInDynamicStrings.size(), 1u)
        << "the fixture starts with two entries";
    updateFrame(*game, screen, idle);
    drawn();
    EXPECT_TRUE(changesByItself(*game, screen)) << "the first entry is being revealed";
    const int firstLength = static_cast<int>(game->currentLocation.narrativeInDynamicStrings[0].text.size());
    while (game->revealedCharacters() < firstLength) {
        updateFrame(*game, screen, idle);
        drawn();
    }
    struct Screenful {
        const char* name;
        InputState state;
    };
    for (const Screenful& at : {Screenful{"Press SPACE to continue", DIALOGUE_IN_PROGRESS},
                                Screenful{"the input box", AWAITING_USER_INPUT}}) {
        if (at.state == AWAITING_USER_INPUT) {
            while (game->currentInputState != AWAITING_USER_INPUT) {
                const FrameInput space = keys({}, true);
                updateFrame(*game, screen, space);
                drawn(space);
            }
            updateFrame(*game, screen, idle);
            drawn();
        }
        ASSERT_EQ(game->currentInputState, at.state) << at.name;
        const auto shown = grab(picture);
        for (int i = 0; i < 100; ++i) {
            updateFrame(*game, screen, idle);
            ASSERT_TRUE(skipper.wouldLookTheSame(*game, screen, idle)) << at.name << ", idle frame " << i;
            EXPECT_FALSE(changesByItself(*game, screen)) << at.name;
        }
        drawFrame(*game, screen, picture.canvas());  // what the skipped frames would have shown
        EXPECT_EQ(grab(picture), shown) << at.name;
    }
}

TEST_F(FrameTest, SkippedFramesWouldHaveShownTheLastDrawnPicture) {
    platform::OffscreenCanvas shown(800, 600);
    platform::OffscreenCanvas skipped(800, 600);
    FrameSkipper skipper;
    frames(400, true);
    const FrameInput idle;
    int skips = 0;
    for (int i = 0; i < 40; ++i) {
        // Each command adds text; once it overflows the panel the view follows it down.
        setBox("look");
        updateFrame(*game, screen, keys({press(InputKey::ENTER)}));
        ASSERT_FALSE(skipper.wouldLookTheSame(*game, screen, keys({press(InputKey::ENTER)})));
        drawFrame(*game, screen, shown.canvas());
        skipper.noteDrawn(*game, screen);
        updateFrame(*game, screen, idle);
        if (skipper.wouldLookTheSame(*game, screen, idle)) {
            ++skips;
            drawFrame(*game, screen, skipped.canvas());
            ASSERT_EQ(grab(skipped), grab(shown)) << i;
        }
    }
    EXPECT_EQ(skips, 40);
}

}  // namespace
