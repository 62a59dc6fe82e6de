// The window reading the story aloud: what is said, in which order and when, through a speaker
// that records what it is asked to do.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "game/Game.h"
#include "game/Session.h"
#include "screen/FrameLoop.h"

using platform::InputEvent;
using platform::InputKey;
using platform::ViewKey;

namespace {

// Records "say: <text>" and "stop", in order, in a list the test reads; takes no line once
// `serverGone` is set.
class RecordingSpeaker final : public platform::Speaker {
   public:
    RecordingSpeaker(std::vector<std::string>& heard, const bool& serverGone)
        : heard_(heard), serverGone_(serverGone) {}
    bool say(const std::string& text) override {
        if (serverGone_) return false;
        heard_.push_back("say: " + text);
        return true;
    }
    void stop() override { heard_.push_back("stop"); }

   private:
    std::vector<std::string>& heard_;
    const bool& serverGone_;
};

FrameInput frameWith(std::vector<InputEvent> keys, bool space = false, std::vector<ViewKey> view = {}) {
    FrameInput input;
    input.keys = std::move(keys);
    input.spaceDown = space;
    input.viewKeys = std::move(view);
    return input;
}
InputEvent typed(const std::string& text) {
    return {InputKey::TEXT, text, 0, false, false};
}
InputEvent enterKey() {
    return {InputKey::ENTER, {}, 0, false, false};
}

class SpeechTest : public testing::Test {
   protected:
    void SetUp() override {
        session = std::make_unique<Session>(startGame(dir, loadFixture("story.json")));
        screen.speech = ReadAloud([this](std::string& why) -> std::unique_ptr<platform::Speaker> {
            if (!speechInstalled) {
                why = "no speech here";
                return nullptr;
            }
            return std::make_unique<RecordingSpeaker>(heard, serverGone);
        });
    }
    Game& game() { return session->game(); }
    void frame(const FrameInput& input = {}) { updateFrame(*session, screen, input); }
    // Frames with the space bar held until the game awaits a line.
    void narrate() {
        for (int i = 0; i < 2000 && game().currentInputState != AWAITING_USER_INPUT; ++i)
            frame(frameWith({}, true));
        frame();
    }
    void enter(const std::string& line) {
        frame(frameWith({typed(line), enterKey()}));
        narrate();
    }
    void pressKey(ViewKey key) { frame(frameWith({}, false, {key})); }
    // What the speaker was asked since the last call.
    std::vector<std::string> heardSince() {
        std::vector<std::string> since(heard.begin() + static_cast<std::ptrdiff_t>(read), heard.end());
        read = heard.size();
        return since;
    }

