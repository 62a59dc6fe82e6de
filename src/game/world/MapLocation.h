// The run-time state of one location. A plain value: copies are deep, NPCs are shared handles.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/world/Registry.h"
#include "util/DynamicString.h"

struct MapLocation {
    std::string id;
    std::string name;
    std::string narrative_first_visit;
    std::vector<world::Entity> NPCList;
    std::vector<std::string> tokenizedNarrativeByNewline;
    std::vector<DynamicString> narrativeInDynamicStrings;
    std::size_t currentAnimatedStringIndex = 0;
    // The lettered option lines of the latest forced-choice offer in the narration.
    std::size_t choiceLinesBegin = 0;
    std::size_t choiceLinesCount = 0;
    nlohmann::json currentNode;
};
