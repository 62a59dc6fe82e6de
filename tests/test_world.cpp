// Flags, the registry and factories, locations and moves, the starting inventory.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "components/CanBeTalkedToComponent.h"
#include "components/IDNameDescComponent.h"
#include "components/InventoryComponent.h"
#include "components/JSONNodeComponent.h"
#include "components/SetFlagOnUseComponent.h"
#include "core/Factories.h"
#include "main/GameState.h"
#include "main/GlobalFlags.h"
#include "systems/LocationManager.h"

using nlohmann::json;

namespace {

TEST(Flags, ConditionsAreAllTestedAndLogged) {
    resetGameState();
    LogCapture log;
    globalFlagsFromJSON = {{"A", true}, {"B", false}};
    EXPECT_TRUE(checkFlagsArrayAgainstGlobalFlagsJSON(json::array()));
    EXPECT_TRUE(checkFlagsArrayAgainstGlobalFlagsJSON(json(nullptr)));
    EXPECT_EQ(log.count("[debug] All flag checks passed for flag array"), 2u);
    log.clear();
    EXPECT_FALSE(checkFlagsArrayAgainstGlobalFlagsJSON(json::parse(R"([{"A": false}, {"MISSING": false}])")));
    EXPECT_TRUE(log.contains("[debug] -- Checking flag A. Stored value is true, it must be false. CHECK FAILED."));
    EXPECT_TRUE(log.contains("[debug] Flag MISSING does not exist in global flags map."));
    EXPECT_FALSE(log.contains("[debug] All flag checks passed for flag array"));
    EXPECT_TRUE(checkFlagsArrayAgainstGlobalFlagsJSON(json::parse(R"([{"A": true, "B": false}])")));
}

TEST(Flags, SettingCreatesAndLogs) {
    resetGameState();
    LogCapture log;
    setGlobalFlagFromJSON("NEW", true);
    setGlobalFlagFromJSON("NEW", true);
    EXPECT_EQ(globalFlagsFromJSON.at("NEW"), true);
    EXPECT_EQ(log.count("[debug] Setting global flag NEW to true."), 2u);
}

TEST(Flags, FindElementComparesJsonValues) {
    json list = json::parse(R"([{"id": 5}, {"id": "5", "n": 1}, {"id": "5", "n": 2}])");
    EXPECT_EQ(findArrayElementWithKeyValuePair(list, "id", "5").at("n"), 1);
    EXPECT_EQ(&findArrayElementWithKeyValuePair(list, "id", "6"), &list);
    EXPECT_TRUE(checkJSONNodeForElement(list[0], "id"));
    EXPECT_FALSE(checkJSONNodeForElement(list, "id"));
}

class WorldTest : public testing::Test {
protected:
    void start(const json& content) { startGame(dir, content); }
    TempDir dir;
    json story = loadFixture("story.json");
};

TEST_F(WorldTest, ItemsFromOneIdAreDistinctAndShareTheRecord) {
    start(story);
    const auto a = Factories::makeItem(registry, "LAMP", data);
    const auto b = Factories::makeItem(registry, "LAMP", data);
    EXPECT_NE(a, b);
    EXPECT_EQ(registry.get<JSONNodeComponent>(a).dataNode, registry.get<JSONNodeComponent>(b).dataNode);
    EXPECT_EQ(registry.get<SetFlagOnUseComponent>(a).flagToSet, "LAMP_LIT");
}

TEST_F(WorldTest, ItemWithoutRecordHasOnlyItsId) {
    start(story);
    LogCapture log;
    const auto item = Factories::makeItem(registry, "NOTHING", data);
    const auto& ids = registry.get<IDNameDescComponent>(item);
    EXPECT_EQ(ids.id, "NOTHING");
    EXPECT_EQ(ids.name, "");
    EXPECT_EQ(registry.get<JSONNodeComponent>(item).dataNode, nullptr);
    EXPECT_FALSE(registry.all_of<SetFlagOnUseComponent>(item));
    EXPECT_TRUE(log.contains("[debug] No item definition found in raw file. ID=NOTHING. Item created, but data may be missing."));
}

TEST_F(WorldTest, TwoNpcRecordsWithOneIdMakeTwoNpcsInOrder) {
    story["npcs"]["npcArray"].push_back({{"id", "HERMIT"}, {"name", "twin"}, {"desc", ""}, {"dialogue", {"Hi."}}});
    start(story);
    ASSERT_EQ(currentLocation.NPCList.size(), 2u);
    EXPECT_EQ(registry.get<IDNameDescComponent>(currentLocation.NPCList[0]).name, "hermit");
    EXPECT_EQ(registry.get<IDNameDescComponent>(currentLocation.NPCList[1]).name, "twin");
    EXPECT_EQ(registry.get<CanBeTalkedToComponent>(currentLocation.NPCList[0]).giftGrantedAtDialogueIterationMap.at(2), "RING");
    EXPECT_EQ(Factories::makeNPC(registry, "HERMIT", currentLocation, data), entt::null);
}

TEST_F(WorldTest, FirstMoveStoresNothingAndPlacesThePlayer) {
    start(story);
    EXPECT_EQ(currentLocation.id, "CAVE_SPAWN_POINT");
    EXPECT_TRUE(visitedLocationsMap.empty());
    EXPECT_EQ(texts(currentLocation.narrativeInDynamicStrings),
              (std::vector<std::string>{"You wake in a cold cave.", "Light comes from the north."}));
    EXPECT_EQ(colourOf(currentLocation.narrativeInDynamicStrings[0]), 0xAA2222);
}

TEST_F(WorldTest, MoveToUnknownIdChangesNothing) {
    start(story);
    LogCapture log;
    LocationManager::moveToLocation(data, "NOWHERE", currentLocation, visitedLocationsMap, registry,
                                    globalVariablesMapFromJSON, shouldSetGameOver);
    EXPECT_EQ(currentLocation.id, "CAVE_SPAWN_POINT");
    EXPECT_TRUE(visitedLocationsMap.empty());
    EXPECT_TRUE(log.contains("[error] Failed to find location data for ID: NOWHERE"));
}

TEST_F(WorldTest, MovingToWhereThePlayerStandsRestoresItUnchanged) {
    start(story);
    currentLocation.currentAnimatedStringIndex = 1;
    const auto npcs = currentLocation.NPCList;
    const auto entitiesBefore = registry.size();
    LogCapture log;
    LocationManager::moveToLocation(data, "CAVE_SPAWN_POINT", currentLocation, visitedLocationsMap, registry,
                                    globalVariablesMapFromJSON, shouldSetGameOver);
    EXPECT_TRUE(log.contains("[debug] This location has been visited before."));
    EXPECT_EQ(currentLocation.NPCList, npcs);
    EXPECT_EQ(currentLocation.currentAnimatedStringIndex, 1u);
    EXPECT_EQ(registry.size(), entitiesBefore);
}

TEST_F(WorldTest, TalkCountsSurviveLeavingAndReturning) {
    start(story);
    const auto hermit = currentLocation.NPCList.at(0);
    registry.get<CanBeTalkedToComponent>(hermit).currentNumberOfTimesSpokenTo = 1;
    for (const char* id : {"MOOR", "CAVE_SPAWN_POINT"}) {
        LocationManager::moveToLocation(data, id, currentLocation, visitedLocationsMap, registry,
                                        globalVariablesMapFromJSON, shouldSetGameOver);
    }
    ASSERT_EQ(currentLocation.NPCList.at(0), hermit);
    EXPECT_EQ(registry.get<CanBeTalkedToComponent>(hermit).currentNumberOfTimesSpokenTo, 1);
}

TEST_F(WorldTest, LastRecordWithAnIdWins) {
    json second = story["locations"]["locationArray"][1];
    second["narrative_first_visit"] = "The second moor.";
    story["locations"]["locationArray"].push_back(second);
    start(story);
    LocationManager::moveToLocation(data, "MOOR", currentLocation, visitedLocationsMap, registry,
                                    globalVariablesMapFromJSON, shouldSetGameOver);
    EXPECT_EQ(currentLocation.narrativeInDynamicStrings.at(0).text, "The second moor.");
}

TEST_F(WorldTest, ForcedNarrativeEndsTheGameOnlyOnTheFirstVisit) {
    start(story);
    LogCapture log;
    auto move = [](const char* id) {
        LocationManager::moveToLocation(data, id, currentLocation, visitedLocationsMap, registry,
                                        globalVariablesMapFromJSON, shouldSetGameOver);
    };
    move("END_STAY");  // variable not set yet
    EXPECT_FALSE(shouldSetGameOver);
    EXPECT_TRUE(log.contains("[debug] Exact match not found for requested variable ENDING_TYPE=STAY"));
    globalVariablesMapFromJSON["ENDING_TYPE"] = "FREE";
    move("END_FREE");
    EXPECT_TRUE(shouldSetGameOver);
    EXPECT_EQ(texts(currentLocation.narrativeInDynamicStrings), (std::vector<std::string>{"The moor opens.", "You are free."}));
    shouldSetGameOver = false;
    move("MOOR");
    globalVariablesMapFromJSON["ENDING_TYPE"] = "STAY";
    move("END_STAY");  // a revisit: not examined again
    EXPECT_FALSE(shouldSetGameOver);
    EXPECT_EQ(currentLocation.narrativeInDynamicStrings.size(), 1u);
}

struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};

