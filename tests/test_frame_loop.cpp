// The frame loop: reveal speed, handing over to the input box, scrolling, and the drawn screen.
#include <cmath>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "main/FrameLoop.h"
#include "main/Game.h"
#include "main/GameState.h"
#include "main/InputHandling.h"
#include "main/TextRenderer.h"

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
        startGame(dir, loadFixture("story.json"));
        textPos = {10, 10};
        font = builtIn;
    }
    void TearDown() override {
        font = nullptr;
        textCanvas = nullptr;
    }
    void frames(int n, bool space = false) {
        for (int i = 0; i < n; ++i) runFrame(FrameInput{false, space, "", 0, {}});
    }
    void enter(const std::string& line) {
        clearTextInput();
        std::copy(line.begin(), line.end(), textInput.begin());
        runFrame(FrameInput{true, false, "", 0, {}});
    }
    static platform::Font* builtIn;
    TempDir dir;
};
platform::Font* FrameTest::builtIn = nullptr;

TEST_F(FrameTest, RevealSpeedAndSpaceBar) {
    frames(1);
    EXPECT_EQ(revealCounter(), 5);
    frames(1, true);
    EXPECT_EQ(revealCounter(), 16);
}

TEST_F(FrameTest, HeldSpaceMovesToTheNextEntryInTheSameFrame) {
    const int firstLength = static_cast<int>(currentLocation.narrativeInDynamicStrings[0].text.size());
    while (revealCounter() / 10 < firstLength) frames(1);
    frames(3);  // released: the finished first entry waits
    EXPECT_EQ(currentLocation.currentAnimatedStringIndex, 0u);
    frames(1, true);
    EXPECT_EQ(currentLocation.currentAnimatedStringIndex, 1u);
    EXPECT_EQ(revealCounter(), 11);
}

TEST_F(FrameTest, LastEntryCompleteHandsOverToTheInputBox) {
    frames(400, true);
    EXPECT_EQ(currentInputState, AWAITING_USER_INPUT);
    runFrame(FrameInput{false, false, "look", 0, {}});
    EXPECT_STREQ(textInput.data(), "look");
    runFrame(FrameInput{false, false, "", 1, {}});
    EXPECT_STREQ(textInput.data(), "loo");
}

TEST_F(FrameTest, SpaceHeldToContinueDoesNotTypeIntoTheBox) {
    for (int i = 0; i < 400; ++i) runFrame(FrameInput{false, true, " ", 0, {}});  // key repeat types spaces
    EXPECT_EQ(currentInputState, AWAITING_USER_INPUT);
    EXPECT_STREQ(textInput.data(), "");
    runFrame(FrameInput{false, false, "", 0, {}});  // released
    runFrame(FrameInput{false, true, "go north", 0, {}});  // a space typed on purpose counts
    EXPECT_STREQ(textInput.data(), "go north");
}

TEST_F(FrameTest, EnterDuringNarrationEchoesAndRebuffs) {
    enter("");
    EXPECT_EQ(texts(playerActionLog()), (std::vector<std::string>{">", "That means nothing here."}));
    EXPECT_EQ(currentInputState, DIALOGUE_IN_PROGRESS);
}

TEST_F(FrameTest, TextBufferHoldsAtMost79BytesOfWholeCharacters) {
    frames(400, true);
    runFrame(FrameInput{false, false, std::string(78, 'x') + "\xC3\xA9" + "y", 0, {}});
    EXPECT_EQ(std::string(textInput.data()), std::string(78, 'x') + "y");
    runFrame(FrameInput{false, false, "", 2, {}});
    runFrame(FrameInput{false, false, "\xC3\xA9", 0, {}});
    EXPECT_EQ(std::string(textInput.data()), std::string(77, 'x') + "\xC3\xA9");
    runFrame(FrameInput{false, false, "", 1, {}});
    EXPECT_EQ(std::string(textInput.data()), std::string(77, 'x'));
}

TEST_F(FrameTest, ContentHeightStaysFiniteAndScrollingWorksAfter10000Lines) {
    frames(400, true);
    for (int i = 0; i < 10000; ++i) {
        clearTextInput();
        std::copy_n("look", 4, textInput.begin());
        frameKeys.enterPressed = true;
        processInput();
        if (i % 500 == 0) frames(1);
    }
    frames(2);
    EXPECT_TRUE(std::isfinite(panelContentRec.height));
    EXPECT_LT(panelContentRec.height, 1e7f);
    const float bottom = panelScroll.y;
    EXPECT_LT(bottom, -100000.0f);
    runFrame(FrameInput{false, false, "", 0, {3.0f, {400, 300}, false, false}});
    EXPECT_FLOAT_EQ(panelScroll.y, bottom + 60.0f);
    runFrame(FrameInput{false, false, "", 0, {-1e6f, {400, 300}, false, false}});
    EXPECT_GE(panelScroll.y, -(panelContentRec.height - 508.0f) - 0.5f);
}

