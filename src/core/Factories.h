// Makes the player, monsters, items and NPCs from their content records.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "components/MapLocation.h"
#include "core/Registry.h"

class Factories {
public:
    static entt::entity makePlayer(entt::registry& reg, MapLocation& location, const nlohmann::json& dataRoot);
    // Every monster is made from the first record of "monsters"/"monsterArray".
    static entt::entity makeMonster(entt::registry& reg, MapLocation& location, const nlohmann::json& dataRoot);
    // Also for an ID without a record: the item then has only its ID, and no record or use rule.
    static entt::entity makeItem(entt::registry& reg, const std::string& id, const nlohmann::json& dataRoot);
    // Every NPC record with the ID makes its own NPC, appended to `location.NPCList`.
    // Always returns entt::null.
    static entt::entity makeNPC(entt::registry& reg, const std::string& id, MapLocation& location,
                                const nlohmann::json& dataRoot);
};
