// The command interpreter: what each player command does.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Registry.h"
#include "util/DynamicString.h"

// Runs the command `commandID` (as the vocabulary stores it) with the trimmed, lower-cased rest
// of the typed line.
void processPlayerCommand(const std::string& commandID, const std::string& argument);

// When the current location answers `commandID` itself, appends its message (and sets its flag)
// and returns true.
bool executeLocationSpecificCommandIfExists(const std::string& commandID, const std::string& argument,
                                            std::vector<DynamicString>& playerActionLog);

// One element, drawn at random, of the list of strings at `arrayPtrJSON` in the content.
std::string getRandomTextInJSONArray(nlohmann::json::json_pointer arrayPtrJSON);

// One of the content's "randomRebuff" texts, drawn at random.
std::string getRandomSpicyTextForNo();

// Uses an item for `actionType` ("view" or "use"): when that is the item's action, sets its flag
// and returns true; otherwise logs an error and returns false.
bool useItemAndSetUseFlag(entt::entity& item, const std::string& actionType);

// The movement commands (NORTH, SOUTH, EAST, WEST).
void processMovementCommand(const std::string& commandID);

// The arrival steps after a move by a movement command.
void appendConditionalNarratives();
void offerForcedChoices();
void appendSummaryOfCurrentLocationToActionLog();
