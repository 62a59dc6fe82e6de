// Starting a game for the window and the text modes.
#include "app/GameStart.h"

#include <spdlog/spdlog.h>

#include <iostream>

#include "content/ContentLoader.h"

void reportContentError(const std::string& message, ErrorBox box) {
    std::cerr << "brackenmoor: " << message << std::endl;
    SPDLOG_ERROR("{}", message);
    if (box != nullptr) box("Brackenmoor cannot start", message);
}

std::unique_ptr<Game> startGameOrReport(const StoryFiles& files, Console console,
                                        std::optional<std::uint32_t> seed, ErrorBox box) {
    auto game = std::make_unique<Game>(files, console);
    if (seed) game->random.reseed(*seed);
    try {
        initGame(*game);
    } catch (const std::exception& e) {
        reportContentError(describeContentException(e, files.content), box);
        return nullptr;
    }
    return game;
}
