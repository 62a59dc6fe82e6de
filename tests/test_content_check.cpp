// The content check: each broken fixture gives exactly its problem lines; a valid one gives none.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "content/ContentCheck.h"
#include "content/Messages.h"

using nlohmann::json;

namespace {

// Runs checkContent on an already parsed document and renders each problem with formatProblem
// under the fixed file name "raw.json", so every expected line in this file begins "raw.json: ".
// The order of checkContent's result is kept, and the tests compare whole vectors, so an expected
// list must match the checker's order as well as its text.
std::vector<std::string> problemLines(const json& content) {
    std::vector<std::string> lines;
    for (const auto& p : checkContent(content)) lines.push_back(formatProblem("raw.json", p));
    return lines;
}

// Every fixture here gives no error. minimal.json and replies.json give no line at all, while the
// others give only warnings. The expected lists spell out those warnings in full, so any new or
// changed line fails the test.
TEST(ContentCheck, ValidFixturesHaveNoProblems) {
    // Comparing against an empty vector rather than checking a count makes a failure print every
    // unexpected line in its formatted form.
    EXPECT_EQ(problemLines(loadFixture("minimal.json")), std::vector<std::string>{});
    EXPECT_EQ(problemLines(loadFixture("replies.json")), std::vector<std::string>{});
    // words.json's sentence for every ending found is said by a test whose record names three.
    EXPECT_EQ(
        problemLines(loadFixture("words.json")),
        (std::vector<std::string>{"raw.json: /commands/commandArray/6/id: warning: \"UNLOCK\" is not one of "
                                  "the engine's 10 commands; it only answers through location-specific "
                                  "commands",
                                  "raw.json: /messages_gameOverAll: warning: it is said once every ending is "
                                  "reached where there are three or more, and the choices name 1: "
                                  "\"messages_gameOver\" is said instead"}));
    // Stories written before the optional replies existed: only a warning for each missing one.
    for (const char* name : {"story.json", "fight.json"}) {
        // story.json and fight.json share one expected list, in the order noExit, noSuchItem,
        // chooseAnOption. The streamed name tells which fixture failed, since the loop body is
        // otherwise the same for both.
        EXPECT_EQ(
            problemLines(loadFixture(name)),
            (std::vector<std::string>{
                "raw.json: /messages_noExit: warning: optional key is missing: a direction without an "
                "exit gets no reply (only its echo is shown)",
                "raw.json: /messages_noSuchItem: warning: optional key is missing: an inventory letter "
                "with no item gets no reply (only its echo is shown)",
                "raw.json: /messages_chooseAnOption: warning: optional key is missing: a line that picks "
                "no option of a forced choice gets no reply (only its echo is shown)"}))
            << name;
    }
}

// One parameterised case. name becomes the test's suffix through the naming lambda given to each
// instantiation, so it must be unique within its instantiation and made only of letters, digits
// and underscores. lines is the exact, ordered output expected from problemLines.
struct BrokenCase {
    const char* name;
    const char* patch;  // a JSON Patch applied to minimal.json
    std::vector<std::string> lines;
};

// An empty fixture that only fixes the parameter type. Both instantiations run the one TEST_P
// against it, so a case in either list goes through the same load, patch and compare.
class BrokenContent : public testing::TestWithParam<BrokenCase> {};

// Builds the broken document by patching minimal.json with the case's patch, then compares the
// formatted problems with the expected lines, in order.
TEST_P(BrokenContent, ReportsEachProblemWithItsPlace) {
    const BrokenCase& c = GetParam();
    // json::patch returns a patched copy. A "remove" or "replace" whose path does not exist in
    // minimal.json makes it throw, which fails the case before the checker runs. "-" as the last
    // path segment appends to an array, so the appended element's index is the array's old length:
    // the DuplicateItem entry is reported at /items/itemsArray/1.
    const json content = loadFixture("minimal.json").patch(json::parse(c.patch));
    // EXPECT_EQ on whole vectors prints both lists when they differ, showing missing, extra and
    // reordered lines at once.
    EXPECT_EQ(problemLines(content), c.lines);
}

// Prefix shared by the pointers of location problems: "raw.json: " + L + "1/id" builds "raw.json:
// /locations/locationArray/1/id". The first operand is a string literal, so the concatenation
// works only because L is a std::string.
const std::string L = "/locations/locationArray/";

// Each of these cases runs as Cases/BrokenContent.ReportsEachProblemWithItsPlace/<name>. One edit
// may give several lines, as in NoCave, where renaming the start location gives an error and two
// warnings; an empty list asserts that an edit gives none. Some expected texts carry a worked
// value. "0x12345G" is read up to the G, giving 0x12345, shown padded as 0x012345. 99999999999 is
// refused as a shake value because it is larger than 2147483647, the largest signed 32-bit
// integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenContent,
    testing::Values(
        BrokenCase{"ExitIdNotAString",
                   R"([{"op": "replace", "path": "/locations/locationArray/0/directions/0/id", "value": 4}])",
                   {"raw.json: " + L + "0/directions/0/id: error: must be a string (found the number 4)",
                    "raw.json: " + L + "1/id: warning: no exit or choice leads to the location \"HALL\""}},
        BrokenCase{
            "NoExitReplyMissing",
            R"([{"op": "remove", "path": "/messages_noExit"}])",
            {"raw.json: /messages_noExit: warning: optional key is missing: a direction without an exit "
             "gets no reply (only its echo is shown)"}},
        // No INVENTORY command: an inventory letter can never be typed.
        BrokenCase{"NoSuchItemReplyNotNeeded", R"([{"op": "remove", "path": "/messages_noSuchItem"}])", {}},
        BrokenCase{
            "ChooseAnOptionReplyMissing",
            R"([{"op": "remove", "path": "/messages_chooseAnOption"}])",
            {"raw.json: /messages_chooseAnOption: warning: optional key is missing: a line that picks no "
             "option of a forced choice gets no reply (only its echo is shown)"}},
        BrokenCase{
            "NoSuchItemReplyEmpty",
            R"([{"op": "add", "path": "/commands/commandArray/-", "value": {"id": "INVENTORY", "textTriggers": ["i"], "usage": "Items."}},
                       {"op": "replace", "path": "/messages_noSuchItem", "value": []}])",
            {"raw.json: /messages_noSuchItem: error: must hold at least one string (one is drawn at "
             "random)"}},
        BrokenCase{"NoExitReplyNotStrings",
                   R"([{"op": "replace", "path": "/messages_noExit", "value": ["a", 2]}])",
                   {"raw.json: /messages_noExit/1: error: must be a string (found the number 2)"}},
        BrokenCase{"ChooseAnOptionReplyNotAList",
                   R"([{"op": "replace", "path": "/messages_chooseAnOption", "value": "Choose"}])",
                   {"raw.json: /messages_chooseAnOption: error: must be an array (found the string "
                    "\"Choose\")"}},
        // The story's own sentences for the engine's, and the words of items.
        BrokenCase{
            "SentencesInTheStorysWords",
            R"([{"op": "add", "path": "/messages_exits", "value": ["Paths lead {directions}.", "Ways: {directions}"]},
                       {"op": "add", "path": "/messages_notCarried", "value": "No {} on you."},
                       {"op": "add", "path": "/messages_gameOver", "value": "(text-colour:0x00FF00)[Over]: {reached}/{total}"},
                       {"op": "add", "path": "/items/itemsArray/0/nouns", "value": ["bar", "Iron Bar"]},
                       {"op": "add", "path": "/items/itemsArray/0/verbs", "value": ["turn", "unlock"]}])",
            {}},
        BrokenCase{
            "SentenceWithAnUnknownPlaceholder",
            R"([{"op": "add", "path": "/messages_monsterAppears", "value": "A {monstr} appears. {description}"}])",
            {"raw.json: /messages_monsterAppears: error: the placeholder {monstr} is not one this sentence "
             "knows (it knows {monster} {description})"}},
        BrokenCase{
            "TypedWordOnlyWhereTheSentenceHasOne",
            R"([{"op": "add", "path": "/messages_notCarried", "value": "No {item} called {}."},
                       {"op": "add", "path": "/messages_itemUsed", "value": "{} used."}])",
            {"raw.json: /messages_notCarried: error: the placeholder {item} is not one this sentence knows "
             "(it knows {})",
             "raw.json: /messages_itemUsed: error: the placeholder {} is not one this sentence knows (it "
             "knows {item})"}},
        BrokenCase{
            "SentenceListWithBadEntries",
            R"([{"op": "add", "path": "/messages_exits", "value": ["Paths {directions}.", 3, "To the {direction}"]}])",
            {"raw.json: /messages_exits/1: error: must be a string (found the number 3)",
             "raw.json: /messages_exits/2: error: the placeholder {direction} is not one this sentence knows "
             "(it knows {directions})"}},
        BrokenCase{"SentenceListEmpty",
                   R"([{"op": "add", "path": "/messages_itemViewed", "value": []}])",
                   {"raw.json: /messages_itemViewed: error: must hold at least one string (one is drawn at "
                    "random)"}},
        BrokenCase{
            "SentenceNotText",
            R"([{"op": "add", "path": "/messages_gameOver", "value": 5}])",
            {"raw.json: /messages_gameOver: error: must be a string or an array of strings (found the number "
             "5)"}},
        BrokenCase{
            "SentenceWithABadColour",
            R"([{"op": "add", "path": "/messages_speakerTag", "value": "(text-colour:grey)[{character}:]"}])",
            {"raw.json: /messages_speakerTag: error: the colour value \"grey\" is not a hexadecimal number "
             "(0xRRGGBB) that fits a 32-bit integer"}},
        BrokenCase{
            "SentenceKeyTheEngineDoesNotKnow",
            R"([{"op": "add", "path": "/messages_monsterApears", "value": "A {monster}."}])",
            {"raw.json: /messages_monsterApears: warning: \"messages_monsterApears\" is no sentence of the "
             "engine's; the game ignores it"}},
        BrokenCase{"ItemNounsNotWords",
                   R"([{"op": "add", "path": "/items/itemsArray/0/nouns", "value": ["bar", 4, " "]}])",
                   {"raw.json: /items/itemsArray/0/nouns/1: error: must be a string (found the number 4)",
                    "raw.json: /items/itemsArray/0/nouns/2: warning: an empty word is never typed; it names "
                    "nothing"}},
        BrokenCase{
            "ItemVerbsNotAList",
            R"([{"op": "add", "path": "/items/itemsArray/0/verbs", "value": "turn"}])",
            {"raw.json: /items/itemsArray/0/verbs: error: must be an array of strings (found the string "
             "\"turn\")"}},
        // Where a location answers the command itself, the verb gives way there (LOOK, TALK); a
        // move or help never does.
        BrokenCase{
            "ItemVerbHidesAMove",
            R"([{"op": "add", "path": "/items/itemsArray/0/verbs", "value": ["look", "North", "help me"]}])",
            {"raw.json: /items/itemsArray/0/verbs/1: warning: \"north\" is also a trigger of NORTH: while "
             "the item is carried, \"north\" uses the item and never runs NORTH",
             "raw.json: /items/itemsArray/0/verbs/2: warning: \"help\" is also a trigger of HELP: while the "
             "item is carried, \"help me\" uses the item and never runs HELP"}},
        BrokenCase{"MissingStartKey",
                   R"([{"op": "remove", "path": "/gameStartLocation"}])",
                   {"raw.json: /gameStartLocation: error: required key is missing"}},
        BrokenCase{"NoCave",
                   R"([{"op": "replace", "path": "/locations/locationArray/0/id", "value": "CAVE"}])",
                   {"raw.json: /locations/locationArray: error: no location has the id \"CAVE_SPAWN_POINT\", "
                    "where every story starts",
                    "raw.json: " + L +
                        "1/directions/0/destinationID: warning: no location has the id \"CAVE_SPAWN_POINT\"; "
                        "this way leads nowhere",
                    "raw.json: " + L + "0/id: warning: no exit or choice leads to the location \"CAVE\""}},
        BrokenCase{
            "EmptyStockList",
            R"([{"op": "replace", "path": "/randomRebuff", "value": []}])",
            {"raw.json: /randomRebuff: error: must hold at least one string (one is drawn at random)"}},
        BrokenCase{
            "ValueToSetNotBoolean",
            R"([{"op": "replace", "path": "/locations/locationArray/2/location-specific-commands/0/setGlobalFlag/valueToSet", "value": 1}])",
            {"raw.json: " + L +
             "2/location-specific-commands/0/setGlobalFlag/valueToSet: error: must be a boolean (true or "
             "false) (found the number 1)"}},
        BrokenCase{"NpcWithoutLines",
                   R"([{"op": "replace", "path": "/npcs/npcArray/0/dialogue", "value": []}])",
                   {"raw.json: /npcs/npcArray/0/dialogue: error: \"OWL\" stands first in a location and can "
                    "be talked to, but has no line"}},
        BrokenCase{"HandedOutItemWithoutRecord",
                   R"([{"op": "replace", "path": "/initialInventoryLoadout/0/id", "value": "LAMP"}])",
                   {"raw.json: /initialInventoryLoadout/0/id: warning: no item has the id \"LAMP\"",
                    "raw.json: /initialInventoryLoadout/0/id: error: the item \"LAMP\" is handed out but has "
                    "no record; viewing it in the inventory would fail"}},
        BrokenCase{"RequiredItemWithoutUseRule",
                   R"([{"op": "remove", "path": "/items/itemsArray/0/setGlobalFlagOnUse"}])",
                   {"raw.json: /items/itemsArray/0/setGlobalFlagOnUse: error: required key is missing: the "
                    "item \"KEY\" is handed out and will be viewed",
                    "raw.json: /items/itemsArray/0/setGlobalFlagOnUse: error: required key is missing: the "
                    "item \"KEY\" is required for access and will be used",
                    "raw.json: " + L +
                        "1/force_branching_choices/0/conditionFlags/0/DOOR_OPEN: warning: the flag "
                        "\"DOOR_OPEN\" is tested for true, but neither \"globalFlags\" nor anything in play "
                        "makes it true: the condition never holds"}},
        BrokenCase{
            "BadColourValue",
            R"([{"op": "replace", "path": "/locations/locationArray/1/narrative_first_visit", "value": "(text-colour:red)[x]"}])",
            {"raw.json: " + L +
             "1/narrative_first_visit: error: the colour value \"red\" is not a hexadecimal number "
             "(0xRRGGBB) that fits a 32-bit integer"}},
        // Play reads a colour up to the first character that is no hexadecimal digit: these draw
        // another colour than the one written.
        BrokenCase{
            "ColourValueReadInPart",
            R"([{"op": "replace", "path": "/locations/locationArray/1/narrative_first_visit", "value": "(text-colour:0xZZ)[x]"}])",
            {"raw.json: " + L +
             "1/narrative_first_visit: error: the colour value \"0xZZ\" is not 0x and six hexadecimal digits "
             "(0xRRGGBB); it is drawn as 0x000000"}},
        BrokenCase{
            "ColourValueWithALetterPastF",
            R"([{"op": "replace", "path": "/genericHelpMessage", "value": "(text-colour:0x12345G)[x]"}])",
            {"raw.json: /genericHelpMessage: error: the colour value \"0x12345G\" is not 0x and six "
             "hexadecimal digits (0xRRGGBB); it is drawn as 0x012345"}},
        // A flag array given as null holds, as an empty one does.
        BrokenCase{
            "NullConditionFlagsPass",
            R"([{"op": "replace", "path": "/locations/locationArray/1/narrative_conditional/0/conditionFlags", "value": null},
                {"op": "replace", "path": "/locations/locationArray/1/force_branching_choices/0/conditionFlags", "value": null}])",
            {}},
        BrokenCase{
            "BadShakeValue",
            R"([{"op": "replace", "path": "/genericHelpMessage", "value": "(shake-text:99999999999)[x]"}])",
            {"raw.json: /genericHelpMessage: error: the shake value \"99999999999\" is not a whole number "
             "that fits a 32-bit integer"}},
        BrokenCase{
            "SecondColourTagHasNoEffect",
            R"([{"op": "replace", "path": "/genericHelpMessage", "value": "(text-colour:0x112233)[a] (text-colour:0x445566)[b]"}])",
            {"raw.json: /genericHelpMessage: warning: 2 colour tags in one text: only the first one has an "
             "effect"}},
        BrokenCase{
            "ExitToUnknownLocation",
            R"([{"op": "replace", "path": "/locations/locationArray/1/directions/0/destinationID", "value": "VOID"}])",
            {"raw.json: " + L +
             "1/directions/0/destinationID: warning: no location has the id \"VOID\"; this way leads "
             "nowhere"}},
        BrokenCase{
            "ExitIdNotADirection",
            R"([{"op": "add", "path": "/locations/locationArray/1/directions/-", "value": {"id": "north", "destinationID": "CAVE_SPAWN_POINT"}}])",
            {"raw.json: " + L +
             "1/directions/1/id: warning: \"north\" is not NORTH, SOUTH, EAST or WEST; this exit can never "
             "be taken"}},
        BrokenCase{"UpperCaseTrigger",
                   R"([{"op": "add", "path": "/commands/commandArray/0/textTriggers/-", "value": "Look"}])",
                   {"raw.json: /commands/commandArray/0/textTriggers/1: warning: \"Look\" has an upper-case "
                    "letter and never matches: typed lines are lower-cased"}},
        BrokenCase{
            "FlagNeverSet",
            R"([{"op": "replace", "path": "/locations/locationArray/1/narrative_conditional/0/conditionFlags/0", "value": {"GHOST": true}}])",
            {"raw.json: " + L +
             "1/narrative_conditional/0/conditionFlags/0/GHOST: warning: the flag \"GHOST\" is tested but "
             "never set (not in \"globalFlags\" nor set by anything)"}},
        BrokenCase{
            "ChanceOutOfRange",
            R"([{"op": "replace", "path": "/locations/locationArray/1/monsterEncounter/0/chance", "value": 1.5}])",
            {"raw.json: " + L + "1/monsterEncounter/0/chance: warning: 1.5 is outside 0 to 1"}},
        BrokenCase{
            "DuplicateItem",
            R"([{"op": "add", "path": "/items/itemsArray/-", "value": {"id": "KEY", "name": "k", "desc": ""}}])",
            {"raw.json: /items/itemsArray/1/id: warning: the item \"KEY\" is also defined at "
             "/items/itemsArray/0"}},
        BrokenCase{
            "GiftNeverReached",
            R"([{"op": "add", "path": "/npcs/npcArray/0/grant_dialogue_gift", "value": {"timesRequiredToTalk": 2, "item_id": "KEY"}}])",
            {"raw.json: /npcs/npcArray/0/grant_dialogue_gift/timesRequiredToTalk: warning: talk 2 is never "
             "reached: gifts come on talks 1 to 1 (the last line repeats without gifts)"}},
        BrokenCase{
            "UnknownNpc",
            R"([{"op": "add", "path": "/locations/locationArray/1/npcs/-", "value": {"id": "GHOST"}}])",
            {"raw.json: " + L + "1/npcs/0/id: warning: no NPC has the id \"GHOST\""}},
        BrokenCase{"MonsterWithoutRecord",
                   R"([{"op": "replace", "path": "/monsters/monsterArray", "value": []}])",
                   {"raw.json: /monsters/monsterArray: error: must hold a monster record: every encounter "
                    "makes its monster from the first"}},
        BrokenCase{
            "ChoiceWithoutAction",
            R"([{"op": "remove", "path": "/locations/locationArray/1/force_branching_choices/0/action_text"}])",
            {"raw.json: " + L + "1/force_branching_choices/0/action_text: error: required key is missing"}},
        BrokenCase{"NoOneToTalkToAnywhereNeedsTheStockText",
                   R"([{"op": "replace", "path": "/locations/locationArray/0/npcs", "value": []},
                       {"op": "remove", "path": "/messages_noOneToTalkTo"}])",
                   {"raw.json: /messages_noOneToTalkTo: error: required key is missing"}},
        BrokenCase{
            "VocabularyTakesTheEnginesWords",
            R"([{"op": "add", "path": "/commands/commandArray/0/textTriggers/-", "value": "undo"},
                       {"op": "add", "path": "/commands/commandArray/0/textTriggers/-", "value": "restart"},
                       {"op": "add", "path": "/commands/commandArray/0/textTriggers/-", "value": "undo it"}])",
            {"raw.json: /commands/commandArray/0/textTriggers/1: warning: \"undo\" is the engine's own "
             "command in every other story; here it selects LOOK instead, and players cannot undo",
             "raw.json: /commands/commandArray/0/textTriggers/2: warning: \"restart\" is the engine's own "
             "command in every other story; here it selects LOOK instead, and players cannot restart"}},
        // A key the game does not read, such as a misspelt optional one, whose content play would
        // leave out; keys beginning with _ or $ are the author's notes.
        BrokenCase{
            "UnknownKeys",
            R"([{"op": "add", "path": "/items/itemsArray/0/count", "value": 2},
                {"op": "add", "path": "/locations/locationArray/0/narrative_conditonal", "value": []},
                {"op": "add", "path": "/locations/locationArray/0/directions/0/destination", "value": "HALL"},
                {"op": "add", "path": "/_comment", "value": "notes"},
                {"op": "add", "path": "/$schema", "value": "raw.schema.json"},
                {"op": "add", "path": "/locations/locationArray/0/_todo", "value": "more"}])",
            {"raw.json: /items/itemsArray/0/count: warning: \"count\" is no key of an item: the game does "
             "not read it",
             "raw.json: " + L +
                 "0/narrative_conditonal: warning: \"narrative_conditonal\" is no key of a location: the "
                 "game "
                 "does not read it",
             "raw.json: " + L +
                 "0/directions/0/destination: warning: \"destination\" is no key of an exit: the game does "
                 "not read it"}},
        // A condition on a value the flag never has, and a choice's value no location looks for
        // (nor the other way round): the path to the ending is cut, with nothing refused.
        BrokenCase{
            "ConditionsAndEndingsThatNeverHold",
            R"([{"op": "replace", "path": "/items/itemsArray/0/setGlobalFlagOnUse/flagID", "value": "DOOR_OPNE"},
                {"op": "replace", "path": "/locations/locationArray/2/force_narrative_variable_based/0/variableValue", "value": "OUTSIDE"}])",
            {"raw.json: " + L +
                 "1/force_branching_choices/0/conditionFlags/0/DOOR_OPEN: warning: the flag \"DOOR_OPEN\" is "
                 "tested for true, but neither \"globalFlags\" nor anything in play makes it true: the "
                 "condition "
                 "never holds",
             "raw.json: " + L +
                 "1/force_branching_choices/0/save_variable_value: warning: no location's "
                 "\"force_narrative_variable_based\" looks for \"ENDING_TYPE\" equal to \"OUT\": the choice "
                 "sets "
                 "it for nothing",
             "raw.json: " + L +
                 "2/force_narrative_variable_based/0/variableValue: warning: no choice sets \"ENDING_TYPE\" "
                 "to "
                 "\"OUTSIDE\": this entry never runs"}},
        BrokenCase{
            "AllEndingsSentenceWithOneEnding",
            R"([{"op": "add", "path": "/messages_gameOverAll", "value": "All {reached} found!"}])",
            {"raw.json: /messages_gameOverAll: warning: it is said once every ending is reached where "
             "there are three or more, and the choices name 1: \"messages_gameOver\" is said instead"}},
        // Play looks a word up in the commands' id order: "north" selects LOOK, the first, and a
        // word given twice to one command is no conflict.
        BrokenCase{
            "TriggerOfTwoCommands",
            R"([{"op": "add", "path": "/commands/commandArray/2/textTriggers/-", "value": "look"},
                {"op": "add", "path": "/commands/commandArray/0/textTriggers/-", "value": "north"},
                {"op": "add", "path": "/commands/commandArray/1/textTriggers/-", "value": "talk"}])",
            {"raw.json: /commands/commandArray/2/textTriggers/0: warning: \"north\" is also a trigger of "
             "LOOK, which it selects: it never runs NORTH",
             "raw.json: /commands/commandArray/2/textTriggers/1: warning: \"look\" is also a trigger of "
             "LOOK, which it selects: it never runs NORTH"}},
        // The key that opens the hall can only be viewed.
        BrokenCase{
            "AccessKeyThatCanOnlyBeViewed",
            R"([{"op": "replace", "path": "/items/itemsArray/0/setGlobalFlagOnUse/actionType", "value": "view"}])",
            {"raw.json: " + L +
             "1/accessRestriction/itemRequiredToAccess: warning: the item \"KEY\" has the action \"view\", "
             "and "
             "only an item whose action is \"use\" opens a way: this way never opens"}},
        BrokenCase{
            "SeveralProblemsAtOnce",
            R"([{"op": "remove", "path": "/locations/locationArray/0/name"}, {"op": "replace", "path": "/globalFlags/DOOR_OPEN", "value": "no"}])",
            {"raw.json: /globalFlags/DOOR_OPEN: error: must be a boolean (true or false) (found the string "
             "\"no\")",
             "raw.json: " + L + "0/name: error: required key is missing"}}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// What play never reads is never refused: each case is a warning, and the story starts.
