// The window mode: the game in its window (800 x 600 at first, resizable), a frame every 1/60
// second.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "game/Game.h"
#include "game/Replay.h"
#include "platform/Platform.h"

// The 13 style colours of the white GUI, applied in their fixed order.
void applyGameStyle();

// Loads the font file at `size`, or the built-in font when the file is missing or unreadable.
std::unique_ptr<platform::Font> loadGameFont(const StoryFiles& files, int size);

// Opens the window where the settings file left it, at the text size it kept, and plays the
// story in `files` until the window is closed; then keeps the text size and the window's place
// in the settings file. The game in progress is resumed, or a new game started, as `how` says.
// The engine's console lines go to `console`. With `watch`, a change of the story file is
// checked and replays the game on it, or shows its errors. With `exactColours` the colours are
// drawn as written (else as the settings say). With `speak` the story is read aloud (else as the
// settings say). Returns the process exit status.
int runWindow(const StoryFiles& files, std::optional<std::uint32_t> seed, Console console,
              ProgressStart how = ProgressStart::RESUME, bool watch = false, bool exactColours = false,
              bool speak = false);