TEST(Narration, SplitsAtLineFeeds) {
    const std::vector<SplitCase> cases{
        {"x\ny", {"x", "y"}}, {"x\n", {"x"}},        {"\nx", {"", "x"}},  {"x\n\ny", {"x", "", "y"}},
        {"x\n\n", {"x", ""}}, {"", {""}},             {"a\r\nb", {"a\r", "b"}},
    };
    for (const auto& c : cases) {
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

TEST_F(WorldTest, StartingInventory) {
    const std::vector<LoadoutCase> cases{
        {"empty", json::array(), {}, 0},
        {"count zero", json::parse(R"([{"id": "LAMP", "count": 0}])"), {}, 0},
        {"count three", json::parse(R"([{"id": "KEY", "count": 3}])"), {"KEY", "KEY", "KEY"}, 3},
        {"repeated ids", json::parse(R"([{"id": "KEY", "count": 1}, {"id": "LAMP", "count": 1}, {"id": "KEY", "count": 1}])"),
         {"KEY", "LAMP", "KEY"}, 3},
    };
    for (const auto& c : cases) {
        story["initialInventoryLoadout"] = c.loadout;
        LogCapture log;
        start(story);
        std::vector<std::string> ids;
        for (auto item : registry.get<InventoryComponent>(playerEntity).itemsInInventory) {
            ids.push_back(registry.get<IDNameDescComponent>(item).id);
        }
        EXPECT_EQ(ids, c.ids) << c.name;
        std::size_t lines = 0;
        for (const auto& line : log.lines()) lines += line.rfind("[debug] Instantiating ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(lines, c.instantiatingLines) << c.name;
        if (std::string(c.name) == "count three") {
            EXPECT_EQ(log.count("[debug] Instantiating 3 of the player inventory item \"KEY\""), 3u);
        }
    }
}

}  // namespace
