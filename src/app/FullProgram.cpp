// Finding the game's private files and handing a mode over to the full program.
#include "app/FullProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

#include "util/InstallPaths.h"

namespace {

constexpr const char* FULL_PROGRAM = "brackenmoor-full";

// Reads the /proc/self/exe link; on failure `error` is set and the returned path is empty, which
// callers take as "no folder known".
std::filesystem::path ownPath(std::string& error) {
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) error = "cannot find the program's own folder: " + ec.message();
    return program;
}

}  // namespace

std::vector<std::filesystem::path> privateFileCandidates(const std::string& name, std::string& error) {
    const std::filesystem::path program = ownPath(error);
    // An empty program path yields no candidates, so runFullProgram prints `error` and stops
    // before trying any exec.
    if (program.empty()) return {};
    const std::filesystem::path folder = program.parent_path();
    // Exactly two candidates, in order: beside the program, then the private folder relative to
    // it, normalised so that a relative part like ".." collapses into a plain path.
    return {folder / name, (folder / BRACKENMOOR_PRIVATE_FROM_PROGRAM / name).lexically_normal()};
}

int runFullProgram(char** argv) {
    std::string error;
    const auto candidates = privateFileCandidates(FULL_PROGRAM, error);
    std::string self = argv[0] != nullptr ? argv[0] : "";
    // A bare name such as one found through PATH has no folder, so it is swapped for the resolved
    // program path; `self` must live until execv, which it does as a local here.
    if (!std::filesystem::path(self).has_parent_path()) self = ownPath(error).string();
    if (candidates.empty()) {
        std::cerr << "brackenmoor: " << error << std::endl;
        return 1;
    }
    argv[0] = self.data();
    for (const auto& candidate : candidates) {
        // execv returns only on failure: a missing file (ENOENT) moves on to the next candidate,
        // any other error stops at once.
        execv(candidate.c_str(), argv);
        if (errno != ENOENT) {
            std::cerr << "brackenmoor: cannot start " << candidate.string() << ": " << std::strerror(errno)
                      << std::endl;
            return 1;
        }
    }
    // Reached only when both candidates were missing, so indexes 0 and 1 always exist.
    std::cerr << "brackenmoor: this mode needs " << FULL_PROGRAM << ", which is missing (looked for "
              << candidates[0].string() << " and " << candidates[1].string() << ")" << std::endl;
    return 1;
}
