// Starting a game for a mode of the program, with content errors reported to the person who
// started it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/Game.h"
#include "game/Replay.h"

// Reports a content error: standard error, the log and (when `withBox`) a message box.
void reportContentError(const std::string& message, bool withBox);

// Makes a game on `files` and runs its start-up (with the random source seeded with `seed` when
// one is given), or resumes the game in progress as `how` says (see startOrResumeGame). On a
// content error the error is reported (see above) and null returned.
std::unique_ptr<Game> startGameOrReport(const StoryFiles& files, Console console,
                                        std::optional<std::uint32_t> seed, bool withBox,
                                        ProgressStart how = ProgressStart::RESUME);

// `files` with the game in progress kept in the user's state folder (one file per story path);
// unchanged, with a warning logged, when there is no state folder.
StoryFiles withProgressKept(StoryFiles files);
