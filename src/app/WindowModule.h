// The window lives in a shared object of its own, brackenmoor-window.so, loaded only when a window
// is to open: the text modes never load SDL, its font library or the display's libraries.
#pragma once

#include <spdlog/spdlog.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/Game.h"
#include "game/Replay.h"

// The shared object's entry points, looked up by these names.
extern "C" {
// Starts the display; false with `error` when there is none the player could see.
using StartDisplayEntry = bool (*)(std::string& error);
// Plays the story in the window (see runWindow), logging to `log`; returns the process exit
// status. The shared object has a log library of its own: it takes the program's logger.
using RunWindowEntry = int (*)(const StoryFiles& files, std::optional<std::uint32_t> seed, Console console,
                               ProgressStart how, bool watch, bool exactColours, bool speak,
                               std::shared_ptr<spdlog::logger> log);
}
inline constexpr const char* START_DISPLAY_ENTRY = "brackenmoorStartDisplay";
inline constexpr const char* RUN_WINDOW_ENTRY = "brackenmoorRunWindow";

// Whether the environment names a display a window could open on (DISPLAY, WAYLAND_DISPLAY, or a
// video driver in SDL_VIDEODRIVER); false with the reason in `error` when it names none.
bool displayNamed(std::string& error);

// The window's shared object, found beside the running program (a build folder) or in
// ../lib/brackenmoor from its folder (an installed game). Once loaded it stays loaded.
class WindowModule {
   public:
    // Loads the shared object; false with `error` when it is missing or cannot be loaded.
    bool load(std::string& error);
    bool startDisplay(std::string& error) const { return startDisplay_(error); }
    int run(const StoryFiles& files, std::optional<std::uint32_t> seed, Console console, ProgressStart how,
            bool watch, bool exactColours, bool speak) const {
        return runWindow_(files, seed, console, how, watch, exactColours, speak, spdlog::default_logger());
    }

   private:
    StartDisplayEntry startDisplay_ = nullptr;
    RunWindowEntry runWindow_ = nullptr;
};
