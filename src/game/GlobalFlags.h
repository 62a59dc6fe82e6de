// Global flags and the small JSON look-ups the command interpreter uses.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

class Game;

// Fills the flags from the content's "globalFlags", in key order.
void initGlobalFlagsFromJSON(Game& game);

// Sets one flag, creating it when absent.
void setGlobalFlagFromJSON(Game& game, const std::string& flagName, bool value);

// True when every condition of a flag array (objects of flag name to required boolean) holds.
// Every condition is tested and logged, also after one failed; an empty array or null holds.
bool checkFlagsArrayAgainstGlobalFlagsJSON(const Game& game, const nlohmann::json& flagArrayNodeJSON);

// The first element of `arrayNode` whose member `key` equals the string `value`, or `arrayNode`
// itself when none does.
nlohmann::json& findArrayElementWithKeyValuePair(nlohmann::json& arrayNode, const std::string& key,
                                                 const std::string& value);

// Whether `node` is an object with a member named `key`.
bool checkJSONNodeForElement(const nlohmann::json& node, const std::string& key);
