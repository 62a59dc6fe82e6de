// Watching the story file for --watch: the folder it sits in is watched with inotify (an editor
// that saves by writing a new file and renaming it over the old one replaces the file, and a
// watch on the file itself would follow the old one), and a change counts once no further change
// has come for a short settling time, so that a save written in several pieces is read whole.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/Game.h"

class StoryWatcher {
   public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds SETTLE{200};

    // Watches `file`'s folder and, when `file` is a symbolic link, the folder of the file it
    // names (an editor writes the target, not the link); on failure (no inotify, no folder) the
    // reason is logged and the watcher never reports a change.
    explicit StoryWatcher(const std::filesystem::path& file);
    ~StoryWatcher();
    StoryWatcher(const StoryWatcher&) = delete;
    StoryWatcher& operator=(const StoryWatcher&) = delete;

    // The descriptor to wait on (readable when something happened in the folder), or -1.
    int descriptor() const { return fd_; }

    // Reads what happened since the last call without waiting. True once the file was written,
    // created or moved into place and nothing more happened to it for SETTLE before `now`; then
    // the change is taken (the next call starts afresh).
    bool takeChange(Clock::time_point now = Clock::now());

    // Milliseconds until a change seen settles (0 when it has), or -1 when no change is pending:
    // how long a caller waiting for keys may sleep before asking again.
    int millisecondsToWait(Clock::time_point now = Clock::now()) const;

   private:
    int fd_ = -1;
    std::vector<std::pair<int, std::string>> names_;  // watch descriptor, name of the file in it
    std::optional<Clock::time_point> lastChange_;
};

// What a change of the story file came to: the game replayed on the changed story, or the errors
// that keep the running game (each as --check prints it).
struct StoryReload {
    std::unique_ptr<Game> game;
    std::vector<std::string> errors;
};

// Checks the story file of `game` and, when it has no errors, replays the lines entered in
// `game` into a new game on it with the same seed (Replay.h), so that the author is where they
// were; a line says so, and the game in progress is kept for the changed story.
StoryReload reloadStory(const Game& game);

// Shows the errors of a changed story that was not played in the running game's action log, in
// red, after a line saying the game goes on.
void showReloadErrors(Game& game, const std::vector<std::string>& errors);
