// The game-over step and the save file: counting endings, the exact file, and never losing it
// (a record rebuilt from the story, links, folders that cannot be written, two games at once,
// planted files).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "TestSupport.h"
#include "app/StoryWatcher.h"
#include "content/ContentCheck.h"
#include "game/Game.h"
#include "game/Replay.h"
#include "game/SaveFile.h"
#include "game/Session.h"
#include "util/AtomicFile.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const std::string ONE_OF_TWO =
    "Game over. You have reached 1 out of 2 possible endings. Try and get all of them!";
const std::string NOT_SAVED = "The record of endings reached could not be saved; the log says why.";

// Runs `work` in a child process (as the unprivileged user "nobody" when `unprivileged` and the
// tests run as root, so that file permissions apply) and returns what it reports; a child that
// hangs is stopped after ten seconds.
std::string inChild(const std::function<std::string()>& work, bool unprivileged = false) {
    int report[2];
    if (pipe(report) != 0) return "<no pipe>";
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        alarm(10);
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const std::string text = work();
        const ssize_t written = write(report[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 4);
    }
    close(report[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return "<stopped by signal " + std::to_string(WTERMSIG(status)) + ">";
    if (WEXITSTATUS(status) != 0) return "<exit " + std::to_string(WEXITSTATUS(status)) + ">";
    return text;
}

class SaveTest : public testing::Test {
   protected:
    void start(const json& save) { game = startGame(dir, loadFixture("story.json"), save); }
    fs::path assets() const { return dir.path() / "assets"; }
    fs::path savePath() const { return assets() / "save.json"; }
    std::string gameOverLine() const { return game->currentLocation.narrativeInDynamicStrings.back().text; }
    std::vector<std::string> lastLines(std::size_t n) const {
        const auto all = texts(game->currentLocation.narrativeInDynamicStrings);
        return {all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end()};
    }
    void endWith(const char* ending) { endWith(*game, ending); }
    static void endWith(Game& g, const char* ending) {
        if (ending != nullptr) g.globalVariablesMapFromJSON["ENDING_TYPE"] = ending;
        g.shouldSetGameOver = true;
        runGameOverStep(g);
    }
    json savedRecord() const { return json::parse(readFile(savePath())); }
    // The names in the assets folder besides the story.
    std::set<std::string> otherFiles() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(assets())) {
            if (entry.path().filename() != "raw.json") names.insert(entry.path().filename().string());
        }
        return names;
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
        EXPECT_EQ(savedRecord(), expected) << c.name;
        EXPECT_TRUE(log.contains("[debug] Found [force_ending_display_stats] value in current location."));
    }
}

TEST_F(SaveTest, WrittenFileHasTheExactFormAndNothingIsLeftBeside) {
    start({{"C", false}, {"A", false}, {"B", false}});
    endWith("B");
    EXPECT_EQ(readFile(savePath()), "{\n    \"A\": false,\n    \"B\": true,\n    \"C\": false\n}\n");
    EXPECT_EQ(otherFiles(), (std::set<std::string>{"save.json", "save.json.lock"}));
}

// A save file the game cannot use: the record starts from the story's endings (FREE and STAY),
// the file is kept aside when there is one, and the game over records the ending.
struct LostRecordCase {
    const char* name;
    std::function<void(const fs::path&)> make;  // makes save.json; nothing for a missing file
    bool keptAside;
};

