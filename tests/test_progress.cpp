// The game in progress: kept after every line, resumed by replaying it, undo and restart, and the
// files that are kept aside instead of being lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "TestSupport.h"
#include "game/Game.h"
#include "game/InputHandling.h"
#include "game/Progress.h"
#include "game/Replay.h"
#include "game/Session.h"
#include "game/Transcript.h"
#include "game/world/components/CanBeTalkedToComponent.h"
#include "game/world/components/ExpGainerComponent.h"
#include "game/world/components/IDNameDescComponent.h"
#include "game/world/components/InventoryComponent.h"
#include "util/AtomicFile.h"
#include "util/UserDirs.h"

using nlohmann::json;

namespace {

// Everything a player could ever find out about a game, apart from its endings record (which
// keeps the endings reached by any game) and the reveal's frame counter.
json stateOf(const Game& game, std::size_t leaveOutOfActionLog = 0) {
    // Builds one JSON value from the game so two games compare with a single EXPECT_EQ.
    // leaveOutOfActionLog drops that many entries from the end of the action log, e.g. 1 for the
    // resume line or 2 for undo's echo and its answer.
    const auto& registry = game.registry;
    json state;
    // A place is its narration, how far that narration has been shown, and how many times each NPC
    // there has been spoken to.
    const auto place = [&](const MapLocation& location) {
        json npcs = json::array();
        for (const auto npc : location.NPCList) {
            npcs.push_back(registry.get<CanBeTalkedToComponent>(npc).currentNumberOfTimesSpokenTo);
        }
        return json{{"narration", texts(location.narrativeInDynamicStrings)},
                    {"index", location.currentAnimatedStringIndex},
                    {"npcTalks", npcs}};
    };
    state["location"] = game.currentLocation.id;
    state["place"] = place(game.currentLocation);
    // Visited places are keyed by id, so a change to any of them shows in the comparison.
    for (const auto& [id, location] : game.visitedLocationsMap) state["visited"][id] = place(location);
    state["history"] = texts(game.totalLog);
    auto actionLog = texts(game.playerActionLog());
    // std::min keeps the cut from going past the start: with 1 entry and 2 to leave out, the log
    // resizes to 0.
    actionLog.resize(actionLog.size() - std::min(leaveOutOfActionLog, actionLog.size()));
    state["actionLog"] = actionLog;
    state["flags"] = game.globalFlagsFromJSON;
    state["variables"] = game.globalVariablesMapFromJSON;
    for (const auto item : registry.get<InventoryComponent>(game.playerEntity).itemsInInventory) {
        state["inventory"].push_back(registry.get<IDNameDescComponent>(item).id);
    }
    state["exp"] = registry.get<ExpGainerComponent>(game.playerEntity).currentEXP;
    state["inputState"] = game.currentInputState;
    state["gameOverPending"] = game.shouldSetGameOver;
    state["choicePending"] = game.awaitingInputForForcedBranchingDialogue;
    state["choices"] = game.viableForcedBranchingChoicesByID;
    state["placesEntered"] = game.placesEntered;
    state["lines"] = game.enteredLines.toVector();
    state["seed"] = game.random.seed();
    // Drawn from a copy because game is const. Four draws show where the sequence stands, so two
    // games with the same seed but a different number of draws made so far compare unequal.
    RandomSource next = game.random;  // the draws still to come
    for (int i = 0; i < 4; ++i) state["nextDraws"].push_back(next.randomInt(0, 1000000000));
    return state;
}

std::vector<std::string> screenTexts(const Game& game) {
    return texts(shownText(game));
}

class ProgressTest : public testing::Test {
   protected:
    // Every test starts from the story fixture with no ending reached.
    void SetUp() override { writeStory(loadFixture("story.json")); }
    // Writes raw.json and save.json into the assets folder; by default the endings record has both
    // FREE and STAY not yet reached.
    void writeStory(const json& content, const json& save = json{{"FREE", false}, {"STAY", false}}) {
        writeFile(assets() / "raw.json", content.dump(2));
        writeFile(assets() / "save.json", save.dump(4));
    }
    std::filesystem::path assets() const { return dir.path() / "assets"; }
    // Progress lives in a state folder beside the assets, which tests remove to start without any
    // progress.
    std::filesystem::path progressPath() const { return dir.path() / "state" / "progress.json"; }
    // The story's files; with `kept`, the game in progress is kept in progressPath().
    StoryFiles files(bool kept = true) const {
        StoryFiles f = StoryFiles::inFolder(assets());
        if (kept) f.progress = progressPath();
        return f;
    }
    // A game to compare with: a new one, kept in a folder of its own, so that it differs from the
    // player's only in what is compared.
    std::unique_ptr<Game> baseline(std::uint32_t seed = 7) const {
        // The baseline folder is cleared first, so a baseline is always a new game even though it
        // is started with RESUME.
        StoryFiles f = StoryFiles::inFolder(assets());
        std::filesystem::remove_all(dir.path() / "baseline");
        f.progress = dir.path() / "baseline" / "progress.json";
        auto game = startOrResumeGame(f, Console::discard(), seed, ProgressStart::RESUME);
        // The narration is revealed to the end, so the game is waiting for a line, as the player's
        // game is after start().
        revealUntilAwaitingInput(*game);
        return game;
    }
    std::unique_ptr<Game> start(ProgressStart how = ProgressStart::RESUME,
                                std::optional<std::uint32_t> seed = 7, bool kept = true) const {
        // With kept false the story files carry no progress path, the set-up the first test uses
        // for a script.
        auto game = startOrResumeGame(files(kept), Console::discard(), seed, how);
        revealUntilAwaitingInput(*game);
        return game;
    }
    // Enters lines as a player would, carrying out undo and restart as the window does.
    static void play(std::unique_ptr<Game>& game, const std::vector<std::string>& lines) {
        // The game is lent to a Session for the lines and then taken back, because the session
        // carries out undo and restart, and a restart puts a new Game in place of the old one.
        Session session(std::move(game));
        for (const auto& line : lines) {
            session.playLine(line);
            // Each line's narration is finished before the next line, as a player waits for it.
            session.finishNarration();
        }
        game = session.takeGame();
    }
    static std::unique_ptr<Game> played(std::unique_ptr<Game> game, const std::vector<std::string>& lines) {
        play(game, lines);
        return game;
    }
    // The progress file with the lines of its journal (progress.json.lines) joined to it.
    json progressFile() const {
        // The journal key is dropped and the lines are filled from readProgress, which reads the
        // file together with its journal, so tests see every line whichever of the two holds it.
        json file = json::parse(readFile(progressPath()));
        file.erase("journal");
        file["lines"] = progressToJSON(readProgress(progressPath()).progress, "")["lines"];
        return file;
    }
    TempDir dir;
};

const std::string RESUMED = "Play resumed where you left off. Type restart to begin again.";

// A state with undo's own lines (its echo and what it took back) taken out, wherever they are.
json withoutUndoLines(json state) {
    for (const char* log : {"history", "actionLog"}) {
        auto& entries = state[log];
        json kept = json::array();
        for (const auto& entry : entries) {
            const std::string text = entry.get<std::string>();
            // rfind at position 0 tests whether the text starts with "Taken back: ".
            if (text != ">undo" && text.rfind("Taken back: ", 0) != 0) kept.push_back(entry);
        }
        entries = kept;
    }
    return state;
}

// A state with the line saying play resumed taken out, wherever play has moved it since.
json withoutResumedLine(json state) {
    for (const char* log : {"history", "actionLog"}) {
        auto& entries = state[log];
        // Erase-remove takes every copy of the resume line out of both logs.
        entries.erase(std::remove(entries.begin(), entries.end(), RESUMED), entries.end());
    }
    return state;
}

TEST_F(ProgressTest, ProgressIsWrittenAfterEveryLineButNeverForAScript) {
    auto game = start();
    // Starting alone writes nothing; the file appears only once a line is entered.
    EXPECT_FALSE(std::filesystem::exists(progressPath())) << "nothing entered yet";
    play(game, {"look", "North"});
    // The file names the story's path, its hash, the seed and the lines in the case they were
    // typed in.
    EXPECT_EQ(progressFile(), (json{{"story", (assets() / "raw.json").string()},
                                    {"storyHash", storyHashOf(assets() / "raw.json")},
                                    {"seed", 7},
                                    {"lines", {"look", "North"}}}));
    // The hash string starts with the name of its method.
    EXPECT_EQ(storyHashOf(assets() / "raw.json").rfind("fnv1a64:", 0), 0u);

    TempDir other;
    // A game with no progress path writes nothing, even after the player's file is removed, which
    // would show any write at once.
    auto script = start(ProgressStart::RESUME, 7, false);
    play(script, {"look", "north"});
    std::filesystem::remove(progressPath());
    play(script, {"south"});
    EXPECT_FALSE(std::filesystem::exists(progressPath()));
}

TEST_F(ProgressTest, ResumedGameShowsTheSameScreenAsTheUninterruptedOne) {
    const std::vector<std::string> lines{"look",  "talk", "talk", "xyzzy", "i", "i c",  "help", "north",
                                         "think", "east", "west", "east",  "b", "look", "south"};
    // For each cut n from 1 to all lines, the game is played n lines, dropped, and resumed; the
    // resumed screen must equal an uninterrupted game's screen plus the resume line.
    for (std::size_t n = 1; n <= lines.size(); ++n) {
        const std::vector<std::string> first(lines.begin(), lines.begin() + static_cast<long>(n));
        const std::vector<std::string> rest(lines.begin() + static_cast<long>(n), lines.end());
        // Removed so that start() begins a new game and the file holds only the first n lines.
        std::filesystem::remove(progressPath());
        const auto uninterrupted = played(baseline(), first);
        played(start(), first);  // interrupted: the game is dropped, as when the window closes

        // Seed 99 differs from 7, so a match shows that the seed came from the file, not from the
        // argument.
        auto resumed = start(ProgressStart::RESUME, 99);
        EXPECT_TRUE(resumed->narrationComplete()) << n;
        EXPECT_EQ(resumed->currentInputState, AWAITING_USER_INPUT) << n;
        auto expected = screenTexts(*uninterrupted);
        expected.push_back(RESUMED);
        EXPECT_EQ(screenTexts(*resumed), expected) << "after " << n << " lines";
        // 1 leaves the resume line out of the resumed game's action log.
        EXPECT_EQ(stateOf(*resumed, 1), stateOf(*uninterrupted)) << "after " << n << " lines";

        // Play goes on alike, the resume line apart.
        const auto finished = played(baseline(), lines);
        play(resumed, rest);
        auto shown = screenTexts(*resumed);
        std::erase(shown, RESUMED);
        EXPECT_EQ(shown, screenTexts(*finished)) << "after " << n << " lines and the rest";
        EXPECT_EQ(withoutResumedLine(stateOf(*resumed)), stateOf(*finished))
            << "after " << n << " lines and the rest";
    }
}

TEST_F(ProgressTest, ResumeAcrossMonsterFightsKeepsTheSeed) {
    writeStory(loadFixture("fight.json"));
    const std::vector<std::string> lines{"north", "north", "north", "north", "south", "north"};
    int fights = 0;
    // Six seeds, each resumed after every cut from 1 to 5 lines, with seed + 1000 passed on
    // resume, so only the file's seed can bring back the same fights.
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        const auto uninterrupted = played(baseline(seed), lines);
        // Counted over all seeds, so the test fails if no game ever meets the monster, which would
        // leave the seed's effect on fights unchecked.
        for (const auto& entry : screenTexts(*uninterrupted))
            fights += entry.find("appears!") != std::string::npos;
        for (std::size_t n = 1; n < lines.size(); ++n) {
            std::filesystem::remove(progressPath());
            played(start(ProgressStart::RESUME, seed), {lines.begin(), lines.begin() + static_cast<long>(n)});
            auto resumed = start(ProgressStart::RESUME, seed + 1000);
            play(resumed, {lines.begin() + static_cast<long>(n), lines.end()});
            EXPECT_EQ(withoutResumedLine(stateOf(*resumed)), stateOf(*uninterrupted))
                << "seed " << seed << ", resumed after " << n;
        }
    }
    EXPECT_GT(fights, 0) << "the monster appeared in some of the games";
}

