// The words players type: a line read without its sentence punctuation, carried items found by
// their words, lines that act on items, and the engine's sentences in the story's words.
#include <gtest/gtest.h>

#include <set>

#include "TestSupport.h"
#include "game/Game.h"
#include "game/InputHandling.h"
#include "game/ItemWords.h"
#include "game/SaveFile.h"

using nlohmann::json;
using Lines = std::vector<std::string>;

namespace {

// One input line and the text withoutSentencePunctuation should give back for it.
struct PunctuationCase {
    std::string typed;
    std::string read;
};

// Trailing sentence marks and the quotes around a line are removed, straight or curly, together
// with the blanks inside those quotes. An apostrophe inside a word stays. A line made only of
// punctuation is returned whole. Blanks outside any punctuation are kept.
TEST(Words, SentencePunctuationIsLeftAside) {
    const std::vector<PunctuationCase> cases{
        {"look.", "look"},
        {"north!", "north"},
        {"what is this?", "what is this"},
        {"look ?!", "look"},
        {"i a.", "i a"},
        {"\"look\"", "look"},
        {"'look.'", "look"},
        {"\"look\".", "look"},
        {"\u201Clook.\u201D", "look"},
        {"\" look \"", "look"},
        {"shepherd's", "shepherd's"},
        // A line of nothing else stays whole: it may be a trigger.
        {"?", "?"},
        {"...", "..."},
        {"\"\"", "\"\""},
        {"", ""},
        // Blanks alone are read as before.
        {" look", " look"},
        {"north ", "north "},
    };
    // The typed text is quoted in the message so that leading and trailing blanks show.
    for (const auto& c : cases)
        EXPECT_EQ(withoutSentencePunctuation(c.typed), c.read) << "'" << c.typed << "'";
}

// wordsIn lowercases the text and splits it at blanks, hyphens and punctuation. It keeps an
// apostrophe inside a word and reads a curly apostrophe as a straight one. Text of punctuation
// alone yields no words.
TEST(Words, WordsOfAText) {
    EXPECT_EQ(wordsIn("Shepherd's  LANTERN"), (Lines{"shepherd's", "lantern"}));
    EXPECT_EQ(wordsIn("char-cloth, 'dry'."), (Lines{"char", "cloth", "dry"}));
    EXPECT_EQ(wordsIn("ram\u2019s horn"), (Lines{"ram's", "horn"}));
    EXPECT_EQ(wordsIn(" ... "), Lines{});
}

// Each test gets a fresh copy of the words.json fixture in `story`, which it may edit before
// start(). start() builds a new Game in the temporary folder and replaces any earlier one.
class WordsTest : public testing::Test {
   protected:
    void start(const json& save = nullptr) { game = startGame(dir, story, save); }
    // What typing `line` added to the action log, without its echo.
    Lines reply(const std::string& line) {
        // The log size is taken before typing, so only the entries this line adds are returned.
        const std::size_t before = game->playerActionLog().size();
        typeLine(*game, line);
        const Lines all = texts(game->playerActionLog());
        // It skips the old entries plus one for the echoed line. std::min keeps the start inside
        // the log if typing added nothing, so the reply is then empty instead of starting past the
        // end.
        return Lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(before + 1, all.size())), all.end());
    }
    TempDir dir;
    json story = loadFixture("words.json");
    std::unique_ptr<Game> game;
};

// A phrase and the zero-based positions in the carried list that it should select.
struct NamedCase {
    const char* phrase;
    std::vector<std::size_t> positions;
};

