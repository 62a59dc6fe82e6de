// The table of entry points a module exports: the window's (with BRACKENMOOR_WINDOW_MODULE), the
// map's (with BRACKENMOOR_MAP_MODULE) or the prompt's (with BRACKENMOOR_PROMPT_MODULE). Nothing else
// of the module is visible outside it.
#include "app/Modules.h"

#if defined(BRACKENMOOR_WINDOW_MODULE)
#include "app/WindowMode.h"
#include "platform/Platform.h"

namespace {

bool startDisplay(std::string& error) {
    return platform::initialise(true, error);
}

int playInWindow(const StoryFiles& files, std::optional<std::uint32_t> seed, Console console,
                 ProgressStart how, bool watch, bool exactColours, bool speak) {
    return runWindow(files, seed, console, how, watch, exactColours, speak);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const WindowModuleTable brackenmoorWindowModule{
    {MODULE_INTERFACE, BRACKENMOOR_VERSION}, &startDisplay, &playInWindow};

#elif defined(BRACKENMOOR_MAP_MODULE)
#include "app/StoryMap.h"

extern "C" __attribute__((visibility("default")))
const MapModuleTable brackenmoorMapModule{{MODULE_INTERFACE, BRACKENMOOR_VERSION}, &runMap};

#elif defined(BRACKENMOOR_PROMPT_MODULE)

extern "C" __attribute__((visibility("default")))
const PromptModuleTable brackenmoorPromptModule{{MODULE_INTERFACE, BRACKENMOOR_VERSION}, &runTerminal};

#endif