TEST_F(ProgressTest, LinesThatAreNotUtf8AreKeptExactly) {
    const std::vector<std::string> lines{"look", "i \xff", "\xc3(", "talk"};
    const auto uninterrupted = played(baseline(), lines);
    played(start(), lines);
    // As the expected JSON shows, a line holding bytes that are not valid UTF-8 is written as the
    // array of its byte values, and other lines as plain strings.
    EXPECT_EQ(progressFile()["lines"], json::parse(R"(["look", [105, 32, 255], [195, 40], "talk"])"));
    // The resumed game replays those exact bytes and reaches the uninterrupted game's state.
    EXPECT_EQ(stateOf(*start(), 1), stateOf(*uninterrupted));
}

// The game keeps its lines packed in one string: every byte of every line comes back, whatever
// the line holds, also after lines are taken back.
TEST(LineList, KeepsEveryLineExactlyThroughTakingBack) {
    // Empty lines, a newline inside a line, an invalid byte and a zero byte (the string is given a
    // length of 2) check that the packed form keeps every boundary.
    const std::vector<std::string> lines{"look", "", "a\nb", "i \xff", std::string("\0x", 2), "", "talk"};
    LineList list;
    for (const auto& line : lines) list.push_back(line);
    // The whole list and back() are checked at every length from 7 down to 1, popping one line
    // each round.
    for (std::size_t kept = lines.size(); kept > 0; --kept) {
        const std::vector<std::string> expected(lines.begin(),
                                                lines.begin() + static_cast<std::ptrdiff_t>(kept));
        EXPECT_EQ(list.toVector(), expected);
        EXPECT_EQ(list.back(), lines[kept - 1]);
        list.pop_back();
    }
    EXPECT_TRUE(list.empty());
    // After being popped down to empty, the list still takes new lines.
    list.push_back("again");
    EXPECT_EQ(list.toVector(), std::vector<std::string>{"again"});
}

