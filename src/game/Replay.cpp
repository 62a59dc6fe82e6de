// Replaying a game: the frames of the text modes, resume, undo and restart.
#include "game/Replay.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cstdint>
#include <utility>

#include "game/Commands.h"
#include "game/MetaCommands.h"
#include "game/Progress.h"
#include "game/SaveFile.h"
#include "game/Session.h"
#include "util/AtomicFile.h"

namespace {

// The detailed log is quieter while lines are replayed: they were logged when they were played,
// and a long game would otherwise log tens of thousands of lines before its first frame.
class QuietLogWhileReplaying {
   public:
    QuietLogWhileReplaying() : level_(spdlog::get_level()) {
        if (level_ < spdlog::level::info) spdlog::set_level(spdlog::level::info);
    }
    ~QuietLogWhileReplaying() { spdlog::set_level(level_); }
    QuietLogWhileReplaying(const QuietLogWhileReplaying&) = delete;
    QuietLogWhileReplaying& operator=(const QuietLogWhileReplaying&) = delete;

   private:
    spdlog::level::level_enum level_;
};

// A new game on `files`, started, with its random source seeded with `seed` when one is given
// and the fingerprint of its story taken when it keeps its progress. Given `sameStory`, the new
// game plays that game's story as read then (undo and restart play the same story, whatever the
// file holds now).
std::unique_ptr<Game> startNewGame(const StoryFiles& files, Console console,
                                   std::optional<std::uint32_t> seed, const Game* sameStory = nullptr) {
    auto game = std::make_unique<Game>(files, console);
    if (seed) game->random.reseed(*seed);
    if (sameStory != nullptr) game->story = sameStory->story;
    initGame(*game);
    if (sameStory != nullptr) {
        game->storyHash = sameStory->storyHash;
    } else if (!files.progress.empty()) {
        game->storyHash = storyHashOf(files.content);
    }
    return game;
}

// How the player starts again when the resumed game is not the one they want.
std::string howToStartAgain(const Game& game) {
    return engineOwnsWord(game, RESTART_WORD) ? "Type restart to begin again."
                                              : "Start the game with --new to begin again.";
}

}  // namespace

std::unique_ptr<Game> replayGame(const StoryFiles& files, Console console, std::uint32_t seed,
                                 const LineList& lines, const Game* sameStory) {
    auto game = startNewGame(files, console, seed, sameStory);
    {
        const QuietLogWhileReplaying quiet;
        game->replaying = true;
        game->console = Console::discard();  // the location look-ups were shown when they were played
        revealUntilAwaitingInput(*game);
        for (const auto line : lines) {
            enterLineInto(*game, std::string(line));
            advanceRevealOneStep(*game, false);
            revealUntilAwaitingInput(*game);
        }
        game->console = console;
        game->replaying = false;
        // A line that was no part of the game (an undo put into the file by hand) asks nothing now.
        game->ownerRequest = OwnerRequest::NONE;
        game->restartQuestionPending = false;
        game->leaveQuestionPending = false;
    }
    SPDLOG_INFO("Replayed {} lines with seed {}; the game is at {}.", lines.size(), seed,
                game->currentLocation.id);
    return game;
}

void GameSnapshots::afterLine(Game& game) {
    const std::size_t lines = game.enteredLines.size();
    while (!kept_.empty() && kept_.back().lines > lines) kept_.pop_back();  // taken back
    if (lines == 0 || lines % EVERY != 0 || (!kept_.empty() && kept_.back().lines == lines)) return;
    kept_.push_back({game.copyWithoutHistory(), lines, game.totalLog.size()});
    // Past the recent intervals, keep one state every EVERY * RECENT lines.
    const std::size_t recentFrom = lines > EVERY * RECENT ? lines - EVERY * RECENT : 0;
    std::erase_if(kept_,
                  [&](const Kept& k) { return k.lines < recentFrom && k.lines % (EVERY * RECENT) != 0; });
}

const GameSnapshots::Kept* GameSnapshots::latestAtOrBefore(std::size_t lines) const {
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
        if (it->lines <= lines) return &*it;
    return nullptr;
}

namespace {

// The game after `lines`, played on from a kept state instead of from the start: the state copied,
// the history of `current` (of which the state's is the beginning) cut back to the state's, and
// the lines after the state's replayed as replayGame plays them. Null when `current` no longer
// holds the state's history (the text modes hand printed history back).
std::unique_ptr<Game> replayFromSnapshot(const GameSnapshots::Kept& kept, Game& current,
                                         const LineList& lines) {
    if (current.totalLog.size() < kept.historySize) return nullptr;
    auto game = GameSnapshots::copyOf(kept);
    game->console = current.console;
    game->saveRecord = current.saveRecord;  // the record as it is now, as a fresh start reads it
    game->totalLog = std::move(current.totalLog);
    if (game->totalLog.size() > kept.historySize)
        game->totalLog.erase(kept.historySize, game->totalLog.size());
    for (std::size_t i = 0; i < kept.lines; ++i) game->enteredLines.push_back(lines[i]);
    const QuietLogWhileReplaying quiet;
    game->replaying = true;
    game->console = Console::discard();
    advanceRevealOneStep(*game, false);
    revealUntilAwaitingInput(*game);
    for (std::size_t i = kept.lines; i < lines.size(); ++i) {
        enterLineInto(*game, std::string(lines[i]));
        advanceRevealOneStep(*game, false);
        revealUntilAwaitingInput(*game);
    }
    game->console = current.console;
    game->replaying = false;
    game->ownerRequest = OwnerRequest::NONE;
    game->restartQuestionPending = false;
    game->leaveQuestionPending = false;
    SPDLOG_INFO("Replayed {} lines from the state after line {}; the game is at {}.",
                lines.size() - kept.lines, kept.lines, game->currentLocation.id);
    return game;
}

}  // namespace

