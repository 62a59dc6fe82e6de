// The window mode: the game in its 800 x 600 window, a frame every 1/60 second.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "game/Game.h"
#include "game/Replay.h"
#include "platform/Platform.h"

// The 13 style colours of the white GUI, applied in their fixed order.
void applyGameStyle();

// Loads the font file at size 15, or the built-in font when the file is missing or unreadable.
std::unique_ptr<platform::Font> loadGameFont(const StoryFiles& files);

// Opens the window and plays the story in `files` until the window is closed. Returns the
// process exit status.
// The game in progress is resumed, or a new game started, as `how` says.
int runWindow(const StoryFiles& files, std::optional<std::uint32_t> seed,
              ProgressStart how = ProgressStart::RESUME);
