// The terminal and script modes: the window's frames, without a window.
#include "app/Headless.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/GameStart.h"
#include "app/StoryWatcher.h"
#include "content/ContentLoader.h"
#include "game/Game.h"
#include "game/InputHandling.h"
#include "game/Replay.h"
#include "game/Session.h"
#include "game/Transcript.h"
#include "screen/InputBox.h"
#include "util/LineReader.h"
#include "util/TerminalColours.h"
#include "util/Utf8.h"

namespace {

// Story text as it may reach a terminal: no control character but the line feed, only
// well-formed UTF-8 (anything else shows as U+FFFD).
std::string forTerminal(std::string_view text) {
    return cleanText(text, ControlCharacters::REPLACE, true);
}

std::string withColour(const DynamicString& entry, ColourDepth colour) {
    const TextEffectData* effect = findColourEffect(entry);
    if (colour == ColourDepth::NONE || effect == nullptr || effect->effectRange <= 0)
        return forTerminal(entry.text);
    const std::string_view text(entry.text);
    const auto start = static_cast<std::size_t>(std::max(effect->textPos, 0));
    if (start >= text.size()) return forTerminal(text);
    const auto value = static_cast<std::uint32_t>(effect->colorValue);
    const auto end = std::min(text.size(), start + static_cast<std::size_t>(effect->effectRange));
    return forTerminal(text.substr(0, start)) + foregroundCode(value & 0xFFFFFF, colour) +
           forTerminal(text.substr(start, end - start)) + COLOUR_RESET + forTerminal(text.substr(end));
}

// An entry's identity for telling a moved copy from a new one: its text and effects, hashed.
std::uint64_t entryKey(const DynamicString& entry) {
    std::uint64_t key = std::hash<std::string_view>{}(entry.text);
    auto mix = [&key](std::int64_t value) {
        key ^= static_cast<std::uint64_t>(value) + 0x9E3779B97F4A7C15ull + (key << 6) + (key >> 2);
    };
    for (const auto& e : entry.effectDataVector) {
        for (const std::int64_t value :
             {std::int64_t{e.textPos}, std::int64_t{e.effectRange}, std::int64_t{e.effectDuration},
              std::int64_t{e.effectCurrentDuration}, std::int64_t{e.colorValue}, std::int64_t{e.effectType}})
            mix(value);
    }
    return key;
}

// Takes one count of `key` from `counts`; whether there was one.
bool takeOne(std::unordered_map<std::uint64_t, int>& counts, std::uint64_t key) {
    const auto found = counts.find(key);
    if (found == counts.end()) return false;
    if (--found->second == 0) counts.erase(found);
    return true;
}

// Prints each entry once, when it first shows on the screen the window would show, in screen
// order: the history, the narration (an entry once it is shown whole), then, while the game
// awaits input, the action log. A move files the narration and the action log into the history:
// those copies are not printed again, nor is the echo of a typed line, printed at once. Each
// frame looks only at what is new, so a play costs what it prints; nothing is kept of what has
// left the game's lists.
class EntryPrinter {
   public:
    EntryPrinter(std::ostream& out, ColourDepth colour) : out_(out), colour_(colour) {}

    void update(const Game& game) {
        if (game.narrationGeneration != narrationGeneration_) {  // a move replaced the narration
            narrationGeneration_ = game.narrationGeneration;
            for (const std::uint64_t key : narrationKeys_) ++leaving_[key];
            narrationKeys_.clear();
        }
        if (game.actionLogGeneration != actionLogGeneration_) {  // a move emptied the action log
            actionLogGeneration_ = game.actionLogGeneration;
            for (const std::uint64_t key : actionLogKeys_) ++leaving_[key];
            actionLogKeys_.clear();
        }
        if (game.totalLogGeneration != historyGeneration_ || game.totalLog.size() < historySeen_) {
            historyGeneration_ = game.totalLogGeneration;
            historySeen_ = 0;
        }
        for (; historySeen_ < game.totalLog.size(); ++historySeen_) {
            const DynamicString& entry = game.totalLog[historySeen_];
            const std::uint64_t key = entryKey(entry);
            if (!takeOne(leaving_, key)) printUnlessAhead(entry, key);
        }
        leaving_.clear();  // what left and was not filed (a choice's old narration) is gone
        const TranscriptView view(game);
        for (std::size_t whole = view.wholeNarration(); narrationKeys_.size() < whole;) {
            const DynamicString& entry = view.narration()[narrationKeys_.size()];
            narrationKeys_.push_back(entryKey(entry));
            printUnlessAhead(entry, narrationKeys_.back());
        }
        const auto& replies = view.replies();
        for (std::size_t i = actionLogKeys_.size(); i < replies.size(); ++i) {
            actionLogKeys_.push_back(entryKey(replies[i]));
            printUnlessAhead(replies[i], actionLogKeys_.back());
        }
        out_.flush();
    }

