// The frame loop: reveal speed, handing over to the input box, scrolling, and the drawn screen.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "app/WindowMode.h"
#include "game/Game.h"
#include "game/InputHandling.h"
#include "game/MetaCommands.h"
#include "game/Replay.h"
#include "screen/FrameLoop.h"

using nlohmann::json;

namespace {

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
        for (int i = 0; i < n; ++i) frame(FrameInput{false, space, "", 0, {}});
    }
    void setBox(const std::string& line) {
        screen.inputBox.clear();
        std::copy(line.begin(), line.end(), screen.inputBox.textInput.begin());
    }
    void enter(const std::string& line) {
        setBox(line);
        frame(FrameInput{true, false, "", 0, {}});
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
    frame(FrameInput{false, false, "look", 0, {}});
    EXPECT_EQ(box(), "look");
    frame(FrameInput{false, false, "", 1, {}});
    EXPECT_EQ(box(), "loo");
}

TEST_F(FrameTest, SpaceHeldToContinueDoesNotTypeIntoTheBox) {
    for (int i = 0; i < 400; ++i) frame(FrameInput{false, true, " ", 0, {}});  // key repeat types spaces
    EXPECT_EQ(game->currentInputState, AWAITING_USER_INPUT);
    EXPECT_EQ(box(), "");
    frame(FrameInput{false, false, "", 0, {}});         // released
    frame(FrameInput{false, true, "go north", 0, {}});  // a space typed on purpose counts
    EXPECT_EQ(box(), "go north");
}

TEST_F(FrameTest, EnterDuringNarrationEchoesAndRebuffs) {
    enter("");
    EXPECT_EQ(texts(game->playerActionLog()), (std::vector<std::string>{">", "That means nothing here."}));
    EXPECT_EQ(game->currentInputState, DIALOGUE_IN_PROGRESS);
}

TEST_F(FrameTest, TextBufferHoldsAtMost79BytesOfWholeCharacters) {
    frames(400, true);
    frame(FrameInput{false, false, std::string(78, 'x') + "\xC3\xA9" + "y", 0, {}});
    EXPECT_EQ(box(), std::string(78, 'x') + "y");
    frame(FrameInput{false, false, "", 2, {}});
    frame(FrameInput{false, false, "\xC3\xA9", 0, {}});
    EXPECT_EQ(box(), std::string(77, 'x') + "\xC3\xA9");
    frame(FrameInput{false, false, "", 1, {}});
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
    frame(FrameInput{false, false, "", 0, {3.0f, {400, 300}, false, false}});
    EXPECT_FLOAT_EQ(screen.panelScroll.y, bottom + 60.0f);
    frame(FrameInput{false, false, "", 0, {-1e6f, {400, 300}, false, false}});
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
    for (int i = 0; i < 300; ++i) frame({false, true, "", 0, {}});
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
    screen.inputBox.clear();
    std::copy_n("north", 5, screen.inputBox.textInput.begin());
    frame({true, false, "", 0, {}});
    frame();
    capture();  // the move has emptied the action log and hidden earlier text
    for (int i = 0; i < 4; ++i) frame();
    capture();  // the new narration is being revealed
    for (int i = 0; i < 300; ++i) frame({false, true, "", 0, {}});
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
        updateFrame(*game, screen, FrameInput{false, true, "", 0, {}});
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

    EXPECT_FALSE(skipper.wouldLookTheSame(*game, screen, FrameInput{false, false, "l", 0, {}}));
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
    EXPECT_TRUE(changesByItself(*game)) << "the first entry is being revealed";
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
                const FrameInput space{false, true, "", 0, {}};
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
            EXPECT_FALSE(changesByItself(*game)) << at.name;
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
        updateFrame(*game, screen, FrameInput{true, false, "", 0, {}});
        ASSERT_FALSE(skipper.wouldLookTheSame(*game, screen, FrameInput{true, false, "", 0, {}}));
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

namespace {

// A story whose game in progress is kept, played in window frames.
struct WindowPlay {
    explicit WindowPlay(const TempDir& dir, platform::Font* font) {
        files = StoryFiles::inFolder(dir.path() / "assets");
        files.progress = dir.path() / "state" / "progress.json";
        screen.font = font;
    }
    void start() {
        game = startOrResumeGame(files, Console::discard(), 7, ProgressStart::RESUME);
        const platform::Font* font = screen.font;
        screen = Screen();
        screen.font = font;
        screen.followToBottom = true;  // as the window starts
    }
    void frame(const FrameInput& input = {}) {
        updateFrame(*game, screen, input);
        replaceGameIfAsked(game, screen, input);
        drawFrame(*game, screen, picture.canvas());
    }
    void narrate() {
        for (int i = 0; i < 400; ++i) frame(FrameInput{false, true, "", 0, {}});
    }
    void enter(const std::string& line) {
        frame(FrameInput{false, false, line, 0, {}});
        frame(FrameInput{true, false, "", 0, {}});
        narrate();
    }
    StoryFiles files;
    std::unique_ptr<Game> game;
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
        // The picture the player left, with the line a resume adds.
        appendEngineNote(*left.game, "Play resumed where you left off. Type restart to begin again.");
        left.screen.followToBottom = true;
        left.frame();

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
                                         static_cast<int>(play.screen.textPos.y) - play.screen.historyHeight)
        << "the new place's text starts at the top of the view";
}

}  // namespace
