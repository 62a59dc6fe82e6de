// Where the game finds the story it plays and keeps the endings record: beside the story in an
// assets folder, or, for an installed game whose story folder the player cannot write to, in the
// player's data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "game/Game.h"

// The player's folder for the game's data: $XDG_DATA_HOME/brackenmoor when that is an absolute
// path, else `home`/.local/share/brackenmoor. Either argument may be null (unset); with neither
// usable the result is empty.
std::filesystem::path playerDataFolder(const char* xdgDataHome, const char* home);

// The files of the story found from `executable` (see findStoryFolder). For an installed game
// the endings record is `dataFolder`/save.json; when that file does not exist yet, the shipped
// save.json is copied there first (a failure is reported on standard error and play goes on:
// the endings record is then not kept). Nothing, with `whereLooked` filled, when no story is found.
std::optional<StoryFiles> locateStoryFiles(const std::filesystem::path& executable, std::string& whereLooked,
                                           const std::filesystem::path& dataFolder);

// locateStoryFiles with the player's data folder taken from the environment.
std::optional<StoryFiles> locateStoryFiles(const std::filesystem::path& executable, std::string& whereLooked);

// The name a story file's endings record is kept under: the file's name without its extension,
// or, for a file named raw.json, the name of its folder (of the folder above, for an assets
// folder), so that two stories' raw.json files keep apart.
std::string storyName(const std::filesystem::path& storyFile);

// The files of a story file named on the command line: the story itself, the font beside it as
// in an assets folder, and its endings record in `dataFolder`/stories/<storyName>/save.json
// (none when `dataFolder` is empty). The progress file is left to withProgressKept.
StoryFiles storyFileFiles(const std::filesystem::path& storyFile, const std::filesystem::path& dataFolder);

// The player's data folder for the game, from the environment (empty when there is none).
std::filesystem::path playerDataFolder();