    // The echo of a typed line is printed at once, before what the command does (or, when not
    // `shown`, only counted as printed: the terminal already shows the typed line).
    void printEcho(const DynamicString& echo, bool shown) {
        ++ahead_[entryKey(echo)];
        if (shown) print(echo);
        out_.flush();
    }

    // Once the game awaits input everything on screen has been printed: the history and the
    // action log are emptied, so that a long play keeps only the current place's narration.
    void forgetPrinted(Game& game) {
        update(game);
        game.totalLog.clear();
        game.totalLog.shrink_to_fit();
        game.totalLogGeneration = Game::nextLogGeneration();
        game.playerActionLog().clear();
        game.actionLogGeneration = Game::nextLogGeneration();
        historyGeneration_ = game.totalLogGeneration;
        historySeen_ = 0;
        actionLogGeneration_ = game.actionLogGeneration;
        actionLogKeys_.clear();
        ahead_.clear();
    }
    // Another game took the place of the one printed. After a restart (`printAll`) everything on
    // its screen prints as it comes; after an undo what is on its screen counts as printed, except
    // its last entry (the line saying what was taken back), which prints now.
    void startOver(const Game& game, bool printAll) {
        historyGeneration_ = game.totalLogGeneration;
        narrationGeneration_ = game.narrationGeneration;
        actionLogGeneration_ = game.actionLogGeneration;
        historySeen_ = 0;
        narrationKeys_.clear();
        actionLogKeys_.clear();
        leaving_.clear();
        ahead_.clear();
        if (printAll) return;
        silent_ = true;
        update(game);
        silent_ = false;
        const TranscriptView view(game);
        if (!view.replies().empty()) {
            print(view.replies().back());
        } else if (view.wholeNarration() > 0) {
            print(view.narration()[view.wholeNarration() - 1]);
        } else if (!game.totalLog.empty()) {
            print(game.totalLog.back());
        }
        out_.flush();
    }

   private:
    void printUnlessAhead(const DynamicString& entry, std::uint64_t key) {
        if (!takeOne(ahead_, key)) print(entry);
    }
    void print(const DynamicString& entry) {
        if (!silent_) out_ << withColour(entry, colour_) << "\n";
    }

    std::ostream& out_;
    ColourDepth colour_;
    bool silent_ = false;  // entries pass as printed without printing
    std::uint64_t historyGeneration_ = 0;
    std::size_t historySeen_ = 0;
    std::uint64_t narrationGeneration_ = 0;
    std::vector<std::uint64_t> narrationKeys_;  // the narration entries printed or passed, in order
    std::uint64_t actionLogGeneration_ = 0;
    std::vector<std::uint64_t> actionLogKeys_;
    std::unordered_map<std::uint64_t, int> leaving_;  // entries a move takes off the screen
    std::unordered_map<std::uint64_t, int> ahead_;    // printed before the game shows them (echoes)
};

// What the window shows, for --screen: the history (kept in a temporary file as it grows, so that
// a long play does not hold it in memory), the narration and the action log.
class ScreenHistory {
   public:
    ScreenHistory() : file_(std::tmpfile()) {}
    ~ScreenHistory() {
        if (file_ != nullptr) std::fclose(file_);
    }
    ScreenHistory(const ScreenHistory&) = delete;
    ScreenHistory& operator=(const ScreenHistory&) = delete;

    // Moves the game's history into the file.
    void keep(Game& game) {
        if (file_ == nullptr) return;  // no temporary file: the game keeps its history
        for (const auto& entry : game.totalLog) {
            const std::string line = forTerminal(entry.text) + "\n";
            std::fwrite(line.data(), 1, line.size(), file_);
        }
        game.totalLog.clear();
        game.totalLog.shrink_to_fit();
        game.totalLogGeneration = Game::nextLogGeneration();
    }

    // Another game took the place of the one kept: its history is kept from its start.
    void startOver() {
        if (file_ != nullptr) std::fclose(file_);
        file_ = std::tmpfile();
    }

    void print(const Game& game, std::ostream& out) {
        if (file_ != nullptr) {
            std::rewind(file_);
            char buffer[65536];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
                out.write(buffer, static_cast<std::streamsize>(n));
        }
        TranscriptView(game).visit(
            [&out](const DynamicString& entry, std::size_t shown, TranscriptPart, std::size_t) {
                if (shown >= entry.text.size()) out << forTerminal(entry.text) << "\n";
                return false;
            });
    }

