// Global flags: start-up values, setting, and testing content conditions.
#include "game/GlobalFlags.h"

#include <spdlog/spdlog.h>

#include "game/Game.h"

void initGlobalFlagsFromJSON(Game& game) {
    for (const auto& [name, value] : game.data.at("globalFlags").items()) {
        const bool flagValue = value.get<bool>();
        SPDLOG_DEBUG("Initialize global flag {} to {}", name, flagValue);
        setGlobalFlagFromJSON(game, name, flagValue);
    }
}

void setGlobalFlagFromJSON(Game& game, const std::string& flagName, bool value) {
    SPDLOG_DEBUG("Setting global flag {} to {}.", flagName, value);
    game.globalFlagsFromJSON[flagName] = value;
}

bool checkFlagsArrayAgainstGlobalFlagsJSON(const Game& game, const nlohmann::json& flagArrayNodeJSON) {
    bool result = true;
    for (const auto& element : flagArrayNodeJSON) {
        for (const auto& [name, required] : element.items()) {
            auto it = game.globalFlagsFromJSON.find(name);
            if (it != game.globalFlagsFromJSON.end()) {
                SPDLOG_DEBUG("Flag {} found in global flags map, value={}", name, it->second);
                const bool requiredValue = required.get<bool>();
                if (it->second != requiredValue) {
                    SPDLOG_DEBUG("-- Checking flag {}. Stored value is {}, it must be {}. CHECK FAILED.",
                                 name, it->second, requiredValue);
                    result = false;
                }
            } else {
                SPDLOG_DEBUG("Flag {} does not exist in global flags map.", name);
                result = false;
            }
        }
    }
    if (result) SPDLOG_DEBUG("All flag checks passed for flag array");
    return result;
}

nlohmann::json& findArrayElementWithKeyValuePair(nlohmann::json& arrayNode, const std::string& key,
                                                 const std::string& value) {
    for (auto& element : arrayNode) {
        if (element.at(key) == nlohmann::json(value)) return element;
    }
    return arrayNode;
}

bool checkJSONNodeForElement(const nlohmann::json& node, const std::string& key) {
    return node.is_object() && node.contains(key);
}
