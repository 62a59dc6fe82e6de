// The items a player carries, in the order they were acquired.
#pragma once
#include <vector>
#include "core/Registry.h"

struct InventoryComponent {
    std::vector<entt::entity> itemsInInventory;
};