    TempDir dir;
    std::unique_ptr<Session> session;
    Screen screen;
    std::vector<std::string> heard;
    std::size_t read = 0;
    bool speechInstalled = true;
    bool serverGone = false;
};

using Heard = std::vector<std::string>;

TEST_F(SpeechTest, EachLineIsSaidWhenItsRevealBeginsAndWaitsForTheSpaceBar) {
    pressKey(ViewKey::SPEECH);
    EXPECT_EQ(heardSince(), (Heard{"say: Speech on.", "say: You wake in a cold cave."}));
    // The rest of the line's reveal, and the whole line waiting, say nothing more.
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_EQ(heardSince(), Heard{});
    frame(frameWith({}, true));
    EXPECT_EQ(heardSince(), Heard{"say: Light comes from the north."});
}

TEST_F(SpeechTest, AShortPlaySaysTheNarrationTheRepliesAndAChoicesOptionsOnce) {
    screen.speech.turnOn(game());
    narrate();
    EXPECT_EQ(heardSince(), (Heard{"say: Speech on.", "say: You wake in a cold cave.",
                                   "say: Light comes from the north."}));
    // The echo of the line is not said; Enter stops what was still being said.
    enter("look");
    EXPECT_EQ(heardSince(), (Heard{"stop", "say: Drips fall from the roof."}));
    enter("north");
    EXPECT_EQ(heardSince(), (Heard{"stop", "say: Bracken everywhere.",
                                   "say: There are paths in the following directions: SOUTH, EAST"}));
    // What was said before the new place's narration is said first, as it shows above it.
    enter("east");
    EXPECT_EQ(heardSince(),
              (Heard{"stop", "say: Iron key used.", "say: An iron gate stands open.", "say: a) Go through.",
                     "say: b) Stay.", "say: There are paths in the following directions: WEST"}));
}

TEST_F(SpeechTest, TypingStopsTheSpeechAndTheBoxIsSaidWhenAsked) {
    pressKey(ViewKey::SPEECH);
    heardSince();
    pressKey(ViewKey::SAY_BOX);
    EXPECT_EQ(heardSince(), (Heard{"stop", "say: Press SPACE to continue."}));
    narrate();
    heardSince();
    // The held space bar types spaces the empty box refuses: nothing stops.
    frame(frameWith({typed(" ")}, true));
    EXPECT_EQ(heardSince(), Heard{});
    pressKey(ViewKey::SAY_BOX);
    EXPECT_EQ(heardSince(), (Heard{"stop", "say: Nothing typed."}));
    frame(frameWith({typed("lo")}));
    frame(frameWith({typed("ok")}));
    EXPECT_EQ(heardSince(), Heard{"stop"});
    pressKey(ViewKey::SAY_BOX);
    EXPECT_EQ(heardSince(), Heard{"say: look"});
}

TEST_F(SpeechTest, OffNothingIsSaidOnItSaysThePlaceAndUnavailableSpeechIsExplainedInOneLine) {
    narrate();
    enter("look");
    pressKey(ViewKey::SAY_BOX);
    EXPECT_EQ(heard, Heard{});
    // Turned on, the place's narration is said again, not the replies already shown; then off
    // again: silence.
    pressKey(ViewKey::SPEECH);
    EXPECT_EQ(heardSince(), (Heard{"say: Speech on.", "say: You wake in a cold cave.",
                                   "say: Light comes from the north."}));
    pressKey(ViewKey::SPEECH);
    EXPECT_FALSE(screen.speech.on());
    EXPECT_FALSE(screen.speech.chosenOn());
    EXPECT_EQ(heardSince(), Heard{"stop"});
    enter("north");
    EXPECT_EQ(heardSince(), Heard{});
    EXPECT_TRUE(screen.speech.switched());

    speechInstalled = false;
    pressKey(ViewKey::SPEECH);
    EXPECT_FALSE(screen.speech.on());
    EXPECT_EQ(game().playerActionLog().back().text, "Speech is not available: no speech here.");
    EXPECT_TRUE(screen.speech.chosenOn());  // what the settings keep: the player asked for speech
    EXPECT_EQ(heardSince(), Heard{});

    // Speech on, and then its server goes away: speech turns off and the player is told once.
    speechInstalled = true;
    pressKey(ViewKey::SPEECH);
    heardSince();
    serverGone = true;
    enter("look");
    EXPECT_FALSE(screen.speech.on());
    const auto& replies = game().playerActionLog();
    EXPECT_EQ(replies.back().text, "Speech stopped: speech-dispatcher cannot be reached (F3 tries again).");
    EXPECT_NE(replies[replies.size() - 2].text, replies.back().text);
    // The player's choice, which the settings keep, is still speech on.
    EXPECT_TRUE(screen.speech.chosenOn());
}

TEST_F(SpeechTest, AfterUndoOnlyWhereThePlayerIsNowIsSaid) {
    screen.speech.turnOn(game());
    narrate();
    enter("north");
    heardSince();
    enter("undo");
    EXPECT_EQ(heardSince(), (Heard{"stop", "say: Taken back: \"north\". You are at: Cave."}));
}

}  // namespace
