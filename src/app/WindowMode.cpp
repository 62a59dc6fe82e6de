// The window mode: start-up in order, then frames until the window closes: one every 1/60 second
// while something moves, none while the screen waits for the player (the window sleeps on events).
#include "app/WindowMode.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>

#include "app/GameStart.h"
#include "app/History.h"
#include "app/Settings.h"
#include "app/StoryWatcher.h"
#include "content/ContentLoader.h"
#include "screen/FrameLoop.h"

void applyGameStyle() {
    applyTheme(Palette{&LIGHT_THEME, true});
}

std::unique_ptr<platform::Font> loadGameFont(const StoryFiles& files, int size) {
    auto loaded = platform::Font::load(files.font, size);
    if (loaded != nullptr) return loaded;
    // The system's copy of the game's font when it has one (its updates reach the game), the copy
    // built into the program otherwise.
    loaded = platform::Font::loadSystem("DejaVu Sans Mono", size);
    if (loaded != nullptr) return loaded;
    SPDLOG_INFO(
        "Font file {} not found or unreadable and no DejaVu Sans Mono installed; using the built-in font.",
        files.font.string());
    return platform::Font::loadBuiltIn(size);
}

namespace {

// Counts the frames drawn and the times the loop woke, and writes both to the log every few
// seconds: a window that is only waiting for the player draws nothing and wakes rarely.
class FrameCounter {
   public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds PERIOD{5};

    void noteWake() { ++wakes_; }
    void noteDrawn() { ++drawn_; }
    // Writes the counts when a period has passed; returns the milliseconds left until the next.
    int reportWhenDue() {
        const auto now = Clock::now();
        if (now >= periodEnd_) {
            SPDLOG_DEBUG("frames drawn in the last {} s: {} (woken {} times)", PERIOD.count(), drawn_,
                         wakes_);
            drawn_ = wakes_ = 0;
            periodEnd_ = now + PERIOD;
        }
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(periodEnd_ - now).count());
    }

   private:
    Clock::time_point periodEnd_ = Clock::now() + PERIOD;
    long drawn_ = 0;
    long wakes_ = 0;
};

// A settled change of the story file: the game replayed on the changed story takes the place of
// this one (the line being typed stays in the input box), or the errors of the changed story are
// shown under the last line and this game goes on. The frame's update lays either out.
void answerStoryChange(Session& session, Screen& screen) {
    StoryReload reload = reloadStory(session.game());
    if (reload.game == nullptr) {
        showReloadErrors(session.game(), reload.errors);
        return;
    }
    session.replaceGame(std::move(reload.game), GameChange::RELOADED);
    showAfresh(screen);
}

// How long a window waiting for events may sleep before the watcher is asked again: until a
// change seen settles, else a quarter of a second (the watcher's descriptor cannot wake it).
int storyWatchWait(const StoryWatcher& watcher) {
    const int settling = watcher.millisecondsToWait();
    return settling >= 0 ? settling : 250;
}

}  // namespace

