// Flags, the registry and factories, locations and moves, the starting inventory.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/Story.h"
#include "game/Game.h"
#include "game/GlobalFlags.h"
#include "game/world/Factories.h"
#include "game/world/LocationManager.h"
#include "game/world/components/CanBeTalkedToComponent.h"
#include "game/world/components/IDNameDescComponent.h"
#include "game/world/components/InventoryComponent.h"
#include "game/world/components/ItemRecordComponent.h"
#include "game/world/components/SetFlagOnUseComponent.h"

using nlohmann::json;

namespace {

// Both an empty array and null count as no conditions and pass. Checking goes on after a failure:
// A fails and MISSING is still checked and logged. Every key inside one condition object is
// tested.
TEST(Flags, ConditionsAreAllTestedAndLogged) {
    // The game has empty story files and discards console output. Only its flag map is used.
    Game game(StoryFiles{}, Console::discard());
    // The capture holds the log lines written while it exists.
    LogCapture log;
    game.globalFlagsFromJSON = {{"A", true}, {"B", false}};
    EXPECT_TRUE(checkFlagsArrayAgainstGlobalFlagsJSON(game, readFlagConditions(json::array())));
    EXPECT_TRUE(checkFlagsArrayAgainstGlobalFlagsJSON(game, readFlagConditions(json(nullptr))));
    EXPECT_EQ(log.count("[debug] All flag checks passed for flag array"), 2u);
    // Cleared so that the checks below see only the lines from the next call.
    log.clear();
    EXPECT_FALSE(checkFlagsArrayAgainstGlobalFlagsJSON(
        game, readFlagConditions(json::parse(R"([{"A": false}, {"MISSING": false}])"))));
    EXPECT_TRUE(
        log.contains("[debug] -- Checking flag A. Stored value is true, it must be false. CHECK FAILED."));
    EXPECT_TRUE(log.contains("[debug] Flag MISSING does not exist in global flags map."));
    EXPECT_FALSE(log.contains("[debug] All flag checks passed for flag array"));
    EXPECT_TRUE(checkFlagsArrayAgainstGlobalFlagsJSON(
        game, readFlagConditions(json::parse(R"([{"A": true, "B": false}])"))));
}

// Setting a flag that does not exist creates it. Every call logs, even one that repeats the same
// value.
TEST(Flags, SettingCreatesAndLogs) {
    Game game(StoryFiles{}, Console::discard());
    LogCapture log;
    setGlobalFlagFromJSON(game, "NEW", true);
    setGlobalFlagFromJSON(game, "NEW", true);
    EXPECT_EQ(game.globalFlagsFromJSON.at("NEW"), true);
    EXPECT_EQ(log.count("[debug] Setting global flag NEW to true."), 2u);
}

// Records are found by their string id: a number never matches; moves go to the last record of
// an id, an exit's access restriction and an item come from the first.
TEST(Story, RecordsAreFoundByTheirStringId) {
    // The ids include the number 5, which never matches the string "5". Two records share "5" as
    // their id.
    const Story story = readStory(json::parse(R"({
        "locations": {"locationArray": [{"id": 5, "name": "number"}, {"id": "5", "name": "first"},
                                        {"id": "5", "name": "last"}]},
        "items": {"itemsArray": [{"id": 5, "name": "number"}, {"id": "5", "name": "first"},
                                 {"id": "5", "name": "last"}]}})"));
    EXPECT_EQ(story.firstPlaceWithID("5")->name, "first");
    EXPECT_EQ(story.placeToEnter("5")->name, "last");
    EXPECT_EQ(story.placeToEnter("6"), nullptr);
    EXPECT_EQ(story.item("5")->name, "first");
    EXPECT_EQ(story.item("6"), nullptr);
}

// Each test starts from a fresh copy of the story.json fixture, which it may edit before start().
class WorldTest : public testing::Test {
   protected:
    void start(const json& content) { game = startGame(dir, content); }
    TempDir dir;
    json story = loadFixture("story.json");
    std::unique_ptr<Game> game;
};

// Two items made from one id are separate entities that point at the same record.
// SetFlagOnUseComponent takes its flag from that record.
TEST_F(WorldTest, ItemsFromOneIdAreDistinctAndShareTheRecord) {
    start(story);
    const auto a = Factories::makeItem(game->registry, "LAMP", *game->story);
    const auto b = Factories::makeItem(game->registry, "LAMP", *game->story);
    EXPECT_NE(a, b);
    EXPECT_EQ(game->registry.get<ItemRecordComponent>(a).record,
              game->registry.get<ItemRecordComponent>(b).record);
    EXPECT_EQ(game->registry.get<SetFlagOnUseComponent>(a).flagToSet, "LAMP_LIT");
}

// An id with no record still gives an entity: it has its id and an empty name, a null record and
// no SetFlagOnUseComponent, and a debug line is logged.
TEST_F(WorldTest, ItemWithoutRecordHasOnlyItsId) {
    start(story);
    LogCapture log;
    const auto item = Factories::makeItem(game->registry, "NOTHING", *game->story);
    const auto& ids = game->registry.get<IDNameDescComponent>(item);
    EXPECT_EQ(ids.id, "NOTHING");
    EXPECT_EQ(ids.name, "");
    EXPECT_EQ(game->registry.get<ItemRecordComponent>(item).record, nullptr);
    EXPECT_FALSE(game->registry.all_of<SetFlagOnUseComponent>(item));
    EXPECT_TRUE(log.contains(
        "[debug] No item definition found in raw file. ID=NOTHING. Item created, but data may be missing."));
}

// A second NPC record with the same id gives a second NPC, placed after the first in file order.
// The first keeps its gift map, which grants RING at dialogue iteration 2.
TEST_F(WorldTest, TwoNpcRecordsWithOneIdMakeTwoNpcsInOrder) {
    story["npcs"]["npcArray"].push_back(
        {{"id", "HERMIT"}, {"name", "twin"}, {"desc", ""}, {"dialogue", {"Hi."}}});
    start(story);
    ASSERT_EQ(game->currentLocation.NPCList.size(), 2u);
    EXPECT_EQ(game->registry.get<IDNameDescComponent>(game->currentLocation.NPCList[0]).name, "hermit");
    EXPECT_EQ(game->registry.get<IDNameDescComponent>(game->currentLocation.NPCList[1]).name, "twin");
    EXPECT_EQ(game->registry.get<CanBeTalkedToComponent>(game->currentLocation.NPCList[0])
                  .giftGrantedAtDialogueIterationMap.at(2),
              "RING");
}

// The first place is entered without storing anything, because the visited map holds only places
// the player has left. Its narrative is split into two lines, and the first carries the colour
// 0xAA2222.
TEST_F(WorldTest, FirstMoveStoresNothingAndPlacesThePlayer) {
    start(story);
    EXPECT_EQ(game->currentLocation.id, "CAVE_SPAWN_POINT");
    EXPECT_TRUE(game->visitedLocationsMap.empty());
    EXPECT_EQ(texts(game->currentLocation.narrativeInDynamicStrings),
              (std::vector<std::string>{"You wake in a cold cave.", "Light comes from the north."}));
    EXPECT_EQ(colourOf(game->currentLocation.narrativeInDynamicStrings[0]), 0xAA2222);
}

// An unknown id leaves the current place and the visited map as they were, and logs an error.
TEST_F(WorldTest, MoveToUnknownIdChangesNothing) {
    start(story);
    LogCapture log;
    LocationManager::moveToLocation(*game, "NOWHERE");
    EXPECT_EQ(game->currentLocation.id, "CAVE_SPAWN_POINT");
    EXPECT_TRUE(game->visitedLocationsMap.empty());
    EXPECT_TRUE(log.contains("[error] Failed to find location data for ID: NOWHERE"));
}

// Moving to the current place counts as a revisit. The same NPC entities come back, the animation
// index stays at 1, and no entities are created.
TEST_F(WorldTest, MovingToWhereThePlayerStandsRestoresItUnchanged) {
    start(story);
    game->currentLocation.currentAnimatedStringIndex = 1;
    const auto npcs = game->currentLocation.NPCList;
    const auto entitiesBefore = game->registry.size();
    LogCapture log;
    LocationManager::moveToLocation(*game, "CAVE_SPAWN_POINT");
    EXPECT_TRUE(log.contains("[debug] This location has been visited before."));
    EXPECT_EQ(game->currentLocation.NPCList, npcs);
    EXPECT_EQ(game->currentLocation.currentAnimatedStringIndex, 1u);
    EXPECT_EQ(game->registry.size(), entitiesBefore);
}

// The talk count is kept on the NPC entity. Leaving and coming back restores that same entity, so
// the count survives.
TEST_F(WorldTest, TalkCountsSurviveLeavingAndReturning) {
    start(story);
    const auto hermit = game->currentLocation.NPCList.at(0);
    game->registry.get<CanBeTalkedToComponent>(hermit).currentNumberOfTimesSpokenTo = 1;
    for (const char* id : {"MOOR", "CAVE_SPAWN_POINT"}) {
        LocationManager::moveToLocation(*game, id);
    }
    ASSERT_EQ(game->currentLocation.NPCList.at(0), hermit);
    EXPECT_EQ(game->registry.get<CanBeTalkedToComponent>(hermit).currentNumberOfTimesSpokenTo, 1);
}

// A place refers to its record in the game's story; the store holds only the places the player
// is not at, moved in and out of it.
TEST_F(WorldTest, MovesMovePlacesAndReferToTheSharedStory) {
    start(story);
    const StoryPlace* cave = game->currentLocation.place;
    ASSERT_EQ(cave, game->story->placeToEnter("CAVE_SPAWN_POINT"));
    LocationManager::moveToLocation(*game, "MOOR");
    EXPECT_EQ(game->currentLocation.place, game->story->placeToEnter("MOOR"));
    LocationManager::moveToLocation(*game, "CAVE_SPAWN_POINT");
    EXPECT_EQ(game->currentLocation.place, cave);
    ASSERT_EQ(game->visitedLocationsMap.size(), 1u);
    EXPECT_EQ(game->visitedLocationsMap.count("MOOR"), 1u);

    // A second game of the story shares it instead of reading the file again.
    Game second(game->files, Console::discard());
    second.story = game->story;
    std::filesystem::remove(game->files.content);
    initGame(second);
    EXPECT_EQ(second.currentLocation.place, cave);
}

// A copy of the moor record with new first-visit text is appended. Entering MOOR shows the
// appended copy's text.
TEST_F(WorldTest, LastRecordWithAnIdWins) {
    json second = story["locations"]["locationArray"][1];
    second["narrative_first_visit"] = "The second moor.";
    story["locations"]["locationArray"].push_back(second);
    start(story);
    LocationManager::moveToLocation(*game, "MOOR");
    EXPECT_EQ(game->currentLocation.narrativeInDynamicStrings.at(0).text, "The second moor.");
}

// END_STAY requires ENDING_TYPE=STAY, so the first move there does not end the game and logs that
// no match was found. With FREE set, END_FREE ends the game. Back at END_STAY with STAY set, the
// place is a revisit, so it is not examined again: no game over and a single narrative line.
TEST_F(WorldTest, ForcedNarrativeEndsTheGameOnlyOnTheFirstVisit) {
    start(story);
    LogCapture log;
    auto move = [&](const char* id) { LocationManager::moveToLocation(*game, id); };
    move("END_STAY");  // variable not set yet
    EXPECT_FALSE(game->shouldSetGameOver);
    EXPECT_TRUE(log.contains("[debug] Exact match not found for requested variable ENDING_TYPE=STAY"));
    game->globalVariablesMapFromJSON["ENDING_TYPE"] = "FREE";
    move("END_FREE");
    EXPECT_TRUE(game->shouldSetGameOver);
    EXPECT_EQ(texts(game->currentLocation.narrativeInDynamicStrings),
              (std::vector<std::string>{"The moor opens.", "You are free."}));
    // Reset so that a true value afterwards could only come from the revisit.
    game->shouldSetGameOver = false;
    move("MOOR");
    game->globalVariablesMapFromJSON["ENDING_TYPE"] = "STAY";
    move("END_STAY");  // a revisit: not examined again
    EXPECT_FALSE(game->shouldSetGameOver);
    EXPECT_EQ(game->currentLocation.narrativeInDynamicStrings.size(), 1u);
}

struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};

