// Turns the line typed into the input box into an action when Enter is pressed.
#pragma once

#include <string>

#include "util/DynamicString.h"

// Acts only in a frame in which Enter went down (frameKeys.enterPressed).
void processInput();

// The typed line as input handling reads it: every byte lower-cased (only A to Z change).
std::string lowerCasedInput(std::string line);

// The green echo of a typed line, as it enters the player's action log.
DynamicString echoOfTypedLine(const std::string& line);

// Applies typed text and Backspace presses to the input buffer: text is appended one whole UTF-8
// character at a time while the buffer's text stays at most TEXT_INPUT_MAX_TEXT bytes, and each
// Backspace removes one whole character.
void editTextInput(const std::string& typed, int backspaces);
