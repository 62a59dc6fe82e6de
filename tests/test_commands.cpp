// Input handling and the command interpreter, driven through a typed line and Enter.
#include <gtest/gtest.h>

#include <sstream>

#include "TestSupport.h"
#include "content/Story.h"
#include "game/CommandInterpreter.h"
#include "game/Commands.h"
#include "game/Game.h"
#include "game/Letters.h"
#include "game/world/components/ExpGainerComponent.h"
#include "game/world/components/IDNameDescComponent.h"
#include "game/world/components/InventoryComponent.h"
#include "util/CommandParser.h"

using nlohmann::json;
using Lines = std::vector<std::string>;

namespace {

// `story` is a fresh copy of story.json for each test and may be edited before start(). start()
// writes it out at that moment, so edits made afterwards do not reach the running game.
class CommandTest : public testing::Test {
   protected:
    void start() { game = startGame(dir, story); }
    Lines actionLog() { return texts(game->playerActionLog()); }
    // What the last command added to the action log.
    Lines typed(const std::string& line) {
        // The log size is recorded first so that only the entries this line adds are returned.
        const std::size_t before = game->playerActionLog().size();
        typeLine(*game, line);
        const Lines all = actionLog();
        // min guards the case where the command shortens the log. A move, for example, leaves only
        // the exits line, as MovingFilesHistoryAndSummarisesExits shows.
        return Lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
    }
    // Returns a reference into `story`, so edits land in the JSON that start() writes. An unknown
    // id throws, so a misspelt location fails the test at once.
    json& location(const std::string& id) {
        for (auto& l : story["locations"]["locationArray"]) {
            if (l["id"] == id) return l;
        }
        throw std::runtime_error("no location " + id);
    }
    TempDir dir;
    json story = loadFixture("story.json");
    std::unique_ptr<Game> game;
};

TEST_F(CommandTest, EchoIsLowerCasedAndGreen) {
    start();
    const Lines out = typed("LOOK");
    EXPECT_EQ(out, (Lines{">look", "Drips fall from the roof."}));
    // The echo is the first entry the line added, and its colour effect is 0x00E430.
    EXPECT_EQ(colourOf(game->playerActionLog()[0]), 0x00E430);
}

struct TypedCase {
    const char* name;
    std::string typed;
    std::string echo;
};

TEST_F(CommandTest, EchoShowsTheLineAsTypedWithoutControlCharacters) {
    start();
    // The expected echoes show that markup is kept as plain text and the line is lower-cased. In
    // the ESC case, 0xC3 is followed by 0x1B, which is not a continuation byte, so 0xC3 becomes
    // U+FFFD, ESC is dropped and "[31m" stays. In the C1 case, C2 9B decodes to U+009B and is
    // dropped, and "2Jb" becomes "2jb". A lone 0x80 becomes U+FFFD, while BEL, DEL and the tab
    // vanish.
    const std::vector<TypedCase> cases{
        {"markup is text", "(shake-text:9)[y]", ">(shake-text:9)[y]"},
        {"a colour tag is text", "(text-colour:0xFF0000)[x] LOOK", ">(text-colour:0xff0000)[x] look"},
        {"a closing bracket", "a] b", ">a] b"},
        {"ESC after a lead byte", "lo\xC3\x1b[31mok", ">lo\xEF\xBF\xBD[31mok"},
        {"a C1 control",
         "a\xC2\x9B"
         "2Jb",
         ">a2jb"},
        {"a stray continuation byte", "a\x80z", ">a\xEF\xBF\xBDz"},
        {"bell, DEL and a tab", "a\x07\x7F\tz", ">az"},
        {"accented letters", "Caf\xC3\xA9", ">caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        const std::size_t before = game->playerActionLog().size();
        typeLine(*game, c.typed);
        const DynamicString& echo = game->playerActionLog().at(before);
        EXPECT_EQ(echo.text, c.echo) << c.name;
        const TextEffectData* colour = findColourEffect(echo);
        ASSERT_NE(colour, nullptr) << c.name;
        EXPECT_EQ(colour->textPos, 0) << c.name;
        // The colour effect spans the whole echo in bytes, so each U+FFFD counts as three.
        EXPECT_EQ(colour->effectRange, static_cast<int>(c.echo.size())) << c.name;
        EXPECT_EQ(colour->colorValue, 0x00E430) << c.name;
    }
}

struct SplitCase {
    const char* line;
    Lines expected;
};

TEST_F(CommandTest, CommandWordAndArgument) {
    // Adds a command THINK whose only trigger is "pick up", and gives the cave a reply for it, to
    // see how the line is split into command and argument.
    story["commands"]["commandArray"].push_back(
        {{"id", "THINK"}, {"textTriggers", {"pick up"}}, {"usage", ""}});
    location("CAVE_SPAWN_POINT")["location-specific-commands"].push_back(
        {{"id", "THINK"}, {"result_message", "Hmm."}});
    start();
    // An empty line still echoes ">" and gets the stock "That means nothing here.". A leading
    // space stops " look" from matching, while "look  around" still runs LOOK.
    const std::vector<SplitCase> cases{
        {"", {">", "That means nothing here."}},
        {"look  around", {">look  around", "Drips fall from the roof."}},
        {" look", {"> look", "That means nothing here."}},
        {"north ", {">north "}},
        {"pick up", {">pick up", "Hmm."}},
    };
    for (const auto& c : cases) {
        // "north " would move the player away from the cave and change the replies the later cases
        // expect, so it is skipped.
        if (std::string(c.line) == "north ") continue;  // a move; covered below
        EXPECT_EQ(typed(c.line), c.expected) << "'" << c.line << "'";
    }
    LogCapture log;
    typed("pick up");
    // The two spaces before "up" in the expected line show that the logged argument is the text
    // from the first space on.
    EXPECT_TRUE(log.contains("[debug] Got argument for command pick up:  up"));
    typed("look  around");
    EXPECT_TRUE(log.contains("[debug] got valid command ID: LOOK"));
}

TEST_F(CommandTest, EmptyTriggerMatchesALeadingSpace) {
    // With an empty trigger added to the first command, a line that begins with a space runs that
    // command; the reply shown is LOOK's.
    story["commands"]["commandArray"][0]["textTriggers"].push_back("");
    start();
    EXPECT_EQ(typed(" whatever"), (Lines{"> whatever", "Drips fall from the roof."}));
}

TEST_F(CommandTest, HelpListsEveryCommand) {
    story["commands"]["commandArray"] = json::parse(R"([
        {"id": "LOOK", "textTriggers": ["look", "l"], "usage": "U"},
        {"id": "HELP", "textTriggers": [], "usage": "Help."}])");
    // The vocabulary is replaced by two commands: LOOK with a usage of "U", and HELP with no
    // triggers.
    start();
    typeLine(*game, "l");  // keep the vocabulary's own help unreachable: use the processPlayerCommand path
    game->playerActionLog().clear();
    // Calls the interpreter directly with the id "HELP" and an empty argument, which bypasses the
    // parser and its triggers.
    processPlayerCommand(*game, "HELP", "");
    const auto& log = game->playerActionLog();
    // For each story command, help lists its name, its usage and its other triggers. HELP has no
    // triggers, so its last line ends without a colon or list. The engine's own commands UNDO,
    // RESTART and QUIT follow, then the fixed keyboard notes.
    EXPECT_EQ(texts(log), (Lines{"You can type these commands:",
                                 "",
                                 "LOOK:",
                                 "U",
                                 "Other ways to use this command are: look, l",
                                 "",
                                 "HELP:",
                                 "Help.",
                                 "Other ways to use this command are",
                                 "",
                                 "To look closely at something you carry, type x, examine or read and a "
                                 "word of its name (x lamp).",
                                 "",
                                 "UNDO:",
                                 "Take back the last thing you typed; again to go further back.",
                                 "",
                                 "RESTART:",
                                 "Start again from the beginning (asks first; the endings you have reached "
                                 "stay recorded).",
                                 "",
                                 "QUIT:",
                                 "Leave the game (asks first).",
                                 "",
                                 "To leave, press Escape or type quit. This game's place is not kept.",
                                 "F2 switches between the light and the dark theme; F3 turns speech "
                                 "on or off, and F4 says what is typed.",
                                 "Ctrl+= and Ctrl+- make the text larger and smaller, Ctrl+0 gives the "
                                 "usual size; F11 fills the screen."}));
    // Entry 2 is "LOOK:", which takes the name colour; its usage line has no colour, and the
    // triggers line is grey. Entry 12 is "UNDO:".
    EXPECT_EQ(colourOf(log[2]), 0xE62937);
    EXPECT_EQ(colourOf(log[3]), -1);
    EXPECT_EQ(colourOf(log[4]), 0x828282);
    EXPECT_EQ(colourOf(log[12]), 0xE62937) << "the engine's own commands follow the story's";
}

struct LocationReplyCase {
    const char* id;
    const char* typed;
    Lines expected;  // the location's own reply is "Here."
};

TEST_F(CommandTest, LocationSpecificRepliesComeInTheirPlace) {
    // Each case reloads the story and gives the cave exactly one location command. The expected
    // lines show where "Here." goes: it replaces the stock text for LOOK and THINK, comes before
    // the narration for RECALL, after the listing for INVENTORY, and before the hermit's line for
    // TALK.
    const std::vector<LocationReplyCase> cases{
        {"LOOK", "look", {">look", "Here."}},
        {"THINK", "think", {">think", "Here."}},
        {"RECALL", "recall", {">recall", "Here.", "You wake in a cold cave.", "Light comes from the north."}},
        {"INVENTORY", "inventory", {">inventory", "a) Lamp b) Iron key ", "Here."}},
        {"TALK", "talk", {">talk", "Here.", "The hermit says:", "Hello."}},
    };
    for (const auto& c : cases) {
        story = loadFixture("story.json");
        location("CAVE_SPAWN_POINT")["location-specific-commands"] =
            json::array({{{"id", c.id}, {"result_message", "Here."}}});
        start();
        EXPECT_EQ(typed(c.typed), c.expected) << c.id;
    }
}

TEST_F(CommandTest, RecallRepeatsTheNarrationWithoutColours) {
    start();
    EXPECT_EQ(typed("recall"), (Lines{">recall", "You wake in a cold cave.", "Light comes from the north."}));
    // The narration itself keeps its colour effect, 0xAA2222, while the recalled copy in the
    // action log has none.
    EXPECT_EQ(colourOf(game->currentLocation.narrativeInDynamicStrings[0]), 0xAA2222);
    EXPECT_EQ(colourOf(game->playerActionLog()[1]), -1);
}

TEST_F(CommandTest, InventoryListingAndViewing) {
    start();
    LogCapture log;
    // Items are labelled by letter in the order of the loadout: the lamp is a and the key is b.
    EXPECT_EQ(typed("i"), (Lines{">i", "a) Lamp b) Iron key "}));
    EXPECT_TRUE(log.contains("[debug] Got player inventory string a) Lamp b) Iron key "));
    // Viewing the lamp sets LAMP_LIT.
    EXPECT_EQ(typed("i a"), (Lines{">i a", "This is a Lamp. A tin lamp.",
                                   "It feels meaningful that you've taken a look at this item."}));
    EXPECT_TRUE(game->globalFlagsFromJSON.at("LAMP_LIT"));
    // The key is not usable for the view action, so an error is logged and GATE_OPEN stays false.
    EXPECT_EQ(typed("i b"),
              (Lines{">i b", "This is a Iron key. Heavy and cold.", "This item can't be used right now."}));
    EXPECT_FALSE(game->globalFlagsFromJSON.at("GATE_OPEN"));
    bool sawError = false;
    for (const auto& l : log.lines())
        sawError |= l.rfind("[error] Item Iron key cannot be used for action type view", 0) == 0;
    EXPECT_TRUE(sawError);
    // With two items, "i c" asks for index 2, which does not exist, and gets no reply beyond the
    // echo; "i ab" is logged as not a single character.
    EXPECT_EQ(typed("i c"), (Lines{">i c"}));
    EXPECT_TRUE(log.contains("[debug] Looking for index 2 of inventory (char value c)"));
    EXPECT_EQ(typed("i ab"), (Lines{">i ab"}));
    EXPECT_TRUE(log.contains("[debug] Argument for command is not a single character."));
}

TEST_F(CommandTest, EmptyInventoryListsAnEmptyLine) {
    story["initialInventoryLoadout"] = json::array();
    start();
    // An empty loadout still gives a listing entry, as an empty line, and an unknown letter gets
    // only the echo.
    EXPECT_EQ(typed("inventory"), (Lines{">inventory", ""}));
    EXPECT_EQ(typed("i zz"), (Lines{">i zz"}));
}

TEST_F(CommandTest, LookAndThinkFallBackToStockTexts) {
    start();
    // Without location-specific replies, LOOK gives the place's own line and THINK gives a stock
    // text.
    EXPECT_EQ(typed("look"), (Lines{">look", "Drips fall from the roof."}));
    EXPECT_EQ(typed("think"), (Lines{">think", "Your mind is quiet."}));
}

TEST_F(CommandTest, TalkThroughLinesAndAGift) {
    // Each talk moves one line further through the hermit's dialogue. The second line gives the
    // ring, which becomes the third item, c, and its notice is coloured 0xE62937.
    start();
    EXPECT_EQ(typed("talk"), (Lines{">talk", "The hermit says:", "Hello."}));
    EXPECT_EQ(colourOf(game->playerActionLog()[1]), 0x828282);
    EXPECT_EQ(typed("talk"),
              (Lines{">talk", "The hermit says:", "Take this ring.", "Ring added to inventory."}));
    EXPECT_EQ(colourOf(game->playerActionLog().back()), 0xE62937);
    LogCapture log;
    EXPECT_EQ(typed("talk"), (Lines{">talk", "The hermit says:", "Go north."}));
    EXPECT_EQ(typed("talk"), (Lines{">talk", "The hermit says:", "Go north."}));
    // After the last line the dialogue repeats it, logging talk index 2 each time.
    EXPECT_EQ(log.count("[debug] NPC dialogue limit reached. Repeating last line. (Talk index: 2)"), 2u);
    EXPECT_EQ(typed("i c"), (Lines{">i c", "This is a Ring. A copper ring.",
                                   "It feels meaningful that you've taken a look at this item."}));
}

TEST_F(CommandTest, OnlyTheFirstNpcAnswersAndNoNpcGivesTheStockText) {
    // Puts CROW before HERMIT in the cave: only the first NPC listed answers. The moor has no NPC,
    // so the stock "No one answers." comes back.
    story["npcs"]["npcArray"].push_back(
        {{"id", "CROW"}, {"name", "crow"}, {"desc", ""}, {"dialogue", {"Caw."}}});
    location("CAVE_SPAWN_POINT")["npcs"] = json::parse(R"([{"id": "CROW"}, {"id": "HERMIT"}])");
    start();
    EXPECT_EQ(typed("talk"), (Lines{">talk", "The crow says:", "Caw."}));
    typed("north");
    EXPECT_EQ(typed("talk"), (Lines{">talk", "No one answers."}));
}

TEST_F(CommandTest, MovingFilesHistoryAndSummarisesExits) {
    // After a move, totalLog holds the narration and every typed exchange up to ">north". The
    // action log holds only the exits summary, coloured 0x7F6A4F, with the exits in the order the
    // moor lists them. placesEntered counts the one arrival, and the input state becomes
    // DIALOGUE_IN_PROGRESS.
    start();
    typed("look");
    typed("north");
    EXPECT_EQ(game->currentLocation.id, "MOOR");
    EXPECT_EQ(texts(game->totalLog), (Lines{"You wake in a cold cave.", "Light comes from the north.",
                                            ">look", "Drips fall from the roof.", ">north"}));
    EXPECT_EQ(actionLog(), (Lines{"There are paths in the following directions: SOUTH, EAST"}));
    EXPECT_EQ(colourOf(game->playerActionLog()[0]), 0x7F6A4F);
    EXPECT_EQ(game->placesEntered, 1u);
    EXPECT_EQ(game->currentInputState, DIALOGUE_IN_PROGRESS);
}

TEST_F(CommandTest, NoExitThatWayDoesNothing) {
    start();
    // With no exit south, only the echo comes back and the player stays; messages_noExit, when the
    // story has it, adds a reply (see below).
    EXPECT_EQ(typed("south"), (Lines{">south"}));
    EXPECT_EQ(game->currentLocation.id, "CAVE_SPAWN_POINT");
}

TEST_F(CommandTest, LowerCaseExitIsListedButNeverTaken) {
    // Direction names parse only in upper case ("north" gives DIR_INVALID in DirectionsFromJson).
    // The lower-case exit is therefore listed under its id, but typing north never follows it,
    // while the EAST exit works.
    location("CAVE_SPAWN_POINT")["directions"] =
        json::parse(R"([{"id": "north", "destinationID": "MOOR"}, {"id": "EAST", "destinationID": "MOOR"}])");
    location("MOOR")["directions"].push_back({{"id", "north"}, {"destinationID", "CAVE_SPAWN_POINT"}});
    start();
    typed("north");
    EXPECT_EQ(game->currentLocation.id, "CAVE_SPAWN_POINT");
    typed("east");
    EXPECT_EQ(game->currentLocation.id, "MOOR");
    EXPECT_EQ(actionLog(), (Lines{"There are paths in the following directions: SOUTH, EAST, north"}));
}

TEST_F(CommandTest, ConditionalNarrativeNeedsItsFlag) {
    start();
    typed("north");
    // The conditional line "Your lamp glows." is absent on the first visit and appears once "i a"
    // has set LAMP_LIT before returning.
    EXPECT_EQ(std::count(game->totalLog.begin(), game->totalLog.end(), DynamicString("Your lamp glows.")), 0);
    typed("south");
    typed("i a");
    typed("north");
    EXPECT_EQ(game->totalLog.back().text, "Your lamp glows.");
}

struct AccessCase {
    const char* name;
    json loadout;
    // Setting the key's actionType to "view" makes the key count as unusable for the gate.
    const char* keyAction;  // the key's "actionType"
    Lines reply;            // to "east" at the moor, after the echo
    const char* whereAfter;
    long keysUsed;  // "Iron key used." lines in the history
};

// Entering the gate east of the moor needs a key whose action is "use". Each key carried is used
// and adds an "Iron key used." line, so two keys give two lines. Without a usable key, the player
// stays on the moor with "The gate is locked." and the history does not grow.
TEST_F(CommandTest, AccessRestriction) {
    const std::vector<AccessCase> cases{
        {"with the key", json::parse(R"([{"id": "KEY", "count": 1}])"), "use", {}, "GATE", 1},
        {"without the key", json::array(), "use", {"The gate is locked."}, "MOOR", 0},
        {"two keys are both used", json::parse(R"([{"id": "KEY", "count": 2}])"), "use", {}, "GATE", 2},
        {"a key only to look at",
         json::parse(R"([{"id": "KEY", "count": 1}])"),
         "view",
         {"The gate is locked."},
         "MOOR",
         0},
    };
    for (const auto& c : cases) {
        story = loadFixture("story.json");
        story["initialInventoryLoadout"] = c.loadout;
        for (auto& item : story["items"]["itemsArray"]) {
            if (item["id"] == "KEY") item["setGlobalFlagOnUse"]["actionType"] = c.keyAction;
        }
        start();
        typed("north");
        const std::size_t history = game->totalLog.size();
        const Lines reply = typed("east");
        EXPECT_EQ(game->currentLocation.id, c.whereAfter) << c.name;
        if (std::string(c.whereAfter) == "MOOR") {
            Lines expected{">east"};
            expected.insert(expected.end(), c.reply.begin(), c.reply.end());
            EXPECT_EQ(reply, expected) << c.name;
            // A refused move leaves totalLog exactly as long as before the attempt.
            EXPECT_EQ(game->totalLog.size(), history) << c.name << ": nothing moved into the history";
        }
        const Lines all = texts(game->totalLog);
        EXPECT_EQ(std::count(all.begin(), all.end(), "Iron key used."), c.keysUsed) << c.name;
    }
}

TEST_F(CommandTest, ForcedChoice) {
    // Adds an option that can never be met ahead of the others. It is skipped, so the viable
    // options are still GO and STAY, labelled a and b.
    location("GATE")["force_branching_choices"].insert(
        location("GATE")["force_branching_choices"].begin(),
        json::parse(
            R"({"id": "HIDDEN", "conditionFlags": [{"NEVER": true}], "choice_text": "Hidden.", "action_text": "", "force_move_to_location": "MOOR"})"));
    start();
    typed("north");
    typed("east");
    EXPECT_TRUE(game->awaitingInputForForcedBranchingDialogue);
    EXPECT_EQ(game->viableForcedBranchingChoicesByID, (Lines{"GO", "STAY"}));
    const Lines narration = texts(game->currentLocation.narrativeInDynamicStrings);
    EXPECT_EQ(Lines(narration.end() - 2, narration.end()), (Lines{"a) Go through.", "b) Stay."}));

    LogCapture log;
    // While a choice is awaited, "ab" and an empty line each log the single-character error, "1"
    // logs an out-of-bounds index, and "look" is not run as a command.
    EXPECT_EQ(typed("ab"), (Lines{">ab"}));
    EXPECT_EQ(typed(""), (Lines{">"}));
    EXPECT_EQ(log.count("[error] Input for branching dialgue must be single character."), 2u);
    EXPECT_EQ(typed("1"), (Lines{">1"}));
    EXPECT_TRUE(log.contains("[error] Index -48 is out of bounds for branching dialogue."));
    EXPECT_EQ(typed("look"), (Lines{">look"}));  // commands are not interpreted
    // Spaces and case around the letter are tolerated: " B " selects option b, STAY, which saves
    // ENDING_TYPE and moves to END_STAY.
    typed(" B ");
    EXPECT_FALSE(game->awaitingInputForForcedBranchingDialogue);
    EXPECT_EQ(game->globalVariablesMapFromJSON.at("ENDING_TYPE"), "STAY");
    EXPECT_TRUE(log.contains("[debug] Saving global variable [ENDING_TYPE] to value STAY"));
    EXPECT_EQ(game->currentLocation.id, "END_STAY");
    EXPECT_EQ(game->totalLog.back().text, "You stay.");
    EXPECT_TRUE(game->shouldSetGameOver);
    // The scene went into the history: the place's text with its options, every line typed at
    // the choice (the letter last), then the choice's text. No arrival steps ran.
    const Lines history = texts(game->totalLog);
    // The last ten history entries are the gate's text, its two options and its exits line, then
    // each line typed while waiting, echoed lower-cased with its spaces kept, and finally the
    // choice's text.
    EXPECT_EQ(Lines(history.end() - 10, history.end()),
              (Lines{"An iron gate stands open.", "a) Go through.", "b) Stay.",
                     "There are paths in the following directions: WEST", ">ab", ">", ">1", ">look", "> b ",
                     "You stay."}));
    EXPECT_EQ(actionLog(), Lines{});
}

struct LettersCase {
    std::size_t index;
    const char* letters;
};

TEST(Letters, PastZComeTwoLettersThenThree) {
    // The labels count in bijective base 26: a to z cover 0 to 25, two letters cover the next 676,
    // so 702 = 26 + 676 is the first three-letter label, "aaa". For example, 27 is "ab".
    for (const auto& c : std::vector<LettersCase>{{0, "a"},
                                                  {1, "b"},
                                                  {25, "z"},
                                                  {26, "aa"},
                                                  {27, "ab"},
                                                  {51, "az"},
                                                  {52, "ba"},
                                                  {701, "zz"},
                                                  {702, "aaa"}}) {
        EXPECT_EQ(letterLabel(c.index), c.letters);
        EXPECT_EQ(indexOfLetterLabel(c.letters), c.index) << c.letters;
    }
    // Rejected inputs include upper case, digits, punctuation, spaces, control bytes, an embedded
    // NUL and a run of nine letters.
    for (const char* notLetters : {"", "{", "a)", "A", "a b", "1", "\x1b", "abcdefghi"})
        EXPECT_EQ(indexOfLetterLabel(notLetters), std::nullopt) << notLetters;
    EXPECT_EQ(indexOfLetterLabel(std::string_view("a\0", 2)), std::nullopt);
    // Up to six letters are offered as a list ending with "or". From seven on they are offered as
    // a range, so 28 gives "a to ab", since index 27 is "ab".
    const std::vector<std::pair<std::size_t, const char*>> offers{
        {1, "a"}, {2, "a or b"}, {3, "a, b or c"}, {6, "a, b, c, d, e or f"}, {7, "a to g"}, {28, "a to ab"}};
    for (const auto& [count, text] : offers) EXPECT_EQ(lettersOnOffer(count), text);
}

TEST_F(CommandTest, MoreThan26ItemsAndOptionsHaveTwoLetters) {
    // Twenty-seven lamps and one key make 28 entries, so the last lamps are y, z and aa, and the
    // key is ab.
    story["initialInventoryLoadout"] =
        json::parse(R"([{"id": "LAMP", "count": 27}, {"id": "KEY", "count": 1}])");
    auto& options = location("GATE")["force_branching_choices"];
    // Each copy is inserted at the front, so the list becomes Way 25 … Way 0, then GO and STAY.
    // That is 28 options, with Way 0 as z, GO as aa and STAY as ab.
    for (int i = 0; i < 26; ++i) {
        json option = options[0];
        option["id"] = "GO" + std::to_string(i);
        option["choice_text"] = "Way " + std::to_string(i) + ".";
        options.insert(options.begin(), option);
    }
    start();
    const std::string listing = typed("i").at(1);
    EXPECT_NE(listing.find("y) Lamp z) Lamp aa) Lamp ab) Iron key "), std::string::npos) << listing;
    EXPECT_EQ(listing.find('{'), std::string::npos);
    EXPECT_EQ(typed("i ab"),
              (Lines{">i ab", "This is a Iron key. Heavy and cold.", "This item can't be used right now."}));
    // Index 28, "ac", is past the last item, so only the echo comes back.
    EXPECT_EQ(typed("i ac"), (Lines{">i ac"}));
    typed("north");
    typed("east");
    const Lines narration = texts(game->currentLocation.narrativeInDynamicStrings);
    EXPECT_EQ(Lines(narration.end() - 3, narration.end()),
              (Lines{"z) Way 0.", "aa) Go through.", "ab) Stay."}));
    // "ac" is past the last option, so the choice is still awaited, and "ab" then picks STAY.
    typed("ac");
    EXPECT_TRUE(game->awaitingInputForForcedBranchingDialogue);
    typed("ab");
    EXPECT_EQ(game->currentLocation.id, "END_STAY");
}

struct ReplyCase {
    const char* key;
    std::vector<std::string> typedLines;  // the last one is the line answered
    Lines reply;                          // what the story's list ["R {}"] adds after the echo
};

TEST_F(CommandTest, OptionalRepliesAnswerOnlyWhenTheStoryHasThem) {
    // Each reply is tried without its key and then with the one-entry template "R {}". Without the
    // key only the echo comes back. With it, noExit leaves "{}" as written, noSuchItem fills it
    // with the typed argument, and chooseAnOption leaves "{}" and appends the letters on offer,
    // "(a or b)".
    const std::vector<ReplyCase> cases{
        {"messages_noExit", {"south"}, {"R {}"}},
        {"messages_noExit", {"north", "north"}, {"R {}"}},
        {"messages_noSuchItem", {"i c"}, {"R c"}},
        {"messages_noSuchItem", {"i zz"}, {"R zz"}},
        {"messages_noSuchItem", {"i moor"}, {"R moor"}},
        {"messages_noSuchItem", {"i (text-colour:0x00ff00)[x]"}, {"R (text-colour:0x00ff00)[x]"}},
        {"messages_chooseAnOption", {"north", "east", "look"}, {"R {} (a or b)"}},
        {"messages_chooseAnOption", {"north", "east", ""}, {"R {} (a or b)"}},
        {"messages_chooseAnOption", {"north", "east", "a)"}, {"R {} (a or b)"}},
        {"messages_chooseAnOption", {"north", "east", "c"}, {"R {} (a or b)"}},
        {"messages_chooseAnOption", {"north", "east", "south"}, {"R {} (a or b)"}},
    };
    for (const auto& c : cases) {
        for (const bool withKey : {false, true}) {
            // The key is erased on both passes, so the pass without the key starts from the plain
            // fixture even though `story` is shared by all cases.
            story.erase(c.key);
            if (withKey) story[c.key] = {"R {}"};
            start();
            Lines out;
            for (const auto& line : c.typedLines) out = typed(line);
            const Lines expected = withKey ? c.reply : Lines{};
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(Lines(out.begin() + 1, out.end()), expected)
                << c.key << " '" << c.typedLines.back() << "'";
        }
    }
}

TEST_F(CommandTest, TypedLettersStayPlainTextInTheNoSuchItemReply) {
    // A template whose own markup colours the first placeholder.
    story["messages_noSuchItem"] = {"No (text-colour:0xAA2222)[{}] here, nor {}."};
    start();
    typed("i (shake-text:3)[q]");
    const DynamicString& reply = game->playerActionLog().back();
    // The typed markup is copied in as plain text at both placeholders. The template's colour
    // effect spans exactly the first copy, so the player's text cannot add effects of its own.
    EXPECT_EQ(reply.text, "No (shake-text:3)[q] here, nor (shake-text:3)[q].");
    const TextEffectData* colour = findColourEffect(reply);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(reply.text.substr(static_cast<std::size_t>(colour->textPos),
                                static_cast<std::size_t>(colour->effectRange)),
              "(shake-text:3)[q]");
}

TEST_F(CommandTest, AReturnVisitListsTheChoiceOnce) {
    // A way back from beyond the gate, and a third option once the ring has been seen.
    location("END_STAY").erase("force_narrative_variable_based");
    // Adds a way back north from END_STAY, and an option c that is offered only once RING_SEEN is
    // set, by viewing the ring.
    location("END_STAY")["directions"] = json::parse(R"([{"id": "NORTH", "destinationID": "GATE"}])");
    location("GATE")["force_branching_choices"].push_back(json::parse(
        R"({"id": "RING", "conditionFlags": [{"RING_SEEN": true}], "choice_text": "Show the ring.", "action_text": "", "force_move_to_location": "END_STAY"})"));
    story["globalFlags"]["RING_SEEN"] = false;
    story["initialInventoryLoadout"].push_back({{"id", "RING"}, {"count", 1}});
    start();
    typed("north");
    typed("east");
    game->currentLocation.currentAnimatedStringIndex = 2;  // the options were being revealed
    typed("b");
    // The ring is the third item, so "i c" views it.
    typed("i c");
    typed("north");
    EXPECT_EQ(game->currentLocation.id, "GATE");
    const Lines expected{"An iron gate stands open.", "a) Go through.", "b) Stay.", "c) Show the ring."};
    // On the return visit the options are rebuilt rather than appended, and c now appears because
    // the ring has been seen.
    EXPECT_EQ(texts(game->currentLocation.narrativeInDynamicStrings), expected);
    EXPECT_EQ(game->viableForcedBranchingChoicesByID, (Lines{"GO", "STAY", "RING"}));
    // The reveal goes on from the line before the options.
    EXPECT_EQ(game->currentLocation.currentAnimatedStringIndex, 0u);
    typed("c");
    typed("north");
    // A second return, after choosing c, gives the same list without duplicates.
    EXPECT_EQ(texts(game->currentLocation.narrativeInDynamicStrings), expected);
}

TEST_F(CommandTest, VariableIsSavedOnlyWithBothKeys) {
    // The first option keeps its move but loses save_variable_value, so choosing it saves no
    // ENDING_TYPE.
    location("GATE")["force_branching_choices"][0].erase("save_variable_value");
    start();
    typed("north");
    typed("east");
    typed("a");
    EXPECT_EQ(game->globalVariablesMapFromJSON.count("ENDING_TYPE"), 0u);
}

TEST_F(CommandTest, ForcedChoiceWithoutOfferedOptionsLeavesPlayFree) {
    // When no option can be offered, an error beginning "[error] Location GATE" is logged, no
    // choice is awaited, and the player can leave west at once.
    for (auto& option : location("GATE")["force_branching_choices"])
        option["conditionFlags"] = json::parse(R"([{"NEVER": true}])");
    start();
    LogCapture log;
    typed("north");
    typed("east");
    EXPECT_FALSE(game->awaitingInputForForcedBranchingDialogue);
    bool errorLogged = false;
    for (const auto& line : log.lines()) errorLogged |= line.rfind("[error] Location GATE", 0) == 0;
    EXPECT_TRUE(errorLogged);
    typed("west");
    EXPECT_EQ(game->currentLocation.id, "MOOR");
}

struct EncounterCase {
    const char* name;
    json encounter;
    bool fightExpected;  // for seed 1
};

TEST_F(CommandTest, MonsterEncounters) {
    // The cases are: an encounter with no chance key, which always starts a fight; chance 1; a
    // negative chance; and an empty list. The last two never start a fight.
    const std::vector<EncounterCase> cases{
        {"always", json::parse(R"([{"setGlobalFlag": {"flagID": "ADDER_DEAD", "valueToSet": true}}])"), true},
        {"chance one", json::parse(R"([{"chance": 1}])"), true},
        {"negative chance", json::parse(R"([{"chance": -0.5}])"), false},
        {"empty list", json::array(), false},
    };
    for (const auto& c : cases) {
        location("MOOR")["monsterEncounter"] = c.encounter;
        start();
        // Reseeding after start() makes the fight's rolls the same on every run.
        game->random.reseed(1);
        LogCapture log;
        typed("north");
        const Lines out = actionLog();
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), "There are paths in the following directions: SOUTH, EAST") << c.name;
        if (!c.fightExpected) {
            EXPECT_EQ(out.size(), 1u) << c.name;
            continue;
        }
        EXPECT_EQ(out.front(), "A adder appears! This is: A grey snake.") << c.name;
        const long attacks = std::count(out.begin(), out.end(), "You attack the monster, hurting it!");
        // Between one and three attacks happen, and the fight ends with exactly one of killed or
        // escaped. Experience grows by 7 only on a kill, and the flag is set only then.
        EXPECT_GE(attacks, 1);
        EXPECT_LE(attacks, 3);
        const bool killed = std::count(out.begin(), out.end(),
                                       "You've killed the monster. You gained 7 experience points.") == 1;
        const bool escaped =
            std::count(out.begin(), out.end(), "The monster got away at the last moment.") == 1;
        EXPECT_NE(killed, escaped) << c.name;
        EXPECT_EQ(game->registry.get<ExpGainerComponent>(game->playerEntity).currentEXP, killed ? 7 : 0);
        if (c.encounter[0].contains("setGlobalFlag")) {
            EXPECT_EQ(game->globalFlagsFromJSON.count("ADDER_DEAD"), killed ? 1u : 0u);
            if (!c.encounter[0].contains("chance")) {
                EXPECT_TRUE(log.contains(
                    "[debug] No monster chance tag specified. 100% chance of monster encounter"));
            }
        }
    }
}

