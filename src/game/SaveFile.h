// The record of endings reached, kept in save.json between plays, and the game-over step.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

class Game;

// Reads the game's save file into its saveRecord. A missing or unreadable file is logged; play
// goes on. A file that exists but cannot be read as an object of endings is remembered, so that
// the first write moves it aside instead of replacing it.
void readSaveRecord(Game& game);

// Marks the ending named by the variable ENDING_TYPE, counts the endings reached, appends the
// game-over line to the current narration and writes the save file.
void runGameOverStep(Game& game);

// Writes `record` to `path` in the save file's form, atomically: a temporary file beside it is
// written and flushed to disk, then renamed over the old file. Returns false (and logs an error)
// when the write failed; the old file is then untouched.
bool writeSaveFileAtomically(const std::filesystem::path& path, const nlohmann::json& record);

// The text of a save file: pretty-printed with 4 spaces, members sorted, a final newline.
std::string formatSaveRecord(const nlohmann::json& record);
