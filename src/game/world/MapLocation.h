// The run-time state of one location: its narration as shown, its NPCs, and a reference to its
// record in the game's story (which the game keeps alive and never changes). Moves move it, never
// copy it; a copy would share the record and the NPC handles.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "content/Story.h"
#include "game/world/Registry.h"
#include "util/EntryLog.h"

struct MapLocation {
    std::string id;
    std::string name;
    std::string narrative_first_visit;
    const StoryPlace* place = nullptr;  // the record entered; null before the first move
    std::vector<world::Entity> NPCList;
    std::vector<std::string> tokenizedNarrativeByNewline;
    EntryLog narrativeInDynamicStrings;
    std::size_t currentAnimatedStringIndex = 0;
    // The lettered option lines of the latest forced-choice offer in the narration.
    std::size_t choiceLinesBegin = 0;
    std::size_t choiceLinesCount = 0;
};
