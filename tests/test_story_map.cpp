// The story map: what it shows of a story (read back from the DOT it writes), where it places the
// locations, the drawn formats, and stories it must draw although they are broken.
#include <cgraph.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "TestSupport.h"
#include "app/StoryMap.h"

using nlohmann::json;

namespace {

struct GraphCloser {
    void operator()(Agraph_t* graph) const { agclose(graph); }
};

std::string attribute(void* object, const char* name) {
    const char* value = agget(object, const_cast<char*>(name));
    return value == nullptr ? "" : value;
}

// One arrow as the DOT file has it: its ends and its label texts.
struct DrawnArrow {
    std::string from;
    std::string to;
    std::string direction;  // the text where the arrow leaves its place
    std::string beside;     // the text beside the arrow
    std::string style;
};

struct DrawnMap {
    std::unique_ptr<Agraph_t, GraphCloser> graph;
    std::vector<DrawnArrow> arrows;
    Agnode_t* node(const std::string& id) const {
        return agnode(graph.get(), const_cast<char*>(id.c_str()), 0);
    }
    std::size_t count(const std::string& from, const std::string& to, const std::string& direction) const {
        return static_cast<std::size_t>(
            std::count_if(arrows.begin(), arrows.end(), [&](const DrawnArrow& arrow) {
                return arrow.from == from && arrow.to == to && arrow.direction == direction;
            }));
    }
};

DrawnMap readBack(const std::string& dot) {
    DrawnMap map{std::unique_ptr<Agraph_t, GraphCloser>(agmemread(dot.c_str())), {}};
    if (!map.graph) return map;
    for (Agnode_t* node = agfstnode(map.graph.get()); node != nullptr;
         node = agnxtnode(map.graph.get(), node)) {
        for (Agedge_t* edge = agfstout(map.graph.get(), node); edge != nullptr;
             edge = agnxtout(map.graph.get(), edge)) {
            map.arrows.push_back({agnameof(agtail(edge)), agnameof(aghead(edge)),
                                  attribute(edge, "taillabel"), attribute(edge, "xlabel"),
                                  attribute(edge, "style")});
        }
    }
    return map;
}

TEST(StoryMap, DotShowsEveryLocationAndExitWithLockedExitsDashed) {
    const json story = loadFixture("map.json");
    const DrawnMap map = readBack(drawStoryMap(story, MapFormat::DOT));
    ASSERT_TRUE(map.graph) << "the DOT output does not parse";

    for (const json& location : story["locations"]["locationArray"]) {
        const std::string id = location["id"];
        ASSERT_NE(map.node(id), nullptr) << id;
        const bool locked = location.contains("accessRestriction");
        for (const json& exit : location["directions"]) {
            const std::string from = id;
            const std::string to = exit["destinationID"];
            EXPECT_EQ(map.count(from, to, exit["id"]), 1u) << from << " " << exit["id"] << " to " << to;
        }
        // Every exit into a guarded location is dashed and names the item; no other exit is.
        for (const DrawnArrow& arrow : map.arrows) {
            if (arrow.to != id || arrow.direction.empty()) continue;
            EXPECT_EQ(arrow.style == "dashed", locked) << arrow.from << " to " << id;
            EXPECT_EQ(arrow.beside == "needs iron key", locked) << arrow.from << " to " << id;
        }
    }
    // An exit to an id no record carries leads to a box that says so.
    ASSERT_NE(map.node("NOWHERE"), nullptr);
    EXPECT_NE(attribute(map.node("NOWHERE"), "label").find("no such location"), std::string::npos);
}

TEST(StoryMap, ChoicesShowLetterTextConditionsAndEnding) {
    const DrawnMap map = readBack(drawStoryMap(loadFixture("map.json"), MapFormat::DOT));
    ASSERT_TRUE(map.graph);
    std::map<std::string, std::string> choiceLabels;  // destination to label
    for (const DrawnArrow& arrow : map.arrows) {
        if (arrow.from == "VAULT" && arrow.direction.empty()) choiceLabels[arrow.to] = arrow.beside;
    }
    ASSERT_EQ(choiceLabels.size(), 2u);
    // The label is plain DOT text: a backslash of the story is written doubled, a line break as \n.
    EXPECT_EQ(choiceLabels["OUTSIDE"],
              "a) Leave by the \\\\back door.\\n[if DOOR_OPEN, not RAT_DEAD]\\nending OUT");
    EXPECT_EQ(choiceLabels["HALL"], "b) Stay.");
}

TEST(StoryMap, MarksStartEndingsUnreachedPlacesAndFights) {
    const StoryMapModel model = buildStoryMap(loadFixture("map.json"));
    std::map<std::string, StoryMapPlace> places;
    for (const auto& place : model.places) places[place.id] = place;
    ASSERT_EQ(places.size(), 7u);  // six records and the missing NOWHERE

    struct Expected {
        const char* id;
        bool start, ending, unreached, missing;
        const char* monster;
        const char* name;
    };
    const Expected table[] = {
        {"CAVE_SPAWN_POINT", true, false, false, false, "", "Cave"},
        {"HALL", false, false, false, false, "rat, 25 %", "Hall & <Keep>"},
        {"SHED", false, false, false, false, "rat, always", "Green shed"},  // markup shown as its text
        {"VAULT", false, false, false, false, "", "VAULT"},                 // no name: the id
        {"OUTSIDE", false, true, false, false, "", "Outside"},
        {"ATTIC", false, false, true, false, "", "Attic"},  // its exit to itself does not count
        {"NOWHERE", false, false, false, true, "", "NOWHERE"},
    };
    for (const Expected& row : table) {
        SCOPED_TRACE(row.id);
        const StoryMapPlace& place = places.at(row.id);
        EXPECT_EQ(place.start, row.start);
        EXPECT_EQ(place.ending, row.ending);
        EXPECT_EQ(place.unreached, row.unreached);
        EXPECT_EQ(place.missing, row.missing);
        EXPECT_EQ(place.monster, row.monster);
        EXPECT_EQ(place.name, row.name);
    }
}

TEST(StoryMap, PlacesFollowTheDirectionsOnDistinctCells) {
    json story = loadFixture("map.json");
    story["locations"]["locationArray"].push_back(json::parse(R"({"id": "ISLAND", "directions": []})"));
    const StoryMapModel model = buildStoryMap(story);
    std::map<std::string, std::pair<int, int>> at;
    std::set<std::pair<int, int>> cells;
    for (const auto& place : model.places) {
        at[place.id] = {place.x, place.y};
        EXPECT_TRUE(cells.insert({place.x, place.y}).second) << place.id << " shares a cell";
    }
    EXPECT_EQ(at["CAVE_SPAWN_POINT"], std::make_pair(0, 0));
    EXPECT_EQ(at["HALL"], std::make_pair(0, 1));   // north of the cave
    EXPECT_EQ(at["SHED"], std::make_pair(1, 0));   // east of the cave
    EXPECT_EQ(at["VAULT"], std::make_pair(1, 1));  // east of the hall, north of the shed
    EXPECT_EQ(at["NOWHERE"], std::make_pair(-1, 1));
    EXPECT_GT(at["OUTSIDE"].second, at["VAULT"].second);  // a choice leads north
    EXPECT_EQ(at["ATTIC"], std::make_pair(0, 2));  // nothing leads there: placed by its way south to the hall
    for (const auto& [id, cell] : at) {
        if (id != "ISLAND") {
            EXPECT_LT(at["ISLAND"].second, cell.second) << id;  // linked to nothing: below the rest
        }
    }
}

TEST(StoryMap, DrawsSvgAndPngWithTheNamesEscaped) {
    const json story = loadFixture("map.json");
    const std::string svg = drawStoryMap(story, MapFormat::SVG);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("Hall &amp; &lt;Keep&gt;"), std::string::npos);
    EXPECT_NE(svg.find("needs iron key"), std::string::npos);
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);  // the locked exits
    const std::string png = drawStoryMap(story, MapFormat::PNG);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(StoryMap, DrawsWhatItCanOfABrokenStory) {
    const std::string cases[] = {
        R"({})",
        R"({"locations": {"locationArray": 3}})",
        R"({"locations": {"locationArray": [7, {"name": "no id"}, {"id": "A", "directions": "north"}]}})",
        R"({"locations": {"locationArray": [{"id": "A", "directions": [3, {"id": 4, "destinationID": "A"},
            {"id": "EAST"}], "force_branching_choices": [null, {"force_move_to_location": "B",
            "conditionFlags": [5, {"F": "yes"}]}], "monsterEncounter": [{"chance": "often"}],
            "accessRestriction": 1}]}, "monsters": {"monsterArray": [{"name": 2}]}})",
        R"({"locations": {"locationArray": [{"id": "A", "name": "(text-colour:zz)[bad] colour"},
            {"id": "A", "directions": [{"id": "NORTH", "destinationID": "A"}]}]}})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const json story = json::parse(text);
        EXPECT_NO_THROW(drawStoryMap(story, MapFormat::DOT));
        EXPECT_NO_THROW(drawStoryMap(story, MapFormat::SVG));
    }
}