TEST_F(ProgressTest, ReplayWritesNeitherTheProgressNorTheEndingsRecord) {
    // These lines reach the FREE ending, which is recorded in save.json before play goes on.
    played(start(), {"north", "east", "a", "look"});  // the FREE ending, then play goes on
    ASSERT_EQ(json::parse(readFile(assets() / "save.json")), (json{{"FREE", true}, {"STAY", false}}));
    // By hand, in a form the game would never write: a rewrite would show.
    const std::string save = "{\"FREE\": false, \"STAY\": false}";
    writeFile(assets() / "save.json", save);
    // The progress file is rewritten with its journal lines joined in, so the resume replays all
    // four lines from one file.
    const std::string progress = progressFile().dump();
    writeFile(progressPath(), progress);
    const auto resumed = start();
    EXPECT_EQ(resumed->currentLocation.id, "END_FREE");
    EXPECT_EQ(readFile(assets() / "save.json"), save);
    EXPECT_EQ(readFile(progressPath()), progress);

    // Even an unreadable save.json is left where it is during a replay and is not set aside.
    writeFile(assets() / "save.json", "not an endings record");
    const auto again = start();
    EXPECT_EQ(readFile(assets() / "save.json"), "not an endings record") << "not kept aside by a replay";
    EXPECT_FALSE(std::filesystem::exists(assets() / "save.json.unreadable"));
}

