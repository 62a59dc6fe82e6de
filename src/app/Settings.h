// The player's settings, kept between runs in a small file in the user's configuration folder:
// the text size, the theme, the colour rule, speech, and where the window was and how big.
#pragma once

#include <filesystem>

#include "platform/Platform.h"
#include "screen/TextRenderer.h"

struct Settings {
    int textSize = static_cast<int>(FONT_SIZE);
    std::string theme = "light";  // "light" or "dark" (F2 switches)
    bool exactColours = false;    // the story's and the engine's colours as written, however faint
    bool speech = false;          // the story read aloud (F3 switches)
    platform::WindowPlacement window;
    bool operator==(const Settings&) const;
};

// The settings file: settings.json in $XDG_CONFIG_HOME/brackenmoor/ when that variable holds an
// absolute path, else in ~/.config/brackenmoor/; empty when no home folder is known either.
std::filesystem::path settingsPath();

// Reads the settings file. A missing file gives the defaults; so does a file that is not JSON,
// and a value that is missing, of the wrong type or out of range gives its default: a settings
// file never stops the game. A text size between two steps is taken to the nearest step. The file
// is read without ever blocking: anything but a regular file there (a FIFO, a folder) is moved
// aside (settings.json.unreadable) with a warning.
Settings readSettings(const std::filesystem::path& path);

// Writes the settings file atomically, creating its folder. Returns false (and logs why) when it
// could not be written; the old file is then untouched.
bool writeSettings(const std::filesystem::path& path, const Settings& settings);
