// The user's own folders, as the XDG base directories name them.
#pragma once

#include <filesystem>
#include <optional>

// The game's folder for state kept between plays (the game in progress): $XDG_STATE_HOME/brackenmoor
// when XDG_STATE_HOME is an absolute path, else $HOME/.local/state/brackenmoor. Nothing when
// neither variable gives an absolute path. The folder may not exist yet.
std::optional<std::filesystem::path> userStateDir();
