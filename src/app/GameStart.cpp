// Starting a game for the window and the text modes.
#include "app/GameStart.h"

#include <spdlog/spdlog.h>

#include <iostream>

#include "content/ContentLoader.h"
#include "game/Progress.h"
#include "platform/Platform.h"
#include "util/UserDirs.h"

void reportContentError(const std::string& message, bool withBox) {
    std::cerr << "brackenmoor: " << message << std::endl;
    SPDLOG_ERROR("{}", message);
    if (withBox) platform::showErrorBox("Brackenmoor cannot start", message);
}

std::unique_ptr<Game> startGameOrReport(const StoryFiles& files, Console console,
                                        std::optional<std::uint32_t> seed, bool withBox, ProgressStart how) {
    try {
        return startOrResumeGame(files, console, seed, how);
    } catch (const std::exception& e) {
        reportContentError(describeContentException(e, files.content), withBox);
        return nullptr;
    }
}

StoryFiles withProgressKept(StoryFiles files) {
    if (const auto stateDir = userStateDir()) {
        files.progress = progressFileFor(*stateDir, files.content);
    } else {
        SPDLOG_WARN("Neither XDG_STATE_HOME nor HOME names a folder: the game in progress is not kept.");
    }
    return files;
}