TEST(StoryMap, FormatFollowsTheExtension) {
    const std::pair<const char*, std::optional<MapFormat>> table[] = {
        {"map.svg", MapFormat::SVG}, {"MAP.PNG", MapFormat::PNG}, {"a/b.dot", MapFormat::DOT},
        {"b.gv", MapFormat::DOT},    {"map.jpg", std::nullopt},   {"map", std::nullopt},
    };
    for (const auto& [file, format] : table) EXPECT_EQ(mapFormatFor(file), format) << file;
}

TEST(StoryMap, OptionWritesTheFileOrSaysWhyNot) {
    TempDir dir;
    const auto story = (std::filesystem::path(FIXTURES_DIR) / "map.json").string();
    EXPECT_EQ(runMap((dir.path() / "map.dot").string(), story, "brackenmoor"), 0);
    EXPECT_NE(readFile(dir.path() / "map.dot").find("VAULT"), std::string::npos);
    EXPECT_EQ(runMap((dir.path() / "map.jpg").string(), story, "brackenmoor"), 2);
    writeFile(dir.path() / "broken.json", "{\"locations\": ");
    EXPECT_EQ(runMap((dir.path() / "map.svg").string(), (dir.path() / "broken.json").string(), "brackenmoor"),
              1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "map.svg"));
    EXPECT_EQ(runMap((dir.path() / "no-folder" / "map.svg").string(), story, "brackenmoor"), 1);
}

