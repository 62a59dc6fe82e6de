// The game-over step and the save file: counting endings, the exact file, and never losing it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "game/Game.h"
#include "game/SaveFile.h"

using nlohmann::json;

namespace {

class SaveTest : public testing::Test {
   protected:
    void start(const json& save) { game = startGame(dir, loadFixture("story.json"), save); }
    std::filesystem::path savePath() const { return dir.path() / "assets" / "save.json"; }
    std::string gameOverLine() const { return game->currentLocation.narrativeInDynamicStrings.back().text; }
    void endWith(const char* ending) {
        if (ending != nullptr) game->globalVariablesMapFromJSON["ENDING_TYPE"] = ending;
        game->shouldSetGameOver = true;
        runGameOverStep(*game);
    }
    TempDir dir;
    std::unique_ptr<Game> game;
};

struct EndingCase {
    const char* name;
    json save;
    const char* reached;
    std::string line;
};

TEST_F(SaveTest, CountsEndingsAndRewritesTheFile) {
    const std::string allFound =
        "Game over. You have found all the secrets and reached all three possible endings. Great job!";
    const std::vector<EndingCase> cases{
        {"B of three",
         {{"A", false}, {"B", false}, {"C", false}},
         "B",
         "Game over. You have reached 1 out of 3 possible endings. Try and get all of them!"},
        {"B again in a later play",
         {{"A", false}, {"B", true}, {"C", false}},
         "B",
         "Game over. You have reached 1 out of 3 possible endings. Try and get all of them!"},
        {"third ending", {{"A", true}, {"B", false}, {"C", true}}, "B", allFound},
        {"four members, the last found",
         {{"A", true}, {"B", true}, {"C", true}, {"D", false}},
         "D",
         "Game over. You have found all the secrets and reached all 4 possible endings. Great job!"},
        {"four members, three found",
         {{"A", true}, {"B", false}, {"C", true}, {"D", false}},
         "A",
         "Game over. You have reached 2 out of 4 possible endings. Try and get all of them!"},
        {"three of four",
         {{"A", true}, {"B", false}, {"C", true}, {"D", false}},
         "B",
         "Game over. You have reached 3 out of 4 possible endings. Try and get all of them!"},
        {"unknown ending",
         {{"A", true}, {"B", false}},
         "Z",
         "Game over. You have reached 1 out of 2 possible endings. Try and get all of them!"},
        {"non-boolean member",
         {{"A", 1}, {"B", false}},
         "B",
         "Game over. You have reached 1 out of 2 possible endings. Try and get all of them!"},
    };
    for (const auto& c : cases) {
        start(c.save);
        LogCapture log;
        endWith(c.reached);
        EXPECT_EQ(gameOverLine(), c.line) << c.name;
        EXPECT_EQ(colourOf(game->currentLocation.narrativeInDynamicStrings.back()), 0x00FF00);
        EXPECT_FALSE(game->shouldSetGameOver);
        json expected = c.save;
        if (expected.contains(c.reached)) expected[c.reached] = true;
        EXPECT_EQ(json::parse(readFile(savePath())), expected) << c.name;
        EXPECT_TRUE(log.contains("[debug] Found [force_ending_display_stats] value in current location."));
    }
}

TEST_F(SaveTest, WrittenFileHasTheExactForm) {
    start({{"C", false}, {"A", false}, {"B", false}});
    endWith("B");
    EXPECT_EQ(readFile(savePath()), "{\n    \"A\": false,\n    \"B\": true,\n    \"C\": false\n}\n");
    EXPECT_FALSE(std::filesystem::exists(savePath().string() + ".tmp"));
}

TEST_F(SaveTest, NoSaveFileGivesZeroOfZeroAndCreatesTheFile) {
    LogCapture log;
    start(nullptr);
    bool sawError = false;
    for (const auto& l : log.lines()) sawError |= l.rfind("[error] Can't read save file: ", 0) == 0;
    EXPECT_TRUE(sawError);
    endWith("A");
    EXPECT_EQ(gameOverLine(),
              "Game over. You have reached 0 out of 0 possible endings. Try and get all of them!");
    EXPECT_EQ(readFile(savePath()), "null\n");
}

TEST_F(SaveTest, CorruptSaveFileIsKeptAsideNotLost) {
    writeFile(savePath(), "{\"A\": tru");
    game = startGame(dir, loadFixture("story.json"));
    EXPECT_TRUE(game->saveFileNeedsSetAside);
    LogCapture log;
    endWith("A");
    EXPECT_EQ(readFile(savePath().string() + ".unreadable"), "{\"A\": tru");
    EXPECT_EQ(readFile(savePath()), "null\n");
    bool sawError = false;
    for (const auto& l : log.lines()) sawError |= l.find("was moved aside to") != std::string::npos;
    EXPECT_TRUE(sawError);
    // A second game over does not move the new file aside again.
    endWith("A");
    EXPECT_FALSE(std::filesystem::exists(savePath().string() + ".unreadable.1"));
}

TEST_F(SaveTest, EndingTypeNeverSetReportsRecordedEndings) {
    start({{"A", true}, {"B", false}});
    LogCapture log;
    EXPECT_NO_THROW(endWith(nullptr));
    EXPECT_EQ(gameOverLine(),
              "Game over. You have reached 1 out of 2 possible endings. Try and get all of them!");
    bool sawError = false;
    for (const auto& l : log.lines())
        sawError |= l.rfind("[error] Game over, but the variable ENDING_TYPE was never set", 0) == 0;
    EXPECT_TRUE(sawError);
}

TEST_F(SaveTest, UnwritableFolderLogsAndKeepsTheOldFile) {
    if (geteuid() == 0) {
        // root ignores folder permissions; use a path whose parent is a file instead
        start({{"A", false}});
        LogCapture log;
        EXPECT_FALSE(writeSaveFileAtomically(savePath() / "inside-a-file.json", json{{"A", true}}));
        bool sawError = false;
        for (const auto& l : log.lines()) sawError |= l.rfind("[error] Can't write save file", 0) == 0;
        EXPECT_TRUE(sawError);
        EXPECT_EQ(json::parse(readFile(savePath())), (json{{"A", false}}));
        return;
    }
    start({{"A", false}});
    chmod((dir.path() / "assets").c_str(), 0555);
    LogCapture log;
    endWith("A");
    chmod((dir.path() / "assets").c_str(), 0755);
    EXPECT_EQ(json::parse(readFile(savePath())), (json{{"A", false}}));
    EXPECT_EQ(gameOverLine(),
              "Game over. You have reached 1 out of 1 possible endings. Try and get all of them!");
}

TEST_F(SaveTest, WriterKilledBeforeTheRenameLeavesTheOldFileReadable) {
    start({{"A", true}, {"B", false}});
    const std::string before = readFile(savePath());
    const pid_t child = fork();
    if (child == 0) {
        // The writer dies after writing the temporary file, before renaming it.
        writeFile(savePath().string() + ".tmp", "{\n    \"A\": tr");
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(readFile(savePath()), before);
    Game reader(StoryFiles::inFolder(dir.path() / "assets"), Console::discard());
    readSaveRecord(reader);
    EXPECT_EQ(reader.saveRecord, (json{{"A", true}, {"B", false}}));
    // The next write replaces the stale temporary file.
    EXPECT_TRUE(writeSaveFileAtomically(savePath(), json{{"A", true}, {"B", true}}));
    EXPECT_EQ(json::parse(readFile(savePath())), (json{{"A", true}, {"B", true}}));
}

TEST_F(SaveTest, PlayGoesOnAfterGameOver) {
    start({{"FREE", false}});
    endWith("FREE");
    EXPECT_EQ(game->currentLocation.id, "CAVE_SPAWN_POINT");
    typeLine(*game, "look");
    EXPECT_EQ(game->playerActionLog().back().text, "Drips fall from the roof.");
}

}  // namespace
