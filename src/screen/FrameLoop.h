// One frame on screen: first the update (the keys in the order they came: editing the input box,
// the game's step for each entered line, copy and paste; the reveal, the text's layout, the scroll
// that follows new text, the mouse's selection), then the drawing, which reads the game and the
// screen and changes neither.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/Session.h"
#include "platform/Platform.h"
#include "screen/InputBox.h"
#include "screen/LogLayout.h"
#include "screen/ReadAloud.h"
#include "screen/Selection.h"
#include "screen/TextRenderer.h"

class Game;

// The window's size at start (its default) and the smallest it can be made.
inline constexpr int screenWidth = 800;
inline constexpr int screenHeight = 600;
inline constexpr int MIN_SCREEN_WIDTH = 480;
inline constexpr int MIN_SCREEN_HEIGHT = 360;

// The text sizes the zoom keys step through; FONT_SIZE is the default.
inline constexpr int TEXT_SIZES[] = {9, 10, 11, 12, 13, 15, 17, 19, 21, 24, 27, 30, 34, 38, 43, 48};
// The text size `steps` steps larger (smaller when negative) than `size`, within TEXT_SIZES; a
// size between two steps counts the next step in the direction as the first.
int stepTextSize(int size, int steps);

// The wheel scrolls this many lines a notch.
inline constexpr int WHEEL_LINES = 3;

struct FrameInput {
    std::vector<platform::InputEvent> keys;  // keys and typed text, in the order they came
    bool spaceDown = false;                  // the space bar is held
    platform::ScrollPanelInput mouse;
    std::vector<platform::ViewKey> viewKeys;  // paging and text size keys, in the order pressed
    float zoomWheel = 0;                      // wheel notches turned with Ctrl held
    Vector2 windowSize{0, 0};                 // the window's size in pixels; 0 keeps the last one
    // The time since the last frame: the reveal moves on by it (one frame's worth by default),
    // also across a time the window slept.
    double elapsedSeconds = REVEAL_STEP_SECONDS;
};

// The system clipboard as the frame uses it; without the functions (tests, no window) copying and
// pasting do nothing. `readSelection` gives the primary selection (the text last selected in any
// program), which the middle button pastes.
struct ClipboardAccess {
    std::function<std::string()> read;
    std::function<void(const std::string&)> write;
    std::function<std::string()> readSelection;
};

// Behind the panel's selected text.
inline constexpr Color SELECTION_BACKGROUND{173, 214, 255, 255};

// How long the input box's border shows that a character was refused, in frames.
inline constexpr int REFUSED_FLASH_FRAMES = 15;

// What the window shows beside the game: the story panel and its scroll, the input box, the
// kept layouts of the logs, the font.
// Styles the panel, its scroll bar and the input box in the palette's theme.
void applyTheme(const Palette& palette);

struct Screen {
    const platform::Font* font = nullptr;  // without a font nothing is laid out
    float fontSize = FONT_SIZE;
    // The font at another text size, for the zoom keys (null: that size cannot be had). Without
    // it the text size stays as it is.
    std::function<const platform::Font*(int size)> fontAtSize;
    float zoomWheelPending = 0;  // Ctrl+wheel turned by less than a notch so far

    // The layout of the window: set from its size and the text size by layOutScreen.
    Vector2 windowSize{screenWidth, screenHeight};
    Rectangle textInputRec{10, 550, 780, 30};
    Rectangle panelRec{20, 20, 760, screenHeight - 3 * 30};
    Rectangle panelContentRec{20, 20, 745, 2400};
    Vector2 panelScroll{99, 0};
    Vector2 textPos{10, 10};
    platform::ScrollPanelState scrollPanelState;
    Rectangle panelView{};  // the panel's visible part, as the last update left it
    Vector2 mouse{-1, -1};
    InputBox inputBox;
    CommandHistory history;
    ClipboardAccess clipboard;
    // Where the box's text and caret go (laid out in the update), and the frames left of the
    // refused-character flash.
    platform::TextBoxView inputView;
    int refusedFrames = 0;
    PanelSelection selection;
    Palette palette;   // the theme (F2 switches) and the colour rule
    ReadAloud speech;  // the story read aloud (F3 turns it on and off)

    // Whether entries keep their layout between frames (the default). Without, every frame lays
    // out every entry afresh; tests compare the two.
    bool keepLayouts = true;
    // The kept layouts of what the panel shows, in its order: the history, the narration's whole
    // entries, the entry being revealed, the action log.
    LogLayoutCache historyLayout;
    LogLayoutCache narrationLayout;
    RevealLayout revealLayout;
    LogLayoutCache actionLogLayout;
    // Laid out in the last update: the history's height, all the text's height, and the width
    // and size they were laid out at.
    int historyHeight = 0;
    int textHeight = 0;
    float laidOutWidth = 0;
    float laidOutSize = 0;

    // What the screen has seen of the game, to follow new text. Offsets are from the top of the
    // text (the history's first line).
    std::uint64_t placesSeen = 0;
    bool opening = true;            // the next update shows a game afresh (the window opened, or
                                    // another game took the last one's place): at its newest text
    std::size_t hiddenEntries = 0;  // history entries that the last move hid above the view
    int hiddenHeight = 0;           // their height
    int shownTo = 0;                // how far down the view has shown the text
    int followFrom = 0;             // the first line of the newest text: following never passes it

    TextPen pen(platform::Canvas* canvas = nullptr) const { return {font, canvas, fontSize, &palette}; }
    // Drops every kept layout: the next update lays the text out afresh.
    void dropLayouts();
    float lineHeight() const;
    // The top of the text (the history's first line) on the canvas, its left edge and the width
    // it is laid out at.
    int textTop() const;
    float textLeft() const;
    float textWidth() const;
    // The scroll that puts the text's last line at the bottom of the panel.
    float bottomScroll() const;
    // The scroll furthest down the view may go: the last line at the bottom, or the new place's
    // text at the top after a move.
    float lowestScroll() const;
};

// Places the panel and the input box in a window of the given size, for the screen's text size:
// the panel keeps its margins, the box (one line tall) stays at the bottom.
void layOutScreen(Screen& screen, Vector2 windowSize);

// The update half of a frame: the keys go to the session in their order (a line entered may put
// another game in the session's place: it is then shown afresh), then the time passes.
void updateFrame(Session& session, Screen& screen, const FrameInput& input);

// The drawing half: the background, the panel with the visible text, the prompt or input box.
void drawFrame(const Game& game, const Screen& screen, platform::Canvas& canvas);

// Another game takes the place of the one shown: the next update starts its current place at
// the top of the view and follows its newest text.
void showAfresh(Screen& screen);

// Both halves; draws only when a canvas is given.
void runFrame(Session& session, Screen& screen, const FrameInput& input, platform::Canvas* canvas);

// Everything a drawn frame depends on, apart from the frame's own input.
struct ScreenState {
    int inputState;
    std::uint64_t historyGeneration, actionGeneration;
    std::size_t historySize, actionSize, narrationSize, narrationIndex;
    int revealed;
    std::string locationID, typed;
    std::size_t caret;
    float scrollX, scrollY, contentHeight, inputScrollX, fontSize, windowWidth, windowHeight;
    bool dragging, gameOver, refused;
    PanelSelection selection;
    bool operator==(const ScreenState&) const = default;
};
ScreenState screenStateOf(const Game& game, const Screen& screen);

// Whether the screen can change with no input at all: while a narration entry is being revealed
// (it grows every frame), the game is about to end or the input box's border flashes. Otherwise
// the window may sleep until an event comes.
bool changesByItself(const Game& game, const Screen& screen);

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
