// What the game keeps for the player between runs outside the story's folder: the user's state
// folder and the command history in it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// How many entered lines the command history keeps.
inline constexpr std::size_t HISTORY_LIMIT = 200;

// The user's state folder for the game: $XDG_STATE_HOME/brackenmoor when that is an absolute
// path, else ~/.local/state/brackenmoor; empty when neither can be found.
std::filesystem::path stateFolder();

// The command history file in the state folder (empty when there is no state folder).
std::filesystem::path historyFile();

// The lines of the history file at `path`, oldest first, at most the last HISTORY_LIMIT. A
// missing or unreadable file gives an empty history; lines that are empty, not valid UTF-8 or
// hold control characters are left out.
std::vector<std::string> loadHistory(const std::filesystem::path& path);

// Writes the last HISTORY_LIMIT of `lines` to `path`, one per line, through a temporary file
// renamed over it (so a reader never sees half a file), making the folder when needed. Returns
// false with `error` when it cannot.
bool saveHistory(const std::filesystem::path& path, const std::vector<std::string>& lines,
                 std::string& error);
