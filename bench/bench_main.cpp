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
#include "game/Session.h"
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

// A frame in which the space bar is held.
FrameInput spaceHeld() {
    FrameInput input;
    input.spaceDown = true;
    return input;
}

void BM_FrameWithHistory(benchmark::State& state) {
    quietLog();
    Session session(benchGame());
    Game* const game = &session.game();
    applyGameStyle();
    Screen screen;
    screen.font = testFont();
    screen.keepLayouts = state.range(1) != 0;
    const auto width = static_cast<int>(state.range(2));
    const int height = width * 9 / 16 > 600 ? width * 9 / 16 : 600;
    platform::OffscreenCanvas picture(width, height);
    const auto entries = static_cast<int>(state.range(0));
    game->totalLog.reserve(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) game->totalLog.emplace_back(historyText(i));
    // Reveal the narration and follow the text to the bottom, as in play.
    FrameInput first = spaceHeld();
    first.windowSize = {static_cast<float>(width), static_cast<float>(height)};
    runFrame(session, screen, first, &picture.canvas());
    for (int i = 0; i < 200; ++i) runFrame(session, screen, spaceHeld(), &picture.canvas());
    for (auto _ : state) runFrame(session, screen, FrameInput{}, &picture.canvas());
    state.counters["resident_MiB"] = static_cast<double>(residentKilobytes()) / 1024.0;
}
// Second argument: 1 keeps each entry's layout between frames (the game), 0 lays out and draws
// every entry in every frame (for comparison). Third: the window's width (800 x 600, or a
// 1920 x 1080 screen).
BENCHMARK(BM_FrameWithHistory)
    ->ArgNames({"entries", "kept", "width"})
    ->Args({100, 1, 800})
    ->Args({1000, 1, 800})
    ->Args({10000, 1, 800})
    ->Args({100000, 1, 800})
    ->Args({100, 1, 1920})
    ->Args({100000, 1, 1920})
    ->Args({100, 0, 800})
    ->Args({1000, 0, 800})
    ->Args({10000, 0, 800})
    ->Unit(benchmark::kMicrosecond);