INSTANTIATE_TEST_SUITE_P(
    NeverReadInPlay, BrokenContent,
    testing::Values(
        BrokenCase{
            "LocationNeverEnteredWithoutName",
            R"([{"op": "add", "path": "/locations/locationArray/-", "value": {"id": "ATTIC", "narrative_first_visit": "Dust.", "npcs": [], "directions": []}}])",
            {"raw.json: " + L +
                 "3/name: warning: required key is missing (never read in play: play never enters "
                 "this location)",
             "raw.json: " + L + "3/id: warning: no exit or choice leads to the location \"ATTIC\""}},
        BrokenCase{
            "LocationOnlyReachedFromOneNeverEntered",
            R"([{"op": "add", "path": "/locations/locationArray/-", "value": {"id": "ATTIC", "name": "Attic", "narrative_first_visit": "Dust.", "npcs": [], "directions": [{"id": "NORTH", "destinationID": "LOFT"}]}},
                {"op": "add", "path": "/locations/locationArray/-", "value": {"id": "LOFT", "narrative_first_visit": "Hay.", "npcs": 3, "directions": []}}])",
            {"raw.json: " + L +
                 "4/name: warning: required key is missing (never read in play: play never enters "
                 "this location)",
             "raw.json: " + L +
                 "4/npcs: warning: must be an array (found the number 3) (never read in play: play "
                 "never enters this location)",
             "raw.json: " + L + "3/id: warning: no exit or choice leads to the location \"ATTIC\""}},
        BrokenCase{
            "ItemNeverHandedOutWithoutName",
            R"([{"op": "add", "path": "/items/itemsArray/-", "value": {"id": "COIN", "desc": "A coin."}}])",
            {"raw.json: /items/itemsArray/1/name: warning: required key is missing (never read in play: the "
             "item "
             "\"COIN\" is never handed out)"}},
        BrokenCase{
            "CharacterNeverMetWithoutName",
            R"([{"op": "add", "path": "/npcs/npcArray/-", "value": {"id": "GHOST", "desc": "A ghost.", "dialogue": ["Boo."]}}])",
            {"raw.json: /npcs/npcArray/1/name: warning: required key is missing (never read in play: no "
             "location "
             "play enters has \"GHOST\")"}},
        BrokenCase{"LargeLoadoutCount",
                   R"([{"op": "replace", "path": "/initialInventoryLoadout/0/count", "value": 200000}])",
                   {"raw.json: /initialInventoryLoadout/0/count: warning: 200000 copies: start-up makes each "
                    "one, which "
                    "takes long and much memory"}},
        BrokenCase{
            "EntryNoCommandRunsWithoutMessage",
            R"([{"op": "add", "path": "/locations/locationArray/2/location-specific-commands/-", "value": {"id": "NORTH"}}])",
            {"raw.json: " + L +
             "2/location-specific-commands/1/result_message: warning: required key is missing "
             "(never read in play: no command runs a location's entry \"NORTH\")"}},
        BrokenCase{
            "SecondEntryOfAnIdWithoutMessage",
            R"([{"op": "add", "path": "/locations/locationArray/2/location-specific-commands/-", "value": {"id": "LOOK"}}])",
            {"raw.json: " + L +
             "2/location-specific-commands/1/result_message: warning: required key is missing "
             "(never read in play: an earlier entry has the same id and answers instead)"}},
        BrokenCase{
            "SecondExitWithoutDestination",
            R"([{"op": "add", "path": "/locations/locationArray/0/directions/-", "value": {"id": "NORTH"}}])",
            {"raw.json: " + L +
                 "0/directions/1/id: warning: a second exit NORTH; only the first one is ever taken",
             "raw.json: " + L +
                 "0/directions/1/destinationID: warning: required key is missing (never read in "
                 "play: this exit is never taken)"}},
        BrokenCase{"NoStockTextWhenEveryPlaceHasSomeoneToTalkTo",
                   R"([{"op": "add", "path": "/locations/locationArray/1/npcs/-", "value": {"id": "OWL"}},
                {"op": "add", "path": "/locations/locationArray/2/npcs/-", "value": {"id": "OWL"}},
                {"op": "remove", "path": "/messages_noOneToTalkTo"}])",
                   {}},
        BrokenCase{
            "BadColourInALocationName",
            R"([{"op": "replace", "path": "/locations/locationArray/0/name", "value": "(text-colour:red)[Cave]"}])",
            {"raw.json: " + L +
             "0/name: warning: the colour value \"red\" is not a hexadecimal number (0xRRGGBB) "
             "that fits a 32-bit integer; this text is never read as markup"}},
        BrokenCase{
            "BadColourInACharactersDescription",
            R"([{"op": "replace", "path": "/npcs/npcArray/0/desc", "value": "(text-colour:red)[An owl.]"}])",
            {"raw.json: /npcs/npcArray/0/desc: warning: the colour value \"red\" is not a hexadecimal number "
             "(0xRRGGBB) that fits a 32-bit integer; this text is never read as markup"}},
        BrokenCase{
            "BadColourInASecondTag",
            R"([{"op": "replace", "path": "/genericHelpMessage", "value": "(text-colour:0x112233)[a] (text-colour:red)[b]"}])",
            {"raw.json: /genericHelpMessage: warning: 2 colour tags in one text: only the first one has an "
             "effect",
             "raw.json: /genericHelpMessage: warning: the colour value \"red\" is not a hexadecimal number "
             "(0xRRGGBB) that fits a 32-bit integer; only the first colour tag of a text is read"}},
        BrokenCase{
            "BadColourInALocationNeverEntered",
            R"([{"op": "add", "path": "/locations/locationArray/-", "value": {"id": "ATTIC", "name": "Attic", "narrative_first_visit": "(text-colour:red)[Dust].", "npcs": [], "directions": []}}])",
            {"raw.json: " + L + "3/id: warning: no exit or choice leads to the location \"ATTIC\"",
             "raw.json: " + L +
                 "3/narrative_first_visit: warning: the colour value \"red\" is not a hexadecimal "
                 "number (0xRRGGBB) that fits a 32-bit integer (never read in play: play never enters this "
                 "location)"}},
        BrokenCase{"ReplyListNothingDrawsFrom",
                   R"([{"op": "replace", "path": "/messages_noSuchItem", "value": []}])",
                   {"raw.json: /messages_noSuchItem: warning: must hold at least one string (one is drawn at "
                    "random) "
                    "(never read in play: no situation of play draws from this list)"}},
        BrokenCase{
            "ColourTagsOnTwoLinesOfANarration",
            R"([{"op": "replace", "path": "/locations/locationArray/1/narrative_first_visit", "value": "A (text-colour:0xFF0000)[red] hall.\n(text-colour:0x00FF00)[Green] light."}])",
            {}},
        BrokenCase{
            "ControlCharactersInStoryText",
            R"([{"op": "replace", "path": "/locations/locationArray/1/narrative_first_visit", "value": "A hall.\u001b]0;owned\u0007"},
                {"op": "replace", "path": "/npcs/npcArray/0/dialogue/0", "value": "Hoo\u009b2J"}])",
            {"raw.json: " + L +
                 "1/narrative_first_visit: warning: holds the control character U+001B; the "
                 "terminal and script modes show it as U+FFFD",
             "raw.json: /npcs/npcArray/0/dialogue/0: warning: holds the control character U+009B; the "
             "terminal "
             "and script modes show it as U+FFFD"}}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// The sentences a story may give in its own words: the schema knows each with the placeholders it
