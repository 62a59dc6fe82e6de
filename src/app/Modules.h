// The window, the map and the terminal's prompt are modules of their own, brackenmoor-window.so,
// brackenmoor-map.so and brackenmoor-prompt.so, loaded only when their mode runs: the text modes
// load neither SDL nor Graphviz nor libedit, the prompt only libedit, and the window no Graphviz. A
// module calls the engine the program holds (the program exports it), so a process has one engine
// and one log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/TerminalMode.h"
#include "game/Game.h"
#include "game/Replay.h"

// The version of what the program and its modules pass each other: the tables below and every type
// their entry points take. Raised whenever any of them changes.
inline constexpr std::uint32_t MODULE_INTERFACE = 2;

// Each module's table begins with this, whose layout never changes: the program reads it first and
// refuses a module built for another interface or another version of the game.
struct ModuleHeader {
    std::uint32_t interface;  // MODULE_INTERFACE of the build the module comes from
    const char* version;      // the game's version the module was built with
};

// The window's module: exported as WINDOW_MODULE_TABLE.
struct WindowModuleTable {
    ModuleHeader header;
    // Starts the display; false with `error` when there is none the player could see.
    bool (*startDisplay)(std::string& error);
    // Plays the story in the window (see runWindow); returns the process exit status.
    int (*runWindow)(const StoryFiles& files, std::optional<std::uint32_t> seed, Console console,
                     ProgressStart how, bool watch, bool exactColours, bool speak);
};
inline constexpr const char* WINDOW_MODULE_TABLE = "brackenmoorWindowModule";

// The map's module: exported as MAP_MODULE_TABLE.
struct MapModuleTable {
    ModuleHeader header;
    // The --map option (see runMap); returns the process exit status.
    int (*runMap)(const std::string& outFile, const std::optional<std::string>& storyFile,
                  const char* executable);
};
inline constexpr const char* MAP_MODULE_TABLE = "brackenmoorMapModule";

// The terminal's prompt's module: exported as PROMPT_MODULE_TABLE.
struct PromptModuleTable {
    ModuleHeader header;
    // Plays the story at the terminal with the prompt (see runTerminal); returns the exit status.
    int (*runTerminal)(const StoryFiles& files, const TerminalOptions& options, Console console);
};
inline constexpr const char* PROMPT_MODULE_TABLE = "brackenmoorPromptModule";

// Where the private file `name` may be: beside the running program (a build folder), then in
// the private folder chosen at configure time, relative to the program's folder (an installed
// game; by default ../lib/brackenmoor). Empty, with `error` set, when the running program cannot
// find its own folder.
std::vector<std::filesystem::path> privateFileCandidates(const std::string& name, std::string& error);

// Loads the module in `file` (`what` names it in messages: "window", "map", "prompt") and returns
// the table it exports as `tableName`, once checked to be of this build's interface and version;
// nullptr with `error` when the file cannot be loaded, lacks the table or comes from another
// version. A loaded module stays loaded.
const ModuleHeader* loadModuleFile(const std::filesystem::path& file, const char* tableName, const char* what,
                                   std::string& error);

// The game's modules, found among privateFileCandidates and loaded as loadModuleFile does.
const WindowModuleTable* loadWindowModule(std::string& error);
const MapModuleTable* loadMapModule(std::string& error);
const PromptModuleTable* loadPromptModule(std::string& error);

// Whether the environment names a display a window could open on (DISPLAY, WAYLAND_DISPLAY, or a
// video driver in SDL_VIDEODRIVER); false with the reason in `error` when it names none.
bool displayNamed(std::string& error);
