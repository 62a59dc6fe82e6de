// Benchmarks: a frame with a long history, building rich-text lines, and scripted play.
// Rendering uses SDL's software renderer; no display is needed.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "main/FrameLoop.h"
#include "main/Game.h"
#include "main/GameState.h"
#include "main/Headless.h"
#include "main/Startup.h"
#include "main/TextRenderer.h"

namespace {

std::filesystem::path scratchAssets() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("brackenmoor-bench-" + std::to_string(getpid()));
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        std::filesystem::copy(STORY_ASSETS, d / "assets", std::filesystem::copy_options::recursive);
        return d / "assets";
    }();
    return dir;
}

// The built-in font at size 15, loaded once.
platform::Font* benchFont() {
    static platform::Font* font = [] {
        std::string error;
        platform::initialise(false, error);
        return platform::Font::loadBuiltIn(15).release();
    }();
    return font;
}

void quietLog() {
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::null_sink_mt>()));
}

// The engine's own console lines (the vocabulary listing, location lookups) are not what is
// measured: they are discarded while a benchmark runs; the table is printed between benchmarks.
class QuietConsole {
public:
    QuietConsole() : saved_(std::cout.rdbuf(discard_.rdbuf())) {}
    ~QuietConsole() { std::cout.rdbuf(saved_); }

private:
    std::ostringstream discard_;
    std::streambuf* saved_;
};

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Typical history text: about 60 bytes, one entry in ten coloured.
std::string historyText(int i) {
    static const char* words[] = {"bracken", "stone", "wind", "the", "moor", "a", "curlew", "tor", "beck", "grey", "light", "and"};
    std::mt19937 rng(static_cast<unsigned>(i));
    std::string text;
    while (text.size() < 58) text += std::string(words[rng() % 12]) + " ";
    if (i % 10 == 0) return "(text-colour:0xB03020)[" + text.substr(0, 20) + "]" + text.substr(20);
    return text;
}

void BM_FrameWithHistory(benchmark::State& state) {
    QuietConsole quiet;
    quietLog();
    platform::Font* builtIn = benchFont();
    resetGameState();
    resetFrameLoop();
    assetsDir = scratchAssets();
    initGame();
    quietLog();
    applyGameStyle();
    textPos = {10, 10};
    font = builtIn;
    platform::OffscreenCanvas screen(800, 600);
    textCanvas = &screen.canvas();
    setKeepLayouts(state.range(1) != 0);
    const auto entries = static_cast<int>(state.range(0));
    totalLog.reserve(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) totalLog.emplace_back(historyText(i));
    // Reveal the narration and follow the text to the bottom, as in play.
    for (int i = 0; i < 200; ++i) runFrame(FrameInput{false, true, "", 0, {}});
    for (auto _ : state) runFrame(FrameInput{});
    state.counters["resident_MiB"] = static_cast<double>(residentKilobytes()) / 1024.0;
    textCanvas = nullptr;
    font = nullptr;
    setKeepLayouts(true);
}
// Second argument: 1 keeps each entry's layout between frames (the game), 0 lays out and draws
// every entry in every frame (for comparison).
BENCHMARK(BM_FrameWithHistory)
    ->ArgNames({"entries", "kept"})
    ->Args({100, 1})->Args({1000, 1})->Args({10000, 1})->Args({100000, 1})
    ->Args({100, 0})->Args({1000, 0})->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond);

// A frame while the player only reads: the window finds it would look the same and runs it
// without drawing.
void BM_IdleFrameWhileReading(benchmark::State& state) {
    QuietConsole quiet;
    quietLog();
    resetGameState();
    resetFrameLoop();
    assetsDir = scratchAssets();
    initGame();
    quietLog();
    platform::Font* builtIn = benchFont();
    textPos = {10, 10};
    font = builtIn;
    platform::OffscreenCanvas screen(800, 600);
    textCanvas = &screen.canvas();
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) totalLog.emplace_back(historyText(i));
    for (int i = 0; i < 200; ++i) {
        runFrame(FrameInput{false, true, "", 0, {}});
        noteFrameDrawn();
    }
    runFrame(FrameInput{});
    noteFrameDrawn();
    platform::Canvas& canvas = screen.canvas();
    for (auto _ : state) {
        const FrameInput idle;
        const bool draw = !frameWouldLookTheSame(idle);
        textCanvas = draw ? &canvas : nullptr;
        runFrame(idle);
        if (draw) noteFrameDrawn();
    }
    textCanvas = nullptr;
    font = nullptr;
}
BENCHMARK(BM_IdleFrameWhileReading)->ArgName("entries")->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_BuildDynamicStrings(benchmark::State& state) {
    quietLog();
    std::vector<std::string> texts;
    for (int i = 0; i < 10000; ++i) {
        texts.push_back(i % 2 == 0 ? historyText(i) : "(shake-text:2)[" + historyText(i) + "] and (text-colour:0x00FF00)[more]");
    }
    for (auto _ : state) {
        for (const auto& text : texts) benchmark::DoNotOptimize(turnIntoDynamicString(text));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_BuildDynamicStrings)->Unit(benchmark::kMillisecond);

void BM_HeadlessThousandCommands(benchmark::State& state) {
    QuietConsole quiet;
    quietLog();
    static const char* loop[] = {"look", "think", "i", "i a", "talk", "recall", "east", "look", "south", "talk",
                                 "talk", "north", "west", "help", "xyzzy", "inventory b", "think", "look", "east", "west"};
    std::string commands;
    for (int i = 0; i < 1000; ++i) commands += std::string(loop[i % 20]) + "\n";
    for (auto _ : state) {
        resetGameState();
        resetFrameLoop();
        assetsDir = scratchAssets();
        std::istringstream in(commands);
        std::ostringstream out;
        HeadlessOptions options;
        runHeadless(options, in, out);
        quietLog();
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_HeadlessThousandCommands)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
