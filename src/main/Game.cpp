// The window mode: start-up in order, then one frame every 1/60 second until the window closes.
#include "main/Game.h"

#include <iostream>

#include <spdlog/spdlog.h>

#include "main/FrameLoop.h"
#include "main/GameState.h"
#include "main/Startup.h"
#include "main/TextRenderer.h"

void applyGameStyle() {
    using namespace platform;
    const std::pair<int, Color> style[] = {
        {BACKGROUND_COLOR, {255, 255, 255, 255}},     {BORDER_COLOR_NORMAL, {255, 255, 255, 255}},
        {BASE_COLOR_NORMAL, {255, 255, 255, 255}},    {TEXT_COLOR_NORMAL, {104, 104, 104, 255}},
        {BORDER_COLOR_FOCUSED, {0, 0, 0, 0}},         {BASE_COLOR_FOCUSED, {255, 255, 255, 255}},
        {TEXT_COLOR_FOCUSED, {108, 155, 188, 255}},   {BORDER_COLOR_PRESSED, {0, 0, 0, 0}},
        {BASE_COLOR_PRESSED, {255, 255, 255, 255}},   {TEXT_COLOR_PRESSED, {54, 139, 175, 255}},
        {BORDER_COLOR_DISABLED, {181, 193, 194, 255}}, {BASE_COLOR_DISABLED, {230, 233, 233, 255}},
        {TEXT_COLOR_DISABLED, {174, 183, 184, 255}},
    };
    // Sets each pair in array order, packing the colour into the single integer form the style
    // call takes.
    for (const auto& [property, colour] : style) setGuiStyle(GUI_DEFAULT, property, packColor(colour));
}

std::unique_ptr<platform::Font> loadGameFont() {
    auto loaded = platform::Font::load(fontFilePath(), static_cast<int>(FONT_SIZE));
    // The font file is tried first, and a null result falls back to the built-in font; that may
    // itself be null, which runWindow checks.
    if (loaded != nullptr) return loaded;
    SPDLOG_INFO("Font file {} not found or unreadable; using the built-in font.", fontFilePath().string());
    return platform::Font::loadBuiltIn(static_cast<int>(FONT_SIZE));
}

void reportContentError(const std::string& message, bool withBox) {
    // The message goes to standard error as well as the log, because the log may be written to a
    // file the player does not see.
    std::cerr << "brackenmoor: " << message << std::endl;
    SPDLOG_ERROR("{}", message);
    if (withBox) platform::showErrorBox("Brackenmoor cannot start", message);
}

bool startGameOrReport(bool withBox) {
    try {
        // initGame throws on bad content; the exception becomes a readable message and a false
        // return instead of leaving this function.
        initGame();
    } catch (const std::exception& e) {
        reportContentError(describeContentException(e), withBox);
        return false;
    }
    // The 10-pixel text inset is set only after a successful start-up, so it is in place for the
    // first frame.
    textPos = {10, 10};
    return true;
}

int runWindow() {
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
    std::unique_ptr<platform::Font> gameFont = loadGameFont();
    if (gameFont == nullptr) {
        std::cerr << "brackenmoor: cannot load any font" << std::endl;
        return 1;
    }
    // The global font is a non-owning pointer into gameFont, which lives until runWindow returns;
    // on a normal exit it is set back to null before gameFont is destroyed.
    font = gameFont.get();
    applyGameStyle();
    if (!startGameOrReport(true)) return 1;
    textCanvas = &window.canvas();
    try {
        while (true) {
            const platform::FrameEvents events = window.poll();
            if (events.quit) break;
            FrameInput input;
            input.enterPressed = events.enterPressed;
            input.spaceDown = events.spaceDown;
            input.typed = events.typed;
            input.backspaces = events.backspaces;
            input.mouse = {events.wheel, events.mouse, events.mouseDown, events.mousePressed};
            // A frame is drawn when the window was exposed or when the picture would change;
            // otherwise it still runs with a null canvas, so input and the reveal keep advancing
            // without drawing.
            const bool draw = events.exposed || !frameWouldLookTheSame(input);
            textCanvas = draw ? &window.canvas() : nullptr;
            runFrame(input);
            spdlog::default_logger()->flush();  // the log stays current even when it goes to a file
            if (draw) {
                // Only drawn frames are recorded, so the next comparison is always against the
                // picture actually on screen.
                noteFrameDrawn();
                window.present();
            }
            // Keeps the loop at 60 frames a second whether or not the frame was drawn.
            window.waitForNextFrame(60);
        }
    } catch (const std::exception& e) {
        // An exception from any frame ends the game with a message box and exit status 1; the
        // canvas pointer is cleared first because the window is about to be destroyed.
        reportContentError(describeContentException(e), true);
        textCanvas = nullptr;
        return 1;
    }
    textCanvas = nullptr;
    font = nullptr;
    return 0;
}