TEST_F(ProgressTest, AGameWithNoLinesYetStartsAfreshOnItsSeed) {
    // A progress file with a seed and no lines. No seed is passed to the start, so only the file
    // can supply 1234.
    writeProgress(progressPath(), {storyHashOf(assets() / "raw.json"), 1234, {}}, assets() / "raw.json");
    const auto game = startOrResumeGame(files(), Console::discard(), std::nullopt, ProgressStart::RESUME);
    EXPECT_EQ(game->random.seed(), 1234u);
    EXPECT_EQ(game->currentInputState, DIALOGUE_IN_PROGRESS) << "the narration is told as at any start";
    // With no lines to replay, the narration begins at index 0 instead of being revealed.
    EXPECT_EQ(game->currentLocation.currentAnimatedStringIndex, 0u);
}

struct AsideCase {
    const char* name;
    std::string progress;  // the progress file's bytes; "@other" is a good file for another story
    const char* aside;     // the name it is kept under
    std::string note;
};

TEST_F(ProgressTest, ProgressOfAnotherStoryOrUnreadableIsKeptAside) {
    const std::string asOther =
        "The story has changed since your last game, so your place in it was kept aside as ";
    const std::string asUnreadable = "Your place in the last game could not be read; it was kept aside as ";
    const std::vector<AsideCase> cases{
        {"another story", "@other", "progress.json.other-story",
         asOther + "progress.json.other-story. A new game begins."},
        {"not JSON", "{\"storyHash\": ", "progress.json.unreadable",
         asUnreadable + "progress.json.unreadable. A new game begins."},
        {"empty", "", "progress.json.unreadable", ""},
        {"not an object", "[1, 2]", "progress.json.unreadable", ""},
        {"no story", R"({"seed": 1, "lines": []})", "progress.json.unreadable", ""},
        {"negative seed", R"({"storyHash": "x", "seed": -1, "lines": []})", "progress.json.unreadable", ""},
        {"seed too large", R"({"storyHash": "x", "seed": 4294967296, "lines": []})",
         "progress.json.unreadable", ""},
        {"a line not a string", R"({"storyHash": "x", "seed": 1, "lines": ["look", 4]})",
         "progress.json.unreadable", ""},
    };
    // Every row must set the file aside under its name plus ".1", since the plain name is taken,
    // and start a new game on seed 5 with a note that names the file.
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir.path() / "state");
        std::string bytes = c.progress;
        // "@other" plays a real line to get a good file, then changes one text in the story, so
        // the story's hash no longer matches.
        if (bytes == "@other") {
            played(start(), {"north"});
            bytes = readFile(progressPath());
            json changed = loadFixture("story.json");
            changed["genericHelpMessage"] = "Changed.";
            writeStory(changed);
        } else {
            writeFile(progressPath(), bytes);
        }
        // The name taken already: the next free one is used.
        writeFile(dir.path() / "state" / c.aside, "earlier");
        const auto game = start(ProgressStart::RESUME, 5);
        const std::string aside = std::string(c.aside) + ".1";
        EXPECT_EQ(readFile(dir.path() / "state" / aside), bytes) << c.name;
        EXPECT_EQ(readFile(dir.path() / "state" / c.aside), "earlier") << c.name;
        EXPECT_FALSE(std::filesystem::exists(progressPath())) << c.name;
        EXPECT_EQ(game->currentLocation.id, "CAVE_SPAWN_POINT") << c.name;
        EXPECT_EQ(game->random.seed(), 5u) << c.name;
        EXPECT_TRUE(game->enteredLines.empty()) << c.name;
        // Rows with an empty note expect the unreadable note. Other rows swap the plain name for
        // the .1 name, e.g. progress.json.other-story becomes progress.json.other-story.1.
        std::string note = c.note;
        if (note.empty())
            note = asUnreadable + aside + ". A new game begins.";
        else
            note.replace(note.find(c.aside), std::string(c.aside).size(), aside);
        EXPECT_EQ(game->playerActionLog().back().text, note) << c.name;
        // Restored because the "@other" row changed the story.
        writeStory(loadFixture("story.json"));
    }
}