TEST_F(SaveTest, AnUnusableSaveFileGivesARecordOfTheStorysEndings) {
    const std::vector<LostRecordCase> cases{
        {"missing", [](const fs::path&) {}, false},
        {"empty", [](const fs::path& p) { writeFile(p, ""); }, true},
        {"not JSON", [](const fs::path& p) { writeFile(p, "{\"A\": tru"); }, true},
        {"null, as earlier versions wrote", [](const fs::path& p) { writeFile(p, "null\n"); }, true},
        {"an array", [](const fs::path& p) { writeFile(p, "[true]"); }, true},
        {"a number too large", [](const fs::path& p) { writeFile(p, "{\"FREE\": 1e400}"); }, true},
        {"nested 100000 deep",
         [](const fs::path& p) {
             writeFile(p, "{\"FREE\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
         },
         true},
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, true},
        {"a FIFO", [](const fs::path& p) { mkfifo(p.c_str(), 0644); }, true},
    };
    for (const auto& c : cases) {
        TempDir caseDir;
        const fs::path assets = caseDir.path() / "assets";
        writeFile(assets / "raw.json", loadFixture("story.json").dump());
        c.make(assets / "save.json");
        // Start-up and the game over run apart, so that one that hangs (a FIFO) fails the case.
        const std::string report = inChild([&] {
            LogCapture log;
            Game g(StoryFiles::inFolder(assets), Console::discard());
            initGame(g);
            bool logged = false;
            for (const auto& l : log.lines()) logged |= l.rfind("[error] Can't read save file: ", 0) == 0;
            const std::string startRecord = g.saveRecord.dump();
            endWith(g, "FREE");
            const auto& lines = g.currentLocation.narrativeInDynamicStrings;
            // A record kept aside is said to the player, before the count it explains.
            const std::string told = lines.size() >= 2 ? lines[lines.size() - 2].text : "";
            const bool toldAside =
                told.find("kept aside as save.json.unreadable. A new record begins.") != std::string::npos;
            return startRecord + "|" + lines.back().text + (logged ? "|logged" : "|silent") +
                   (toldAside ? "|told" : "");
        });
        EXPECT_EQ(report,
                  "{\"FREE\":false,\"STAY\":false}|" + ONE_OF_TWO + "|logged" + (c.keptAside ? "|told" : ""))
            << c.name;
        const bool regular =
            fs::is_regular_file(fs::symlink_status(assets / "save.json"));  // a FIFO would block
        EXPECT_TRUE(regular) << c.name;
        if (regular) {
            EXPECT_EQ(readFile(assets / "save.json"), "{\n    \"FREE\": true,\n    \"STAY\": false\n}\n")
                << c.name;
        }
        EXPECT_EQ(fs::exists(fs::symlink_status(assets / "save.json.unreadable")), c.keptAside) << c.name;
    }
}

TEST_F(SaveTest, TheCheckAcceptsTheFileTheGameWrote) {
    start(nullptr);
    endWith("STAY");
    EXPECT_EQ(checkSaveRecord(savedRecord(), loadFixture("story.json")), std::vector<Problem>{});
}

TEST_F(SaveTest, DeletingTheFileDuringPlayStartsTheRecordAfresh) {
    start({{"FREE", true}, {"STAY", false}});
    fs::remove(savePath());
    endWith("STAY");
    EXPECT_EQ(gameOverLine(), ONE_OF_TWO);
    EXPECT_EQ(savedRecord(), (json{{"FREE", false}, {"STAY", true}}));
}

TEST_F(SaveTest, CorruptFileKeptAsideOnceAndNeverOverwritten) {
    start(nullptr);
    writeFile(savePath(), "{\"A\": tru");
    endWith("FREE");
    EXPECT_EQ(readFile(savePath().string() + ".unreadable"), "{\"A\": tru");
    endWith("FREE");  // the new file is readable: nothing more is moved aside
    EXPECT_FALSE(fs::exists(savePath().string() + ".unreadable.1"));
    writeFile(savePath(), "[");
    endWith("STAY");
    EXPECT_EQ(readFile(savePath().string() + ".unreadable"), "{\"A\": tru");
    EXPECT_EQ(readFile(savePath().string() + ".unreadable.1"), "[");
    EXPECT_EQ(savedRecord(), (json{{"FREE", false}, {"STAY", true}}));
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

TEST_F(SaveTest, ALinkIsWrittenThroughToItsTarget) {
    start(nullptr);
    const fs::path target = dir.path() / "records" / "brackenmoor.json";
    writeFile(target, json{{"FREE", false}, {"STAY", true}}.dump());
    fs::remove(savePath());
    fs::create_symlink("../records/brackenmoor.json", savePath());
    endWith("FREE");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(savePath())));
    EXPECT_EQ(json::parse(readFile(target)), (json{{"FREE", true}, {"STAY", true}}));
    // A link to a file not made yet: the file is made where the link points.
    fs::remove(target);
    endWith("STAY");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(savePath())));
    EXPECT_EQ(json::parse(readFile(target)), (json{{"FREE", false}, {"STAY", true}}));
}

