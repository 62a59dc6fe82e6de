// The user's own folders, as the XDG base directories name them.
#pragma once

#include <filesystem>
#include <optional>

// The game's folder under one of the XDG base directories: `xdgValue`/brackenmoor when that
// variable's value is an absolute path (a relative one is ignored, as the XDG base directories
// ask), else `home`/`fallback`/brackenmoor when `home` is absolute; nothing otherwise. The
// arguments are the variables' values (null when unset). The folder may not exist yet.
std::optional<std::filesystem::path> userDir(const char* xdgValue, const char* home,
                                             const std::filesystem::path& fallback);

// The folder for state kept between plays (the game in progress, the command history):
// $XDG_STATE_HOME/brackenmoor, else ~/.local/state/brackenmoor.
std::optional<std::filesystem::path> userStateDir();

// The folder for settings: $XDG_CONFIG_HOME/brackenmoor, else ~/.config/brackenmoor.
std::optional<std::filesystem::path> userConfigDir();