TEST_F(CommandTest, EncounterChanceThresholdIsTruncated) {
    // With "chance" 0.29 the threshold is 28: count rolls over many arrivals with fixed seeds.
    location("MOOR")["monsterEncounter"] = json::parse(R"([{"chance": 0.29}])");
    // A NORTH exit from the moor back to itself makes each "north" a new arrival there.
    location("MOOR")["directions"].push_back({{"id", "NORTH"}, {"destinationID", "MOOR"}});
    start();
    game->random.reseed(7);
    // The first move, from the cave to the moor, happens before the capture, so it is not counted.
    typed("north");
    int fights = 0;
    const int arrivals = 2000;
    LogCapture log;
    for (int i = 0; i < arrivals; ++i) typed("north");
    for (const auto& line : log.lines())
        fights += line == "[debug] Monster encounter chance check (0.29) rolled true." ? 1 : 0;
    // 29 of 101 rolls (0..28) start a fight: about 574 of 2000; 30 of 101 would be about 594.
    EXPECT_NEAR(fights, arrivals * 29 / 101, 60);
    // 0.29 × 100.0 is just below 29 in binary floating point, so the cast gives 28.
    EXPECT_EQ(static_cast<int>(0.29 * 100.0), 28);
}

TEST_F(CommandTest, SameSeedSameFight) {
    // An encounter with no keys always starts a fight, so two runs with seed 42 must give the same
    // action log.
    location("MOOR")["monsterEncounter"] = json::parse(R"([{}])");
    Lines first;
    for (int run = 0; run < 2; ++run) {
        start();
        game->random.reseed(42);
        typed("north");
        if (run == 0)
            first = actionLog();
        else
            EXPECT_EQ(actionLog(), first);
    }
}

