// The entity's own record inside the content document, or null when it has none.
#pragma once
#include <nlohmann/json.hpp>

struct JSONNodeComponent {
    const nlohmann::json* dataNode = nullptr;
};
