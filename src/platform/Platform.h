// The platform layer over SDL2 and SDL2_ttf: window, keyboard and mouse, font, drawing and the two
// GUI widgets (scroll panel, text box). Game logic never includes this header.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/Color.h"
#include "util/Geometry.h"

struct SDL_KeyboardEvent;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace platform {

// Starts SDL's video (when `withVideo`) and the font library. Returns false with a message. A
// window needs a display the player can see: an X11 or Wayland session (DISPLAY or
// WAYLAND_DISPLAY set), or a video driver chosen through SDL_VIDEODRIVER; without one, or when
// SDL falls back to any other driver (a console framebuffer nobody looks at), this fails rather
// than open an invisible window.
bool initialise(bool withVideo, std::string& error);

// The name of the video driver in use ("x11", "wayland", ...), or "none" before initialise.
std::string videoDriver();

struct Glyph {
    int codepoint = 0;
    int advanceX = 0;                                     // pixels the pen moves after the glyph
    int recX = 0, recY = 0, recWidth = 0, recHeight = 0;  // the glyph's cell in the atlas
};

// A font rendered into an atlas of white glyphs with alpha: codepoints 32 to 281 at load time,
// any other character the first time it is asked for. A character the font lacks comes from a
// fallback font that has it (found through fontconfig), else it is drawn as an empty box.
class Font {
   public:
    // Loads a TrueType file at `size` pixels. Returns null when the file is missing or unreadable.
    static std::unique_ptr<Font> load(const std::filesystem::path& path, int size);
    // The system's font of that family (fontconfig), at `size` pixels, or null when it has none.
    static std::unique_ptr<Font> loadSystem(const char* family, int size);
    // The font compiled into the program (DejaVu Sans Mono), for when the font file is missing.
    static std::unique_ptr<Font> loadBuiltIn(int size);
    Font() = default;
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int baseSize = 0;
    int pointSize = 0;  // the size the font file was rendered at, chosen to fit `baseSize`
    // Rows of the glyph cells above the line's top (ink of accents above the font's ascent); a
    // cell also reaches below the line far enough for every descender.
    int inkAbove = 0;
    // The glyphs rendered so far (more are added as characters are asked for).
    mutable std::vector<Glyph> glyphs;
    // Index of the glyph for `codepoint`, rendered now when it is first asked for (from the font,
    // else from a fallback font, else an empty box).
    int glyphIndex(int codepoint) const;
    SDL_Surface* atlas() const { return atlas_; }
    // Changes whenever the atlas changes (a glyph was added): a drawing's copy of it is stale.
    std::uint64_t id() const { return id_; }

   private:
    struct Source;  // the font files the glyphs are rendered from
    static std::unique_ptr<Font> fromMemory(std::shared_ptr<const std::vector<unsigned char>> owned,
                                            const void* bytes, std::size_t size, int pixelSize);
    // Renders `codepoint` into the atlas and returns its index.
    int addGlyph(int codepoint) const;
    mutable SDL_Surface* atlas_ = nullptr;
    mutable int atlasX_ = 0;  // where the next glyph goes in the atlas's last row
    mutable int atlasRows_ = 1;
    int cellHeight_ = 0;
    std::shared_ptr<Source> source_;
    mutable std::array<int, 512> byCodepoint_{};   // codepoint -> glyph index + 1, below 512
    mutable std::unordered_map<int, int> beyond_;  // the same for codepoints from 512
    mutable std::uint64_t id_ = 0;
};

// Drawing onto an SDL renderer: filled rectangles, glyphs from a font atlas, scissor clipping.
class Canvas {
   public:
    explicit Canvas(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void clear(Color color);
    void fillRect(Rectangle rect, Color color);
    void drawGlyph(const Font& font, int glyphIndex, Vector2 position, float fontSize, Color color);
    // Draws a line of UTF-8 text without wrapping (the prompt, the text box); returns its width
    // (the same as measureText's).
    float drawText(const Font& font, const std::string& text, Vector2 position, float fontSize, float spacing,
                   Color color);
    void beginScissor(int x, int y, int width, int height);
    void endScissor();
    SDL_Renderer* renderer() const { return renderer_; }

   private:
    SDL_Texture* atlasTexture(const Font& font);
    SDL_Renderer* renderer_;
    std::uint64_t textureFontId_ = 0;
    SDL_Texture* texture_ = nullptr;
};

// An 800 x 600 (or any size) drawing surface in memory, drawn by SDL's software renderer: for
// tests and benchmarks, no display needed.
class OffscreenCanvas {
   public:
    OffscreenCanvas(int width, int height);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;
    Canvas& canvas() { return *canvas_; }
    Color pixel(int x, int y) const;
    bool saveBMP(const std::filesystem::path& path) const;
    int width() const;
    int height() const;