TEST_F(CommandTest, UnknownCommandIdIsLoggedAndOfferedToTheLocation) {
    // PRAY is in the story's vocabulary but is not an engine command. An error is logged, and the
    // cave's own PRAY reply still answers.
    story["commands"]["commandArray"].push_back(
        {{"id", "PRAY"}, {"textTriggers", {"pray"}}, {"usage", "Pray."}});
    location("CAVE_SPAWN_POINT")["location-specific-commands"].push_back(
        {{"id", "PRAY"}, {"result_message", "Amen."}});
    start();
    LogCapture log;
    EXPECT_EQ(typed("pray"), (Lines{">pray", "Amen."}));
    EXPECT_TRUE(log.contains("[error] No command enum with value PRAY"));
}

}  // namespace

namespace {

TEST(Vocabulary, ListingAndLookups) {
    // The vocabulary has two LOOK entries and triggers shared across commands. Trigger lookups go
    // to the later entry, and the listing is sorted by id, each id showing the triggers of its
    // last entry. Lookups are case-sensitive, so "LOOK" and "" give nothing.
    json content = json::parse(R"({"commands": {"commandArray": [
        {"id": "LOOK", "textTriggers": ["look", "l"]},
        {"id": "HELP", "textTriggers": ["help", "h"]},
        {"id": "TALK", "textTriggers": ["l", "Look"]},
        {"id": "LOOK", "textTriggers": ["look"]},
        {"id": "EMPTY", "textTriggers": []}]}})");
    std::ostringstream captured;
    CommandParser parser(readStory(content).vocabulary(), Console(captured));
    const std::string listing = captured.str();
    EXPECT_EQ(listing.rfind("key: 0, value:{\"id\":\"LOOK\",\"textTriggers\":[\"look\",\"l\"]}\n", 0), 0u);
    EXPECT_NE(
        listing.find(
            "Command strings loaded.\n[EMPTY] = ; [HELP] =  help h; [LOOK] =  look; [TALK] =  l Look; "),
        std::string::npos);
    EXPECT_EQ(parser.getCommandString("look"), "LOOK");
    EXPECT_EQ(parser.getCommandString("l"), "TALK");  // the later LOOK entry replaced the earlier one
    EXPECT_EQ(parser.getCommandString("Look"), "TALK");
    EXPECT_EQ(parser.getCommandString("LOOK"), "");
    EXPECT_EQ(parser.getCommandString(""), "");
}

TEST(Vocabulary, DirectionsFromJson) {
    // Direction names parse only in upper case; other strings, numbers and null all give
    // DIR_INVALID. playerCommandFromID is case-sensitive too.
    EXPECT_EQ(json("NORTH").get<Direction>(), DIR_NORTH);
    EXPECT_EQ(json("WEST").get<Direction>(), DIR_WEST);
    for (const json& other : {json("north"), json("Up"), json(0), json(nullptr)}) {
        EXPECT_EQ(other.get<Direction>(), DIR_INVALID) << other.dump();
    }
    EXPECT_EQ(playerCommandFromID("LOOK"), PlayerCommand::LOOK);
    EXPECT_FALSE(playerCommandFromID("Look").has_value());
}

}  // namespace
