// Running the game: in its window, with the screen's font and style.
#pragma once

#include <memory>
#include <string>

#include "platform/Platform.h"

// The 13 style colours of the white GUI, applied in their fixed order.
void applyGameStyle();

// Loads the font file at size 15, or the built-in font when the file is missing or unreadable.
std::unique_ptr<platform::Font> loadGameFont();

// Opens the window and plays until it is closed. Returns the process exit status.
int runWindow();

// Reports a content error: standard error, the log and (when `withBox`) a message box.
void reportContentError(const std::string& message, bool withBox);

// Start-up without the window's parts; a content error is reported (see above) and false returned.
bool startGameOrReport(bool withBox);
