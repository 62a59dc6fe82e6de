// Start-up: unusable content stops with one clear message naming the file, the place and the problem.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/StoryLocation.h"
#include "content/ContentLoader.h"
#include "game/Game.h"

using nlohmann::json;

namespace {

// One broken content file: its name labels failures, and its expected message is the part after
// the path prefix, so every case can be checked against the same full-path format.
struct BrokenCase {
    const char* name;
    std::string content;  // raw file text; empty means no file at all, "/" a folder in its place
    std::string message;  // after "<dir>/assets/raw.json: "
};

// Each case gets a fresh TempDir, so no file from an earlier case can change the outcome of a
// later one.
TEST(Startup, UnusableContentIsReportedWithItsPlace) {
    json story = loadFixture("story.json");
    // Each copy of the fixture is broken in exactly one way, so the reported place must point at
    // that one key.
    json noStart = story;
    noStart.erase("gameStartLocation");
    json badCount = story;
    badCount["initialInventoryLoadout"][0]["count"] = "one";
    json noCave = story;
    noCave["locations"]["locationArray"].erase(0);
    json badFlag = story;
    badFlag["globalFlags"]["LAMP_LIT"] = 1;
    const std::vector<BrokenCase> cases{
        {"missing file", "", "cannot open the content file: No such file or directory"},
        {"a folder", "/", "cannot open the content file: it is a folder"},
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
        // The "/" marker puts a folder where raw.json belongs, and empty content writes nothing,
        // which covers both open failures named in the table.
        if (c.content == "/") {
            std::filesystem::create_directory(assetsDir / "raw.json");
        } else if (!c.content.empty()) {
            writeFile(assetsDir / "raw.json", c.content);
        }
        // Console::discard() keeps start-up output out of the test log; only the thrown exception
        // is checked.
        Game game(StoryFiles::inFolder(assetsDir), Console::discard());
        try {
            initGame(game);
            // Reaching this line means initGame accepted the broken content; ADD_FAILURE marks the
            // case failed but lets the loop go on to the rest.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::exception& e) {
            const auto path = assetsDir / "raw.json";
            // The expected text is the content path, ": " and the case's message; for example, the
            // bad flag gives "<dir>/assets/raw.json: /globalFlags/LAMP_LIT: error: must be a
            // boolean (true or false) (found the number 1)".
            EXPECT_EQ(describeContentException(e, path), path.string() + ": " + c.message) << c.name;
        }
    }
}

// The story names MOOR as its start, yet play begins in CAVE_SPAWN_POINT, so gameStartLocation
// does not choose the first place.
TEST(Startup, FirstLocationIsAlwaysTheCave) {
    TempDir dir;
    json story = loadFixture("story.json");
    story["gameStartLocation"] = "MOOR";
    const auto game = startGame(dir, story);
    EXPECT_EQ(game->currentLocation.id, "CAVE_SPAWN_POINT");
}

// The current folder is moved to the system temp folder so it cannot supply an assets/. A program
// at <dir>/bin/brackenmoor then finds <dir>/assets, one level up from bin. Two levels deep finds
// nothing, and `looked` names the places tried.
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

// Runs the test body in a folder without assets/, so only the places beside the executable count.
class InEmptyFolder : public ::testing::Test {
   protected:
    // TearDown runs before the members are destroyed, so the original folder is current again
    // before cwd_ deletes the folder the test ran in.
    void SetUp() override { std::filesystem::current_path(cwd_.path()); }
    void TearDown() override { std::filesystem::current_path(before_); }
    TempDir dir_;

   private:
    // Captured when the fixture is built, before SetUp changes the current folder, so TearDown
    // restores the folder the test run started in.
    std::filesystem::path before_ = std::filesystem::current_path();
    TempDir cwd_;
};

TEST_F(InEmptyFolder, ProgramStartedThroughPathIsFoundWhereItLies) {
    // argv[0] is only the name when the shell found the program on PATH; the places looked at
    // are beside the running program, not in the current folder.
    std::string looked;
    EXPECT_FALSE(findStoryFolder("brackenmoor", looked));
    // /proc/self/exe is the running test binary, so the expected places are computed from where it
    // really lies, not from the bare name passed in.
    const auto programFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    EXPECT_NE(looked.find((programFolder / "assets").string()), std::string::npos) << looked;
    EXPECT_NE(looked.find((programFolder.parent_path() / "share" / "brackenmoor").string()),
              std::string::npos)
        << looked;
}

TEST_F(InEmptyFolder, InstalledGameKeepsTheEndingsInThePlayersDataFolder) {
    const auto share = dir_.path() / "usr" / "share" / "brackenmoor";
    writeFile(share / "raw.json", "{}");
    writeFile(share / "save.json", "{\"A\": false}\n");
    const auto data = dir_.path() / "home" / ".local" / "share" / "brackenmoor";
    std::string looked;

    // On an installed layout (usr/bin beside usr/share), the content comes from share while the
    // save goes to the player's data folder.
    const auto files = locateStoryFiles(dir_.path() / "usr" / "bin" / "brackenmoor", looked, data);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->content, share / "raw.json");
    EXPECT_EQ(files->save, data / "save.json");
    // The first locate copies the shipped save.json into the data folder, which did not exist
    // before.
    EXPECT_EQ(readFile(data / "save.json"), "{\"A\": false}\n");  // started from the shipped record

