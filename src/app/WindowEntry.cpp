// The window's shared object: the entry points the program looks up when it opens a window.
#include <spdlog/spdlog.h>

#include <type_traits>
#include <utility>

#include "app/WindowMode.h"
#include "app/WindowModule.h"
#include "platform/Platform.h"

// Exported unmangled and with default visibility, so that dlsym finds it under START_DISPLAY_ENTRY
// even when the shared object hides its other symbols.
extern "C" __attribute__((visibility("default"))) bool brackenmoorStartDisplay(std::string& error) {
    return platform::initialise(true, error);
}

extern "C" __attribute__((visibility("default"))) int brackenmoorRunWindow(
    const StoryFiles& files, std::optional<std::uint32_t> seed, Console console, ProgressStart how,
    bool watch, bool exactColours, bool speak, std::shared_ptr<spdlog::logger> log) {
    // The logger is installed before runWindow, so even the first lines logged during start-up go
    // to the program's log.
    spdlog::set_default_logger(std::move(log));
    return runWindow(files, seed, console, how, watch, exactColours, speak);
}

// A signature that drifts from the entry types fails the build here, not at a call through the
// pointer cast in WindowModule::load.
static_assert(std::is_same_v<decltype(&brackenmoorStartDisplay), StartDisplayEntry>);
static_assert(std::is_same_v<decltype(&brackenmoorRunWindow), RunWindowEntry>);
