// Finding, loading and checking the game's modules.
#include "app/Modules.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "util/InstallPaths.h"

namespace {

// A variable set to an empty value counts as unset.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// The module `fileName` from the first of its candidate places that holds it.
const ModuleHeader* findModule(const char* fileName, const char* tableName, const char* what,
                               std::string& error) {
    // Empty only when the program's folder is unknown, and error is already set then.
    const auto candidates = privateFileCandidates(fileName, error);
    if (candidates.empty()) return nullptr;
    std::error_code ec;
    for (const auto& candidate : candidates) {
        // The first candidate that exists is loaded and its result returned, even a failure; later
        // candidates are not tried then. A check that errors counts as absent.
        if (std::filesystem::exists(candidate, ec)) return loadModuleFile(candidate, tableName, what, error);
    }
    // Reached only when neither candidate exists; a non-empty list from privateFileCandidates
    // always has two entries.
    error = std::string("the ") + what + "'s module is missing (looked for " + candidates[0].string() +
            " and " + candidates[1].string() + ")";
    return nullptr;
}

}  // namespace

std::vector<std::filesystem::path> privateFileCandidates(const std::string& name, std::string& error) {
    std::error_code ec;
    // On Linux this link names the running executable, whatever folder it was started from.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "cannot find the program's own folder: " + ec.message();
        return {};
    }
    const std::filesystem::path folder = program.parent_path();
    // lexically_normal folds a relative private folder such as ../lib/brackenmoor into one path
    // without touching the disk.
    return {folder / name, (folder / BRACKENMOOR_PRIVATE_FROM_PROGRAM / name).lexically_normal()};
}

const ModuleHeader* loadModuleFile(const std::filesystem::path& file, const char* tableName, const char* what,
                                   std::string& error) {
    // RTLD_NOW resolves every symbol at load, so a module needing what this program lacks fails
    // here rather than later; RTLD_LOCAL keeps its symbols out of later loads.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // A module of another version may call what this program no longer has.
        error = std::string("cannot load the ") + what +
                "'s module (is it from another version of the game?): " + dlerror();
        return nullptr;
    }
    const auto* header = static_cast<const ModuleHeader*>(dlsym(handle, tableName));
    if (header == nullptr) {
        error = std::string("the ") + what + "'s module " + file.string() + " is not one of this game's";
        // A rejected module is unloaded; an accepted one is never closed, since its table and
        // functions stay in use.
        dlclose(handle);
        return nullptr;
    }
    // The interface number is checked first, and the version string is compared only when it is
    // present.
    if (header->interface != MODULE_INTERFACE || header->version == nullptr ||
        std::strcmp(header->version, BRACKENMOOR_VERSION) != 0) {
        error = std::string("the ") + what + "'s module " + file.string() + " is of version " +
                (header->version != nullptr ? header->version : "?") + " (interface " +
                std::to_string(header->interface) + "), this program of version " + BRACKENMOOR_VERSION +
                " (interface " + std::to_string(MODULE_INTERFACE) + "): install the game's files together";
        dlclose(handle);
        return nullptr;
    }
    return header;
}

const WindowModuleTable* loadWindowModule(std::string& error) {
    // The cast holds because each table begins with its ModuleHeader.
    return reinterpret_cast<const WindowModuleTable*>(
        findModule("brackenmoor-window.so", WINDOW_MODULE_TABLE, "window", error));
}

const MapModuleTable* loadMapModule(std::string& error) {
    return reinterpret_cast<const MapModuleTable*>(
        findModule("brackenmoor-map.so", MAP_MODULE_TABLE, "map", error));
}

const PromptModuleTable* loadPromptModule(std::string& error) {
    return reinterpret_cast<const PromptModuleTable*>(
        findModule("brackenmoor-prompt.so", PROMPT_MODULE_TABLE, "prompt", error));
}

bool displayNamed(std::string& error) {
    // Any one of the three set to a non-empty value is enough.
    if (isSet("SDL_VIDEODRIVER") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY")) return true;
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
}
