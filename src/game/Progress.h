// The game in progress, kept between plays: which story it belongs to (a fingerprint of the
// story file's bytes), the seed of its random source and the lines entered since it began. The
// engine is deterministic given these, so replaying them (Replay.h) gives the game back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/LineList.h"

class Game;

struct GameProgress {
    std::string storyHash;
    std::uint32_t seed = 0;
    LineList lines;
};

// The progress file of the story at `contentPath` inside the state folder `stateDir`: one folder
// per story path (named by a fingerprint of the absolute path), holding progress.json.
std::filesystem::path progressFileFor(const std::filesystem::path& stateDir,
                                      const std::filesystem::path& contentPath);

// The fingerprint of a story file's bytes: "fnv1a64:" and 16 hex digits; empty when the file
// cannot be read.
std::string storyHashOf(const std::filesystem::path& contentPath);

struct ProgressRead {
    enum Status { MISSING, READ, UNREADABLE } status = MISSING;
    GameProgress progress;  // when READ
    std::string problem;    // when UNREADABLE: why
};

// Reads a progress file without ever blocking on it, with the lines of its journal (see
// keepProgress). A file that is not there is MISSING; one that is not a regular file (a folder, a
// FIFO), cannot be read, is not JSON (a number too large for a double included), or lacks a
// field of the right type (storyHash a string, seed a whole number from 0 to 4294967295, lines an
// array whose lines are strings or, for a line that is not UTF-8, lists of byte values) is
// UNREADABLE. Never throws for what the file holds.
ProgressRead readProgress(const std::filesystem::path& file);

// The progress file's content: the story's path (for people), its fingerprint, the seed, the lines.
nlohmann::json progressToJSON(const GameProgress& progress, const std::filesystem::path& storyPath);

// Writes `progress` to `file` atomically (its folder is made when missing). Returns false, with an
// error logged, when it could not.
bool writeProgress(const std::filesystem::path& file, const GameProgress& progress,
                   const std::filesystem::path& storyPath);

// The game's own progress: its story fingerprint, seed and entered lines.
GameProgress progressOf(const Game& game);

// Claims the progress file for this program: an exclusive lock on "progress.json.lock" beside it,
// held until the program ends. HELD_BY_ANOTHER_GAME when another running game of the same story
// holds it: that game keeps its progress, this one must not. Where no lock can be had (a state
// folder that cannot be written), CLAIMED: the writes then fail and say so.
enum class ProgressClaim { CLAIMED, HELD_BY_ANOTHER_GAME };
ProgressClaim claimProgress(const std::filesystem::path& file);

// Sets the progress file aside as setFileAside does, with the lines of its journal joined to it
// first.
std::optional<std::filesystem::path> setProgressAside(const std::filesystem::path& file, std::string& error,
                                                      const std::string& reason);

// Keeps the game's progress, unless the game keeps none, is being replayed, or another game holds
// its file. Each new line is appended to a journal beside the file ("progress.json.lines", one
// line in JSON per line, after a first line naming the file's version); the file itself is
// rewritten whole (atomically) for a new game, after undo or a story reload, and once the
// journal holds more lines than the file. Appended lines reach the system at once, so a game
// killed at any moment resumes at its last line; they are flushed to the disk at least every two
// seconds and at exit, so a machine losing power loses at most the last two seconds of play.
// When the progress cannot be written the player is told once, in the game's action log.
void keepProgress(Game& game);

// Whether the game's place is kept for next time: it has a progress file, no other game holds it,
// and writing it has not failed.
bool progressKept(const Game& game);
