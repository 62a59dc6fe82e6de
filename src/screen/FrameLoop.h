// One frame on screen: first the update (the game's step, the input box, the reveal, the text's
// layout and the scroll that follows new text), then the drawing, which reads the game and the
// screen and changes neither.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Platform.h"
#include "screen/InputBox.h"
#include "screen/LogLayout.h"
#include "screen/TextRenderer.h"

class Game;

inline constexpr int screenWidth = 800;
inline constexpr int screenHeight = 600;
inline constexpr float PANEL_CONTENT_START_HEIGHT = 2400;

struct FrameInput {
    bool enterPressed = false;  // Enter went down in this frame
    bool spaceDown = false;     // the space bar is held
    std::string typed;          // characters typed in this frame
    int backspaces = 0;
    platform::ScrollPanelInput mouse;
};

// What the window shows beside the game: the story panel and its scroll, the input box, the
// kept layouts of the logs, the font.
struct Screen {
    const platform::Font* font = nullptr;  // without a font nothing is laid out
    float fontSize = FONT_SIZE;

    Rectangle textInputRec{10, 550, 780, 30};
    Rectangle panelRec{20, 20, 760, screenHeight - 3 * 30};
    Rectangle panelContentRec{20, 20, 745, PANEL_CONTENT_START_HEIGHT};
    Vector2 panelScroll{99, 0};
    Vector2 textPos{10, 10};
    platform::ScrollPanelState scrollPanelState;
    Vector2 mouse{-1, -1};
    InputBox inputBox;

    // Whether finished entries keep their layout between frames (the default). Without, every
    // frame lays out and draws every entry afresh; tests compare the two.
    bool keepLayouts = true;
    LogLayoutCache historyLayout;
    LogLayoutCache actionLogLayout;
    // Heights laid out in the last update: the history, and all the text.
    int historyHeight = 0;
    int textHeight = 0;

    // The space bar has been held since the narration was playing: its key repeat is not typing.
    bool spaceHeldSinceNarration = false;
    // What the screen has seen of the game, to follow new text.
    std::uint64_t placesSeen = 0;
    bool followToBottom = false;

    TextPen pen(platform::Canvas* canvas = nullptr) const { return {font, canvas, fontSize}; }
    // The top of the text (the history's first line) on the canvas.
    int textTop() const;
};

// The update half of a frame.
void updateFrame(Game& game, Screen& screen, const FrameInput& input);

// The drawing half: the background, the panel with the visible text, the prompt or input box.
void drawFrame(const Game& game, const Screen& screen, platform::Canvas& canvas);

// After the update: when the game asked for another game to take its place (undo, restart), puts
// it there and lays it out, so that the frame draws the new game. Its current place starts at
// the top of the view and the view follows its newest text; the input box is emptied. Returns
// whether the game was replaced.
bool replaceGameIfAsked(std::unique_ptr<Game>& game, Screen& screen, const FrameInput& input);

// Both halves; draws only when a canvas is given.
void runFrame(Game& game, Screen& screen, const FrameInput& input, platform::Canvas* canvas);

// Everything a drawn frame depends on, apart from the frame's own input.
struct ScreenState {
    int inputState;
    std::uint64_t historyGeneration, actionGeneration;
    std::size_t historySize, actionSize, narrationSize, narrationIndex;
    int revealed;
    std::string locationID, typed;
    float scrollX, scrollY, contentHeight;
    bool dragging, gameOver;
    bool operator==(const ScreenState&) const = default;
};
ScreenState screenStateOf(const Game& game, const Screen& screen);

// Whether the screen can change with no input at all: while a narration entry is being revealed
// (it grows every frame) or the game is about to end. Otherwise the window may sleep until an
// event comes.
bool changesByItself(const Game& game);

// Decides which frames the window draws: a frame whose input was idle (no key, no wheel, no
// click, the mouse still) and whose state after the update equals the last drawn one would draw
// exactly the same picture, so the window skips it, at the input box as at "Press SPACE to
// continue"; a player who is only reading costs almost nothing.
class FrameSkipper {
   public:
    bool wouldLookTheSame(const Game& game, const Screen& screen, const FrameInput& input);
    void noteDrawn(const Game& game, const Screen& screen) { lastDrawn_ = screenStateOf(game, screen); }

   private:
    std::optional<ScreenState> lastDrawn_;
    Vector2 lastMouse_{-1, -1};
};