// allows (its pattern refuses any other), the README lists each with its placeholders and the
// engine's sentence, and every "messages_" key of the schema is one the engine reads.
TEST(Sentences, TheSchemaAndTheReadmeKnowEachOne) {
    // The schema is read as text at run time and parsed. json::parse throws on malformed text,
    // which ends the test at once.
    const json schema = json::parse(readFile(std::filesystem::path(SOURCE_DIR) / "docs/raw.schema.json"));
    const std::string readme = readFile(std::filesystem::path(SOURCE_DIR) / "README.md");
    // at() throws if the key is missing, which ends the test with an exception rather than a
    // failed expectation.
    const json& properties = schema.at("properties");
    // First direction: each sentence the engine knows must appear in the schema, with the built
    // pattern and its description, and in the README's table.
    for (const MessageInfo& info : MESSAGES) {
        const std::string key = messageKey(info);
        // ASSERT, not EXPECT: a missing key stops the test here, because properties.at(key) below
        // would throw.
        ASSERT_TRUE(properties.contains(key)) << key;
        std::string names;
        // Strips the braces from each allowed placeholder and joins the names with "|": {monster}
        // and {description} give "monster|description". A bare {} yields an empty name, so the
        // alternation below can match {} itself.
        for (const std::string& placeholder : allowedPlaceholders(info))
            names += (names.empty() ? "" : "|") + placeholder.substr(1, placeholder.size() - 2);
        // The pattern accepts a string made only of three kinds of piece. The first is any
        // character other than '{'. The second is a '{' not followed by a run of letters, digits
        // or underscores and then a '}', so a lone brace passes. The third is one of the allowed
        // names in braces. With "monster|description", "A {monster}." matches, but "A {monstr}."
        // fails: the lookahead sees "monstr}", and "monstr" is no allowed name. The schema must
        // hold this exact string, character for character.
        const std::string pattern = R"(^(?:[^{]|\{(?![A-Za-z0-9_]*\})|\{(?:)" + names + R"()\})*$)";
        const json& entry = properties.at(key);
        // anyOf[0] is the plain string form and anyOf[1] the array form, whose items carry the
        // same pattern. at() throws if the schema has any other shape.
        EXPECT_EQ(entry.at("anyOf").at(0).at("pattern"), pattern) << key;
        EXPECT_EQ(entry.at("anyOf").at(1).at("items").at("pattern"), pattern) << key;
        // The engine's own sentence must appear somewhere within the schema's description text; it
        // need not be the whole of it.
        EXPECT_NE(entry.at("description").get<std::string>().find(info.engineSentence), std::string::npos)
            << key;

        // The row is found by its key cell, "| `key` |", and only the first such occurrence is
        // looked at.
        const std::size_t row = readme.find("| `" + key + "` |");
        ASSERT_NE(row, std::string::npos) << key << " is not in the README's table";
        // The row runs to the next newline. If the row is the file's last line with no newline,
        // find gives npos and substr clamps the count, taking the rest of the file.
        const std::string line = readme.substr(row, readme.find('\n', row) - row);
        // Each placeholder must appear in backticks, braces included, on that same row.
        for (const std::string& placeholder : allowedPlaceholders(info))
            EXPECT_NE(line.find("`" + placeholder + "`"), std::string::npos) << key << " " << placeholder;
        EXPECT_NE(line.find("`" + std::string(info.engineSentence) + "`"), std::string::npos) << key;
    }
    // Second direction: every schema property whose name starts with "messages_" must be read by
    // the engine, either as a stock text key or as one of MESSAGES.
    for (const auto& [key, value] : properties.items()) {
        // rfind with start position 0 can only match at index 0, so this is a starts-with test;
        // every other key is skipped.
        if (key.rfind("messages_", 0) != 0) continue;
        // The init-capture k = key copies the structured binding into the lambda, because a C++17
        // lambda cannot capture a structured binding directly.
        const bool known =
            std::find(STOCK_TEXT_KEYS.begin(), STOCK_TEXT_KEYS.end(), key) != STOCK_TEXT_KEYS.end() ||
            std::any_of(MESSAGES.begin(), MESSAGES.end(),
                        [&, k = key](const MessageInfo& info) { return messageKey(info) == k; });
        EXPECT_TRUE(known) << key << " is in the schema but the engine does not read it";
    }
}

