// Benchmarks: a frame with a long history, building rich-text lines, and scripted play.
// Rendering uses SDL's software renderer; no display is needed.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <random>
#include <sstream>

#include "TestSupport.h"
#include "app/Headless.h"
#include "app/WindowMode.h"
#include "game/Game.h"
#include "game/Progress.h"
#include "game/Replay.h"
#include "screen/FrameLoop.h"

namespace {

// The shipped story in a scratch folder, so that game overs never touch the real record.
const TempDir& scratch() {
    static const TempDir dir;
    static const bool copied = [] {
        std::filesystem::copy(STORY_ASSETS, dir.path() / "assets", std::filesystem::copy_options::recursive);
        return true;
    }();
    (void)copied;
    return dir;
}

// A game on the shipped story, its log and console lines discarded.
std::unique_ptr<Game> benchGame() {
    auto game = std::make_unique<Game>(StoryFiles::inFolder(scratch().path() / "assets"), Console::discard());
    initGame(*game);
    quietLog();
    return game;
}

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
    static const char* words[] = {"bracken", "stone", "wind", "the",  "moor",  "a",
                                  "curlew",  "tor",   "beck", "grey", "light", "and"};
    std::mt19937 rng(static_cast<unsigned>(i));
    std::string text;
    while (text.size() < 58) text += std::string(words[rng() % 12]) + " ";
    if (i % 10 == 0) return "(text-colour:0xB03020)[" + text.substr(0, 20) + "]" + text.substr(20);
    return text;
}

void BM_FrameWithHistory(benchmark::State& state) {
    quietLog();
    const auto game = benchGame();
    applyGameStyle();
    Screen screen;
    screen.font = testFont();
    screen.keepLayouts = state.range(1) != 0;
    platform::OffscreenCanvas picture(800, 600);
    const auto entries = static_cast<int>(state.range(0));
    game->totalLog.reserve(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) game->totalLog.emplace_back(historyText(i));
    // Reveal the narration and follow the text to the bottom, as in play.
    for (int i = 0; i < 200; ++i)
        runFrame(*game, screen, FrameInput{false, true, "", 0, {}}, &picture.canvas());
    for (auto _ : state) runFrame(*game, screen, FrameInput{}, &picture.canvas());
    state.counters["resident_MiB"] = static_cast<double>(residentKilobytes()) / 1024.0;
}
// Second argument: 1 keeps each entry's layout between frames (the game), 0 lays out and draws
// every entry in every frame (for comparison).
BENCHMARK(BM_FrameWithHistory)
    ->ArgNames({"entries", "kept"})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond);

// A frame while the player only reads: the window finds it would look the same and runs it
// without drawing.
void BM_IdleFrameWhileReading(benchmark::State& state) {
    quietLog();
    const auto game = benchGame();
    Screen screen;
    screen.font = testFont();
    platform::OffscreenCanvas picture(800, 600);
    FrameSkipper skipper;
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) game->totalLog.emplace_back(historyText(i));
    // The window's loop: update, then draw unless the picture would be the same.
    auto windowFrame = [&](const FrameInput& input) {
        updateFrame(*game, screen, input);
        if (!skipper.wouldLookTheSame(*game, screen, input)) {
            drawFrame(*game, screen, picture.canvas());
            skipper.noteDrawn(*game, screen);
        }
    };
    for (int i = 0; i < 200; ++i) windowFrame(FrameInput{false, true, "", 0, {}});
    windowFrame(FrameInput{});
    for (auto _ : state) windowFrame(FrameInput{});
}
BENCHMARK(BM_IdleFrameWhileReading)->ArgName("entries")->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_BuildDynamicStrings(benchmark::State& state) {
    quietLog();
    std::vector<std::string> texts;
    for (int i = 0; i < 10000; ++i) {
        texts.push_back(i % 2 == 0
                            ? historyText(i)
                            : "(shake-text:2)[" + historyText(i) + "] and (text-colour:0x00FF00)[more]");
    }
    for (auto _ : state) {
        for (const auto& text : texts) benchmark::DoNotOptimize(turnIntoDynamicString(text));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_BuildDynamicStrings)->Unit(benchmark::kMillisecond);

// A round of play on the shipped story: commands, replies, moves there and back.
const char* const PLAY_LOOP[] = {"look",  "think",       "i",     "i a",  "talk",  "recall", "east",
                                 "look",  "south",       "talk",  "talk", "north", "west",   "help",
                                 "xyzzy", "inventory b", "think", "look", "east",  "west"};

void BM_HeadlessThousandCommands(benchmark::State& state) {
    quietLog();
    std::string commands;
    for (int i = 0; i < 1000; ++i) commands += std::string(PLAY_LOOP[i % 20]) + "\n";
    for (auto _ : state) {
        std::istringstream in(commands);
        std::ostringstream out;
        runHeadless(StoryFiles::inFolder(scratch().path() / "assets"), HeadlessOptions{}, in, out,
                    Console::discard());
        quietLog();
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_HeadlessThousandCommands)->Unit(benchmark::kMillisecond);

// Resuming a game of N entered lines at start-up, to its first frame drawn: the game replayed
// from its progress file, laid out and drawn with the scrollback and the narration complete.
void BM_ResumeToFirstFrame(benchmark::State& state) {
    quietLog();
    applyGameStyle();
    StoryFiles files = StoryFiles::inFolder(scratch().path() / "assets");
    files.progress = scratch().path() / "state" / "progress.json";
    GameProgress progress{storyHashOf(files.content), 5, {}};
    for (int i = 0; i < state.range(0); ++i) progress.lines.emplace_back(PLAY_LOOP[i % 20]);
    writeProgress(files.progress, progress, files.content);
    platform::OffscreenCanvas picture(800, 600);
    platform::Font* font = testFont();
    std::size_t history = 0;
    for (auto _ : state) {
        const auto game = startOrResumeGame(files, Console::discard(), std::nullopt, ProgressStart::RESUME);
        Screen screen;
        screen.font = font;
        screen.followToBottom = true;
        runFrame(*game, screen, FrameInput{}, &picture.canvas());
        history = game->totalLog.size();
        quietLog();
    }
    state.counters["history_entries"] = static_cast<double>(history);
}
BENCHMARK(BM_ResumeToFirstFrame)->ArgName("lines")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
