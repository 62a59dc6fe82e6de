// One game: the story (shared, never changed), the world built from it, the player's place, flags and
// variables, the history and the player's action log, the pending forced choice, the narration's
// reveal and the random source. Whoever plays a game owns it (the window, a text mode, a test);
// nothing here is shared between games, so two games can run side by side.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "content/Story.h"
#include "game/Random.h"
#include "game/world/MapLocation.h"
#include "game/world/Registry.h"
#include "util/CommandParser.h"
#include "util/Console.h"
#include "util/DynamicString.h"
#include "util/EntryLog.h"
#include "util/LineList.h"

// The location every game starts in, whatever the story's "gameStartLocation" says.
inline constexpr const char* START_LOCATION_ID = "CAVE_SPAWN_POINT";
// The story variable whose value names the ending reached at a game over.
inline constexpr const char* ENDING_VARIABLE = "ENDING_TYPE";
// The narration's reveal: the counter advances 5 a frame (11 with the space bar held) and shows
// one character per 10.
inline constexpr int TEXT_ANIM_SLOW_FACTOR = 10;

// The files of a story: the content, the endings record beside it, the optional font, and the
// file that keeps the game in progress between plays (empty: the game in progress is not kept).
struct StoryFiles {
    std::filesystem::path content;
    std::filesystem::path save;
    std::filesystem::path font;
    std::filesystem::path progress;
    // The files of an assets folder: raw.json, save.json and fonts/Px437_IBM_EGA_9x8.ttf.
    static StoryFiles inFolder(const std::filesystem::path& assetsDir);
};

enum InputState { DIALOGUE_IN_PROGRESS = 0, AWAITING_USER_INPUT = 1 };

// What a game asks of whoever plays it, once the line just entered is handled: a game cannot
// replace itself, so its owner puts a replayed or a new one in its place (see Replay.h).
enum class OwnerRequest { NONE, UNDO, RESTART, LEAVE };

// Where the game is played: help names the keys of that place for leaving.
enum class FrontEnd { WINDOW, TERMINAL, PAGE, SCRIPT };

class Game {
   public:
    explicit Game(StoryFiles storyFiles, Console gameConsole = Console())
        : files(std::move(storyFiles)), console(gameConsole) {}
    Game& operator=(const Game&) = delete;
    // A copy of the game's state, its history and its lines left out (see GameSnapshots).
    std::unique_ptr<Game> copyWithoutHistory() &;

    StoryFiles files;
    Console console;  // the engine's own console lines
    RandomSource random;

    // The story as play reads it. initGame reads the content file when it is not set already, so
    // games of one story (a replayed one, a restarted one) can share it.
    std::shared_ptr<const Story> story;
    nlohmann::json saveRecord;  // the endings record, as last read or written
    // Endings reached in this game that no write of the save file has held yet: a game over
    // records them again after a failed write.
    std::set<std::string> unsavedEndings;

    world::Registry registry;
    world::Entity playerEntity = world::NO_ENTITY;
    std::shared_ptr<const CommandParser> commandParser;  // built once per game, never changed
    MapLocation currentLocation;
    std::map<std::string, MapLocation> visitedLocationsMap;
    std::map<std::string, bool> globalFlagsFromJSON;
    std::map<std::string, std::string> globalVariablesMapFromJSON;

    EntryLog totalLog;  // the history: everything before the current place
    InputState currentInputState = DIALOGUE_IN_PROGRESS;
    bool shouldSetGameOver = false;
    bool awaitingInputForForcedBranchingDialogue = false;
    std::vector<std::string> viableForcedBranchingChoicesByID;
    int textAnimFrameCounter = 0;  // the reveal of the current narration entry

    // Counts the moves by a movement command or a choice: the screen hides the earlier text when
    // it changes.
    std::uint64_t placesEntered = 0;
    // The history entries before the text of the place last entered by a movement command (whose
    // echo heads it): the screen scrolls them out of view after the move, and also when the game
    // is shown afresh (resumed, undone).
    std::size_t historyBeforePlace = 0;

    // The game in progress: the lines entered since it began (the engine's own undo and restart
    // and the answer to restart's question excepted). With the seed of `random` they replay it.
    LineList enteredLines;
    std::string storyHash;  // the fingerprint of the story's bytes the progress file names
    // While a game is replayed it writes nothing: neither the progress file nor the endings record.
    bool replaying = false;
    bool restartQuestionPending = false;  // "Start again from the beginning? (y/n)" awaits its answer
    bool leaveQuestionPending = false;    // "Leave the game? ... (y/n)" awaits its answer
    OwnerRequest ownerRequest = OwnerRequest::NONE;
    FrontEnd frontEnd = FrontEnd::WINDOW;  // set by the session for every game it plays

    // The serial of the echo of the line last entered (see EntryLog).
    std::uint64_t lastEchoSerial = 0;

    // The player's action log: echoes and replies since the last move.
    EntryLog& playerActionLog();
    const EntryLog& playerActionLog() const;

    // Characters of the current narration entry revealed so far.
    int revealedCharacters() const { return textAnimFrameCounter / TEXT_ANIM_SLOW_FACTOR; }
    // Whether the last narration entry is shown whole.
    bool narrationComplete() const;

   private:
    friend class GameSnapshots;
    Game(const Game&) = default;  // copies the history and the lines too: see copyWithoutHistory
};

// Start-up of a game, in its fixed order: the logger level, the content (checked: errors throw
// ContentError, warnings are logged), the flags, the vocabulary, the first move, the player with
// the starting inventory, and the endings record.
void initGame(Game& game);
