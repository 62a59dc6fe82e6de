// The terminal and script modes: the window's frames, without a window.
#include "app/Headless.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cctype>
#include <istream>
#include <ostream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/GameStart.h"
#include "content/ContentLoader.h"
#include "game/Game.h"
#include "game/InputHandling.h"
#include "game/Play.h"
#include "game/Replay.h"
#include "screen/InputBox.h"

namespace {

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
    // The echo of a typed line is printed at once, before what the command does.
    void printEcho(const DynamicString& echo) {
        ++printed_[key(echo)];
        print(echo);
        if (enabled_) out_.flush();
    }
    // Another game took the place of the one printed: with `printAll` (a new game) everything on
    // its screen is printed as it comes; without (an undo) what is on its screen counts as printed
    // already, except its last entry (the line saying what was taken back), which is printed now.
    void startOver(const Game& game, bool printAll) {
        historySeen_ = 0;
        inHistory_.clear();
        printed_.clear();
        if (printAll) return;
        const bool enabled = std::exchange(enabled_, false);
        update(game);
        enabled_ = enabled;
        const auto entries = entriesAfterHistory(game);
        if (!entries.empty()) print(*entries.back());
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

}  // namespace

int runHeadless(const StoryFiles& files, const HeadlessOptions& options, std::istream& commands,
                std::ostream& out, Console console) {
    std::unique_ptr<Game> game =
        startGameOrReport(files, console, options.seed, false, options.progressStart);
    if (game == nullptr) return 1;
    EntryPrinter printer(out, options.colour, !options.screenOnly);
    const FrameObserver update = [&printer](const Game& shown) { printer.update(shown); };
    try {
        printer.update(*game);  // a resumed game's screen, all at once
        runUntilAwaitingInput(*game, update);
        std::string line;
        InputBox box;
        while (std::getline(commands, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            box.clear();
            box.edit(line, 0);  // the input box's own limit of 79 bytes
            const std::string entered = box.text();
            printer.printEcho(echoOfTypedLine(entered));
            playLine(*game, entered, update);
            const OwnerRequest asked = game->ownerRequest;
            if (auto replacement = answerOwnerRequest(*game)) {
                game = std::move(replacement);
                printer.startOver(*game, asked == OwnerRequest::RESTART);
                runUntilAwaitingInput(*game, update);
            }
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
