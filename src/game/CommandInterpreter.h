// The command interpreter: what each player command does to a game.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/Story.h"
#include "game/world/Registry.h"
#include "util/DynamicString.h"

class Game;

// Runs the command `commandID` (as the vocabulary stores it) with the trimmed, lower-cased rest
// of the typed line. An ID that is no engine command may still answer as a location-specific
// command.
void processPlayerCommand(Game& game, const std::string& commandID, const std::string& argument);

// The handlers of the command table (see Commands.h).
void processInventory(Game& game, const std::string& commandID, const std::string& argument);
void processLook(Game& game, const std::string& commandID, const std::string& argument);
void processThink(Game& game, const std::string& commandID, const std::string& argument);
void processTalk(Game& game, const std::string& commandID, const std::string& argument);
void processRecall(Game& game, const std::string& commandID, const std::string& argument);
void processHelp(Game& game, const std::string& commandID, const std::string& argument);
// NORTH, SOUTH, EAST and WEST.
void processMovementCommand(Game& game, const std::string& commandID, const std::string& argument);

// Whether the current location has an entry of its own for `commandID` that the command runs.
bool locationAnswers(const Game& game, const std::string& commandID);

// When the current location answers `commandID` itself, appends its message (and sets its flag)
// and returns true.
bool executeLocationSpecificCommandIfExists(Game& game, const std::string& commandID);

// One element, drawn at random, of one of the story's stock lists ("" and no draw when it is
// empty, which the content check refuses where play draws).
std::string getRandomStockText(Game& game, const std::vector<std::string>& list);

// One element, drawn at random, of one of the story's optional stock lists; nothing (and no draw)
// when the story does not have the list, nothing after the draw when the entry is no string.
std::optional<std::string> optionalStockText(Game& game, const OptionalTexts& list);

// One of the story's "randomRebuff" texts, drawn at random.
std::string getRandomSpicyTextForNo(Game& game);

// Uses an item for `actionType` ("view" or "use"): when that is the item's action, sets its flag
// and returns true; otherwise logs an error and returns false.
bool useItemAndSetUseFlag(Game& game, world::Entity item, const std::string& actionType);

// Files the current place's narration and the player's action log into the history, in that
// order, and empties the action log: what a move leaves behind stays in the scrollback.
void fileSceneIntoHistory(Game& game);

// The arrival steps after a move by a movement command. A forced choice offered again replaces
// the option lines of the earlier offer.
void appendConditionalNarratives(Game& game);
void offerForcedChoices(Game& game);
void appendSummaryOfCurrentLocationToActionLog(Game& game);