   private:
    std::FILE* file_;
};

// Frames with the space bar held until the game awaits the next line, telling the options when
// narration starts and ends.
void runToNextLine(Session& session, const FrameObserver& update, const HeadlessOptions& options) {
    const Game& game = session.game();
    if (game.currentInputState == AWAITING_USER_INPUT && !game.shouldSetGameOver) return;
    if (options.narrating) options.narrating(true);
    session.finishNarration(update);
    if (options.narrating) options.narrating(false);
}

// A settled change of the story file: the game replayed on the changed story takes the place of
// this one and prints from its current place on, as after a move (what came before is already on
// the terminal); or the errors of the changed story print and this game goes on.
void answerStoryChange(Session& session, EntryPrinter* transcript) {
    StoryReload reload = reloadStory(session.game());
    if (reload.game == nullptr) {
        showReloadErrors(session.game(), reload.errors);
    } else {
        session.replaceGame(std::move(reload.game), GameChange::RELOADED);
        Game* game = &session.game();
        auto& history = game->totalLog;
        history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                             game->historyBeforePlace, history.size())));
        game->historyBeforePlace = 0;
        game->totalLogGeneration = Game::nextLogGeneration();
        if (transcript != nullptr) transcript->startOver(*game, true);
    }
    if (transcript != nullptr) transcript->update(session.game());
}

}  // namespace

int runHeadless(const StoryFiles& files, const HeadlessOptions& options, std::istream& commands,
                std::ostream& out, Console console) {
    // A line is read to a bound (the box takes far less of it), so that input without line
    // feeds never grows without end.
    const LineSource nextLine = [&commands]() -> std::optional<std::string> {
        constexpr std::size_t MAX_READ_LINE_BYTES = 1 << 16;
        std::string line;
        bool cut = false;
        if (!readBoundedLine(commands, line, MAX_READ_LINE_BYTES, cut)) return std::nullopt;
        if (cut)
            SPDLOG_WARN("A line longer than {} bytes was read; the rest of it is skipped.",
                        MAX_READ_LINE_BYTES);
        return line;
    };
    return runHeadless(files, options, nextLine, out, console);
}

int runHeadless(const StoryFiles& files, const HeadlessOptions& options, const LineSource& nextLine,
                std::ostream& out, Console console) {
    std::unique_ptr<Game> started =
        startGameOrReport(files, console, options.seed, nullptr, options.progressStart);
    if (started == nullptr) return 1;
    Session session(std::move(started));
    // The transcript prints as play goes; --screen prints once, at the end.
    std::optional<EntryPrinter> printer;
    std::optional<ScreenHistory> screen;
    if (options.screenOnly) {
        screen.emplace();
    } else {
        printer.emplace(out, options.colour);
    }
    EntryPrinter* const transcript = printer ? &*printer : nullptr;
    FrameObserver update;
    if (transcript != nullptr) update = [transcript](const Game& shown) { transcript->update(shown); };
    try {
        if (transcript != nullptr)
            transcript->update(session.game());  // a resumed game's screen, all at once
        runToNextLine(session, update, options);
        InputBox box;
        while (true) {
            const std::optional<std::string> typed = nextLine();
            if (!typed && options.storyChanged && options.storyChanged()) {
                answerStoryChange(session, transcript);
                continue;
            }
            if (!typed) break;
            std::string line = *typed;
            if (transcript != nullptr) {
                transcript->forgetPrinted(session.game());
            } else {
                screen->keep(session.game());
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            box.clear();
            if (!box.insert(line))
                SPDLOG_WARN("The line is longer than the input box's {} bytes; only its start is entered.",
                            TEXT_INPUT_MAX_TEXT);
            const std::string entered = box.line();
            if (transcript != nullptr) transcript->printEcho(echoOfTypedLine(entered), options.echoTyped);
            const std::uint64_t gamePlayed = session.gameNumber();
            session.enterLine(entered);
            if (session.gameNumber() != gamePlayed) {
                // Undo or restart put another game in place: its screen is printed from where it
                // takes over (see startOver).
                if (transcript != nullptr)
                    transcript->startOver(session.game(), session.lastChange() == GameChange::RESTARTED);
                if (screen) screen->startOver();
            } else {
                session.advanceOneStep(false);
                if (update) update(session.game());
            }
            runToNextLine(session, update, options);
        }
    } catch (const std::exception& e) {
        reportContentError(describeContentException(e, files.content));
        return 1;
    }
    if (screen) screen->print(session.game(), out);
    return 0;
}