int runWindow(const StoryFiles& files, std::optional<std::uint32_t> seed, Console console, ProgressStart how,
              bool watch, bool exactColours, bool speak) {
    std::string error;
    if (!platform::initialise(true, error)) {
        std::cerr << "brackenmoor: cannot start the display: " << error << std::endl;
        return 1;
    }
    SPDLOG_INFO("Video driver in use: {}", platform::videoDriver());
    const std::filesystem::path settingsFile = settingsPath();
    const Settings settings = readSettings(settingsFile);
    platform::Window window;
    if (!window.open(settings.window, MIN_SCREEN_WIDTH, MIN_SCREEN_HEIGHT, "Brackenmoor", error)) {
        std::cerr << "brackenmoor: cannot open the window: " << error << std::endl;
        return 1;
    }
    // Fonts are rendered once per text size, when the size is first chosen.
    std::map<int, std::unique_ptr<platform::Font>> fonts;
    auto fontAtSize = [&](int size) -> const platform::Font* {
        auto& font = fonts[size];
        if (font == nullptr) font = loadGameFont(files, size);
        return font.get();
    };
    Screen screen;
    screen.palette.theme = themeNamed(settings.theme) != nullptr ? themeNamed(settings.theme) : &LIGHT_THEME;
    screen.palette.exactColours = exactColours || settings.exactColours;
    screen.fontAtSize = fontAtSize;
    screen.font = fontAtSize(settings.textSize);
    screen.fontSize = static_cast<float>(settings.textSize);
    if (screen.font == nullptr) {
        screen.font = fontAtSize(static_cast<int>(FONT_SIZE));
        screen.fontSize = FONT_SIZE;
    }
    if (screen.font == nullptr) {
        std::cerr << "brackenmoor: cannot load any font" << std::endl;
        return 1;
    }
    applyGameStyle();
    std::unique_ptr<Game> started = startGameOrReport(files, console, seed, platform::showErrorBox, how);
    if (started == nullptr) return 1;
    Session session(std::move(started));
    screen.clipboard = {platform::clipboardText, platform::setClipboardText, platform::primarySelectionText};
    session.setFrontEnd(FrontEnd::WINDOW);
    if (speak || settings.speech) screen.speech.turnOn(session.game());
    PanelSelection selectionShared;  // the panel's selection last made the primary selection
    std::optional<HistoryFile> historyFile;
    if (const auto path = historyFilePath()) {
        historyFile.emplace(*path);
        screen.history = CommandHistory(historyFile->read());
    }
    std::uint64_t historyWritten = screen.history.changes();
    std::optional<StoryWatcher> watcher;
    if (watch) watcher.emplace(files.content);
    FrameSkipper skipper;
    FrameCounter counter;
    // The time of the last frame's update: the next one moves the reveal on by the time between,
    // also when the window slept.
    auto lastUpdate = std::chrono::steady_clock::now() - std::chrono::microseconds(16667);
    try {
        while (true) {
            counter.noteWake();
            const platform::FrameEvents events = window.poll();
            if (events.quit) break;
            if (events.toggleFullScreen) window.toggleFullScreen();
            FrameInput input;
            input.keys = events.keys;
            input.spaceDown = events.spaceDown;
            input.mouse = {events.wheel,        events.mouse,     events.mouseDown,
                           events.mousePressed, events.pressedAt, events.clicks};
            input.viewKeys = events.viewKeys;
            input.zoomWheel = events.zoomWheel;
            input.windowSize = {static_cast<float>(events.width), static_cast<float>(events.height)};
            const auto now = std::chrono::steady_clock::now();
            input.elapsedSeconds = std::chrono::duration<double>(now - lastUpdate).count();
            lastUpdate = now;
            if (watcher && watcher->takeChange()) answerStoryChange(session, screen);
            updateFrame(session, screen, input);
            if (session.leaveRequested()) break;  // the player answered yes to quit's question
            const Game& game = session.game();
            // Text selected in the panel becomes the primary selection, as in every X11 program.
            if (!(screen.selection == selectionShared) && !screen.selection.dragging) {
                selectionShared = screen.selection;
                if (const std::string text = selectedText(game, screen); !text.empty())
                    platform::setPrimarySelectionText(text);
            }
            if (historyFile && screen.history.changes() != historyWritten) {
                historyFile->write(screen.history.lines());
                historyWritten = screen.history.changes();
            }
            const bool skipped = !events.exposed && skipper.wouldLookTheSame(game, screen, input);
            if (!skipped) {
                drawFrame(game, screen, window.canvas());
                skipper.noteDrawn(game, screen);
                window.present();
                counter.noteDrawn();
            }
            int untilReport = counter.reportWhenDue();
            if (watcher) untilReport = std::min(untilReport, storyWatchWait(*watcher));
            spdlog::default_logger()->flush();  // the log stays current even when it goes to a file
            // A skipped frame with nothing moving: the next picture can only come from an event.
            if (skipped && !changesByItself(game, screen)) {
                window.waitForEvent(untilReport);
            } else {
                window.waitForNextFrame(60);
            }
        }
    } catch (const std::exception& e) {
        reportContentError(describeContentException(e, files.content), platform::showErrorBox);
        return 1;
    }
    Settings kept;
    kept.textSize = static_cast<int>(screen.fontSize);
    kept.theme = screen.palette.theme->name;
    kept.exactColours = settings.exactColours;  // --exact-colours holds for one run
    // --speak holds for one run too; F3 pressed decides for the next.
    kept.speech = screen.speech.switched() ? screen.speech.chosenOn() : settings.speech;
    kept.window = window.placement();
    if (!(kept == settings)) writeSettings(settingsFile, kept);
    return 0;
}
