// Turns a line typed by the player into an action: the echo, then a forced choice's letter or a
// command with its argument, or a rebuff.
#pragma once

#include <string>

#include "util/DynamicString.h"

class Game;

// Handles one entered line (the text of the input box when Enter was pressed). A line that is part
// of the game (not the engine's undo or restart) joins the game's entered lines, and the progress
// file is written.
void processInput(Game& game, const std::string& typedLine);

// The typed line as input handling reads it: whole, well-formed UTF-8 characters only (a
// malformed byte becomes U+FFFD), control characters dropped, every byte lower-cased (only A to
// Z change).
std::string typedLineAsRead(const std::string& typedLine);

// The line as its words are read: without the full stops, exclamation and question marks at its
// end, nor the quotation marks around it ('"look."' reads as 'look'). A line of nothing else
// ('?', '...') stays as it is, so such a line can still be a trigger.
std::string withoutSentencePunctuation(const std::string& line);

// Every byte lower-cased (only A to Z change).
std::string lowerCasedInput(std::string line);

// The green echo of a typed line, as it enters the player's action log: ">" and the line as read,
// shown exactly as typed (never read as markup).
DynamicString echoOfTypedLine(const std::string& typedLine);
