// The terminal and script modes: the window's frames, without a window.
#include "app/Headless.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cctype>
#include <istream>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "app/GameStart.h"
#include "content/ContentLoader.h"
#include "game/Game.h"
#include "game/InputHandling.h"
#include "game/Play.h"
#include "screen/InputBox.h"

namespace {

// Enough frames to reveal any narration at the held-space speed; a guard, not a limit in play.
constexpr int MAX_FRAMES_PER_COMMAND = 1000000;

// The entries on screen after the history, in screen order: the narration revealed so far (an
// entry counts once it is shown whole) and, once the narration is complete, the action log.
std::vector<const DynamicString*> entriesAfterHistory(const Game& game) {
    std::vector<const DynamicString*> entries;
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    const auto index = std::min(game.currentLocation.currentAnimatedStringIndex, narration.size());
    for (std::size_t i = 0; i < index; ++i) entries.push_back(&narration[i]);
    if (index < narration.size() &&
        game.revealedCharacters() >= static_cast<int>(narration[index].text.size())) {
        entries.push_back(&narration[index]);
    }
    if (game.currentInputState == AWAITING_USER_INPUT) {
        for (const auto& entry : game.playerActionLog()) entries.push_back(&entry);
    }
    return entries;
}

std::vector<DynamicString> screenEntries(const Game& game) {
    std::vector<DynamicString> entries(game.totalLog.begin(), game.totalLog.end());
    for (const DynamicString* entry : entriesAfterHistory(game)) entries.push_back(*entry);
    return entries;
}

std::string withColour(const DynamicString& entry, bool colour) {
    const TextEffectData* effect = findColourEffect(entry);
    if (!colour || effect == nullptr || effect->effectRange <= 0) return entry.text;
    const auto start = static_cast<std::size_t>(std::max(effect->textPos, 0));
    if (start >= entry.text.size()) return entry.text;
    const auto value = static_cast<std::uint32_t>(effect->colorValue);
    return entry.text.substr(0, start) +
           fmt::format("\x1b[38;2;{};{};{}m", (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF) +
           entry.text.substr(start, static_cast<std::size_t>(effect->effectRange)) + "\x1b[0m" +
           entry.text.substr(
               std::min(entry.text.size(), start + static_cast<std::size_t>(effect->effectRange)));
}

// Prints what is new on screen since the last call. An entry counts as new when the screen holds
// more copies of it than were ever printed: entries that only moved (the narration and action
// log filed into the history) or were hidden for a while (the action log during narration) are
// not printed again. The history only grows, so its copies are counted as they arrive; only the
// narration and action log are looked at again in each frame.
class EntryPrinter {
   public:
    EntryPrinter(std::ostream& out, bool colour, bool enabled)
        : out_(out), colour_(colour), enabled_(enabled) {}
    void update(const Game& game) {
        const auto& totalLog = game.totalLog;
        if (totalLog.size() < historySeen_) {  // a new game: start counting afresh
            historySeen_ = 0;
            inHistory_.clear();
        }
        for (; historySeen_ < totalLog.size(); ++historySeen_) {
            const DynamicString& entry = totalLog[historySeen_];
            const int copies = ++inHistory_[key(entry)];
            printIfNew(entry, copies);
        }
        std::unordered_map<std::string, int> inTail;
        for (const DynamicString* entry : entriesAfterHistory(game)) {
            const std::string k = key(*entry);
            const auto inHistory = inHistory_.find(k);
            const int copies = ++inTail[k] + (inHistory == inHistory_.end() ? 0 : inHistory->second);
            printIfNew(*entry, copies);
        }
        if (enabled_) out_.flush();
    }
    // The echo of a typed line is printed at once, before what the command does (or, when not
    // `shown`, only counted as printed: the terminal already shows the typed line).
    void printEcho(const DynamicString& echo, bool shown) {
        ++printed_[key(echo)];
        if (shown) print(echo);
        if (enabled_) out_.flush();
    }

   private:
    static std::string key(const DynamicString& entry) {
        std::string k = entry.text;
        for (const auto& e : entry.effectDataVector) {
            k += fmt::format("\x1f{},{},{},{},{},{}", e.textPos, e.effectRange, e.effectDuration,
                             e.effectCurrentDuration, e.colorValue, static_cast<unsigned>(e.effectType));
        }
        return k;
    }
    void printIfNew(const DynamicString& entry, int copiesOnScreen) {
        int& printed = printed_[key(entry)];
        if (copiesOnScreen > printed) {
            printed = copiesOnScreen;
            print(entry);
        }
    }
    void print(const DynamicString& entry) {
        if (enabled_) out_ << withColour(entry, colour_) << "\n";
    }
    std::ostream& out_;
    bool colour_;
    bool enabled_;
    std::size_t historySeen_ = 0;
    std::unordered_map<std::string, int> inHistory_;
    std::unordered_map<std::string, int> printed_;
};

// Frames with the space bar held until the game awaits a command (and no game over is pending).
void runUntilAwaitingInput(Game& game, EntryPrinter& printer, const HeadlessOptions& options) {
    const auto awaiting = [&] {
        return game.currentInputState == AWAITING_USER_INPUT && !game.shouldSetGameOver;
    };
    if (awaiting()) return;
    if (options.narrating) options.narrating(true);
    int frames = 0;
    for (; frames < MAX_FRAMES_PER_COMMAND && !awaiting(); ++frames) {
        stepGame(game, nullptr);
        advanceNarration(game, true);
        printer.update(game);
    }
    if (options.narrating) options.narrating(false);
    if (!awaiting()) SPDLOG_ERROR("The narration did not complete; going on with the next command.");
}

}  // namespace

int runHeadless(const StoryFiles& files, const HeadlessOptions& options, std::istream& commands,
                std::ostream& out, Console console) {
    const LineSource nextLine = [&commands]() -> std::optional<std::string> {
        std::string line;
        if (!std::getline(commands, line)) return std::nullopt;
        return line;
    };
    return runHeadless(files, options, nextLine, out, console);
}

int runHeadless(const StoryFiles& files, const HeadlessOptions& options, const LineSource& nextLine,
                std::ostream& out, Console console) {
    const std::unique_ptr<Game> game = startGameOrReport(files, console, options.seed, false);
    if (game == nullptr) return 1;
    EntryPrinter printer(out, options.colour, !options.screenOnly);
    try {
        runUntilAwaitingInput(*game, printer, options);
        InputBox box;
        while (const std::optional<std::string> typed = nextLine()) {
            std::string line = *typed;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            box.clear();
            box.edit(line, 0);  // the input box's own limit of 79 bytes
            const std::string entered = box.text();
            printer.printEcho(echoOfTypedLine(entered), options.echoTyped);
            stepGame(*game, &entered);
            advanceNarration(*game, false);
            printer.update(*game);
            runUntilAwaitingInput(*game, printer, options);
        }
    } catch (const std::exception& e) {
        reportContentError(describeContentException(e, files.content), false);
        return 1;
    }
    if (options.screenOnly) {
        for (const auto& entry : screenEntries(*game)) out << entry.text << "\n";
    }
    return 0;
}