// Frames of the opening narration's reveal over a history of `entries`, updated and drawn (or
// only updated, without `drawn`): each frame shows one character more of the entry being
// revealed; the space bar moves on from a finished entry.
void BM_FrameDuringTheReveal(benchmark::State& state) {
    quietLog();
    applyGameStyle();
    platform::OffscreenCanvas picture(800, 600);
    platform::Canvas* const canvas = state.range(1) != 0 ? &picture.canvas() : nullptr;
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Session session(benchGame());
        Game* const game = &session.game();
        for (int i = 0; i < static_cast<int>(state.range(0)); ++i)
            game->totalLog.emplace_back(historyText(i));
        Screen screen;
        screen.font = testFont();
        runFrame(session, screen, FrameInput{}, &picture.canvas());
        state.ResumeTiming();
        while (game->currentInputState != AWAITING_USER_INPUT) {
            runFrame(session, screen, changesByItself(*game, screen) ? FrameInput{} : spaceHeld(), canvas);
            ++frames;
        }
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The counter "frames" is the time per frame.
BENCHMARK(BM_FrameDuringTheReveal)
    ->ArgNames({"entries", "drawn"})
    ->Args({100, 1})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

// A frame while the player only reads: the window finds it would look the same and runs it
// without drawing.
void BM_IdleFrameWhileReading(benchmark::State& state) {
    quietLog();
    Session session(benchGame());
    Game* const game = &session.game();
    Screen screen;
    screen.font = testFont();
    platform::OffscreenCanvas picture(800, 600);
    FrameSkipper skipper;
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) game->totalLog.emplace_back(historyText(i));
    // The window's loop: update, then draw unless the picture would be the same.
    auto windowFrame = [&](const FrameInput& input) {
        updateFrame(session, screen, input);
        if (!skipper.wouldLookTheSame(*game, screen, input)) {
            drawFrame(*game, screen, picture.canvas());
            skipper.noteDrawn(*game, screen);
        }
    };
    for (int i = 0; i < 200; ++i) windowFrame(spaceHeld());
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

// Plays `commands` in script mode on the story in `assets`, the transcript discarded.
void playScript(const std::filesystem::path& assets, const std::string& commands) {
    std::istringstream in(commands);
    std::ostringstream out;
    runHeadless(StoryFiles::inFolder(assets), HeadlessOptions{}, in, out, Console::discard());
    quietLog();
    benchmark::DoNotOptimize(out.str().size());
}

// The same command typed N times in one place: each command costs the same however many came
// before (the transcript printer looks only at what is new, and keeps nothing printed).
void BM_ScriptSameCommandInOnePlace(benchmark::State& state) {
    quietLog();
    std::string commands;
    for (int i = 0; i < state.range(0); ++i) commands += "look\n";
    for (auto _ : state) playScript(scratch().path() / "assets", commands);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["resident_MiB"] = static_cast<double>(residentKilobytes()) / 1024.0;
}
BENCHMARK(BM_ScriptSameCommandInOnePlace)
    ->ArgName("looks")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// Revealing a long narration line after another one: each frame looks only at what changed, so
// the time grows with the length of the text, not with its square.
void BM_ScriptRevealsLongLines(benchmark::State& state) {
    quietLog();
    static const TempDir dir;
    nlohmann::json story;
    std::ifstream(std::filesystem::path(STORY_ASSETS) / "raw.json") >> story;
    const auto bytes = static_cast<std::size_t>(state.range(0));
    for (auto& location : story["locations"]["locationArray"]) {
        if (location["id"] == "CAVE_SPAWN_POINT")
            location["narrative_first_visit"] = std::string(bytes, 'x') + "\n" + std::string(bytes, 'y');
    }
    writeFile(dir.path() / "assets" / "raw.json", story.dump());
    for (auto _ : state) playScript(dir.path() / "assets", "look\n");
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_ScriptRevealsLongLines)
    ->ArgName("line_bytes")
    ->Arg(256 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond);

// Resuming a game of N entered lines at start-up, to its first frame drawn: the game replayed
// from its progress file, laid out and drawn with the scrollback and the narration complete.
void BM_ResumeToFirstFrame(benchmark::State& state) {
    quietLog();
    applyGameStyle();
    StoryFiles files = StoryFiles::inFolder(scratch().path() / "assets");
    files.progress = scratch().path() / "state" / "progress.json";
    GameProgress progress{storyHashOf(files.content), 5, {}};
    for (int i = 0; i < state.range(0); ++i) progress.lines.push_back(PLAY_LOOP[i % 20]);
    writeProgress(files.progress, progress, files.content);
    platform::OffscreenCanvas picture(800, 600);
    platform::Font* font = testFont();
    std::size_t history = 0;
    for (auto _ : state) {
        Session session(startOrResumeGame(files, Console::discard(), std::nullopt, ProgressStart::RESUME));
        Screen screen;
        screen.font = font;
        runFrame(session, screen, FrameInput{}, &picture.canvas());
        history = session.game().totalLog.size();
        quietLog();
    }
    state.counters["history_entries"] = static_cast<double>(history);
}
BENCHMARK(BM_ResumeToFirstFrame)->ArgName("lines")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Undo in a game of N lines played in one session (as in the window and the page): the line taken
// back is entered again, untimed, so every undo starts from a game of N lines.
void BM_UndoAfterLines(benchmark::State& state) {
    quietLog();
    StoryFiles files = StoryFiles::inFolder(scratch().path() / "assets");
    Session session(startOrResumeGame(files, Console::discard(), 5, ProgressStart::RESUME));
    for (int i = 0; i < state.range(0); ++i) session.playLine(PLAY_LOOP[i % 20]);
    const std::string last = PLAY_LOOP[(state.range(0) - 1) % 20];
    for (auto _ : state) {
        session.playLine("undo");
        state.PauseTiming();
        session.playLine(last);
        state.ResumeTiming();
    }
    quietLog();
    state.counters["history_entries"] = static_cast<double>(session.game().totalLog.size());
}
BENCHMARK(BM_UndoAfterLines)
    ->ArgName("lines")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
