// Makes the player, monsters, items and NPCs from their records in the story.
#pragma once

#include <string>

#include "content/Story.h"
#include "game/world/MapLocation.h"
#include "game/world/Registry.h"

class Factories {
   public:
    static world::Entity makePlayer(world::Registry& reg, const Story& story);
    // Every monster is made from the story's first monster record.
    static world::Entity makeMonster(world::Registry& reg, const Story& story);
    // Also for an ID without a record: the item then has only its ID, and no record or use rule.
    // The item refers to its record in `story`, which must outlive the registry's use of it.
    static world::Entity makeItem(world::Registry& reg, const std::string& id, const Story& story);
    // Every NPC record with the ID makes its own NPC, appended to `location.NPCList`.
    static void makeNPC(world::Registry& reg, const std::string& id, MapLocation& location,
                        const Story& story);
};