// One trailing line feed adds no line, while a leading one gives an empty first line. An empty
// text is one empty line, and a carriage return stays in its line. The narrative prepared for a
// place is split the same way.
TEST(Narration, SplitsAtLineFeeds) {
    const std::vector<SplitCase> cases{
        {"x\ny", {"x", "y"}}, {"x\n", {"x"}}, {"\nx", {"", "x"}},       {"x\n\ny", {"x", "", "y"}},
        {"x\n\n", {"x", ""}}, {"", {""}},     {"a\r\nb", {"a\r", "b"}},
    };
    for (const auto& c : cases) {
        // json's dump escapes the line feeds, so the failing text can be read.
        EXPECT_EQ(LocationManager::tokenizeByNewline(c.text), c.lines) << json(c.text).dump();
        MapLocation location;
        location.narrative_first_visit = c.text;
        LocationManager::prepareTextAnimationsForCurrentLocation(location);
        EXPECT_EQ(location.tokenizedNarrativeByNewline, c.lines);
        EXPECT_EQ(texts(location.narrativeInDynamicStrings), c.lines);
    }
}

struct LoadoutCase {
    const char* name;
    json loadout;
    std::vector<std::string> ids;
    std::size_t instantiatingLines;
};

// A count of zero makes nothing, and a count of three makes three entities. Repeated ids keep the
// order of the loadout. Each entity made logs one "Instantiating" line.
TEST_F(WorldTest, StartingInventory) {
    const std::vector<LoadoutCase> cases{
        {"empty", json::array(), {}, 0},
        {"count zero", json::parse(R"([{"id": "LAMP", "count": 0}])"), {}, 0},
        {"count three", json::parse(R"([{"id": "KEY", "count": 3}])"), {"KEY", "KEY", "KEY"}, 3},
        {"repeated ids",
         json::parse(R"([{"id": "KEY", "count": 1}, {"id": "LAMP", "count": 1}, {"id": "KEY", "count": 1}])"),
         {"KEY", "LAMP", "KEY"},
         3},
    };
    for (const auto& c : cases) {
        // The loadout is replaced on each pass, and start() builds a new game from it.
        story["initialInventoryLoadout"] = c.loadout;
        LogCapture log;
        start(story);
        std::vector<std::string> ids;
        for (auto item : game->registry.get<InventoryComponent>(game->playerEntity).itemsInInventory) {
            ids.push_back(game->registry.get<IDNameDescComponent>(item).id);
        }
        EXPECT_EQ(ids, c.ids) << c.name;
        std::size_t lines = 0;
        // Counts only the log lines that begin with the prefix.
        for (const auto& line : log.lines()) lines += line.rfind("[debug] Instantiating ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(lines, c.instantiatingLines) << c.name;
        if (std::string(c.name) == "count three") {
            EXPECT_EQ(log.count("[debug] Instantiating 3 of the player inventory item \"KEY\""), 3u);
        }
    }
}

}  // namespace
