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
#include <unordered_set>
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

std::string withColour(const DynamicString& entry, ColourDepth colour, bool exactColours) {
    const TextEffectData* effect = findColourEffect(entry);
    if (colour == ColourDepth::NONE || effect == nullptr || effect->effectRange <= 0)
        return forTerminal(entry.text);
    const std::string_view text(entry.text);
    const auto start = static_cast<std::size_t>(std::max(effect->textPos, 0));
    if (start >= text.size()) return forTerminal(text);
    auto value = static_cast<std::uint32_t>(effect->colorValue) & 0xFFFFFF;
    if (!exactColours) value = readableInTerminal(value, std::getenv("COLORFGBG"));
    const auto end = std::min(text.size(), start + static_cast<std::size_t>(effect->effectRange));
    return forTerminal(text.substr(0, start)) + foregroundCode(value & 0xFFFFFF, colour) +
           forTerminal(text.substr(start, end - start)) + COLOUR_RESET + forTerminal(text.substr(end));
}

// Prints each entry once, when it first shows whole on the screen the window would show, in
// screen order (the transcript's). A move files the narration and the replies into the history
// with their serials: those copies are not printed again, nor is the echo of a typed line, which
// is printed at once. The history is read from where the last frame left it, so a play costs what
// it prints.
class EntryPrinter {
   public:
    EntryPrinter(std::ostream& out, ColourDepth colour, bool exactColours)
        : out_(out), colour_(colour), exactColours_(exactColours) {}

    void update(const Game& game) {
        if (game.totalLog.generation() != historyGeneration_ || game.totalLog.size() < historySeen_) {
            historyGeneration_ = game.totalLog.generation();
            historySeen_ = 0;
        }
        const TranscriptView view(game);
        view.visit(
            [&](const DynamicString& entry, std::size_t shown, TranscriptPart part, std::size_t i) {
                if (shown < entry.text.size()) return true;  // the entry being revealed ends what shows whole
                if (printed_.insert(view.list(part).serial(i)).second) print(entry);
                return false;
            },
            historySeen_);
        historySeen_ = game.totalLog.size();
        out_.flush();
    }

    // The echo of a typed line is printed at once, before what the command does (or, when not
    // `shown`, only counted as printed: the terminal already shows the typed line). Called after
    // the line went to the game, which appended the echo.
    void printEcho(const Game& game, const DynamicString& echo, bool shown) {
        printed_.insert(game.lastEchoSerial);
        if (shown) print(echo);
        out_.flush();
    }

    // Once the game awaits input everything on screen has been printed: the history and the
    // action log are emptied, so that a long play keeps only the current place's narration.
    void forgetPrinted(Game& game) {
        update(game);
        game.totalLog.release();
        game.playerActionLog().release();
        // Only the narration's marks can still be met.
        std::unordered_set<std::uint64_t> kept;
        const EntryLog& narration = game.currentLocation.narrativeInDynamicStrings;
        for (std::size_t i = 0; i < narration.size(); ++i)
            if (printed_.count(narration.serial(i)) != 0) kept.insert(narration.serial(i));
        printed_ = std::move(kept);
        historySeen_ = 0;
    }
    // Another game took the place of the one printed. After a restart (`printAll`) everything on
    // its screen prints as it comes; after an undo what is on its screen counts as printed, except
    // its last entry (the line saying what was taken back), which prints now.
    void startOver(const Game& game, bool printAll) {
        printed_.clear();
        historySeen_ = 0;
        historyGeneration_ = game.totalLog.generation();
        if (printAll) return;
        const TranscriptView view(game);
        const DynamicString* last = nullptr;
        view.visit([&](const DynamicString& entry, std::size_t shown, TranscriptPart part, std::size_t i) {
            if (shown < entry.text.size()) return true;
            printed_.insert(view.list(part).serial(i));
            last = &entry;
            return false;
        });
        historySeen_ = game.totalLog.size();
        if (last != nullptr) print(*last);
        // Taken back to a choice: its options again, as the window's panel shows them.
        if (game.awaitingInputForForcedBranchingDialogue) {
            const EntryLog& narration = game.currentLocation.narrativeInDynamicStrings;
            const std::size_t begin = game.currentLocation.choiceLinesBegin;
            for (std::size_t i = begin;
                 i < begin + game.currentLocation.choiceLinesCount && i < narration.size(); ++i)
                print(narration[i]);
        }
        out_.flush();
    }

   private:
    void print(const DynamicString& entry) {
        // An empty entry takes no room in the window or the page: no blank line here either.
        if (!entry.text.empty()) out_ << withColour(entry, colour_, exactColours_) << "\n";
    }

    std::ostream& out_;
    ColourDepth colour_;
    bool exactColours_;
    std::uint64_t historyGeneration_ = 0;
    std::size_t historySeen_ = 0;                // history entries printed or passed
    std::unordered_set<std::uint64_t> printed_;  // serials of the entries printed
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
            if (entry.text.empty()) continue;  // an empty entry takes no room on screen
            const std::string line = forTerminal(entry.text) + "\n";
            std::fwrite(line.data(), 1, line.size(), file_);
        }
        game.totalLog.release();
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
                if (shown >= entry.text.size() && !entry.text.empty()) out << forTerminal(entry.text) << "\n";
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
        history.erase(0, std::min(game->historyBeforePlace, history.size()));
        game->historyBeforePlace = 0;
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
    session.setFrontEnd(options.frontEnd);
    // The transcript prints as play goes; --screen prints once, at the end.
    std::optional<EntryPrinter> printer;
    std::optional<ScreenHistory> screen;
    if (options.screenOnly) {
        screen.emplace();
    } else {
        printer.emplace(out, options.colour, options.exactColours);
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
            const bool cut = !box.insert(line);
            if (cut)
                SPDLOG_WARN("The line is longer than the input box's {} bytes; only its start is entered.",
                            TEXT_INPUT_MAX_TEXT);
            const std::string entered = box.line();
            const std::uint64_t gamePlayed = session.gameNumber();
            session.enterLine(entered);
            if (transcript != nullptr)
                // A line cut to the box's length is echoed also where the typed line is on screen
                // already (the terminal), so the player sees what was read.
                transcript->printEcho(session.game(), echoOfTypedLine(entered), options.echoTyped || cut);
            if (session.leaveRequested()) break;  // the player answered yes to quit's question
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
