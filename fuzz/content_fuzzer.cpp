// Fuzz target: arbitrary bytes as the story file. Whatever passes the content check must start
// and survive a few commands, frames and a game over without crashing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "main/ContentCheck.h"
#include "main/FrameLoop.h"
#include "main/GameState.h"
#include "main/Random.h"
#include "main/Startup.h"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / ("brackenmoor-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p / "assets");
        return p;
    }();
    return path;
}

void frame(bool enter, const std::string& line) {
    if (enter) {
        clearTextInput();
        std::copy_n(line.begin(), std::min<std::size_t>(line.size(), TEXT_INPUT_MAX_TEXT), textInput.begin());
    }
    runFrame(FrameInput{enter, true, "", 0, {}});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::null_sink_mt>()));
    // The engine's console lines (vocabulary listing, location lookups) would bury the fuzzer's own.
    struct NullBuffer : std::streambuf {
        int overflow(int c) override { return c; }
    };
    static NullBuffer discard;
    std::cout.rdbuf(&discard);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const nlohmann::json content = nlohmann::json::parse(text, nullptr, false, false);
    if (content.is_discarded()) return 0;
    if (countErrors(checkContent(content)) != 0) return 0;

    resetGameState();
    resetFrameLoop();
    assetsDir = folder() / "assets";
    { std::ofstream(assetsDir / "raw.json", std::ios::binary) << text; }
    { std::ofstream(assetsDir / "save.json") << "{\"A\": false}"; }
    seedRandom(1);
    initGame();  // must not throw: the check passed
    spdlog::set_level(spdlog::level::off);
    for (const char* line : {"", "look", "i", "i a", "talk", "talk", "help", "recall", "think", "north", "a", "east",
                             "b", "south", "west", "a"}) {
        for (int i = 0; i < 3; ++i) frame(false, "");
        frame(true, line);
    }
    for (int i = 0; i < 50; ++i) frame(false, "");
    return 0;
}