// Every key the schema names is one the check knows: a document holding each of them, nested as
// the schema nests them, gets no warning about an unknown key.
TEST(ContentCheck, EveryKeyOfTheSchemaIsKnown) {
    const json schema = json::parse(readFile(std::filesystem::path(SOURCE_DIR) / "docs/raw.schema.json"));
    // Builds a sample document from the schema. A $ref is followed into "definitions". A node with
    // "properties" becomes an object holding every property, and a node with "items" becomes an
    // array of one sampled element. Any other node becomes the string "x". It is a std::function
    // so that the lambda can call itself.
    std::function<json(const json&, int)> sample = [&](const json& node, int depth) -> json {
        if (node.contains("$ref")) {
            // Only the text after the last '/' is looked up, and always under "definitions", so a
            // reference elsewhere in the schema would not resolve.
            const std::string ref = node.at("$ref");  // "#/definitions/NAME"
            return sample(schema.at("definitions").at(ref.substr(ref.rfind('/') + 1)), depth + 1);
        }
        // Checked after a $ref is followed, so a definition that refers to itself recurses one
        // level per step and ends in null past depth 20 instead of running without end.
        if (depth > 20) return nullptr;
        if (node.contains("properties")) {
            json object = json::object();
            for (const auto& [key, property] : node.at("properties").items())
                object[key] = sample(property, depth + 1);
            return object;
        }
        // Only a single schema under "items" is handled. One sampled element is enough to reach
        // every key such an element may hold.
        if (node.contains("items")) return json::array({sample(node.at("items"), depth + 1)});
        // Leaves are "x" whatever type the schema asks for, so the check will report type errors.
        // The loop below ignores them and looks only for unknown-key warnings.
        return "x";
    };
    // Sampling starts at the root schema with depth 0; its own properties give the story's
    // top-level keys.
    const json story = sample(schema, 0);
    // Guards against a sampler that stopped short. The choices sit inside a location under
    // locationArray, so their presence shows that nested keys were reached. Without it, the loop
    // below could pass on a near-empty document.
    ASSERT_TRUE(story.at("locations").at("locationArray").at(0).contains("force_branching_choices"));
    // Any message containing "is no key of", the wording of the unknown-key warning, fails the
    // test and prints its pointer.
    for (const Problem& problem : checkContent(story))
        EXPECT_EQ(problem.message.find("is no key of"), std::string::npos)
            << problem.pointer << ": " << problem.message;
}