std::unique_ptr<Game> answerOwnerRequest(Game& game, const GameSnapshots* snapshots) {
    switch (std::exchange(game.ownerRequest, OwnerRequest::NONE)) {
        case OwnerRequest::NONE:
        case OwnerRequest::LEAVE:  // the session tells its front end (Session::leaveRequested)
            return nullptr;
        case OwnerRequest::UNDO: {
            if (game.enteredLines.empty()) return nullptr;
            LineList lines = game.enteredLines;
            const std::string takenBack(lines.back());
            lines.pop_back();
            SPDLOG_INFO("Undo: taking back \"{}\".", takenBack);
            std::unique_ptr<Game> replayed;
            if (const auto* kept = snapshots ? snapshots->latestAtOrBefore(lines.size()) : nullptr)
                replayed = replayFromSnapshot(*kept, game, lines);
            if (!replayed) replayed = replayGame(game.files, game.console, game.random.seed(), lines, &game);
            appendUndoLines(*replayed, takenBack);
            carryUnsavedEndings(game, *replayed);
            keepProgress(*replayed);
            return replayed;
        }
        case OwnerRequest::RESTART: {
            auto fresh = startNewGame(game.files, game.console, std::nullopt, &game);
            SPDLOG_INFO("Restart: a new game with seed {}.", fresh->random.seed());
            carryUnsavedEndings(game, *fresh);
            keepProgress(*fresh);
            return fresh;
        }
    }
    return nullptr;
}

std::unique_ptr<Game> startOrResumeGame(const StoryFiles& files, Console console,
                                        std::optional<std::uint32_t> seed, ProgressStart how) {
    if (files.progress.empty()) return startNewGame(files, console, seed);
    StoryFiles kept = files;
    std::string note;
    // Keeps the progress file aside and says so (`told` names the new file at its "{}"). Without a
    // way to keep it aside, this game's progress is not kept either, so the file is never lost.
    const auto keepAside = [&](const char* reason, const char* told) {
        std::string error;
        if (const auto aside = setProgressAside(files.progress, error, reason)) {
            SPDLOG_INFO("Kept {} aside as {}", files.progress.string(), aside->string());
            note = fmt::format(fmt::runtime(told), aside->filename().string());
        } else {
            SPDLOG_ERROR("Could not keep {} aside: {}", files.progress.string(), error);
            kept.progress.clear();
            note =
                "The last game's progress file could not be kept aside (the log says why), so this "
                "game's place will not be kept.";
        }
    };
    if (claimProgress(files.progress) == ProgressClaim::HELD_BY_ANOTHER_GAME) {
        SPDLOG_WARN("Another game of this story keeps its progress in {}; this one keeps none.",
                    files.progress.string());
        kept.progress.clear();
        auto game = startNewGame(kept, console, seed);
        appendEngineNote(*game,
                         "Another game of this story is running and keeps its place; this game's place will "
                         "not be kept.");
        return game;
    }
    const ProgressRead read = readProgress(files.progress);
    if (read.status == ProgressRead::UNREADABLE) {
        SPDLOG_ERROR("The game in progress in {} cannot be read: {}.", files.progress.string(), read.problem);
        keepAside(
            "unreadable",
            "Your place in the last game could not be read; it was kept aside as {}. A new game begins.");
    } else if (read.status == ProgressRead::READ) {
        const GameProgress& progress = read.progress;
        if (progress.storyHash != storyHashOf(files.content)) {
            SPDLOG_INFO("The game in progress in {} belongs to another version of the story.",
                        files.progress.string());
            keepAside("other-story",
                      "The story has changed since your last game, so your place in it was kept aside as {}. "
                      "A new game begins.");
        } else if (how == ProgressStart::NEW_GAME) {
            if (!progress.lines.empty())
                keepAside("previous", "A new game begins; the last one was kept aside as {}.");
        } else if (!progress.lines.empty()) {
            if (seed) SPDLOG_INFO("The resumed game keeps its own seed; the seed {} is not used.", *seed);
            auto game = replayGame(kept, console, progress.seed, progress.lines);
            appendEngineNote(*game, "Play resumed where you left off. " + howToStartAgain(*game));
            return game;
        } else if (!seed) {
            seed = progress.seed;  // the game had begun, but nothing was typed yet
        }
    }
    auto game = startNewGame(kept, console, seed);
    if (!note.empty()) appendEngineNote(*game, note);
    return game;
}