    // A record already there is the player's: it is never replaced by the shipped one.
    writeFile(data / "save.json", "{\"A\": true}\n");
    // A second locate leaves the player's changed record in place, and the shipped copy stays
    // unchanged.
    ASSERT_TRUE(locateStoryFiles(dir_.path() / "usr" / "bin" / "brackenmoor", looked, data));
    EXPECT_EQ(readFile(data / "save.json"), "{\"A\": true}\n");
    EXPECT_EQ(readFile(share / "save.json"), "{\"A\": false}\n");
}

TEST_F(InEmptyFolder, InstalledGameNeverReadsTheCurrentFoldersAssets) {
    // Started from a folder that happens to hold an assets/ (a player's home, say), an installed
    // game still plays its own story; a game in its build tree plays the current folder's.
    writeFile(std::filesystem::current_path() / "assets" / "raw.json", "{}");
    writeFile(dir_.path() / "usr" / "share" / "brackenmoor" / "raw.json", "{}");
    std::string looked;
    const auto installed = findStoryFolder(dir_.path() / "usr" / "bin" / "brackenmoor", looked);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->path, dir_.path() / "usr" / "share" / "brackenmoor");
    EXPECT_TRUE(installed->installed);
    // A program with no share folder beside it is treated as a build, so it falls back to the
    // current folder's assets/ and is not marked installed.
    const auto built = findStoryFolder(dir_.path() / "src" / "build" / "brackenmoor", looked);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->path, std::filesystem::current_path() / "assets");
    EXPECT_FALSE(built->installed);
}

TEST_F(InEmptyFolder, StoryFileKeepsItsEndingsUnderItsName) {
    const auto data = dir_.path() / "data";
    struct Case {
        std::filesystem::path story;
        std::string name;
    };
    // The story's name is the file's stem; a raw.json takes its folder's name instead, and a
    // folder called assets is skipped in favour of its parent.
    const Case cases[] = {
        {dir_.path() / "stories" / "fen.json", "fen"},
        {dir_.path() / "fen" / "raw.json", "fen"},
        {dir_.path() / "marsh" / "assets" / "raw.json", "marsh"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storyName(c.story), c.name) << c.story;
        const StoryFiles files = storyFileFiles(c.story, data);
        EXPECT_EQ(files.content, c.story);
        EXPECT_EQ(files.save, data / "stories" / c.name / "save.json");
    }
    // With an empty data folder the save path is empty, so this story's endings are not written
    // anywhere.
    EXPECT_TRUE(storyFileFiles(dir_.path() / "fen.json", "").save.empty());  // no data folder: not kept
}

TEST_F(InEmptyFolder, SourceTreeKeepsTheEndingsBesideTheStory) {
    writeFile(dir_.path() / "assets" / "raw.json", "{}");
    const auto data = dir_.path() / "data";
    std::string looked;
    // In a source tree the save sits beside raw.json in assets/, and the data folder is never
    // created.
    const auto files = locateStoryFiles(dir_.path() / "build" / "brackenmoor", looked, data);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->save, dir_.path() / "assets" / "save.json");
    EXPECT_FALSE(std::filesystem::exists(data));
}

TEST(Startup, PlayersDataFolderFollowsTheEnvironment) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        std::filesystem::path folder;
    };
    // An absolute, non-empty XDG data home wins; otherwise HOME/.local/share is used; with neither
    // usable, the result is an empty path.
    const Case table[] = {
        {"/x/data", "/home/p", "/x/data/brackenmoor"},
        {nullptr, "/home/p", "/home/p/.local/share/brackenmoor"},
        {"", "/home/p", "/home/p/.local/share/brackenmoor"},        // set but empty: unset
        {"x/data", "/home/p", "/home/p/.local/share/brackenmoor"},  // relative: ignored
        {"/x/data", nullptr, "/x/data/brackenmoor"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const Case& row : table) {
        EXPECT_EQ(playerDataFolder(row.xdgDataHome, row.home), row.folder)
            << (row.xdgDataHome ? row.xdgDataHome : "(unset)") << " " << (row.home ? row.home : "(unset)");
    }
}

}  // namespace

TEST_F(InEmptyFolder, ProgramStartedThroughASymbolicLinkFindsItsFilesWhereItReallyLies) {
    const auto share = dir_.path() / "usr" / "share" / "brackenmoor";
    writeFile(share / "raw.json", "{}");
    writeFile(dir_.path() / "usr" / "bin" / "brackenmoor", "the program");
    std::filesystem::create_directories(dir_.path() / "home" / "bin");
    const auto link = dir_.path() / "home" / "bin" / "brackenmoor";
    // The link is relative, so it resolves against home/bin and reaches usr/bin/brackenmoor.
    std::filesystem::create_symlink("../../usr/bin/brackenmoor", link);
    std::string looked;
    const auto folder = findStoryFolder(link, looked);
    ASSERT_TRUE(folder) << looked;
    // The folder found is the canonical share path beside the real program, not a path beside the
    // link's folder, and it counts as installed.
    EXPECT_EQ(folder->path, std::filesystem::canonical(share));
    EXPECT_TRUE(folder->installed);
}