// The story gets an unreached location with no name, a number for npcs and a bad colour, an item
// with only an id, and a second NORTH exit with no destination. The check reports these only as
// warnings, and start-up must not throw on them either.
TEST(ContentCheck, NeverReadInPlayStillStarts) {
    json story = loadFixture("minimal.json");
    // ATTIC has no name and its npcs is 5, but no exit or choice leads to it, so neither field is
    // ever read.
    story["locations"]["locationArray"].push_back(
        {{"id", "ATTIC"}, {"narrative_first_visit", "(text-colour:red)[Dust]"}, {"npcs", 5}});
    // COIN is never handed out, so its missing name and description are never read.
    story["items"]["itemsArray"].push_back({{"id", "COIN"}});
    // Appended after location 0's existing exits, this second NORTH exit is never taken, so its
    // missing destinationID is never read.
    story["locations"]["locationArray"][0]["directions"].push_back({{"id", "NORTH"}});
    TempDir dir;
    EXPECT_NO_THROW(startGame(dir, story));
}

TEST(ContentCheck, DeepNestingIsAnErrorNotACrash) {
    // Far past the 1000-level limit the checker reports; the test expects that error, both from
    // the check and from start-up, rather than a crash.
    const std::size_t levels = 100000;
    // dump() with no indent writes compact text beginning with '{'. Inserting at index 1 makes
    // "_extra" the first member of the root object, and the trailing ", " separates it from the
    // fixture's first key. This needs the fixture to be a non-empty object.
    std::string text = loadFixture("minimal.json").dump();
    // Under a key of the author's notes, so that the nesting is the only problem.
    text.insert(1, "\"_extra\": {\"deep\": " + std::string(levels, '[') + std::string(levels, ']') + "}, ");
    const json story = json::parse(text);
    // Nested as deep among the locations, it is the same error (and no pass goes down it).
    std::string amongLocations = loadFixture("minimal.json").dump();
    // A compact dump has no space after the colon, so this exact text is found. Inserting just
    // past the '[' makes the nested array the first element of locationArray.
    const std::string list = "\"locationArray\":[";
    amongLocations.insert(amongLocations.find(list) + list.size(),
                          std::string(levels, '[') + std::string(levels, ']') + ",");
    // Only the presence of the nesting error is checked for this document, since a nested array
    // standing as a location may raise other problems as well.
    bool nestingFound = false;
    for (const Problem& problem : checkContent(json::parse(amongLocations)))
        nestingFound = nestingFound || problem.message == "nested deeper than 1000 levels";
    EXPECT_TRUE(nestingFound);
    // The first document must give exactly this one error. Keys beginning with _ are author's
    // notes, so the nesting under _extra is the only thing reported.
    const auto problems = checkContent(story);
    // ASSERT on the count comes first, so problems[0] is read below only when exactly one problem
    // exists.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].severity, Severity::ERROR);
    EXPECT_EQ(problems[0].message, "nested deeper than 1000 levels");
    // The loop adds 998 "/0" segments, one for each level from 4 to 1001. The expected pointer
    // therefore names the first value at level 1001, the first one past the limit of 1000.
    std::string place = "/_extra/deep";  // the root is the first level, "deep" the third
    for (int level = 4; level <= 1001; ++level) place += "/0";
    EXPECT_EQ(problems[0].pointer, place);
    // The game refuses it at start-up with the same error.
    TempDir dir;
    // The unparsed text is written, so start-up reads and parses the same 100000-level document
    // itself.
    writeFile(dir.path() / "assets" / "raw.json", text);
    // The game reads its story from the assets folder inside dir, where raw.json was just written.
    Game game(StoryFiles::inFolder(dir.path() / "assets"), Console::discard());
    // initGame must throw; if it returns, ADD_FAILURE records that the game started. An exception
    // not derived from std::exception would escape this catch and end the test with an error.
    try {
        initGame(game);
        ADD_FAILURE() << "started";
    } catch (const std::exception& e) {
        // Start-up's message must contain the checker's text together with its severity prefix
        // "error: ".
        EXPECT_NE(std::string(e.what()).find("error: nested deeper than 1000 levels"), std::string::npos);
    }
}

