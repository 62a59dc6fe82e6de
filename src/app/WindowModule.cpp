// Finding and loading the window's shared object.
#include "app/WindowModule.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/FullProgram.h"

namespace {

constexpr const char* MODULE_NAME = "brackenmoor-window.so";

// A variable set to the empty string counts as unset.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

// Only the environment is read here. A variable naming a display that does not answer still gives
// true; that is found out when the display is started.
bool displayNamed(std::string& error) {
    if (isSet("SDL_VIDEODRIVER") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY")) return true;
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
}

// The candidates are tried in order. The first that exists decides the outcome: a failed dlopen or
// a missing entry point returns false without trying the later ones.
bool WindowModule::load(std::string& error) {
    const auto candidates = privateFileCandidates(MODULE_NAME, error);
    if (candidates.empty()) return false;
    std::error_code ec;
    for (const auto& candidate : candidates) {
        if (!std::filesystem::exists(candidate, ec)) continue;
        // RTLD_NOW resolves every symbol now, so a missing dependency fails here rather than
        // during play. RTLD_LOCAL keeps the object's symbols, among them its own log library, out
        // of later lookups.
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            error = std::string("cannot load the window's library: ") + dlerror();
            return false;
        }
        startDisplay_ = reinterpret_cast<StartDisplayEntry>(dlsym(handle, START_DISPLAY_ENTRY));
        runWindow_ = reinterpret_cast<RunWindowEntry>(dlsym(handle, RUN_WINDOW_ENTRY));
        if (startDisplay_ == nullptr || runWindow_ == nullptr) {
            error = "the window's library " + candidate.string() + " lacks its entry points";
            return false;
        }
        return true;
    }
    error = "the window's library is missing (looked for " + candidates[0].string() + " and " +
            candidates[1].string() + ")";
    return false;
}