TEST_F(ProgressTest, NewGameKeepsTheGameInProgressAside) {
    played(start(), {"look", "north"});
    const json before = progressFile();
    // Starting a new game moves the old file aside as progress.json.previous, with the lines of
    // its journal joined in.
    auto game = start(ProgressStart::NEW_GAME, 3);
    EXPECT_EQ(json::parse(readFile(dir.path() / "state" / "progress.json.previous")), before)
        << "kept aside with the lines of its journal";
    EXPECT_EQ(game->currentLocation.id, "CAVE_SPAWN_POINT");
    EXPECT_EQ(game->random.seed(), 3u);
    EXPECT_EQ(game->playerActionLog().back().text,
              "A new game begins; the last one was kept aside as progress.json.previous.");
    play(game, {"look"});
    EXPECT_EQ(progressFile()["lines"], json({"look"}));
    // A game with nothing entered is not worth keeping.
    writeProgress(progressPath(), {storyHashOf(assets() / "raw.json"), 1, {}}, assets() / "raw.json");
    start(ProgressStart::NEW_GAME);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "state" / "progress.json.previous.1"));
}

struct UndoCase {
    const char* name;
    const char* fixture;
    std::vector<std::string> before;
    std::string undone;
};

TEST_F(ProgressTest, UndoReturnsTheExactEarlierState) {
    const std::vector<UndoCase> cases{
        {"a move", "story.json", {"look", "i"}, "north"},
        {"a gift", "story.json", {"talk"}, "talk"},
        {"a forced choice and its ending", "story.json", {"north", "east"}, "a"},
        {"a rebuff drawn at random", "story.json", {"xyzzy"}, "xyzzy"},
        {"a monster fight", "fight.json", {"north"}, "north"},
        {"the first line", "story.json", {}, "Look"},
    };
    // Each row plays its lines before, keeps the state, plays the line to undo, then undo, and
    // must come back to the kept state apart from undo's own two lines.
    for (const auto& c : cases) {
        writeStory(loadFixture(c.fixture));
        std::filesystem::remove_all(dir.path() / "state");
        // Seed 11 and an emptied state folder give every row a fresh game.
        auto game = played(start(ProgressStart::RESUME, 11), c.before);
        const json earlier = stateOf(*game);
        play(game, {c.undone});
        // Makes sure the line changed something; otherwise the undo check would pass with nothing
        // taken back.
        ASSERT_NE(stateOf(*game), earlier) << c.name << ": the line changed something";
        const std::string save = readFile(assets() / "save.json");
        play(game, {"undo"});
        EXPECT_EQ(stateOf(*game, 2), earlier) << c.name;
        const auto log = texts(game->playerActionLog());
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], ">undo") << c.name;
        // The line is quoted lower-cased, as lowerCasedInput gives it: the last row's "Look" is
        // quoted as lowerCasedInput("Look").
        EXPECT_EQ(log.back(), "Taken back: \"" + lowerCasedInput(c.undone) +
                                  "\". You are at: " + game->currentLocation.name + ".")
            << c.name;
        // The undone line leaves the progress file too.
        EXPECT_EQ(progressFile()["lines"], json(c.before)) << c.name;
        // Undo does not touch save.json, so an ending reached by the undone line stays recorded.
        EXPECT_EQ(readFile(assets() / "save.json"), save) << c.name << ": endings reached stay recorded";
    }
}

