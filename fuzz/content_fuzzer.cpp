// Fuzz target: arbitrary bytes as the story file. Whatever passes the content check must start
// and survive a few commands, frames and a game over without crashing.
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/ContentCheck.h"
#include "game/Game.h"
#include "game/SaveFile.h"
#include "game/Session.h"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / ("brackenmoor-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p / "assets");
        return p;
    }();
    return path;
}

// One frame of play with the space bar held, entering `line` when `enter`.
void frame(Game& game, bool enter, const std::string& line) {
    if (game.shouldSetGameOver) {
        runGameOverStep(game);
    } else if (enter) {
        enterLineInto(game, line);
    }
    advanceRevealOneStep(game, true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::null_sink_mt>()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const nlohmann::json content = nlohmann::json::parse(text, nullptr, false, false);
    if (content.is_discarded()) return 0;
    if (countErrors(checkContent(content)) != 0) return 0;

    const auto assets = folder() / "assets";
    { std::ofstream(assets / "raw.json", std::ios::binary) << text; }
    { std::ofstream(assets / "save.json") << "{\"A\": false}"; }
    // The engine's console lines (vocabulary listing, location lookups) would bury the fuzzer's own.
    Game game(StoryFiles::inFolder(assets), Console::discard());
    game.random.reseed(1);
    initGame(game);  // must not throw: the check passed
    spdlog::set_level(spdlog::level::off);
    for (const char* line : {"", "look", "i", "i a", "talk", "talk", "help", "recall", "think", "north", "a",
                             "east", "b", "south", "west", "a"}) {
        for (int i = 0; i < 3; ++i) frame(game, false, "");
        frame(game, true, line);
    }
    for (int i = 0; i < 50; ++i) frame(game, false, "");
    return 0;
}