TEST_F(FrameTest, DrawsBackgroundPromptAndColouredNarration) {
    platform::OffscreenCanvas screen(800, 600);
    textCanvas = &screen.canvas();
    frames(30);
    EXPECT_EQ(screen.pixel(5, 5), (Color{245, 245, 245, 255}));
    int green = 0;
    for (int y = 550; y < 566; ++y) {
        for (int x = 10; x < 220; ++x) green += screen.pixel(x, y) == GREEN ? 1 : 0;
    }
    EXPECT_GT(green, 20) << "the prompt is drawn in green at the bottom left";
    frames(400, true);
    int red = 0;
    for (int y = 30; y < 52; ++y) {
        for (int x = 30; x < 400; ++x) {
            const Color c = screen.pixel(x, y);
            red += (c.r > 120 && c.g < 90 && c.b < 90) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10) << "the coloured word of the first line";
    int prompt = 0;
    for (int y = 550; y < 566; ++y) {
        for (int x = 10; x < 220; ++x) prompt += screen.pixel(x, y) == GREEN ? 1 : 0;
    }
    EXPECT_EQ(prompt, 0) << "the input box replaced the prompt";
}

}  // namespace

namespace {

// Plays one scene and returns the frames captured along the way.
std::vector<std::vector<std::uint32_t>> playScene(bool keepLayouts, platform::Font* builtIn) {
    TempDir dir;
    startGame(dir, loadFixture("story.json"));
    textPos = {10, 10};
    font = builtIn;
    setKeepLayouts(keepLayouts);
    platform::OffscreenCanvas screen(800, 600);
    textCanvas = &screen.canvas();
    std::vector<std::vector<std::uint32_t>> frames;
    auto capture = [&] {
        std::vector<std::uint32_t> pixels;
        pixels.reserve(800 * 600);
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                const Color c = screen.pixel(x, y);
                pixels.push_back((static_cast<std::uint32_t>(c.r) << 16) | (c.g << 8) | c.b);
            }
        }
        frames.push_back(std::move(pixels));
    };
    auto frame = [&](FrameInput input = {}) { runFrame(input); };
    for (int i = 0; i < 3000; ++i) {
        std::string text = "Entry " + std::to_string(i) + ": the bracken bends under the wind on the moor";
        if (i % 10 == 0) text = "Entry " + std::to_string(i) + " has (text-colour:0xAA2222)[a red stretch] in it";
        if (i % 97 == 0) text += "\nand a second line, and then a long run of words that has to wrap at the right edge of the panel";
        if (i % 211 == 0) text = "";
        totalLog.emplace_back(text);
    }
    for (int i = 0; i < 300; ++i) frame({false, true, "", 0, {}});
    capture();  // bottom, following the text
    panelScroll.y = 0;
    frame();
    capture();  // top
    panelScroll.y = -panelContentRec.height / 2;
    frame();
    capture();  // middle
    clearTextInput();
    std::copy_n("north", 5, textInput.begin());
    frame({true, false, "", 0, {}});
    frame();
    capture();  // the move has hidden earlier text
    for (int i = 0; i < 4; ++i) frame();
    capture();  // the new narration is being revealed
    textCanvas = nullptr;
    font = nullptr;
    setKeepLayouts(true);
    return frames;
}

TEST_F(FrameTest, KeptLayoutsDrawTheSamePixelsAsLayingOutEverything) {
    const auto kept = playScene(true, builtIn);
    const auto fresh = playScene(false, builtIn);
    ASSERT_EQ(kept.size(), fresh.size());
    const char* names[] = {"bottom", "top", "middle", "after a move", "during a reveal"};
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
    platform::OffscreenCanvas screen(800, 600);
    textCanvas = &screen.canvas();
    const FrameInput idle;
    EXPECT_FALSE(frameWouldLookTheSame(idle)) << "nothing drawn yet";
    for (int i = 0; i < 400; ++i) {
        runFrame(FrameInput{false, true, "", 0, {}});
        noteFrameDrawn();
    }
    runFrame(idle);
    noteFrameDrawn();
    const auto drawn = grab(screen);
    ASSERT_TRUE(frameWouldLookTheSame(idle));
    runFrame(idle);  // drawn anyway: the same picture
    EXPECT_EQ(grab(screen), drawn);
    noteFrameDrawn();

    EXPECT_FALSE(frameWouldLookTheSame(FrameInput{false, false, "l", 0, {}}));
    FrameInput moved;
    moved.mouse.mouse = {100, 100};
    EXPECT_FALSE(frameWouldLookTheSame(moved));
    EXPECT_TRUE(frameWouldLookTheSame(moved)) << "the pointer rests where it was";
    totalLog.emplace_back("something new");
    EXPECT_FALSE(frameWouldLookTheSame(moved));
}

TEST_F(FrameTest, FrameThatScrolledAfterDrawingIsDrawnAgain) {
    platform::OffscreenCanvas screen(800, 600);
    textCanvas = &screen.canvas();
    for (int i = 0; i < 400; ++i) runFrame(FrameInput{false, true, "", 0, {}});
    const FrameInput idle;
    int scrolled = 0;
    for (int i = 0; i < 40; ++i) {
        // Once the text overflows, an Enter frame draws before it follows the text down.
        clearTextInput();
        std::copy_n("look", 4, textInput.begin());
        const float before = panelScroll.y;
        runFrame(FrameInput{true, false, "", 0, {}});
        noteFrameDrawn();
        if (panelScroll.y != before) {
            ++scrolled;
            EXPECT_FALSE(frameWouldLookTheSame(idle)) << i;
        }
        runFrame(idle);
        noteFrameDrawn();
    }
    EXPECT_GT(scrolled, 10);
    const auto settled = grab(screen);
    EXPECT_TRUE(frameWouldLookTheSame(idle));
    runFrame(idle);
    EXPECT_EQ(grab(screen), settled);
}

}  // namespace
