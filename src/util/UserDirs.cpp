// The user's own folders.
#include "util/UserDirs.h"

#include <cstdlib>

namespace {

// An environment variable holding an absolute path (a relative one is ignored, as the XDG base
// directories ask).
std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::filesystem::path> userStateDir() {
    if (const auto state = absoluteFromEnvironment("XDG_STATE_HOME")) return *state / "brackenmoor";
    if (const auto home = absoluteFromEnvironment("HOME")) return *home / ".local" / "state" / "brackenmoor";
    return std::nullopt;
}