// Carried: a) brass lamp (noun "lantern"), b) bone whistle, c) oil lamp, d) iron key, e) a second
// oil lamp.
TEST_F(WordsTest, CarriedItemsByTheirWords) {
    // A fifth carried item, e), is added. "lamp" still gives only 0 and 2: a second item with an
    // id already listed is not reported again.
    story["initialInventoryLoadout"].push_back({{"id", "OIL_LAMP"}, {"count", 1}});
    start();
    // Articles and "my" are ignored, and word order does not matter. Every word must belong to one
    // item, so "brass whistle" finds nothing. A lone letter picks by list letter, and "f" is empty
    // until the horn arrives. A trailing full stop is ignored.
    const std::vector<NamedCase> cases{
        {"lamp", {0, 2}},  // the second oil lamp is the same thing
        {"LAMP", {0, 2}},     {"brass lamp", {0}}, {"lamp brass", {0}},
        {"the lantern", {0}}, {"my lantern", {0}}, {"c", {2}},
        {"a", {0}},           {"f", {}},           {"whistle", {1}},
        {"bone", {1}},        {"key.", {3}},       {"brass whistle", {}},
        {"the", {}},          {"moor", {}},        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(carriedItemsNamed(*game, c.phrase), c.positions) << "'" << c.phrase << "'";
    // Talking twice to the shepherd makes the gift the sixth carried item, position 5.
    reply("talk");
    reply("talk");  // the ram's horn, f)
    for (const char* phrase : {"ram's horn", "ram", "ram\u2019s horn", "horn"})
        EXPECT_EQ(carriedItemsNamed(*game, phrase), (std::vector<std::size_t>{5})) << phrase;
}

// A named typed line and the log entries expected after its echo.
struct LineCase {
    const char* name;
    const char* typed;
    Lines reply;
};

// Without the story's sentences: the engine's own, and the vocabulary keeps every line whose
// words name nothing carried.
TEST_F(WordsTest, LinesAboutCarriedItemsInTheEnginesWords) {
    // Removes every "messages_" key except the six listed, so the engine's own sentences are used
    // for the rest. erase returns the next iterator, so the loop moves on only when nothing was
    // erased.
    for (auto it = story.begin(); it != story.end();) {
        const std::string key = it.key();
        const bool sentence = key.rfind("messages_", 0) == 0 && key != "messages_noSuchItem" &&
                              key != "messages_nothingToLookAt" && key != "messages_noOneToTalkTo" &&
                              key != "messages_nothingToThinkAbout" && key != "messages_noExit" &&
                              key != "messages_chooseAnOption";
        it = sentence ? story.erase(it) : std::next(it);
    }
    // Leaves "i" to the engine by giving the second command only the trigger "inventory".
    story["commands"]["commandArray"][1]["textTriggers"] = {"inventory"};  // "i" is the engine's
    start();
    const Lines lampLines{"This is a brass lamp. A brass lamp, cold.",
                          "It feels meaningful that you've taken a look at this item."};
    const Lines keyLines{"This is a iron key. Long and cold.", "This item can't be used right now."};
    // All cases run in one game in this order, so the state each leaves behind carries over to the
    // next.
    const std::vector<LineCase> cases{
        {"x and a word of the name", "x brass", lampLines},
        {"x where x is the story's LOOK", "x moor", {"Heather and stone."}},
        {"look at where look is the story's LOOK", "look at moor", {"Heather and stone."}},
        {"l at", "l at lantern", lampLines},
        {"examine, owned by the engine", "examine moor", {"You are not carrying anything called \"moor\"."}},
        {"articles left aside in the reply",
         "read the old map",
         {"You are not carrying anything called \"old map\"."}},
        {"use", "use key", keyLines},
        {"i, owned by the engine", "i lantern", lampLines},
        {"i naming nothing", "i moor", {"You are not carrying anything called \"moor\"."}},
        {"inventory naming an item", "inventory lantern", lampLines},
        {"inventory naming nothing", "inventory moor", {"Your pockets hold no moor."}},
        {"two items, one word", "x lamp", {"Which do you mean: a) brass lamp or c) oil lamp?"}},
        {"a verb", "turn key", keyLines},
        {"a verb alone",
         "blow",
         {"This is a bone whistle. Carved from a sheep's bone.",
          "It feels meaningful that you've taken a look at this item."}},
        {"a verb said of an item without it", "turn whistle", {"This item can't be used right now."}},
        {"a verb said of nothing carried", "blow horn", {"You are not carrying anything called \"horn\"."}},
        {"a verb's command with no entry here", "unlock", keyLines},
        {"a looking verb alone", "examine", {"The moor does not follow you."}},
        {"x alone", "x", {"Heather and stone."}},
    };
    for (const auto& c : cases) EXPECT_EQ(reply(c.typed), c.reply) << c.name;
    // The flag comes from looking at the brass lamp by name, for example in the "x brass" case.
    EXPECT_EQ(game->globalFlagsFromJSON["BRASS_SEEN"], true) << "looking at an item by name sets its flag";
}

// At the gate, one move north, the place's own command answers "unlock" with or without an object.
// "turn key" still reaches the key, with text that differs from the reply given elsewhere.
TEST_F(WordsTest, AVerbGivesWayToTheLocationsOwnCommand) {
    start();
    reply("north");
    EXPECT_EQ(reply("unlock"), (Lines{"The gate has no lock; it is tied with twine."}));
    EXPECT_EQ(reply("unlock the gate"), (Lines{"The gate has no lock; it is tied with twine."}));
    EXPECT_EQ(reply("turn key"), (Lines{"The iron key: Long and cold.", "The iron key does nothing here."}));
    // The engine's looking words are not a verb of the place: a word naming a carried item wins.
    story["commands"]["commandArray"].push_back(
        {{"id", "UNLOCK"}, {"textTriggers", {"examine"}}, {"usage", ""}});
    // The game is started again because the edited story only takes effect when it is read.
    start();
    reply("north");
    EXPECT_EQ(reply("examine key"),
              (Lines{"The iron key: Long and cold.", "The iron key does nothing here."}));
    EXPECT_EQ(reply("examine gate"), (Lines{"The gate has no lock; it is tied with twine."}));
}

TEST_F(WordsTest, ASentenceKeepsItsOwnColourOrTakesTheEngines) {
    start();
    reply("talk");
    const auto& log = game->playerActionLog();
    // The speaker tag is the second entry from the end: the tag, then the line that is spoken.
    const std::size_t tag = log.size() - 2;
    EXPECT_EQ(log[tag].text, "The shepherd:");
    EXPECT_EQ(colourOf(log[tag]), 0x8888FF) << "the story's own colour";
    reply("talk");
    EXPECT_EQ(log.back().text, "The shepherd gives you the ram's horn.");
    EXPECT_EQ(colourOf(log.back()), 0xE62937) << "the engine's red, as the sentence has no colour";
    // Without messages_speakerTag, the engine's tag "The shepherd says:" is used, in grey
    // 0x828282.
    story.erase("messages_speakerTag");
    start();
    reply("talk");
    EXPECT_EQ(texts(game->playerActionLog()).at(game->playerActionLog().size() - 2), "The shepherd says:");
    EXPECT_EQ(colourOf(game->playerActionLog()[game->playerActionLog().size() - 2]), 0x828282);
}

TEST_F(WordsTest, ASentenceIsDrawnFromTheStorysList) {
    story["messages_exits"] = {"Paths: {directions}.", "Ways {directions}."};
    // A WEST exit gives the place three directions, so the list shows two commas joined by "and".
    story["locations"]["locationArray"][1]["directions"].push_back(
        {{"id", "WEST"}, {"destinationID", "GATE"}});
    start();
    // A fixed seed makes the choice between the two sentences repeatable. Ten arrivals must show
    // both of them.
    game->random.reseed(7);
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        // The moves alternate north and south, and the last log entry is recorded only after each
        // move north.
        reply(i % 2 == 0 ? "north" : "south");
        if (i % 2 == 0) seen.insert(texts(game->playerActionLog()).back());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Paths: south, north and west.", "Ways south, north and west."}));
}

TEST_F(WordsTest, EveryEndingFoundInTheStorysWords) {
    // Three endings in the record, two reached: the third is every one.
    const json save{{"STAY", false}, {"EAST", true}, {"WEST", true}};
    auto playToTheEnd = [&] {
        start(save);
        // Two moves north and option a reach an ending, and that sets shouldSetGameOver.
        for (const char* line : {"north", "north", "a"}) reply(line);
        ASSERT_TRUE(game->shouldSetGameOver);
        // The game-over text only appears once runGameOverStep has run.
        runGameOverStep(*game);
    };
    playToTheEnd();
    EXPECT_EQ(texts(game->currentLocation.narrativeInDynamicStrings).back(), "Every ending found: 3 of 3.");
    // With messages_gameOverAll erased, the engine's own sentence for all endings is shown.
    story.erase("messages_gameOverAll");
    playToTheEnd();
    EXPECT_EQ(texts(game->currentLocation.narrativeInDynamicStrings).back(),
              "Game over. You have found all the secrets and reached all three possible endings. Great job!");
}

}  // namespace
