// The frame loop: reveal speed, handing over to the input box, scrolling, and the drawn screen.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestSupport.h"
#include "app/WindowMode.h"
#include "game/Game.h"
#include "game/InputHandling.h"
#include "game/MetaCommands.h"
#include "game/Replay.h"
#include "game/Session.h"
#include "screen/FrameLoop.h"
#include "util/Palette.h"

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
    FrameInput input;
    input.keys = std::move(events);
    input.spaceDown = space;
    return input;
}
// Frame inputs by what the player does in the frame.
FrameInput spaceHeld(bool held = true) {
    return keys({}, held);
}
FrameInput typing(const std::string& text, bool spaceDown = false) {
    return keys({typed(text)}, spaceDown);
}
FrameInput enterKey() {
    return keys({press(InputKey::ENTER)});
}
FrameInput wheel(float notches, Vector2 at = {200, 100}) {
    FrameInput input;
    input.mouse.wheel = notches;
    input.mouse.mouse = at;
    return input;
}
FrameInput viewKeys(std::vector<platform::ViewKey> keys) {
    FrameInput input;
    input.viewKeys = std::move(keys);
    return input;
}

class FrameTest : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        builtIn = testFont();
        ASSERT_NE(builtIn, nullptr);
        applyGameStyle();
    }
    void SetUp() override {
        play(startGame(dir, loadFixture("story.json")));
        screen.font = builtIn;
        screen.fontAtSize = [](int size) { return testFont(size); };
    }
    // Fills the history with `count` one-line entries.
    void fillHistory(int count) {
        for (int i = 0; i < count; ++i) game->totalLog.emplace_back("Entry " + std::to_string(i));
    }
    // Runs frames with the space bar held until the narration is complete.
    void narrate() {
        for (int i = 0; i < 2000 && game->currentInputState != AWAITING_USER_INPUT; ++i) frame(spaceHeld());
        frame();
    }
    // Whether the line at `offset` from the text's top lies wholly inside the panel.
    bool lineShown(int offset) const {
        const float top = static_cast<float>(screen.textTop() + offset);
        return top >= screen.panelRec.y &&
               top + screen.lineHeight() <= screen.panelRec.y + screen.panelRec.height;
    }
    // Whether the text added below `from` is in view: its first line, and its last line too
    // unless the first one is at the top of the view (the text is taller than the panel).
    bool newTextShown(int from) const {
        const bool atTop = screen.panelScroll.y == -static_cast<float>(from);
        const int last = screen.textHeight - static_cast<int>(screen.lineHeight());
        return lineShown(from) && (atTop || lineShown(last));
    }
    // Pixels of the canvas in the first line of the panel's view drawn in a green like the echo's.
    static int greenInFirstLine(const platform::OffscreenCanvas& picture) {
        int green = 0;
        for (int y = 30; y < 52; ++y) {
            for (int x = 30; x < 200; ++x) {
                const Color c = picture.pixel(x, y);
                green += c.g > 150 && c.r < 120 && c.b < 150 ? 1 : 0;
            }
        }
        return green;
    }
    void resize(float width, float height) {
        FrameInput input;
        input.windowSize = {width, height};
        frame(input);
    }
    // Plays `started` from now on.
    void play(std::unique_ptr<Game> started) {
        session = std::make_unique<Session>(std::move(started));
        game = &session->game();
    }
    void frame(const FrameInput& input = {}) {
        runFrame(*session, screen, input, canvas);
        game = &session->game();
    }
    // The update half of a frame alone.
    void update(const FrameInput& input) {
        updateFrame(*session, screen, input);
        game = &session->game();
    }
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
    std::unique_ptr<Session> session;
    Game* game = nullptr;  // the session's game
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