// Options past z are lettered aa, ab as the game letters them; a story too large to lay out is
// refused with a message for SVG and PNG (the pinned DOT form is written at any size); the map is
// never written over the story it is drawn from.
TEST(StoryMap, ManyOptionsManyPlacesAndTheStoryFileItself) {
    json story = loadFixture("map.json");
    for (json& location : story["locations"]["locationArray"]) {
        if (location["id"] != "VAULT") continue;
        json& choices = location["force_branching_choices"];
        while (choices.size() < 28)
            choices.push_back({{"choice_text", "Wait."}, {"force_move_to_location", "HALL"}});
    }
    const DrawnMap map = readBack(drawStoryMap(story, MapFormat::DOT));
    std::set<std::string> letters;
    for (const DrawnArrow& arrow : map.arrows)
        if (arrow.from == "VAULT" && arrow.direction.empty())
            letters.insert(arrow.beside.substr(0, arrow.beside.find(')')));
    EXPECT_TRUE(letters.count("aa") == 1 && letters.count("ab") == 1 && letters.count("{") == 0)
        << testing::PrintToString(letters);

    json big = {{"locations", {{"locationArray", json::array()}}}};
    for (std::size_t i = 0; i <= MAX_DRAWN_PLACES; ++i) {
        big["locations"]["locationArray"].push_back(
            {{"id", i == 0 ? "CAVE_SPAWN_POINT" : "P" + std::to_string(i)},
             {"name", "Place"},
             {"directions", {{{"id", "NORTH"}, {"destinationID", "P" + std::to_string(i + 1)}}}}});
    }
    EXPECT_NO_THROW(drawStoryMap(big, MapFormat::DOT));
    try {
        drawStoryMap(big, MapFormat::SVG);
        ADD_FAILURE() << "a story of " << MAX_DRAWN_PLACES + 1 << " places was laid out";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(".dot"), std::string::npos) << e.what();
    }

    TempDir dir;
    const auto storyFile = dir.path() / "story.svg";
    writeFile(storyFile, loadFixture("map.json").dump());
    std::filesystem::create_symlink(storyFile, dir.path() / "link.svg");
    for (const auto& out : {storyFile, dir.path() / "link.svg"}) {
        EXPECT_EQ(runMap(out.string(), storyFile.string(), "brackenmoor"), 1) << out;
        EXPECT_EQ(json::parse(readFile(storyFile)), loadFixture("map.json")) << out;
    }
}

}  // namespace
