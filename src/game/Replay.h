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

// Carries out what the game asked of its owner (OwnerRequest): undo replays it with its last line
// taken back; restart starts a new game with a new seed. The endings record stays as it is on
// disk; the progress file is written for the new game. Returns the game that takes this one's
// place, or null when nothing was asked.
std::unique_ptr<Game> answerOwnerRequest(Game& game);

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
