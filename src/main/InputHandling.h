// Turns the line typed into the input box into an action when Enter is pressed.
#pragma once

#include <string>

// Acts only in a frame in which Enter went down (frameKeys.enterPressed).
void processInput();

// Applies typed text and Backspace presses to the input buffer: text is appended one whole UTF-8
// character at a time while the buffer's text stays at most TEXT_INPUT_MAX_TEXT bytes, and each
// Backspace removes one whole character.
void editTextInput(const std::string& typed, int backspaces);
