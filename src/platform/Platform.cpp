// SDL2 window, input, fonts and drawing.
#include "platform/Platform.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "util/Utf8.h"

extern "C" const unsigned char brackenmoor_builtin_font[];
extern "C" const unsigned char brackenmoor_builtin_font_end[];

namespace platform {

bool initialise(bool withVideo, std::string& error) {
    if (withVideo && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        const auto isSet = [](const char* name) {
            const char* value = SDL_getenv(name);
            return value != nullptr && value[0] != '\0';
        };
        const bool driverChosen = isSet("SDL_VIDEODRIVER");
        if (!driverChosen && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
            error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = SDL_GetError();
            return false;
        }
        const std::string driver = videoDriver();
        if (!driverChosen && driver != "x11" && driver != "wayland") {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            error = "no usable display (the X11 and Wayland displays did not answer; SDL fell back to its '" +
                    driver + "' video driver)";
            return false;
        }
    }
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        error = TTF_GetError();
        return false;
    }
    return true;
}

std::string videoDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "none";
}

// ---- Font ----

namespace {
constexpr int FIRST_CODEPOINT = 32;
constexpr int GLYPH_COUNT = 250;  // codepoints 32 to 281
std::atomic<std::uint64_t> nextFontId{1};
}  // namespace

Font::~Font() {
    if (atlas_ != nullptr) SDL_FreeSurface(atlas_);
}

int Font::glyphIndex(int codepoint) const {
    if (codepoint >= 0 && codepoint < static_cast<int>(byCodepoint_.size())) {
        const int slot = byCodepoint_[static_cast<std::size_t>(codepoint)];
        return slot > 0 ? slot - 1 : fallbackIndex_;
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i].codepoint == codepoint) return static_cast<int>(i);
    }
    return fallbackIndex_;
}

std::unique_ptr<Font> Font::fromMemory(const void* bytes, std::size_t size, int pixelSize) {
    // Choose the point size whose line (ascent + descent) is `pixelSize` pixels tall, so that a
    // glyph cell is as tall as the font's base size.
    TTF_Font* ttf = nullptr;
    for (int points = pixelSize; points > 4; --points) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(size));
        if (rw == nullptr) return nullptr;
        TTF_Font* candidate = TTF_OpenFontRW(rw, 1, points);
        if (candidate == nullptr) return nullptr;
        if (TTF_FontHeight(candidate) <= pixelSize || points == 5) {
            ttf = candidate;
            break;
        }
        TTF_CloseFont(candidate);
    }
    if (ttf == nullptr) return nullptr;

    auto font = std::unique_ptr<Font>(new Font());
    font->baseSize = pixelSize;
    font->id_ = nextFontId++;
    const int cellHeight = std::max(TTF_FontHeight(ttf), 1);
    std::vector<SDL_Surface*> rendered;
    int atlasWidth = 0;
    const SDL_Color white{255, 255, 255, 255};
    for (int cp = FIRST_CODEPOINT; cp < FIRST_CODEPOINT + GLYPH_COUNT; ++cp) {
        if (TTF_GlyphIsProvided32(ttf, static_cast<Uint32>(cp)) == 0) continue;
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(ttf, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &advance) != 0)
            continue;
        SDL_Surface* image = nullptr;
        if (cp != ' ') image = TTF_RenderGlyph32_Blended(ttf, static_cast<Uint32>(cp), white);
        Glyph glyph;
        glyph.codepoint = cp;
        glyph.advanceX = advance;
        glyph.recWidth = image != nullptr ? image->w : advance;
        glyph.recHeight = cellHeight;
        glyph.recX = atlasWidth;
        atlasWidth += glyph.recWidth + 1;
        font->glyphs.push_back(glyph);
        rendered.push_back(image);
    }
    TTF_CloseFont(ttf);

    font->atlas_ =
        SDL_CreateRGBSurfaceWithFormat(0, std::max(atlasWidth, 1), cellHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(font->atlas_, nullptr, SDL_MapRGBA(font->atlas_->format, 255, 255, 255, 0));
    for (std::size_t i = 0; i < font->glyphs.size(); ++i) {
        SDL_Surface* image = rendered[i];
        if (image == nullptr) continue;
        SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_NONE);
        SDL_Rect target{font->glyphs[i].recX, 0, image->w, std::min(image->h, cellHeight)};
        SDL_Rect source{0, 0, image->w, target.h};
        SDL_BlitSurface(image, &source, font->atlas_, &target);
        SDL_FreeSurface(image);
    }
    font->byCodepoint_.fill(0);
    for (std::size_t i = 0; i < font->glyphs.size(); ++i) {
        const int cp = font->glyphs[i].codepoint;
        if (cp < static_cast<int>(font->byCodepoint_.size()))
            font->byCodepoint_[static_cast<std::size_t>(cp)] = static_cast<int>(i) + 1;
        if (cp == '?') font->fallbackIndex_ = static_cast<int>(i);
    }
    return font;
}

