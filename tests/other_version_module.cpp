// A window module as another version of the game would build it: its table's header says so.
#include "app/Modules.h"

namespace {
bool startDisplay(std::string&) {
    return true;
}
int playInWindow(const StoryFiles&, std::optional<std::uint32_t>, Console, ProgressStart, bool, bool, bool) {
    return 0;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) const WindowModuleTable brackenmoorWindowModule{
    {MODULE_INTERFACE + 1, "0.0.1-other"}, &startDisplay, &playInWindow};
