// The user's own folders.
#include "util/UserDirs.h"

#include <cstdlib>

namespace {

// Null, empty and relative values are all rejected the same way.
bool isAbsolutePath(const char* value) {
    return value != nullptr && *value != '\0' && std::filesystem::path(value).is_absolute();
}

}  // namespace

std::optional<std::filesystem::path> userDir(const char* xdgValue, const char* home,
                                             const std::filesystem::path& fallback) {
    // Example: with XDG_STATE_HOME set to the relative "state" and HOME set to "/home/u",
    // userStateDir gives /home/u/.local/state/brackenmoor.
    if (isAbsolutePath(xdgValue)) return std::filesystem::path(xdgValue) / "brackenmoor";
    if (isAbsolutePath(home)) return std::filesystem::path(home) / fallback / "brackenmoor";
    return std::nullopt;
}

std::optional<std::filesystem::path> userStateDir() {
    return userDir(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"),
                   std::filesystem::path(".local") / "state");
}

std::optional<std::filesystem::path> userConfigDir() {
    return userDir(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), ".config");
}
