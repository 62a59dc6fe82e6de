// The game's part of a frame: a pending game over or the line the player entered, then the
// narration's letter-by-letter reveal and the hand-over to the input box once it is complete.
// The window and the text modes run the same steps, so they play alike.
#pragma once

#include <string>
#include <vector>

#include "util/DynamicString.h"

class Game;

// Runs the game-over step when one is pending; otherwise handles `enteredLine` when a line was
// entered in this frame (null when not). Returns whether the game-over step ran.
bool stepGame(Game& game, const std::string* enteredLine);

// Advances the reveal by one frame (faster while the space bar is held; a held space bar also
// moves on to the next narration entry once the current one is shown whole). When the last
// entry is shown whole the game awaits the player's input.
void advanceNarration(Game& game, bool spaceDown);

// The entries on screen after the history, in screen order: the narration revealed so far (an
// entry counts once it is shown whole) and, once the game awaits the player, the action log.
std::vector<const DynamicString*> entriesAfterHistory(const Game& game);

// Everything on screen, in order: the history, then the entries after it.
std::vector<DynamicString> screenEntries(const Game& game);
