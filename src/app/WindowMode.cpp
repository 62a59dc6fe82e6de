// The window mode: start-up in order, then frames until the window closes: one every 1/60 second
// while something moves, none while the screen waits for the player (the window sleeps on events).
#include "app/WindowMode.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <iostream>

#include "app/GameStart.h"
#include "content/ContentLoader.h"
#include "screen/FrameLoop.h"

void applyGameStyle() {
    using namespace platform;
    const std::pair<int, Color> style[] = {
        {BACKGROUND_COLOR, {255, 255, 255, 255}},      {BORDER_COLOR_NORMAL, {255, 255, 255, 255}},
        {BASE_COLOR_NORMAL, {255, 255, 255, 255}},     {TEXT_COLOR_NORMAL, {104, 104, 104, 255}},
        {BORDER_COLOR_FOCUSED, {0, 0, 0, 0}},          {BASE_COLOR_FOCUSED, {255, 255, 255, 255}},
        {TEXT_COLOR_FOCUSED, {108, 155, 188, 255}},    {BORDER_COLOR_PRESSED, {0, 0, 0, 0}},
        {BASE_COLOR_PRESSED, {255, 255, 255, 255}},    {TEXT_COLOR_PRESSED, {54, 139, 175, 255}},
        {BORDER_COLOR_DISABLED, {181, 193, 194, 255}}, {BASE_COLOR_DISABLED, {230, 233, 233, 255}},
        {TEXT_COLOR_DISABLED, {174, 183, 184, 255}},
    };
    for (const auto& [property, colour] : style) setGuiStyle(GUI_DEFAULT, property, packColor(colour));
}

std::unique_ptr<platform::Font> loadGameFont(const StoryFiles& files) {
    auto loaded = platform::Font::load(files.font, static_cast<int>(FONT_SIZE));
    if (loaded != nullptr) return loaded;
    SPDLOG_INFO("Font file {} not found or unreadable; using the built-in font.", files.font.string());
    return platform::Font::loadBuiltIn(static_cast<int>(FONT_SIZE));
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
            SPDLOG_INFO("frames drawn in the last {} s: {} (woken {} times)", PERIOD.count(), drawn_, wakes_);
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

}  // namespace

int runWindow(const StoryFiles& files, std::optional<std::uint32_t> seed, ProgressStart how) {
    std::string error;
    if (!platform::initialise(true, error)) {
        std::cerr << "brackenmoor: cannot start the display: " << error << std::endl;
        return 1;
    }
    platform::Window window;
    if (!window.open(screenWidth, screenHeight, "Brackenmoor", error)) {
        std::cerr << "brackenmoor: cannot open the window: " << error << std::endl;
        return 1;
    }
    const std::unique_ptr<platform::Font> font = loadGameFont(files);
    if (font == nullptr) {
        std::cerr << "brackenmoor: cannot load any font" << std::endl;
        return 1;
    }
    applyGameStyle();
    std::unique_ptr<Game> game = startGameOrReport(files, Console(), seed, true, how);
    if (game == nullptr) return 1;
    Screen screen;
    screen.font = font.get();
    screen.followToBottom = true;  // a resumed game shows its newest text, as it did when left
    FrameSkipper skipper;
    FrameCounter counter;
    try {
        while (true) {
            counter.noteWake();
            const platform::FrameEvents events = window.poll();
            if (events.quit) break;
            FrameInput input;
            input.enterPressed = events.enterPressed;
            input.spaceDown = events.spaceDown;
            input.typed = events.typed;
            input.backspaces = events.backspaces;
            input.mouse = {events.wheel, events.mouse, events.mouseDown, events.mousePressed};
            updateFrame(*game, screen, input);
            replaceGameIfAsked(game, screen, input);
            const bool skipped = !events.exposed && skipper.wouldLookTheSame(*game, screen, input);
            if (!skipped) {
                drawFrame(*game, screen, window.canvas());
                skipper.noteDrawn(*game, screen);
                window.present();
                counter.noteDrawn();
            }
            const int untilReport = counter.reportWhenDue();
            spdlog::default_logger()->flush();  // the log stays current even when it goes to a file
            // A skipped frame with nothing moving: the next picture can only come from an event.
            if (skipped && !changesByItself(*game)) {
                window.waitForEvent(untilReport);
            } else {
                window.waitForNextFrame(60);
            }
        }
    } catch (const std::exception& e) {
        reportContentError(describeContentException(e, files.content), true);
        return 1;
    }
    return 0;
}
