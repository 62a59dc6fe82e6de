// The items a player carries, in the order they were acquired.
#pragma once
#include <vector>

#include "game/world/Registry.h"

struct InventoryComponent {
    std::vector<world::Entity> itemsInInventory;
};