// Undo in a long game plays on from a state kept on the way instead of from the start, and gives
// the very game a replay from the start gives: its history, its place, its dice.
TEST_F(ProgressTest, UndoFromAKeptStateIsTheGameReplayedFromTheStart) {
    // Back and forth between two places, with rebuffs drawn at random: the history grows all along.
    const std::vector<std::string> walk{"look",  "talk", "north", "think", "south",
                                        "xyzzy", "i a",  "north", "south"};
    std::vector<std::string> lines;
    // Cycles through walk until the game has three of the snapshot intervals plus 5 lines.
    for (std::size_t i = 0; lines.size() < 3 * GameSnapshots::EVERY + 5; ++i)
        lines.push_back(walk[i % walk.size()]);
    // One session plays every line and every undo, so the undos act on one game throughout.
    Session session(start(ProgressStart::RESUME, 11));
    for (const auto& line : lines) session.playLine(line);
    // The undos add up: 1, then 2 more, then 7 more, so 1, 3 and then 10 lines are taken back from
    // the end.
    for (const std::size_t undos : {1, 2, 7}) {  // back 1, then 3, then 10 lines from the end
        LogCapture log;
        for (std::size_t i = 0; i < undos; ++i) {
            session.playLine("undo");
            lines.pop_back();
        }
        // The reference is a fresh replay of the lines that remain, from seed 11.
        Session replayed(replayGame(files(), Console::discard(), 11, [&] {
            LineList kept;
            for (const auto& line : lines) kept.push_back(line);
            return kept;
        }()));
        EXPECT_EQ(withoutUndoLines(stateOf(session.game())), withoutUndoLines(stateOf(replayed.game())))
            << "after " << lines.size() << " lines";
        const auto logged = log.lines();
        // A LogCapture is made for each round, so the count covers this round's undos only, and
        // each of them must log that it played on from a kept state.
        const auto fromKeptState = std::count_if(logged.begin(), logged.end(), [](const std::string& l) {
            return l.find("lines from the state after line") != std::string::npos;
        });
        EXPECT_EQ(fromKeptState, static_cast<long>(undos)) << "every undo played on from a kept state";
    }
}

TEST_F(ProgressTest, RepeatedUndoGoesFurtherBackUntilNothingIsLeft) {
    auto game = played(start(), {"look"});
    const json afterLook = stateOf(*game);
    // After look, north, east and two undos, the game is back at the state after look.
    play(game, {"north", "east", "undo", "undo"});
    EXPECT_EQ(stateOf(*game, 2), afterLook);
    EXPECT_EQ(texts(game->playerActionLog()).back(),
              "Taken back: \"north\". You are at: " + game->currentLocation.name + ".");
    // A third undo takes back look, so no lines remain; a fourth has nothing to take back.
    play(game, {"undo"});
    EXPECT_TRUE(game->enteredLines.empty());
    play(game, {"undo"});
    EXPECT_EQ(texts(game->playerActionLog()).back(), "There is nothing to take back.");
    // The undo with nothing to take back asks its owner for nothing.
    EXPECT_EQ(game->ownerRequest, OwnerRequest::NONE);
    EXPECT_EQ(progressFile()["lines"], json::array());
}

TEST_F(ProgressTest, RestartAsksFirstAndKeepsTheEndingsRecord) {
    // These lines reach the FREE ending, so save.json records FREE before restart is asked.
    auto game = played(start(), {"north", "east", "a", "look"});
    const std::string save = readFile(assets() / "save.json");
    ASSERT_EQ(json::parse(save)["FREE"], true);
    play(game, {"restart"});
    EXPECT_EQ(texts(game->playerActionLog()).back(), "Start again from the beginning? (y/n)");
    // Any answer other than y or n repeats the question.
    play(game, {"look"});
    EXPECT_EQ(texts(game->playerActionLog()).back(),
              "Please answer y or n. Start again from the beginning? (y/n)");
    play(game, {"n"});
    EXPECT_EQ(texts(game->playerActionLog()).back(), "Play goes on.");
    EXPECT_EQ(game->enteredLines.toVector(), (std::vector<std::string>{"north", "east", "a", "look"}))
        << "restart and its answers are no part of the game";
    // The raw pointer only checks that a new game object took the old one's place.
    const Game* before = game.get();
    play(game, {"restart", "yes"});
    ASSERT_NE(game.get(), before) << "a new game took the old one's place";
    EXPECT_EQ(game->currentLocation.id, "CAVE_SPAWN_POINT");
    EXPECT_TRUE(game->enteredLines.empty());
    // The new game keeps the endings record, both in memory and on disk.
    EXPECT_EQ(game->saveRecord["FREE"], true);
    EXPECT_EQ(readFile(assets() / "save.json"), save);
    EXPECT_EQ(progressFile()["lines"], json::array());
    // The restarted game's progress file has no lines and the new game's own seed.
    EXPECT_EQ(progressFile()["seed"], game->random.seed());
    // The restarted game is what a resume brings back.
    play(game, {"talk"});
    // After one line in the restarted game, a resume gives the same state, apart from the resume
    // line.
    EXPECT_EQ(stateOf(*start(), 1), stateOf(*game));
}

