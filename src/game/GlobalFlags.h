// Global flags: start-up values, setting, and testing a story's flag conditions.
#pragma once

#include <string>

#include "content/Story.h"

class Game;

// Fills the flags from the story's "globalFlags", in key order.
void initGlobalFlagsFromJSON(Game& game);

// Sets one flag, creating it when absent.
void setGlobalFlagFromJSON(Game& game, const std::string& flagName, bool value);

// Sets the flag a story's setting names to its value.
void applyFlagSetting(Game& game, const FlagSetting& setting);

// True when every condition of a flag array holds. Every condition is tested and logged, also
// after one failed; an empty array (also one given as null) holds.
bool checkFlagsArrayAgainstGlobalFlagsJSON(const Game& game, const FlagConditions& conditions);