std::unique_ptr<Font> Font::load(const std::filesystem::path& path, int size) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (rw == nullptr) return nullptr;
    const Sint64 length = SDL_RWsize(rw);
    if (length <= 0) {
        SDL_RWclose(rw);
        return nullptr;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    const std::size_t got = SDL_RWread(rw, bytes.data(), 1, bytes.size());
    SDL_RWclose(rw);
    if (got != bytes.size()) return nullptr;
    auto font = fromMemory(bytes.data(), bytes.size(), size);
    if (font == nullptr || font->glyphs.empty()) return nullptr;
    return font;
}

std::unique_ptr<Font> Font::loadBuiltIn(int size) {
    return fromMemory(brackenmoor_builtin_font,
                      static_cast<std::size_t>(brackenmoor_builtin_font_end - brackenmoor_builtin_font),
                      size);
}

// ---- Canvas ----

Canvas::~Canvas() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
}

SDL_Texture* Canvas::atlasTexture(const Font& font) {
    if (texture_ != nullptr && textureFontId_ == font.id()) return texture_;
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTextureFromSurface(renderer_, font.atlas());
    if (texture_ != nullptr) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    textureFontId_ = font.id();
    return texture_;
}

void Canvas::clear(Color color) {
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderClear(renderer_);
}

void Canvas::fillRect(Rectangle rect, Color color) {
    if (color.a == 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    const SDL_FRect r{rect.x, rect.y, rect.width, rect.height};
    SDL_RenderFillRectF(renderer_, &r);
}

void Canvas::drawGlyph(const Font& font, int glyphIndex, Vector2 position, float fontSize, Color color) {
    if (glyphIndex < 0 || glyphIndex >= static_cast<int>(font.glyphs.size())) return;
    const Glyph& glyph = font.glyphs[static_cast<std::size_t>(glyphIndex)];
    if (glyph.codepoint == ' ') return;
    SDL_Texture* texture = atlasTexture(font);
    if (texture == nullptr) return;
    const float scale = fontSize / static_cast<float>(font.baseSize);
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    const SDL_Rect source{glyph.recX, glyph.recY, glyph.recWidth, glyph.recHeight};
    // Whole pixels keep glyph edges identical wherever a glyph is drawn.
    const SDL_Rect target{static_cast<int>(std::floor(position.x)), static_cast<int>(std::floor(position.y)),
                          static_cast<int>(static_cast<float>(glyph.recWidth) * scale),
                          static_cast<int>(static_cast<float>(glyph.recHeight) * scale)};
    SDL_RenderCopy(renderer_, texture, &source, &target);
}

float Canvas::drawText(const Font& font, const std::string& text, Vector2 position, float fontSize,
                       float spacing, Color color) {
    const float scale = fontSize / static_cast<float>(font.baseSize);
    float x = position.x;
    for (std::size_t i = 0; i < text.size();) {
        int bytes = 1;
        const int index = font.glyphIndex(decodeCodepoint(text, i, bytes));
        drawGlyph(font, index, {x, position.y}, fontSize, color);
        x += static_cast<float>(font.glyphs[static_cast<std::size_t>(index)].advanceX) * scale + spacing;
        i += static_cast<std::size_t>(bytes);
    }
    return x - position.x;
}

void Canvas::beginScissor(int x, int y, int width, int height) {
    const SDL_Rect clip{x, y, std::max(width, 0), std::max(height, 0)};
    SDL_RenderSetClipRect(renderer_, &clip);
}

void Canvas::endScissor() {
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// ---- OffscreenCanvas ----

OffscreenCanvas::OffscreenCanvas(int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    canvas_ = std::make_unique<Canvas>(renderer_);
}

OffscreenCanvas::~OffscreenCanvas() {
    canvas_.reset();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

int OffscreenCanvas::width() const {
    return surface_->w;
}
int OffscreenCanvas::height() const {
    return surface_->h;
}

Color OffscreenCanvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
    const std::uint32_t value = reinterpret_cast<const std::uint32_t*>(row)[x];
    Color c;
    SDL_GetRGBA(value, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

bool OffscreenCanvas::saveBMP(const std::filesystem::path& path) const {
    return SDL_SaveBMP(surface_, path.c_str()) == 0;
}

// ---- Window ----

bool Window::open(int width, int height, const char* title, std::string& error) {
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN);
    if (window_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    canvas_ = std::make_unique<Canvas>(renderer_);
    SDL_StartTextInput();
    nextFrameAt_ = SDL_GetPerformanceCounter();
    return true;
}

Window::~Window() {
    canvas_.reset();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

FrameEvents Window::poll() {
    FrameEvents events;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                events.quit = true;
                break;
            case SDL_WINDOWEVENT:
                events.exposed = events.exposed || event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                 event.window.event == SDL_WINDOWEVENT_SHOWN ||
                                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                 event.window.event == SDL_WINDOWEVENT_RESTORED;
                break;
            case SDL_KEYDOWN:
                switch (event.key.keysym.sym) {
                    case SDLK_ESCAPE:
                        events.quit = true;
                        break;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                        if (event.key.repeat == 0) events.enterPressed = true;
                        break;
                    case SDLK_BACKSPACE:
                        ++events.backspaces;
                        break;
                    case SDLK_SPACE:
                        spaceHeld_ = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYUP:
                if (event.key.keysym.sym == SDLK_SPACE) spaceHeld_ = false;
                break;
            case SDL_TEXTINPUT:
                events.typed += event.text.text;
                break;
            case SDL_MOUSEWHEEL:
                events.wheel += event.wheel.preciseY;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    mouseHeld_ = true;
                    events.mousePressed = true;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT) mouseHeld_ = false;
                break;
            default:
                break;
        }
    }
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    events.mouse = {static_cast<float>(x), static_cast<float>(y)};
    events.spaceDown = spaceHeld_;
    events.mouseDown = mouseHeld_;
    return events;
}

void Window::present() {
    SDL_RenderPresent(renderer_);
}

void Window::waitForNextFrame(int fps) {
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    nextFrameAt_ += frequency / static_cast<std::uint64_t>(fps);
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (nextFrameAt_ > now) {
        SDL_Delay(static_cast<Uint32>((nextFrameAt_ - now) * 1000 / frequency));
    } else if (now - nextFrameAt_ > frequency / 4) {
        nextFrameAt_ = now;  // far behind (the window was busy): do not race to catch up
    }
}

void Window::waitForEvent(int timeoutMs) {
    SDL_WaitEventTimeout(nullptr, std::max(timeoutMs, 1));
    nextFrameAt_ = SDL_GetPerformanceCounter();  // the frames that follow are paced from now
}

bool showErrorBox(const char* title, const std::string& message) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message.c_str(), nullptr) == 0;
}

}  // namespace platform