// The reveal runs on the time that passed, at one frame's worth per 1/60 second, whether the
// window drew those frames or slept through them.
TEST_F(FrameTest, TheRevealFollowsTheTimeThatPassedAlsoWhileTheWindowSlept) {
    struct Case {
        const char* name;
        std::vector<double> frameSeconds;
        bool space;
        int counter;
    };
    const Case cases[] = {
        {"one frame of 1/60 s", {1.0 / 60}, false, 5},
        {"a frame of 1/20 s counts three", {1.0 / 20}, false, 15},
        {"two half frames make one", {1.0 / 120, 1.0 / 120}, false, 5},
        {"space held, two frames", {1.0 / 30}, true, 22},
        {"no time, no reveal", {0.0}, false, 0},
    };
    for (const Case& c : cases) {
        play(startGame(dir, loadFixture("story.json")));
        for (const double seconds : c.frameSeconds) {
            FrameInput input = keys({}, c.space);
            input.elapsedSeconds = seconds;
            frame(input);
        }
        EXPECT_EQ(revealCounter(), c.counter) << c.name;
    }

    // At the input box the window sleeps; a move after a long sleep shows the new place's first
    // line at once, as the frames of that time would have (the counter kept counting).
    json story = loadFixture("story.json");
    for (auto& location : story["locations"]["locationArray"])
        if (location["id"] == "MOOR") location["narrative_first_visit"] = std::string(300, 'b');
    play(startGame(dir, story));
    for (int i = 0; i < 400 && game->currentInputState != AWAITING_USER_INPUT; ++i) frame(spaceHeld());
    ASSERT_EQ(game->currentInputState, AWAITING_USER_INPUT);
    ASSERT_LT(revealCounter(), 3000)
        << "without the sleep the new place's line would be revealed letter by letter";
    FrameInput slept;
    slept.elapsedSeconds = 30;  // one idle frame after half a minute asleep
    frame(slept);
    enter("north");
    ASSERT_EQ(game->currentLocation.id, "MOOR");
    const auto& first = game->currentLocation.narrativeInDynamicStrings[0].text;
    EXPECT_GE(game->revealedCharacters(), static_cast<int>(first.size()))
        << "the first line of the new place shows whole at once";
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
    // A move starts the narration: what was typed after it in the same frame waits in the line.
    frame(keys({ctrl('u'), typed("north"), press(InputKey::ENTER), typed("look")}));
    EXPECT_EQ(game->currentLocation.id, "MOOR");
    EXPECT_EQ(box(), "look");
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
    for (const InputEvent& paste : {ctrl('v'), InputEvent{InputKey::INSERT, {}, 0, false, true}}) {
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
    // The box's text colour, made readable on the box.
    const Color typedColour = readableOn(LIGHT_THEME.boxText, LIGHT_THEME.boxBackground);
    auto inkAt = [&](int x0, int x1) {
        int ink = 0;
        for (int y = 552; y < 578; ++y) {
            for (int x = x0; x < x1; ++x) ink += picture.pixel(x, y) == typedColour ? 1 : 0;
        }
        return ink;
    };
    // The narrowest window: a box 460 pixels wide, its right edge at 470.
    FrameInput narrow = keys({typed(std::string(79, 'W'))});
    narrow.windowSize = {480, 600};
    frame(narrow);
    ASSERT_EQ(screen.textInputRec.x + screen.textInputRec.width, 470.0f);
    EXPECT_GT(screen.inputView.scrollX, 0.0f);
    EXPECT_LE(screen.inputView.caretX - screen.inputView.scrollX, screen.textInputRec.width);
    EXPECT_GT(inkAt(450, 468), 0) << "the end of the text and the caret are in view";
    EXPECT_EQ(inkAt(468, 600), 0) << "nothing is drawn past the box";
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
        top += static_cast<float>(
            TextLayout(*screen.font, screen.fontSize, *entries[i], screen.textWidth()).height());
    const DynamicString& text = *entries[entry];
    for (const PlacedGlyph& g :
         TextLayout(*screen.font, screen.fontSize, text, screen.textWidth()).placedGlyphs(text)) {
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

// The panel shows what the text modes print: one play with help, a move and a choice, copied
// whole from a window tall enough to hold it, is the script's screen after the same lines (blank
// lines included). Help's lines on leaving and the window's keys name each front end's own keys,
// so they are left out.
TEST_F(SelectionTest, ThePanelCopiedWholeIsTheScriptsScreen) {
    play(startGame(dir, loadFixture("story.json")));
    resize(800, 4000);
    for (const char* line : {"help", "i a", "north", "east", "b"}) {
        narrate();
        enter(line);
    }
    narrate();
    FrameInput top;
    top.viewKeys = {platform::ViewKey::TOP};
    frame(top);
    const Vector2 firstLetter{screen.textLeft() + 1, static_cast<float>(screen.textTop() + 2)};
    drag(firstLetter,
         {screen.textLeft() + 700, static_cast<float>(screen.textTop() + screen.textHeight + 5)});
    const auto withoutLeaving = [](const std::string& text) {
        std::istringstream lines(text);
        std::string kept;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("To leave,", 0) != 0 && line.rfind("F2 ", 0) != 0 && line.rfind("Ctrl+= ", 0) != 0)
                kept += line + "\n";
        return kept;
    };
    EXPECT_EQ(withoutLeaving(copied()), withoutLeaving(readFile(TRANSCRIPTS_DIR "/agree.screen")));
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
    const DynamicString& shown = *shownEntries(*game)[entry];
    const auto glyphs =
        TextLayout(*screen.font, screen.fontSize, shown, screen.textWidth()).placedGlyphs(shown);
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

TEST_F(FrameTest, KeysTypedDuringTheNarrationAreKeptAndEnterEntersThem) {
    ASSERT_EQ(game->currentInputState, DIALOGUE_IN_PROGRESS);
    // The first space into the empty line is not added; the letters are, in order, hidden.
    frame(keys({typed(" "), typed("lo"), typed("ok")}));
    EXPECT_EQ(box(), "look");
    EXPECT_EQ(game->currentInputState, DIALOGUE_IN_PROGRESS);
    frame(keys({press(InputKey::ENTER), typed("n"), typed("orth"), press(InputKey::HOME)}));
    EXPECT_EQ(texts(game->playerActionLog()),
              (std::vector<std::string>{">look", "Drips fall from the roof."}));
    // The box opens on what was typed ahead, with the caret at its end.
    narrate();
    EXPECT_EQ(box(), "north");
    EXPECT_EQ(screen.inputBox.caret(), 5u);
}

TEST_F(FrameTest, EnterOrAClickWithNothingTypedDuringTheNarrationMovesItOnAndEntersNothing) {
    const auto& narration = game->currentLocation.narrativeInDynamicStrings;
    ASSERT_GE(narration.size(), 2u);
    // Enter shows the entry being told whole, then moves on to the next one.
    frame(enterKey());
    EXPECT_GE(game->revealedCharacters(), static_cast<int>(narration[0].text.size()));
    frame(enterKey());
    EXPECT_EQ(game->currentLocation.currentAnimatedStringIndex, 1u);
    // A click on the panel does the same; spaces typed meanwhile add nothing to the line.
    const Vector2 inPanel{screen.panelRec.x + 40, screen.panelRec.y + 40};
    for (int i = 0; i < 20 && game->currentInputState != AWAITING_USER_INPUT; ++i) {
        frame(keys({typed(" ")}));
        FrameInput click = keys({press(InputKey::ENTER)});
        click.mouse.mouse = click.mouse.pressedAt = inPanel;
        click.mouse.mousePressed = true;
        frame(click);
    }
    EXPECT_EQ(game->currentInputState, AWAITING_USER_INPUT);
    EXPECT_EQ(box(), "");
    EXPECT_TRUE(game->playerActionLog().empty());
    EXPECT_TRUE(game->enteredLines.empty());
    // At the box, Enter enters the line as ever, an empty one too.
    frame(enterKey());
    EXPECT_EQ(texts(game->playerActionLog()), (std::vector<std::string>{">", "That means nothing here."}));
}

TEST_F(FrameTest, TheMiddleButtonPastesThePrimarySelectionAndCtrlVTheClipboard) {
    screen.clipboard.read = [] { return std::string("inventory"); };
    screen.clipboard.readSelection = [] { return std::string("north\nmore"); };
    narrate();
    frame(keys({press(InputKey::MIDDLE_BUTTON)}));
    EXPECT_EQ(box(), "north");
    frame(keys({ctrl('u'), ctrl('v')}));
    EXPECT_EQ(box(), "inventory");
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

TEST_F(FrameTest, OnlyWholeWellFormedCharactersEnterTheBox) {
    frames(400, true);
    // ESC after a lead byte, a cut-off character, a stray continuation byte and a C1 control.
    frame(
        typing("a\xC3\x1b[31mb\xE2\x82z\xC2\x9B"
               "c\x80\xF0\x9F\x99\x82"));
    EXPECT_EQ(box(), "a[31mbzc\xF0\x9F\x99\x82");
}

TEST_F(FrameTest, ContentHeightStaysFiniteAndTheWheelMovesThreeLinesAfter10000Lines) {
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
    frame(viewKeys({platform::ViewKey::BOTTOM}));
    const float bottom = screen.panelScroll.y;
    EXPECT_LT(bottom, -100000.0f);
    frame(wheel(3.0f));
    EXPECT_FLOAT_EQ(screen.panelScroll.y, bottom + 3 * 3 * 22.0f);
    frame(wheel(-1e6f));
    EXPECT_FLOAT_EQ(screen.panelScroll.y, bottom);
    EXPECT_TRUE(lineShown(screen.textHeight - 22)) << "the last line";
}

// Stories where text arrives below the view in different ways.
struct NewTextCase {
    const char* name;
    const char* fixture;
    std::vector<std::string> before;  // entered, each narration told, before the step
    std::vector<std::string> step;    // entered one after the other: the text they add must show
    bool scrolledUp;                  // the player has scrolled to the top before the step
};

TEST_F(FrameTest, NewTextBelowTheViewComesIntoView) {
    const std::vector<NewTextCase> cases{
        {"a reply after the player scrolled up", "story.json", {}, {"look"}, true},
        {"a fight told after the narration of the place", "fight.json", {}, {"north"}, false},
        {"lines entered while the narration ran", "story.json", {}, {"north", "look"}, false},
        {"the game-over lines", "story.json", {"north", "east"}, {"a"}, false},
    };
    for (const auto& c : cases) {
        auto story = loadFixture(c.fixture);
        for (auto& location : story["locations"]["locationArray"]) {
            if (location.contains("monsterEncounter")) location["monsterEncounter"][0]["chance"] = 1;
            // The moor tells more lines than the view holds, one after the other.
            if (location["id"] == "MOOR") {
                std::string lines = "The moor opens.";
                for (int i = 0; i < 9; ++i) lines += "\nThe wind says " + std::to_string(i) + ".";
                location["narrative_first_visit"] = lines;
            }
        }
        play(startGame(dir, story));
        screen = Screen();
        screen.font = testFont(24);  // a small window with large text: few lines in view
        screen.fontSize = 24;
        fillHistory(40);
        resize(480, 360);
        narrate();
        for (const auto& line : c.before) {
            enter(line);
            narrate();
        }
        if (c.scrolledUp) frame(wheel(1e6f));
        ASSERT_EQ(screen.panelScroll.y == 0, c.scrolledUp) << c.name;
        const int before = screen.textHeight;
        const std::uint64_t places = game->placesEntered;
        const float scrollBefore = screen.panelScroll.y;
        for (const auto& line : c.step) enter(line);
        narrate();
        EXPECT_GT(screen.textHeight, before) << c.name;
        // Had the view stayed (where a move puts it), the text's end would lie below it.
        const float stayed =
            game->placesEntered != places ? -static_cast<float>(screen.hiddenHeight) : scrollBefore;
        EXPECT_GT(30 + stayed + static_cast<float>(screen.textHeight),
                  screen.panelRec.y + screen.panelRec.height)
            << c.name;
        // The action log, told after the narration all at once, is in view; without one, the
        // narration's last line.
        const int actionLog = screen.actionLogLayout.totalHeight();
        EXPECT_TRUE(newTextShown(screen.textHeight - (actionLog > 0 ? actionLog : 36))) << c.name;
    }
}

TEST_F(FrameTest, AReplyTallerThanThePanelOpensAtItsEcho) {
    platform::OffscreenCanvas picture(800, 600);
    canvas = &picture.canvas();
    narrate();
    const int echo = screen.textHeight;
    enter("help");
    frames(3);
    ASSERT_GT(screen.textHeight - echo, 510) << "help is taller than the panel";
    EXPECT_EQ(screen.panelScroll.y, -static_cast<float>(echo)) << "the echo at the top of the view";
    EXPECT_GT(greenInFirstLine(picture), 10) << "'>help' is drawn on the first line of the view";
    // The next command moves on to its own reply.
    enter("look");
    EXPECT_TRUE(lineShown(screen.textHeight - 22));
}

TEST_F(FrameTest, ScrollingStopsAtTheTextsEnds) {
    platform::OffscreenCanvas picture(800, 600);
    canvas = &picture.canvas();
    fillHistory(100);
    narrate();
    const float viewHeight = 508;
    const float bottom = screen.bottomScroll();
    ASSERT_LT(bottom, -1000);
    EXPECT_EQ(screen.panelScroll.y, bottom) << "following the text to its end";
    // Ink in the band of the canvas between two heights.
    auto inkBetween = [&](int top, int bottom) {
        int ink = 0;
        for (int y = std::max(top, 21); y < std::min(bottom, 529); ++y) {
            for (int x = 30; x < 700; ++x) ink += picture.pixel(x, y) != WHITE ? 1 : 0;
        }
        return ink;
    };
    const int lastLine = screen.textTop() + screen.textHeight - 22;
    frame(wheel(-1e6f));
    EXPECT_EQ(screen.panelScroll.y, bottom) << "the wheel stops at the last line";
    EXPECT_GT(inkBetween(lastLine, lastLine + 22), 0) << "the last line is drawn";
    frame(wheel(1e6f));
    EXPECT_EQ(screen.panelScroll.y, 0) << "and at the first";
    EXPECT_GT(inkBetween(30, 52), 0) << "the first line is drawn";

    struct KeyCase {
        platform::ViewKey key;
        float from, to;
    };
    const float page = viewHeight - 22;
    const std::vector<KeyCase> keys{
        {platform::ViewKey::PAGE_DOWN, 0, -page},
        {platform::ViewKey::PAGE_DOWN, -page, -2 * page},
        {platform::ViewKey::PAGE_UP, -2 * page, -page},
        {platform::ViewKey::PAGE_UP, -100, 0},
        {platform::ViewKey::PAGE_DOWN, bottom + 10, bottom},
        {platform::ViewKey::BOTTOM, 0, bottom},
        {platform::ViewKey::TOP, bottom, 0},
    };
    for (const auto& k : keys) {
        screen.panelScroll.y = k.from;
        frame(viewKeys({k.key}));
        EXPECT_EQ(screen.panelScroll.y, k.to) << static_cast<int>(k.key) << " from " << k.from;
    }
    screen.panelScroll.y = -500;
    frame(wheel(-1));
    EXPECT_EQ(screen.panelScroll.y, -566) << "a notch is three lines";

    // After a move the view stops where the new place's text starts, its echo at the top.
    enter("north");
    narrate();
    ASSERT_GT(screen.hiddenHeight, 0);
    frame(wheel(-1e6f));
    EXPECT_EQ(screen.panelScroll.y, -static_cast<float>(screen.hiddenHeight));
    EXPECT_GT(greenInFirstLine(picture), 10) << "'>north' heads the view";
    frame(wheel(3));
    EXPECT_EQ(screen.panelScroll.y, -static_cast<float>(screen.hiddenHeight) + 198)
        << "the earlier text is above";
}

TEST_F(FrameTest, TextSizeKeysAndCtrlWheel) {
    struct SizeCase {
        std::vector<platform::ViewKey> keys;
        float zoomWheel;
        float size;
    };
    using K = platform::ViewKey;
    const std::vector<SizeCase> cases{
        {{K::TEXT_LARGER}, 0, 17},
        {{K::TEXT_LARGER, K::TEXT_LARGER}, 0, 21},
        {{K::TEXT_SMALLER}, 0, 19},
        {{K::TEXT_DEFAULT}, 0, 15},
        {{}, 1, 17},
        {{}, -2, 13},
        {{}, 0.5f, 13},
        {{}, 0.5f, 15},
        {{K::TEXT_SMALLER, K::TEXT_SMALLER, K::TEXT_SMALLER, K::TEXT_SMALLER, K::TEXT_SMALLER,
          K::TEXT_SMALLER, K::TEXT_SMALLER},
         0,
         9},
    };
    for (const auto& c : cases) {
        FrameInput input = viewKeys(c.keys);
        input.zoomWheel = c.zoomWheel;
        frame(input);
        EXPECT_EQ(screen.fontSize, c.size);
        EXPECT_EQ(screen.font, testFont(static_cast<int>(c.size)));
        EXPECT_EQ(screen.lineHeight(), static_cast<float>(static_cast<int>(c.size) * 3 / 2));
    }
    screen.fontAtSize = nullptr;
    frame(viewKeys({K::TEXT_LARGER}));
    EXPECT_EQ(screen.fontSize, 9) << "without fonts at other sizes the size stays";
}

TEST(TextSizes, StepsUpAndDown) {
    struct StepCase {
        int size, steps, expected;
    };
    const std::vector<StepCase> cases{
        {15, 1, 17}, {15, -1, 13}, {15, 0, 15}, {16, 1, 17},  {16, -1, 15},  {16, 0, 15},
        {48, 1, 48}, {9, -1, 9},   {1, 0, 9},   {500, 0, 48}, {15, 100, 48}, {15, -100, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepTextSize(c.size, c.steps), c.expected) << c.size << " " << c.steps;
}

TEST_F(FrameTest, ThePanelAndTheBoxFollowTheWindowAndTheTextSize) {
    struct LayoutCase {
        float width, height;
        int textSize;
        Rectangle panel, box;
    };
    const std::vector<LayoutCase> cases{
        {800, 600, 15, {20, 20, 760, 510}, {10, 550, 780, 30}},
        {1280, 800, 15, {20, 20, 1240, 710}, {10, 750, 1260, 30}},
        {480, 360, 15, {20, 20, 440, 270}, {10, 310, 460, 30}},
        {480, 360, 30, {20, 20, 440, 247}, {10, 287, 460, 53}},
        {300, 200, 15, {20, 20, 440, 270}, {10, 310, 460, 30}},  // never laid out smaller than 480 x 360
    };
    auto same = [](Rectangle a, Rectangle b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    game->totalLog.emplace_back(std::string(60, 'x') + " " + std::string(60, 'y') + " " +
                                std::string(60, 'z'));
    narrate();
    int lastHeight = 0;
    for (const auto& c : cases) {
        screen.font = testFont(c.textSize);
        screen.fontSize = static_cast<float>(c.textSize);
        resize(c.width, c.height);
        EXPECT_TRUE(same(screen.panelRec, c.panel)) << c.width << " x " << c.height << " at " << c.textSize;
        EXPECT_TRUE(same(screen.textInputRec, c.box)) << c.width << " x " << c.height << " at " << c.textSize;
        EXPECT_NE(screen.textHeight, lastHeight) << "the text is laid out anew";
        lastHeight = screen.textHeight;
    }
}

TEST_F(FrameTest, ANewWidthOrTextSizeKeepsTheLineAtTheTopOfTheView) {
    narrate();
    const int echo = screen.textHeight;
    enter("help");
    ASSERT_EQ(screen.panelScroll.y, -static_cast<float>(echo));
    // The echo is the first entry of the action log, after the history and the narration.
    auto echoOffset = [&] { return screen.textHeight - screen.actionLogLayout.totalHeight(); };
    resize(600, 450);
    EXPECT_EQ(screen.panelScroll.y, -static_cast<float>(echoOffset()));
    frame(viewKeys({platform::ViewKey::TEXT_LARGER}));
    EXPECT_EQ(screen.panelScroll.y, -static_cast<float>(echoOffset()));
    // A view at the end of the text stays at the end.
    frame(viewKeys({platform::ViewKey::BOTTOM}));
    resize(800, 600);
    EXPECT_EQ(screen.panelScroll.y, screen.lowestScroll());
    frame(viewKeys({platform::ViewKey::TEXT_DEFAULT}));
    EXPECT_EQ(screen.panelScroll.y, screen.lowestScroll());
}

TEST_F(FrameTest, DrawsBackgroundPromptAndColouredNarration) {
    platform::OffscreenCanvas picture(800, 600);
    canvas = &picture.canvas();
    frames(30);
    const Color promptGreen = readableOn(GREEN, LIGHT_THEME.window);  // darkened to read on the ground
    EXPECT_EQ(picture.pixel(5, 5), (Color{245, 245, 245, 255}));
    int green = 0;
    for (int y = 550; y < 566; ++y) {
        for (int x = 10; x < 220; ++x) green += picture.pixel(x, y) == promptGreen ? 1 : 0;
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
        for (int x = 10; x < 220; ++x) prompt += picture.pixel(x, y) == promptGreen ? 1 : 0;
    }
    EXPECT_EQ(prompt, 0) << "the input box replaced the prompt";
}

}  // namespace

namespace {

// The window a scene is played in.
struct SceneWindow {
    int width, height, textSize;
};

// Plays one scene and returns the frames captured along the way.
std::vector<std::vector<std::uint32_t>> playScene(bool keepLayouts, SceneWindow window) {
    TempDir dir;
    Session session(startGame(dir, loadFixture("story.json")));
    Game* const game = &session.game();
    Screen screen;
    screen.font = testFont(window.textSize);
    screen.fontSize = static_cast<float>(window.textSize);
    screen.fontAtSize = [](int size) { return testFont(size); };
    screen.keepLayouts = keepLayouts;
    platform::OffscreenCanvas picture(window.width, window.height);
    std::vector<std::vector<std::uint32_t>> frames;
    auto capture = [&] {
        std::vector<std::uint32_t> pixels;
        pixels.reserve(static_cast<std::size_t>(window.width * window.height));
        for (int y = 0; y < window.height; ++y) {
            for (int x = 0; x < window.width; ++x) {
                const Color c = picture.pixel(x, y);
                pixels.push_back((static_cast<std::uint32_t>(c.r) << 16) | (c.g << 8) | c.b);
            }
        }
        frames.push_back(std::move(pixels));
    };
    FrameInput sized;
    sized.windowSize = {static_cast<float>(window.width), static_cast<float>(window.height)};
    auto frame = [&](FrameInput input = {}) {
        if (input.windowSize.x == 0) input.windowSize = sized.windowSize;
        runFrame(session, screen, input, &picture.canvas());
    };
    auto narrate = [&] {
        FrameInput space;
        space.spaceDown = true;
        for (int i = 0; i < 2000 && game->currentInputState != AWAITING_USER_INPUT; ++i) frame(space);
    };
    narrate();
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
    frame();
    capture();  // the history has grown above the narration
    frame(viewKeys({platform::ViewKey::BOTTOM}));
    capture();  // bottom
    screen.panelScroll.y = 0;
    frame();
    capture();  // top
    screen.panelScroll.y = -screen.panelContentRec.height / 2;
    frame();
    capture();  // middle
    FrameInput narrower = sized;
    narrower.windowSize.x -= 150;
    frame(narrower);
    capture();  // narrower: laid out anew
    frame(viewKeys({platform::ViewKey::TEXT_LARGER}));
    capture();  // larger text: laid out anew
    frame(viewKeys({platform::ViewKey::TEXT_SMALLER}));
    for (int i = 0; i < 30; ++i) processInput(*game, "look");  // an action log longer than the view
    frame();
    capture();  // a long action log
    screen.inputBox.setText("north");
    frame(keys({press(InputKey::ENTER)}));
    frame();
    capture();  // the move has emptied the action log and hidden earlier text
    for (int i = 0; i < 4; ++i) frame();
    capture();  // the new narration is being revealed
    narrate();
    for (int i = 0; i < 40; ++i)
        processInput(*game, "look");  // the new action log grows past the old one's length
    frame();
    capture();
    return frames;
}

TEST_F(FrameTest, KeptLayoutsDrawTheSamePixelsAsLayingOutEverything) {
    const char* names[] = {
        "history grown", "bottom",          "top",          "middle",          "narrower",
        "larger text",   "long action log", "after a move", "during a reveal", "action log regrown"};
    for (const SceneWindow window :
         {SceneWindow{800, 600, 15}, SceneWindow{1100, 700, 15}, SceneWindow{800, 600, 21}}) {
        const auto kept = playScene(true, window);
        const auto fresh = playScene(false, window);
        ASSERT_EQ(kept.size(), fresh.size());
        ASSERT_EQ(kept.size(), std::size(names));
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const std::string name = std::string(names[i]) + " in " + std::to_string(window.width) + " x " +
                                     std::to_string(window.height) + " at " + std::to_string(window.textSize);
            std::size_t differing = 0;
            for (std::size_t p = 0; p < kept[i].size(); ++p) differing += kept[i][p] != fresh[i][p] ? 1 : 0;
            EXPECT_EQ(differing, 0u) << name;
            std::size_t ink = 0;
            for (std::size_t p = 0; p < kept[i].size(); ++p) ink += kept[i][p] == 0 ? 1 : 0;
            EXPECT_GT(ink, 0u) << name << ": the frame shows text";
        }
    }
}

// Each entry is laid out once: frames at one width and text size lay out only what is new, the
// entry being revealed from its start once, and a new width or text size lays every entry out
// once more. Drawing and selecting read the kept layouts.
TEST_F(FrameTest, EntriesAreLaidOutOnceUntilTheWidthOrTextSizeChanges) {
    platform::OffscreenCanvas picture(800, 600);
    canvas = &picture.canvas();
    auto laidOut = [&] {
        return screen.historyLayout.entriesLaidOut() + screen.narrationLayout.entriesLaidOut() +
               screen.revealLayout.entriesLaidOut() + screen.actionLogLayout.entriesLaidOut();
    };
    fillHistory(50);
    const std::uint64_t atStart = laidOut();
    frames(40);  // the narration is revealed a character a frame
    const std::size_t narration = game->currentLocation.narrativeInDynamicStrings.size();
    EXPECT_LE(laidOut() - atStart, 50 + narration) << "not anew in each frame of the reveal";
    narrate();
    enter("look");
    const std::uint64_t settled = laidOut();
    frames(100);
    frame(mouseAt({200, 300}, true, true));  // a selection reads the kept layouts too
    frame(mouseAt({300, 320}, false));
    EXPECT_EQ(laidOut(), settled) << "nothing new, nothing laid out";

    const std::size_t shown = panelEntryCount(*game);
    enter("look");
    EXPECT_EQ(laidOut(), settled + (panelEntryCount(*game) - shown)) << "only the new entries";
    struct Change {
        const char* name;
        FrameInput input;
    };
    FrameInput narrower;
    narrower.windowSize = {700, 600};
    for (const Change& change : {Change{"a new width", narrower},
                                 Change{"a new text size", viewKeys({platform::ViewKey::TEXT_LARGER})}}) {
        const std::uint64_t before = laidOut();
        frame(change.input);
        EXPECT_EQ(laidOut(), before + panelEntryCount(*game)) << change.name << " lays every entry out again";
        frames(10);
        EXPECT_EQ(laidOut(), before + panelEntryCount(*game)) << change.name << ", then nothing more";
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
    update(idle);
    EXPECT_FALSE(skipper.wouldLookTheSame(*game, screen, idle)) << "nothing drawn yet";
    for (int i = 0; i < 400; ++i) {
        update(spaceHeld());
        drawFrame(*game, screen, picture.canvas());
        skipper.noteDrawn(*game, screen);
    }
    update(idle);
    drawFrame(*game, screen, picture.canvas());
    skipper.noteDrawn(*game, screen);
    const auto drawn = grab(picture);
    update(idle);
    ASSERT_TRUE(skipper.wouldLookTheSame(*game, screen, idle));
    drawFrame(*game, screen, picture.canvas());  // drawn anyway: the same picture
    EXPECT_EQ(grab(picture), drawn);

    EXPECT_FALSE(skipper.wouldLookTheSame(*game, screen, typing("l")));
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
    update(idle);
    drawn();
    EXPECT_TRUE(changesByItself(*game, screen)) << "the first entry is being revealed";
    const int firstLength = static_cast<int>(game->currentLocation.narrativeInDynamicStrings[0].text.size());
    while (game->revealedCharacters() < firstLength) {
        update(idle);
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
                const FrameInput space = spaceHeld();
                update(space);
                drawn(space);
            }
            update(idle);
            drawn();
        }
        ASSERT_EQ(game->currentInputState, at.state) << at.name;
        const auto shown = grab(picture);
        for (int i = 0; i < 100; ++i) {
            update(idle);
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
        update(enterKey());
        ASSERT_FALSE(skipper.wouldLookTheSame(*game, screen, enterKey()));
        drawFrame(*game, screen, shown.canvas());
        skipper.noteDrawn(*game, screen);
        update(idle);
        if (skipper.wouldLookTheSame(*game, screen, idle)) {
            ++skips;
            drawFrame(*game, screen, skipped.canvas());
            ASSERT_EQ(grab(skipped), grab(shown)) << i;
        }
    }
    EXPECT_EQ(skips, 40);
}

}  // namespace

namespace {

// A story whose game in progress is kept, played in window frames.
struct WindowPlay {
    explicit WindowPlay(const TempDir& dir, platform::Font* font) {
        files = StoryFiles::inFolder(dir.path() / "assets");
        files.progress = dir.path() / "state" / "progress.json";
        screen.font = font;
    }
    void start() {
        session =
            std::make_unique<Session>(startOrResumeGame(files, Console::discard(), 7, ProgressStart::RESUME));
        game = &session->game();
        const platform::Font* font = screen.font;
        screen = Screen();
        screen.font = font;  // a new screen opens on the game's newest text, as the window does
    }
    void frame(const FrameInput& input = {}) {
        updateFrame(*session, screen, input);
        game = &session->game();
        drawFrame(*game, screen, picture.canvas());
    }
    void narrate() {
        for (int i = 0; i < 400; ++i) frame(spaceHeld());
    }
    void enter(const std::string& line) {
        frame(typing(line));
        frame(enterKey());
        narrate();
    }
    StoryFiles files;
    std::unique_ptr<Session> session;
    Game* game = nullptr;  // the session's game
    Screen screen;
    platform::OffscreenCanvas picture{800, 600};
};

TEST_F(FrameTest, AResumedGameDrawsWhatTheWindowShowedWhenItWasLeft) {
    const std::vector<std::vector<std::string>> plays{
        {"look", "i"},     {"help", "look", "talk"}, {"north"}, {"look", "north", "think"}, {"north", "help"},
        {"north", "east"}, {"north", "east", "a"}};
    for (const auto& lines : plays) {
        TempDir dir;
        writeFile(dir.path() / "assets" / "raw.json", loadFixture("story.json").dump());
        WindowPlay left(dir, builtIn);
        left.start();
        left.narrate();
        for (const auto& line : lines) left.enter(line);
        // The picture the player left, with the line a resume adds, scrolled to its end.
        appendEngineNote(*left.game, "Play resumed where you left off. Type restart to begin again.");
        left.frame(viewKeys({platform::ViewKey::BOTTOM}));

        WindowPlay resumed(dir, builtIn);
        resumed.start();
        resumed.frame();
        EXPECT_EQ(resumed.game->currentInputState, AWAITING_USER_INPUT) << lines.back();
        EXPECT_EQ(grab(resumed.picture), grab(left.picture))
            << lines.size() << " lines, the last " << lines.back();
    }
}

TEST_F(FrameTest, UndoInTheWindowShowsTheEarlierPlaceWithItsNewestTextInView) {
    writeFile(dir.path() / "assets" / "raw.json", loadFixture("story.json").dump());
    WindowPlay play(dir, builtIn);
    play.start();
    play.narrate();
    for (const char* line : {"help", "north", "undo"}) play.enter(line);
    EXPECT_EQ(play.game->currentLocation.id, "CAVE_SPAWN_POINT");
    EXPECT_EQ(play.game->currentInputState, AWAITING_USER_INPUT);
    EXPECT_EQ(play.screen.inputBox.text(), "");
    EXPECT_EQ(play.screen.textTop() + play.screen.textHeight, static_cast<int>(play.screen.panelRec.height))
        << "the help text overflows the panel; the view ends at the line saying what was taken back";
    play.enter("north");
    EXPECT_EQ(play.game->currentLocation.id, "MOOR");
    EXPECT_EQ(play.screen.textTop(), static_cast<int>(play.screen.panelRec.y) +
                                         static_cast<int>(play.screen.textPos.y) - play.screen.hiddenHeight)
        << "the new place's text starts at the top of the view";
    ASSERT_LT(play.screen.hiddenEntries, play.game->totalLog.size());
    EXPECT_EQ(play.game->totalLog[play.screen.hiddenEntries].text, ">north")
        << "headed by the echo of the move";
    // Through the gate the key opens: what the key says comes after the echo, in the window and in
    // the game resumed from there.
    play.enter("east");
    ASSERT_EQ(play.game->currentLocation.id, "GATE");
    ASSERT_LT(play.screen.hiddenEntries, play.game->totalLog.size());
    EXPECT_EQ(play.game->totalLog[play.screen.hiddenEntries].text, ">east");
    WindowPlay resumed(dir, builtIn);
    resumed.start();
    resumed.frame();
    ASSERT_LT(resumed.screen.hiddenEntries, resumed.game->totalLog.size());
    EXPECT_EQ(resumed.game->totalLog[resumed.screen.hiddenEntries].text, ">east");
}

}  // namespace

// Every colour the engine draws reaches 4.5:1 against its background in both themes, and the
// story's colours keep their hue; with exact colours they are drawn as written.
TEST(ThemeTest, EveryEngineColourIsReadableInBothThemes) {
    struct Case {
        const char* name;
        Color colour;
    };
    const Case engineColours[] = {
        {"the echo and the prompt", GREEN},
        {"help headings, hits", RED},
        {"the exits line", BROWN},
        {"system lines", GRAY},
        {"a story's gold", {200, 160, 64, 255}},
        {"a story's pale blue", {170, 200, 255, 255}},
    };
    for (const Theme* theme : {&LIGHT_THEME, &DARK_THEME}) {
        const Palette palette{theme, false};
        for (const Case& c : engineColours) {
            const Color shown = palette.shown(c.colour);
            EXPECT_GE(contrastRatio(shown, theme->panel), MIN_CONTRAST) << theme->name << ": " << c.name;
            // The hue is kept: the channels keep their order.
            EXPECT_EQ(shown.r >= shown.g, c.colour.r >= c.colour.g) << theme->name << ": " << c.name;
            EXPECT_EQ(shown.g >= shown.b, c.colour.g >= c.colour.b) << theme->name << ": " << c.name;
        }
        EXPECT_GE(contrastRatio(theme->text, theme->panel), MIN_CONTRAST) << theme->name << ": text";
        EXPECT_GE(contrastRatio(theme->text, theme->selection), MIN_CONTRAST)
            << theme->name << ": selected text";
        EXPECT_GE(contrastRatio(readableOn(theme->boxText, theme->boxBackground), theme->boxBackground),
                  MIN_CONTRAST)
            << theme->name << ": typed text and caret";
        EXPECT_EQ((Palette{theme, true}.shown(GREEN)), GREEN) << theme->name << ": exact colours";
    }
    // A colour already readable is left as it is.
    EXPECT_EQ(readableOn(BLACK, WHITE), BLACK);
    // A terminal's background unknown: readable on black and on white alike.
    for (const Case& c : engineColours) {
        const Color shown = readableOnAnyBackground(c.colour);
        EXPECT_GE(contrastRatio(shown, BLACK), MIN_CONTRAST) << c.name;
        EXPECT_GE(contrastRatio(shown, WHITE), MIN_CONTRAST) << c.name;
    }
}

// F2 switches to the dark theme and back: the panel is dark and the text light.
TEST_F(FrameTest, F2SwitchesBetweenTheLightAndTheDarkTheme) {
    platform::OffscreenCanvas picture(800, 600);
    canvas = &picture.canvas();
    frames(400, true);
    frame(viewKeys({platform::ViewKey::THEME}));
    EXPECT_EQ(screen.palette.theme, &DARK_THEME);
    EXPECT_EQ(picture.pixel(5, 5), DARK_THEME.window);
    EXPECT_EQ(picture.pixel(25, 300), DARK_THEME.panel);
    frame(viewKeys({platform::ViewKey::THEME}));
    EXPECT_EQ(screen.palette.theme, &LIGHT_THEME);
    EXPECT_EQ(picture.pixel(5, 5), LIGHT_THEME.window);
}

// At every window size and text size, the text ends before the scroll bar begins.
TEST_F(FrameTest, TextNeverRunsUnderTheScrollBar) {
    const DynamicString line(std::string(40, 'W') + " " + std::string(300, 'm') + " mmmm wwww mm");
    for (const float width : {480.0f, 500.0f, 537.0f, 640.0f, 801.0f, 1234.0f}) {
        for (const auto key : {platform::ViewKey::TEXT_DEFAULT, platform::ViewKey::TEXT_LARGER}) {
            resize(width, 380);
            frame(viewKeys({key}));
            const float barLeft = screen.panelRec.x + screen.panelRec.width - platform::SCROLL_PANEL_BORDER -
                                  platform::SCROLL_BAR_WIDTH;
            float right = 0;
            for (const PlacedGlyph& g :
                 TextLayout(*screen.font, screen.fontSize, line, screen.textWidth()).placedGlyphs(line))
                right = std::max(right, screen.textLeft() + g.x + g.width);
            EXPECT_LE(right, barLeft) << "window " << width << " wide, text size " << screen.fontSize;
        }
    }
}
