// The games made by replaying: a resumed game, an undone one, a restarted one. The session
// (Session.h) puts them in place; a replayed game is played with the session's own steps, so it
// is the very game the player had.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/Game.h"

// A new game on `files`, started with its random source seeded with `seed`, and `lines` played
// into it with its narration run to completion; nothing is written meanwhile (neither the
// progress file nor the endings record). Given `sameStory`, the replayed game plays that game's
// story as it was read, without reading the file again. Content errors throw as in initGame.
std::unique_ptr<Game> replayGame(const StoryFiles& files, Console console, std::uint32_t seed,
                                 const LineList& lines, const Game* sameStory = nullptr);

// States of one game kept as it is played (every EVERY lines), so that undo replays at most that
// many lines from the latest kept state instead of the whole game: its cost does not grow with
// the game. A kept state leaves out the history and the lines, which only grow: the history of a
// state is the first entries of the history of the game played on from it, so undo takes the
// current game's history cut back to the length the state had. The states of the last RECENT
// intervals are all kept; older ones only every EVERY * RECENT lines, so memory grows slowly.
class GameSnapshots {
   public:
    static constexpr std::size_t EVERY = 32;
    static constexpr std::size_t RECENT = 32;

    // After a line went into `game` (before its narration is told): keeps its state when its
    // count of lines reached a multiple of EVERY, and forgets states of lines taken back.
    void afterLine(Game& game);
    // Forgets every state (another game takes the place of the one played).
    void clear() { kept_.clear(); }

    // A state kept: a copy of the game just after its `lines`-th line went in, without history
    // or lines; `historySize` entries of history it had.
    struct Kept {
        std::unique_ptr<const Game> state;
        std::size_t lines = 0;
        std::size_t historySize = 0;
    };
    // The state with the most lines not more than `lines`, or null.
    const Kept* latestAtOrBefore(std::size_t lines) const;
    // A game in a kept state (still without history or lines).
    static std::unique_ptr<Game> copyOf(const Kept& kept) {
        return std::unique_ptr<Game>(new Game(*kept.state));
    }
    std::size_t size() const { return kept_.size(); }

   private:
    std::vector<Kept> kept_;  // in the order of their lines
};

// Carries out what the game asked of its owner (OwnerRequest): undo replays it with its last line
// taken back (from the latest of `snapshots` at or before that line when given, else from the
// start); restart starts a new game with a new seed. The endings record stays as it is on disk;
// the progress file is written for the new game. Returns the game that takes this one's place,
// or null when nothing was asked.
std::unique_ptr<Game> answerOwnerRequest(Game& game, const GameSnapshots* snapshots = nullptr);

// How a mode starts a game on a story that keeps its progress (files.progress not empty).
enum class ProgressStart {
    RESUME,    // resume the game in progress when there is one
    NEW_GAME,  // start a new game; a game in progress is kept aside
};

// Starts the game of `files`. Without a progress file: a new game (seeded with `seed` when given).
// With one for the same story: that game replayed (its own seed; `seed` is not used), with a line
// saying play resumed; with no lines yet, a new game on its seed. A progress file for another
// story, or one that cannot be read, is kept aside and a new game starts with a line saying so.
// Content errors throw as in initGame.
std::unique_ptr<Game> startOrResumeGame(const StoryFiles& files, Console console,
                                        std::optional<std::uint32_t> seed, ProgressStart how);
