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

// Reads a progress file. A file that is not there is MISSING; one that cannot be opened, is not
// JSON, or lacks a field of the right type (storyHash a string, seed a whole number from 0 to
// 4294967295, lines an array whose lines are strings or, for a line that is not UTF-8, lists of
// byte values) is UNREADABLE.
ProgressRead readProgress(const std::filesystem::path& file);

// The progress file's content: the story's path (for people), its fingerprint, the seed, the lines.
nlohmann::json progressToJSON(const GameProgress& progress, const std::filesystem::path& storyPath);

// Writes `progress` to `file` atomically (its folder is made when missing). Returns false, with an
// error logged, when it could not.
bool writeProgress(const std::filesystem::path& file, const GameProgress& progress,
                   const std::filesystem::path& storyPath);

// The game's own progress: its story fingerprint, seed and entered lines.
GameProgress progressOf(const Game& game);

// Writes the game's progress to its progress file, unless the game keeps none or is being replayed.
void keepProgress(const Game& game);