TEST_F(ProgressTest, AStoryThatUsesTheWordsKeepsItsMeaning) {
    json story = loadFixture("story.json");
    // Gives the first command the trigger "undo", so the word now runs that command instead of
    // undo.
    story["commands"]["commandArray"][0]["textTriggers"].push_back("undo");  // LOOK
    writeStory(story);
    auto game = played(start(), {"undo"});
    EXPECT_EQ(texts(game->playerActionLog()).back(), "Drips fall from the roof.");
    EXPECT_EQ(game->enteredLines.toVector(), std::vector<std::string>{"undo"});
    play(game, {"help"});
    const auto help = texts(game->playerActionLog());
    // Help no longer lists UNDO while the word belongs to the story, but still lists RESTART.
    EXPECT_EQ(std::count(help.begin(), help.end(), "UNDO:"), 0);
    EXPECT_EQ(std::count(help.begin(), help.end(), "RESTART:"), 1);
    // The resume line still points the player to restart.
    EXPECT_EQ(texts(start()->playerActionLog()).back(), RESUMED);

    story["commands"]["commandArray"][1]["textTriggers"].push_back("restart");  // THINK
    writeStory(story);
    std::filesystem::remove_all(dir.path() / "state");
    game = played(start(), {"restart", "look"});
    // With "restart" taken by the story too, the word asks no question and counts as an ordinary
    // line.
    EXPECT_FALSE(game->restartQuestionPending);
    EXPECT_EQ(game->enteredLines.toVector(), (std::vector<std::string>{"restart", "look"}));
    // With restart taken as well, the resume line points to --new instead.
    EXPECT_EQ(texts(start()->playerActionLog()).back(),
              "Play resumed where you left off. Start the game with --new to begin again.");
}

TEST(ProgressFiles, OneFilePerStoryPathInTheStateFolder) {
    const std::filesystem::path state = "/state/brackenmoor";
    // The file is progress.json in a folder of its own under the state folder. A path through
    // "..", or one relative to the current folder, names the same story and gives the same file;
    // another story's path gives another file.
    const auto a = progressFileFor(state, "/games/one/assets/raw.json");
    EXPECT_EQ(a.filename(), "progress.json");
    EXPECT_EQ(a.parent_path().parent_path(), state);
    EXPECT_EQ(a, progressFileFor(state, "/games/one/assets/../assets/raw.json"));
    EXPECT_NE(a, progressFileFor(state, "/games/two/assets/raw.json"));
    EXPECT_EQ(progressFileFor(state, "assets/raw.json"),
              progressFileFor(state, std::filesystem::current_path() / "assets" / "raw.json"));
}

TEST(ProgressFiles, StateFolderFollowsXdg) {
    // Keeps each variable as an optional string, so it can be put back as it was, set or unset.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
    };
    const auto xdg = saved("XDG_STATE_HOME");
    const auto home = saved("HOME");
    setenv("XDG_STATE_HOME", "/x/state", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(userStateDir(), std::filesystem::path("/x/state/brackenmoor"));
    setenv("XDG_STATE_HOME", "relative/state", 1);
    EXPECT_EQ(userStateDir(), std::filesystem::path("/home/player/.local/state/brackenmoor"));
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(userStateDir(), std::filesystem::path("/home/player/.local/state/brackenmoor"));
    unsetenv("HOME");
    EXPECT_EQ(userStateDir(), std::nullopt);
    // Both variables are unset by now, so only those that were set before the test are put back.
    for (const auto& [name, value] : {std::pair{"XDG_STATE_HOME", xdg}, std::pair{"HOME", home}}) {
        if (value) setenv(name, value->c_str(), 1);
    }
}

}  // namespace

// A progress file that cannot be used never stops a start, with --new or without: it is set aside
// as progress.json.unreadable and a new game begins with a line saying so.
TEST_F(ProgressTest, AProgressFileThatCannotBeUsedNeverLocksThePlayerOut) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases{
        {"a number too large for a double",
         [](const auto& p) { writeFile(p, R"({"storyHash": "x", "seed": 1e400, "lines": []})"); }},
        {"a folder", [](const auto& p) { std::filesystem::create_directories(p / "inside"); }},
        {"a FIFO (never opened for reading)", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        // Each kind of bad file is tried both with RESUME and with NEW_GAME.
        for (const ProgressStart how : {ProgressStart::RESUME, ProgressStart::NEW_GAME}) {
            std::filesystem::remove_all(dir.path() / "state");
            std::filesystem::create_directories(dir.path() / "state");
            c.make(progressPath());
            std::unique_ptr<Game> game;
            ASSERT_NO_THROW(game = start(how)) << c.name;
            // symlink_status checks that the moved entry exists, whatever its kind, without
            // following it.
            EXPECT_TRUE(std::filesystem::exists(
                std::filesystem::symlink_status(dir.path() / "state" / "progress.json.unreadable")))
                << c.name;
            EXPECT_EQ(game->playerActionLog().back().text,
                      "Your place in the last game could not be read; it was kept aside as "
                      "progress.json.unreadable. A new game begins.")
                << c.name;
            // After such a start, play writes a new progress file under the usual name.
            play(game, {"look"});
            EXPECT_EQ(progressFile()["lines"], json({"look"})) << c.name;
        }
    }
}