TEST_F(SaveTest, ThePermissionsOfTheFileAreKept) {
    for (const mode_t mode : {0600, 0640, 0664}) {
        start({{"FREE", false}, {"STAY", false}});
        chmod(savePath().c_str(), mode);
        endWith("FREE");
        struct stat info {};
        ASSERT_EQ(stat(savePath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(savedRecord()["FREE"], true);
    }
}

// An assets folder that cannot be written: a writable save file is rewritten in place; when the
// file cannot be written either, the player is told and the log says why.
struct ReadOnlyFolderCase {
    const char* name;
    mode_t fileMode;
    std::string logged;  // a part of a log line
    std::vector<std::string> lastLines;
    json record;
};

TEST_F(SaveTest, AFolderThatCannotBeWritten) {
    const std::vector<ReadOnlyFolderCase> cases{
        {"writable file",
         0666,
         "by rewriting it in place",
         {"", ONE_OF_TWO},
         {{"FREE", true}, {"STAY", false}}},
        {"read-only file",
         0444,
         "[error] Can't write save file",
         {ONE_OF_TWO, NOT_SAVED},
         {{"FREE", false}, {"STAY", false}}},
    };
    for (const auto& c : cases) {
        start({{"FREE", false}, {"STAY", false}});
        chmod(savePath().c_str(), c.fileMode);
        chmod(assets().c_str(), 0555);
        const std::string report = inChild(
            [&] {
                LogCapture log;
                endWith("FREE");
                bool logged = false;
                for (const auto& l : log.lines()) logged |= l.find(c.logged) != std::string::npos;
                const auto told = lastLines(2);
                return (c.lastLines[0].empty() ? "" : told[0] + "|") + told[1] + (logged ? "|logged" : "|?");
            },
            true);
        chmod(assets().c_str(), 0755);
        const std::string expected =
            (c.lastLines[0].empty() ? "" : c.lastLines[0] + "|") + c.lastLines[1] + "|logged";
        EXPECT_EQ(report, expected) << c.name;
        EXPECT_EQ(savedRecord(), c.record) << c.name;
    }
}

TEST_F(SaveTest, AnEndingNotSavedIsSavedWithTheNextOne) {
    start({{"FREE", false}, {"STAY", false}});
    game->files.save = savePath() / "under-a-file.json";  // can be neither read nor written
    endWith("FREE");
    EXPECT_EQ(lastLines(2), (std::vector<std::string>{ONE_OF_TWO, NOT_SAVED}));
    game->files.save = savePath();
    endWith("STAY");
    EXPECT_EQ(gameOverLine(),
              "Game over. You have reached 2 out of 2 possible endings. Try and get all of them!");
    EXPECT_EQ(savedRecord(), (json{{"FREE", true}, {"STAY", true}}));
}

TEST_F(SaveTest, TwoGamesEndingAtOnceKeepBothEndings) {
    for (int round = 0; round < 20; ++round) {
        start({{"FREE", false}, {"STAY", false}});
        Game other(StoryFiles::inFolder(assets()), Console::discard());
        initGame(other);
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        // Both wait at the gate, then end their games at the same moment.
        auto endAfterGate = [&gate](Game& g, const char* ending) {
            close(gate[1]);
            char c;
            while (read(gate[0], &c, 1) > 0) {
            }
            endWith(g, ending);
            return g.currentLocation.narrativeInDynamicStrings.back().text;
        };
        std::string reports[2];
        pid_t children[2];
        int pipes[2][2];
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(pipe(pipes[i]), 0);
            children[i] = fork();
            if (children[i] == 0) {
                close(pipes[i][0]);
                alarm(10);
                const std::string text = endAfterGate(i == 0 ? *game : other, i == 0 ? "FREE" : "STAY");
                _exit(write(pipes[i][1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0
                                                                                                        : 1);
            }
            close(pipes[i][1]);
        }
        close(gate[0]);
        close(gate[1]);  // opens the gate
        for (int i = 0; i < 2; ++i) {
            char buffer[512];
            for (ssize_t n; (n = read(pipes[i][0], buffer, sizeof buffer)) > 0;)
                reports[i].append(buffer, static_cast<std::size_t>(n));
            close(pipes[i][0]);
            waitpid(children[i], nullptr, 0);
        }
        EXPECT_EQ(savedRecord(), (json{{"FREE", true}, {"STAY", true}})) << "round " << round;
        // The one that recorded second reports the merged record.
        const std::string both =
            "Game over. You have reached 2 out of 2 possible endings. Try and get all of them!";
        EXPECT_TRUE(reports[0] == both || reports[1] == both) << reports[0] << " / " << reports[1];
    }
}

TEST_F(SaveTest, APlantedLinkAtATemporaryNameIsNeverFollowed) {
    start({{"FREE", false}, {"STAY", false}});
    const fs::path victim = dir.path() / "victim.txt";
    writeFile(victim, "precious");
    fs::create_symlink(victim, savePath().string() + ".tmp");
    fs::create_symlink(victim, savePath().string() + ".tmp-0123456789");
    endWith("FREE");
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(savePath())));
    EXPECT_EQ(savedRecord(), (json{{"FREE", true}, {"STAY", false}}));
    EXPECT_EQ(otherFiles(), (std::set<std::string>{"save.json", "save.json.lock"}));
}

TEST_F(SaveTest, AGameKilledWhileSavingLeavesTheOldFileAndTheNextSaveCleansUp) {
    start({{"FREE", true}, {"STAY", false}});
    const std::string before = readFile(savePath());
    const pid_t child = fork();
    if (child == 0) {
        // The writer dies after writing its temporary file, before renaming it.
        writeFile(savePath().string() + ".tmp-killedgame", "{\n    \"FREE\": tr");
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    EXPECT_EQ(readFile(savePath()), before);
    Game reader(StoryFiles::inFolder(assets()), Console::discard());
    initGame(reader);
    EXPECT_EQ(reader.saveRecord, (json{{"FREE", true}, {"STAY", false}}));
    endWith("STAY");
    EXPECT_EQ(savedRecord(), (json{{"FREE", true}, {"STAY", true}}));
    EXPECT_EQ(otherFiles(), (std::set<std::string>{"save.json", "save.json.lock"}));
}

TEST_F(SaveTest, PlayGoesOnAfterGameOver) {
    start({{"FREE", false}});
    endWith("FREE");
    EXPECT_EQ(game->currentLocation.id, "CAVE_SPAWN_POINT");
    typeLine(*game, "look");
    EXPECT_EQ(game->playerActionLog().back().text, "Drips fall from the roof.");
}

}  // namespace

// A record too long to fit in the space the disk has left: the old file stays byte for byte,
// whether the folder takes new files (atomic write only) or refuses them (in place, only once the
// whole length is reserved), and the player is told.
TEST_F(SaveTest, AFullDiskNeverCutsTheRecordShort) {
    json record{{"FREE", false}, {"STAY", false}};
    for (int i = 0; i < 400; ++i) record["OTHER_ENDING_" + std::to_string(i)] = false;
    for (const bool folderRefusesNewFiles : {false, true}) {
        start(record);
        writeFile(savePath(), record.dump());  // compact: the record written back is longer
        const std::string before = readFile(savePath());
        chmod(savePath().c_str(), 0666);
        if (folderRefusesNewFiles) chmod(assets().c_str(), 0555);
        const std::string report = inChild(
            [&] {
                json after = record;
                after["FREE"] = true;
                // Less than the record grows by: neither a new file nor the grown one fits.
                setDiskSpaceForTesting((formatSaveRecord(after).size() - before.size()) / 2);
                endWith("FREE");
                return lastLines(1)[0];
            },
            folderRefusesNewFiles);
        chmod(assets().c_str(), 0755);
        EXPECT_EQ(report, NOT_SAVED) << folderRefusesNewFiles;
        EXPECT_EQ(readFile(savePath()), before) << folderRefusesNewFiles;
        for (const std::string& name : otherFiles())
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " left beside the record";
    }
}

// An ending that could not be saved goes with the game that takes the place of this one (after
// undo, restart or a reloaded story) and is saved as soon as the record can be written.
TEST_F(SaveTest, AnEndingNotSavedIsSavedAfterUndoRestartOrReload) {
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<Game>(Game&)>>> cases{
        {"undo",
         [](Game& g) {
             g.ownerRequest = OwnerRequest::UNDO;
             return answerOwnerRequest(g);
         }},
        {"restart",
         [](Game& g) {
             g.ownerRequest = OwnerRequest::RESTART;
             return answerOwnerRequest(g);
         }},
        {"reload", [](Game& g) { return std::move(reloadStory(g).game); }},
    };
    for (const auto& [name, replace] : cases) {
        start({{"FREE", false}, {"STAY", false}});
        enterLineInto(*game, "look");
        revealUntilAwaitingInput(*game);
        const fs::path save = game->files.save;
        game->files.save = savePath() / "under-a-file.json";  // can be neither read nor written
        endWith("FREE");
        ASSERT_EQ(lastLines(1)[0], NOT_SAVED) << name;
        game->files.save = save;
        const std::unique_ptr<Game> next = replace(*game);
        ASSERT_NE(next, nullptr) << name;
        EXPECT_TRUE(next->unsavedEndings.empty()) << name;
        EXPECT_EQ(savedRecord(), (json{{"FREE", true}, {"STAY", false}})) << name;
    }
}

// A lock on the record that another game never lets go of: the wait is bounded, the ending is
// not saved (the player is told) and the record is left as it was.
TEST_F(SaveTest, ALockHeldForeverIsWaitedForOnlySoLong) {
    start({{"FREE", false}, {"STAY", false}});
    const std::string before = readFile(savePath());
    const int other = ::open((savePath().string() + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const std::string report = inChild([&] {
        LogCapture log;
        const RecordedEndings recorded = recordEndings(savePath(), game->story->freshEndingsRecord(),
                                                       {"FREE"}, std::chrono::milliseconds(100));
        bool warned = false;
        for (const auto& line : log.lines()) warned |= line.find("waiting for it") != std::string::npos;
        return std::string(recorded.saved ? "saved" : "not saved") + (warned ? "|warned" : "|?") +
               (recorded.record["FREE"] == true ? "|counted" : "|?");
    });
    ::close(other);
    EXPECT_EQ(report, "not saved|warned|counted");
    EXPECT_EQ(readFile(savePath()), before);
}
