// Start-up: unusable content stops with one clear message naming the file, the place and the problem.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/ContentLoader.h"
#include "game/Game.h"

using nlohmann::json;

namespace {

struct BrokenCase {
    const char* name;
    std::string content;  // raw file text; empty means no file at all
    std::string message;  // after "<dir>/assets/raw.json: "
};

TEST(Startup, UnusableContentIsReportedWithItsPlace) {
    json story = loadFixture("story.json");
    json noStart = story;
    noStart.erase("gameStartLocation");
    json badCount = story;
    badCount["initialInventoryLoadout"][0]["count"] = "one";
    json noCave = story;
    noCave["locations"]["locationArray"].erase(0);
    json badFlag = story;
    badFlag["globalFlags"]["LAMP_LIT"] = 1;
    const std::vector<BrokenCase> cases{
        {"missing file", "", "cannot open the content file"},
        {"not JSON", "{\"a\": ",
         "not valid JSON: parse error at line 1, column 7: syntax error while parsing value - unexpected end "
         "of input; expected '[', '{', or a literal"},
        {"missing gameStartLocation", noStart.dump(), "/gameStartLocation: error: required key is missing"},
        {"count not a number", badCount.dump(),
         "/initialInventoryLoadout/0/count: error: must be a whole number (found the string \"one\")"},
        {"a number too large for a double", "{\"a\": [1,\n 1e400]}",
         "not valid JSON: number overflow parsing '1e400' at line 2, column 6"},
        {"no start location", noCave.dump(),
         "/locations/locationArray: error: no location has the id \"CAVE_SPAWN_POINT\", where every story "
         "starts"},
        {"flag not a boolean", badFlag.dump(),
         "/globalFlags/LAMP_LIT: error: must be a boolean (true or false) (found the number 1)"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto assetsDir = dir.path() / "assets";
        std::filesystem::create_directories(assetsDir);
        if (!c.content.empty()) writeFile(assetsDir / "raw.json", c.content);
        Game game(StoryFiles::inFolder(assetsDir), Console::discard());
        try {
            initGame(game);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::exception& e) {
            const auto path = assetsDir / "raw.json";
            EXPECT_EQ(describeContentException(e, path), path.string() + ": " + c.message) << c.name;
        }
    }
}

TEST(Startup, FirstLocationIsAlwaysTheCave) {
    TempDir dir;
    json story = loadFixture("story.json");
    story["gameStartLocation"] = "MOOR";
    const auto game = startGame(dir, story);
    EXPECT_EQ(game->currentLocation.id, "CAVE_SPAWN_POINT");
}

TEST(Startup, FindsAssetsBesideTheExecutable) {
    TempDir dir;
    writeFile(dir.path() / "assets" / "raw.json", "{}");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::string looked;
    EXPECT_EQ(findAssetsDir(dir.path() / "bin" / "brackenmoor", looked), dir.path() / "assets");
    EXPECT_FALSE(findAssetsDir(dir.path() / "elsewhere" / "deeper" / "brackenmoor", looked));
    EXPECT_NE(looked.find("elsewhere"), std::string::npos);
    std::filesystem::current_path(before);
}

}  // namespace
