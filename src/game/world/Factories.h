// Makes the player, monsters, items and NPCs from their content records.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "game/world/MapLocation.h"
#include "game/world/Registry.h"

class Factories {
   public:
    static world::Entity makePlayer(world::Registry& reg, const nlohmann::json& dataRoot);
    // Every monster is made from the first record of "monsters"/"monsterArray".
    static world::Entity makeMonster(world::Registry& reg, const nlohmann::json& dataRoot);
    // Also for an ID without a record: the item then has only its ID, and no record or use rule.
    static world::Entity makeItem(world::Registry& reg, const std::string& id,
                                  const nlohmann::json& dataRoot);
    // Every NPC record with the ID makes its own NPC, appended to `location.NPCList`.
    static void makeNPC(world::Registry& reg, const std::string& id, MapLocation& location,
                        const nlohmann::json& dataRoot);
};