// Each line is appended to the journal beside the file, which is rewritten only now and then; a
// game killed while appending resumes at its last whole line.
TEST_F(ProgressTest, LinesGoToAJournalAndAKilledGameResumesAtItsLastLine) {
    const std::vector<std::string> lines{"look", "talk", "north", "east", "look"};
    auto game = played(start(), lines);
    // After five lines the file itself holds only the first one; the other four are in the
    // journal.
    EXPECT_EQ(json::parse(readFile(progressPath()))["lines"], json({"look"})) << "the rest in the journal";
    EXPECT_EQ(readProgress(progressPath()).progress.lines.toVector(), lines);
    // A half-written line appended to the journal, as by a game killed mid-write; the resume
    // ignores it and keeps the five whole lines.
    std::ofstream(progressPath().string() + ".lines", std::ios::app) << "\"wes";  // killed mid-line
    EXPECT_EQ(stateOf(*start(), 1), stateOf(*game));

    // However long the game, the journal never holds more lines than the file beside it (or 1000).
    std::vector<std::string> many(2500, "look");
    play(game, many);
    const std::size_t inFile = json::parse(readFile(progressPath()))["lines"].size();
    // 2500 more lines: the file must hold at least half of all 2505, i.e. 1252, so the journal
    // never grows much beyond it.
    EXPECT_GE(inFile, (lines.size() + many.size()) / 2);
    // Every line is still read back, from the file and the journal together.
    EXPECT_EQ(readProgress(progressPath()).progress.lines.size(), lines.size() + many.size());
}

// A second game of the same story while the first runs says so and keeps no progress; the
// first game's file is left alone.
TEST_F(ProgressTest, ASecondGameOfTheStoryKeepsNoProgressAndSaysSo) {
    // A progress file with one line stands for the first game's place.
    writeProgress(progressPath(), {storyHashOf(assets() / "raw.json"), 1, {"look"}}, assets() / "raw.json");
    const std::string kept = readFile(progressPath());
    // The first game's lock, through a descriptor of its own (as another program would hold it).
    const int first = ::open((progressPath().string() + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(first, 0);
    ASSERT_EQ(::flock(first, LOCK_EX | LOCK_NB), 0);
    auto game = start();
    EXPECT_EQ(
        game->playerActionLog().back().text,
        "Another game of this story is running and keeps its place; this game's place will not be kept.");
    play(game, {"north", "look", "quit"});
    EXPECT_EQ(texts(game->playerActionLog()).back(), "Leave the game? It is not kept. (y/n)");
    // The first game's file is unchanged after the second game's lines.
    EXPECT_EQ(readFile(progressPath()), kept);
    ::close(first);
}

// When the game in progress cannot be written, the player is told once, not after every line.
TEST_F(ProgressTest, ThePlayerIsToldOnceWhenProgressCannotBeKept) {
    auto game = start();
    play(game, {"quit", "n"});
    // With progress kept, the quit question says so.
    EXPECT_EQ(texts(game->playerActionLog()).at(1), "Leave the game? It is kept for next time. (y/n)");
    // Zero free disk space makes every progress write fail until it is reset.
    setDiskSpaceForTesting(0);
    play(game, {"look", "talk", "look", "quit"});
    // Reset before any check, so a failing check cannot leave it set for later tests.
    setDiskSpaceForTesting(std::nullopt);
    // Leaving then says the truth, too.
    EXPECT_EQ(texts(game->playerActionLog()).back(), "Leave the game? It is not kept. (y/n)");
    const auto log = texts(game->totalLog);
    const auto actions = texts(game->playerActionLog());
    std::vector<std::string> all(log.begin(), log.end());
    all.insert(all.end(), actions.begin(), actions.end());
    // The two logs together hold the warning exactly once, although three lines in a row could not
    // be kept.
    EXPECT_EQ(std::count(all.begin(), all.end(),
                         "Your place in this game cannot be kept (the log says why); play goes on, but it "
                         "will not resume where you leave it."),
              1);
}

// Temporary files that a killed game left beside the progress file go at the next write.
TEST_F(ProgressTest, StaleTemporaryProgressFilesAreRemoved) {
    // A leftover temporary file named like those beside the progress file; the first write of the
    // next game removes it.
    const auto stale = dir.path() / "state" / "progress.json.tmp-abcdefghij";
    writeFile(stale, "{\"half");
    played(start(), {"look"});
    EXPECT_FALSE(std::filesystem::exists(stale));
}
