// Starting a game for the window and the text modes.
#include "app/GameStart.h"

#include <spdlog/spdlog.h>

#include <iostream>

#include "app/LogSetup.h"
#include "content/ContentLoader.h"
#include "game/Progress.h"
#include "util/UserDirs.h"

void reportContentError(const std::string& message, ErrorBox box) {
    // Standard error always gets the message; the log gets it only when the log is not already
    // written there, so it does not show twice.
    std::cerr << "brackenmoor: " << message << std::endl;
    if (!logOnStandardError()) SPDLOG_ERROR("{}", message);
    if (box != nullptr) box("Brackenmoor cannot start", message);
}

std::unique_ptr<Game> startGameOrReport(const StoryFiles& files, Console console,
                                        std::optional<std::uint32_t> seed, ErrorBox box, ProgressStart how) {
    try {
        // Any std::exception from starting or resuming becomes a described message and a null
        // game, which callers test before playing.
        return startOrResumeGame(files, console, seed, how);
    } catch (const std::exception& e) {
        reportContentError(describeContentException(e, files.content), box);
        return nullptr;
    }
}

StoryFiles withProgressKept(StoryFiles files) {
    // With a state folder, the progress file is chosen per story path inside it; otherwise `files`
    // is returned unchanged.
    if (const auto stateDir = userStateDir()) {
        files.progress = progressFileFor(*stateDir, files.content);
    } else {
        SPDLOG_WARN("Neither XDG_STATE_HOME nor HOME names a folder: the game in progress is not kept.");
    }
    return files;
}
