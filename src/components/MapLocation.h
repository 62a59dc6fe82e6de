// The run-time state of one location. A plain value: copies are deep, NPCs are shared handles.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Registry.h"
#include "util/DynamicString.h"

struct MapLocation {
    std::string id;
    std::string name;
    std::string narrative_first_visit;
    std::vector<entt::entity> NPCList;
    std::vector<std::string> tokenizedNarrativeByNewline;
    std::vector<DynamicString> narrativeInDynamicStrings;
    std::map<int, TextEffectData> textEffectsByLine;
    std::size_t currentAnimatedStringIndex = 0;
    nlohmann::json currentNode;
    std::vector<std::string> location_specific_commands;
};
