// JSON Pointers into the content document.
#pragma once

#include <nlohmann/json.hpp>

// Each pointer reaches an array two levels down: a section object, then the array member inside
// it.
inline const nlohmann::json::json_pointer ITEMS_ARRAY_JSON_PTR{"/items/itemsArray"};
inline const nlohmann::json::json_pointer LOCATIONS_ARRAY_JSON_PTR{"/locations/locationArray"};
inline const nlohmann::json::json_pointer NPCS_ARRAY_JSON_PTR{"/npcs/npcArray"};