   private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Canvas> canvas_;
};

// Keys that move the view or change the text size, rather than edit the text.
enum class ViewKey {
    PAGE_UP,       // Page Up
    PAGE_DOWN,     // Page Down
    TOP,           // Ctrl+Home
    BOTTOM,        // Ctrl+End
    TEXT_LARGER,   // Ctrl+= or Ctrl++
    TEXT_SMALLER,  // Ctrl+-
    TEXT_DEFAULT,  // Ctrl+0
    THEME,         // F2: the light or the dark theme
    SPEECH,        // F3: speech on or off
    SAY_BOX,       // F4: say what the input box holds
};

// A key the game reacts to; typed text is one kind. A frame's keys keep the order they came in.
enum class InputKey : std::uint8_t {
    TEXT,   // characters typed (never with Ctrl or Alt held: those keys are shortcuts)
    ENTER,  // Enter or keypad Enter (held down, it does not repeat)
    BACKSPACE,
    DELETE,
    LEFT,
    RIGHT,
    HOME,
    END,
    UP,
    DOWN,
    INSERT,
    LETTER,        // a letter pressed with Ctrl held
    MIDDLE_BUTTON  // the mouse's middle button went down
};

struct InputEvent {
    InputKey key = InputKey::TEXT;
    std::string text;  // TEXT: the characters, UTF-8
    char letter = 0;   // LETTER: 'a' to 'z'
    bool ctrl = false;
    bool shift = false;
};

// What the keyboard and mouse did during one frame.
struct FrameEvents {
    bool quit = false;              // close button or Escape
    std::vector<InputEvent> keys;   // in the order they came
    bool spaceDown = false;         // the space bar is held
    float wheel = 0;                // mouse wheel steps, positive away from the user
    Vector2 mouse;                  // pointer position
    bool mouseDown = false;         // left button held
    bool mousePressed = false;      // left button went down in this frame
    Vector2 pressedAt;              // where it went down
    int clicks = 0;                 // 1 for a click, 2 for a double click, 3 for a triple click
    bool exposed = false;           // the window must be drawn again (shown, uncovered, resized)
    std::vector<ViewKey> viewKeys;  // in the order pressed
    float zoomWheel = 0;            // mouse wheel steps with Ctrl held (not in `wheel`)
    bool toggleFullScreen = false;  // F11 or Alt+Enter
    int width = 0, height = 0;      // the window's drawable size
};

// Where the window is and how big (its size when not full screen); a position of
// SDL_WINDOWPOS_CENTERED centres it.
struct WindowPlacement {
    int x = WINDOW_CENTERED, y = WINDOW_CENTERED;
    int width = 800, height = 600;
    bool maximised = false;
    static constexpr int WINDOW_CENTERED = 0x2FFF0000;  // SDL's "centred" position
};

// The game window, its renderer, and input collected once per frame.
class Window {
   public:
    Window() = default;
    // Opens a resizable window at `placement` (centred when its position lies off every
    // display), no smaller than `minWidth` x `minHeight`.
    bool open(const WindowPlacement& placement, int minWidth, int minHeight, const char* title,
              std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // Collects the events since the last call.
    FrameEvents poll();
    Canvas& canvas() { return *canvas_; }
    void present();
    // Waits so that frames come at most `fps` times per second.
    void waitForNextFrame(int fps);
    // Sleeps until an event comes (a key, the mouse, the window uncovered) or `timeoutMs` has
    // passed, without taking the event: the next poll() collects it.
    void waitForEvent(int timeoutMs);
    SDL_Window* handle() const { return window_; }
    // Switches between full screen (the whole desktop) and the window.
    void toggleFullScreen();
    // Where the window was and how big, the last time it was neither full screen nor maximised
    // (and whether it is maximised now), to open it there next time.
    WindowPlacement placement() const;

   private:
    // Handles a key that moves the view, changes the text size or switches full screen; returns
    // whether it was one.
    bool viewKey(const SDL_KeyboardEvent& key, FrameEvents& events);
    void notePlacement();
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Canvas> canvas_;
    bool spaceHeld_ = false;
    bool mouseHeld_ = false;
    bool shortcutHeld_ = false;  // Ctrl or Alt was held at the last key press
    WindowPlacement windowed_;
    std::uint64_t nextFrameAt_ = 0;
};

// The system clipboard's text (empty when it holds none), and replacing it.
std::string clipboardText();
void setClipboardText(const std::string& text);
// The primary selection (the text last selected in any program, which the middle button pastes
// on X11): its text (empty when there is none), and replacing it.
std::string primarySelectionText();
void setPrimarySelectionText(const std::string& text);

// Shows a message box (used for content errors); returns false when none could be shown.
bool showErrorBox(const char* title, const std::string& message);

// ---- GUI style and widgets ----

enum GuiControl { GUI_DEFAULT = 0 };
enum GuiProperty {
    BORDER_COLOR_NORMAL = 0,
    BASE_COLOR_NORMAL,
    TEXT_COLOR_NORMAL,
    BORDER_COLOR_FOCUSED,
    BASE_COLOR_FOCUSED,
    TEXT_COLOR_FOCUSED,
    BORDER_COLOR_PRESSED,
    BASE_COLOR_PRESSED,
    TEXT_COLOR_PRESSED,
    BORDER_COLOR_DISABLED,
    BASE_COLOR_DISABLED,
    TEXT_COLOR_DISABLED,
    BACKGROUND_COLOR = 19,
};

// Sets a style colour packed as 0xRRGGBBAA.
void setGuiStyle(int control, int property, std::uint32_t value);
Color guiStyleColor(int property);
// Packs a colour as 0xRRGGBBAA.
std::uint32_t packColor(Color color);

// The mouse in one frame; the scroll panel reacts to the wheel, the pointer and the left button
// (its `dragging` persists between frames), the panel's text selection also to the press.
struct ScrollPanelInput {
    float wheel = 0;
    Vector2 mouse;
    bool mouseDown = false;
    bool mousePressed = false;
    Vector2 pressedAt{-1, -1};
    int clicks = 0;
};

struct ScrollPanelState {
    bool dragging = false;
    float dragOffset = 0;
};

inline constexpr int SCROLL_PANEL_BORDER = 1;
inline constexpr int SCROLL_BAR_WIDTH = 12;

// A scrollable panel, in two halves. The update applies the wheel (`wheelStep` pixels a notch)
// and dragging of its scroll bar to `scroll` and clamps it to the content; the drawing draws the
// frame and bar. Both return the visible rectangle.
Rectangle updateScrollPanel(Rectangle bounds, Rectangle content, Vector2& scroll,
                            const ScrollPanelInput& input, ScrollPanelState& state, float wheelStep);
Rectangle drawScrollPanel(Canvas& canvas, Rectangle bounds, Rectangle content, Vector2 scroll, Vector2 mouse,
                          const ScrollPanelState& state);

// The width of a line of UTF-8 text drawn without wrapping: each glyph's advance and `spacing`.
float measureText(const Font& font, std::string_view text, float fontSize, float spacing);

// Where a one-line text box's text goes: `scrollX` pixels of it are hidden at the left, the caret
// stands `caretX` pixels from the text's start; `refused` draws the border in red (a character did
// not fit).
struct TextBoxView {
    float caretX = 0;
    float scrollX = 0;
    bool refused = false;
};
inline constexpr float TEXT_BOX_PADDING = 4;

// A one-line text box in edit mode: its base, its text (clipped to the box) and the caret.
void textBox(Canvas& canvas, const Font& font, Rectangle bounds, const std::string& text,
             const TextBoxView& view);

}  // namespace platform
