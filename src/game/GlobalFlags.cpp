// Global flags: start-up values, setting, and testing content conditions.
#include "game/GlobalFlags.h"

#include <spdlog/spdlog.h>

#include "game/Game.h"

void initGlobalFlagsFromJSON(Game& game) {
    // Each flag goes through setGlobalFlagFromJSON, so start-up values and later settings take the
    // same path and write the same log line.
    for (const auto& [name, flagValue] : game.story->globalFlags) {
        SPDLOG_DEBUG("Initialize global flag {} to {}", name, flagValue);
        setGlobalFlagFromJSON(game, name, flagValue);
    }
}

void setGlobalFlagFromJSON(Game& game, const std::string& flagName, bool value) {
    SPDLOG_DEBUG("Setting global flag {} to {}.", flagName, value);
    // operator[] inserts a missing flag, so a setting may create a flag the story never declared.
    game.globalFlagsFromJSON[flagName] = value;
}

void applyFlagSetting(Game& game, const FlagSetting& setting) {
    setGlobalFlagFromJSON(game, setting.flagID, setting.valueToSet);
}

bool checkFlagsArrayAgainstGlobalFlagsJSON(const Game& game, const FlagConditions& conditions) {
    bool result = true;
    // Example: the conditions {A: true, B: false} against the flags {A: true} give false. A
    // matches, but B is absent, and an absent flag fails even when false is required.
    for (const auto& [name, requiredValue] : conditions) {
        auto it = game.globalFlagsFromJSON.find(name);
        if (it != game.globalFlagsFromJSON.end()) {
            SPDLOG_DEBUG("Flag {} found in global flags map, value={}", name, it->second);
            if (it->second != requiredValue) {
                SPDLOG_DEBUG("-- Checking flag {}. Stored value is {}, it must be {}. CHECK FAILED.", name,
                             it->second, requiredValue);
                result = false;
            }
        } else {
            SPDLOG_DEBUG("Flag {} does not exist in global flags map.", name);
            result = false;
        }
    }
    if (result) SPDLOG_DEBUG("All flag checks passed for flag array");
    return result;
}