// checkSaveRecord checks a record of endings against the content. Each value must be a boolean,
// and each key must be an ending some choice sets. Each ending the content sets must be listed, or
// a warning names the choice that sets it.
TEST(SaveCheck, EndingsAgainstTheContent) {
    // minimal.json serves as the content; the expected lines show its only ending is OUT, set by
    // the first forced choice of location 1.
    const json content = loadFixture("minimal.json");
    std::vector<std::string> lines;
    // The braced list makes a JSON object, since each element is a pair with a string first.
    // nlohmann::json keeps object keys sorted by default, so the keys come as BAD, LOST, OUT,
    // which matches the order of the expected lines. OUT gives no line because the content sets
    // it.
    for (const auto& p : checkSaveRecord(json{{"OUT", false}, {"LOST", false}, {"BAD", 3}}, content)) {
        lines.push_back(formatProblem("save.json", p));
    }
    // BAD gets two lines, the type error and the unreachable-ending warning, so a wrong type does
    // not stop the other check on the same key.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "save.json: /BAD: error: must be a boolean (true or false) (found the number 3)",
                         "save.json: /BAD: warning: no choice of the content sets ENDING_TYPE to \"BAD\"; "
                         "this ending cannot be reached",
                         "save.json: /LOST: warning: no choice of the content sets ENDING_TYPE to \"LOST\"; "
                         "this ending cannot be reached"}));
    lines.clear();
    // An empty record lists no ending, so the content's one ending, OUT, is reported with the
    // pointer of the choice that sets it.
    for (const auto& p : checkSaveRecord(json::object(), content))
        lines.push_back(formatProblem("save.json", p));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "save.json: /OUT: warning: the ending \"OUT\" (set at "
                         "/locations/locationArray/1/force_branching_choices/0/save_variable_value "
                         "in the content) is not listed, so reaching it is never recorded"}));
    // A record that is not an object counts as exactly one error.
    EXPECT_EQ(countErrors(checkSaveRecord(json::array(), content)), 1u);
}

// Malformed or partial documents must come back as problems, never as an exception, and each must
// give at least one error.
TEST(ContentCheck, ArbitraryDocumentsNeverThrow) {
    // The inputs cover a root that is null, an array, a number or a string; a section of the wrong
    // type; command entries that are a number or hold a number as id; and a start location whose
    // npcs is a number and whose directions hold null.
    for (const char* text : {"null", "[]", "3", "\"x\"", "{\"locations\": 1}",
                             "{\"commands\": {\"commandArray\": [1, {\"id\": 2}]}}",
                             "{\"locations\": {\"locationArray\": [{\"id\": \"CAVE_SPAWN_POINT\", \"npcs\": "
                             "7, \"directions\": [null]}]}}"}) {
        EXPECT_NO_THROW(checkContent(json::parse(text))) << text;
        // countErrors must find at least one error-severity problem, so a document that drew only
        // warnings would fail here.
        EXPECT_GT(countErrors(checkContent(json::parse(text))), 0u) << text;
    }
}

}  // namespace
