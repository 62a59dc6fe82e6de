// SDL2 window, input, fonts and drawing.
#include "platform/Platform.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/WindowIcon.h"
#include "util/Utf8.h"

// The start and end of a font file built into the program; loadBuiltIn takes their difference as
// its size in bytes.
extern "C" const unsigned char brackenmoor_builtin_font[];
extern "C" const unsigned char brackenmoor_builtin_font_end[];

namespace platform {

bool initialise(bool withVideo, std::string& error) {
    // Video is set up only when asked for and not already running, so a second call skips it; the
    // font library is set up in any case.
    if (withVideo && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        const auto isSet = [](const char* name) {
            const char* value = SDL_getenv(name);
            return value != nullptr && value[0] != '\0';
        };
        const bool driverChosen = isSet("SDL_VIDEODRIVER");
        // Unless SDL_VIDEODRIVER names a driver, a missing display is reported before SDL tries to
        // open one.
        if (!driverChosen && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
            error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            return false;
        }
        // Window managers and docks match a window to its menu entry (brackenmoor.desktop) by its
        // class, which would otherwise be the name of the program file that opened it.
        setenv("SDL_VIDEO_X11_WMCLASS", "brackenmoor", 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", "brackenmoor", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = SDL_GetError();
            return false;
        }
        const std::string driver = videoDriver();
        // If SDL settled on a driver other than x11 or wayland without the user choosing one, the
        // video subsystem is shut down again and start-up fails. Other drivers are used only when
        // named in SDL_VIDEODRIVER.
        if (!driverChosen && driver != "x11" && driver != "wayland") {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            error = "no usable display (the X11 and Wayland displays did not answer; SDL fell back to its '" +
                    driver + "' video driver)";
            return false;
        }
    }
    // TTF_Init runs only once; a failure is reported with the library's message.
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        error = TTF_GetError();
        return false;
    }
    return true;
}

std::string videoDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // Reports "none" when no video driver is running.
    return driver != nullptr ? driver : "none";
}

// ---- Font ----

namespace {
// Codepoint 32 is the space; lower codepoints are never rendered from a font.
constexpr int FIRST_CODEPOINT = 32;
constexpr int GLYPH_COUNT = 250;   // codepoints 32 to 281, rendered at load time
constexpr int ATLAS_WIDTH = 2048;  // glyphs go in rows this wide
// Each new font and each glyph added to a font's atlas takes a new id from this counter. Canvas
// compares ids to tell when its cached texture is stale.
std::atomic<std::uint64_t> nextFontId{1};

// The file of the font fontconfig matches to `name` (a family, or "sans-serif"), optionally
// asking for one that has `codepoint`; empty when the match does not pass `accept`.
template <typename Accept>
std::string matchedFontFile(const char* name, std::optional<int> codepoint, Accept accept) {
    if (FcInit() == FcFalse) return {};
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (pattern == nullptr) return {};
    // When a codepoint is given, a character set holding just that character is added to the
    // pattern, so that matching favours fonts that have it.
    FcCharSet* wanted = nullptr;
    if (codepoint) {
        wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, static_cast<FcChar32>(*codepoint));
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    }
    // Fontconfig's configuration and default substitutions are applied before matching.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    std::string path;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        // FcFontMatch returns its best match even when it does not fit the request, so accept()
        // decides whether the match is kept. The file name is copied into path before the match is
        // destroyed, because it points into the match.
        if (accept(match) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    if (wanted != nullptr) FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return path;
}

// The file of a font that has `codepoint` (a sans-serif one first), or empty.
std::string fontFileWith(int codepoint) {
    // Accepts the match only when its character set really contains the codepoint.
    return matchedFontFile("sans-serif", codepoint, [codepoint](FcPattern* match) {
        FcCharSet* has = nullptr;
        return FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
               FcCharSetHasChar(has, static_cast<FcChar32>(codepoint)) == FcTrue;
    });
}
}  // namespace

// The font the glyphs come from, kept open to render characters as they are first asked for, and
// the fallback fonts opened for characters it lacks (by file; null where a file would not open).
struct Font::Source {
    // The file's bytes, kept alive as long as the fonts opened from them. This is null for the
    // built-in font, whose bytes are static.
    std::shared_ptr<const std::vector<unsigned char>> bytes;  // a font file read into memory
    TTF_Font* ttf = nullptr;
    // The point size fallback fonts are opened at, so that they match the main font.
    int points = 0;
    int ascent = 0;
    // Keyed by file. A null value records a file that failed to open, so it is not tried again.
    std::map<std::string, TTF_Font*> fallbacks;
    ~Source() {
        // Fallback fonts are closed first, then the main font.
        for (auto& [file, font] : fallbacks)
            if (font != nullptr) TTF_CloseFont(font);
        if (ttf != nullptr) TTF_CloseFont(ttf);
    }
    // The font to render `codepoint` from, or null when no font has it.
    TTF_Font* fontFor(int codepoint) {
        // The main font is tried first; fontconfig is asked only for characters it lacks.
        if (TTF_GlyphIsProvided32(ttf, static_cast<Uint32>(codepoint)) != 0) return ttf;
        const std::string file = fontFileWith(codepoint);
        if (file.empty()) return nullptr;
        // try_emplace opens each fallback file only the first time it is seen.
        auto [slot, added] = fallbacks.try_emplace(file, nullptr);
        if (added) slot->second = TTF_OpenFont(file.c_str(), points);
        // A file that opened but does not have the glyph also gives null, and the character is
        // drawn as an empty box.
        if (slot->second == nullptr ||
            TTF_GlyphIsProvided32(slot->second, static_cast<Uint32>(codepoint)) == 0)
            return nullptr;
        return slot->second;
    }
};

Font::~Font() {
    if (atlas_ != nullptr) SDL_FreeSurface(atlas_);
}

// A const lookup that still adds a glyph for any codepoint not yet seen, so it always returns a
// valid index. byCodepoint_ stores index + 1, so 0 means "not added yet". Codepoints outside its
// range are kept in beyond_.
int Font::glyphIndex(int codepoint) const {
    if (codepoint >= 0 && codepoint < static_cast<int>(byCodepoint_.size())) {
        const int slot = byCodepoint_[static_cast<std::size_t>(codepoint)];
        // For example, a stored 1 means glyph 0.
        if (slot > 0) return slot - 1;
    } else if (const auto found = beyond_.find(codepoint); found != beyond_.end()) {
        return found->second;
    }
    return addGlyph(codepoint);
}

int Font::addGlyph(int codepoint) const {
    // The new glyph's index is the current count, since it is pushed onto the end below.
    const int index = static_cast<int>(glyphs.size());
    // The codepoint is mapped to its index before the glyph is built.
    if (codepoint >= 0 && codepoint < static_cast<int>(byCodepoint_.size())) {
        byCodepoint_[static_cast<std::size_t>(codepoint)] = index + 1;
    } else {
        beyond_[codepoint] = index;
    }
    Glyph glyph;
    glyph.codepoint = codepoint;
    glyph.recHeight = cellHeight_;
    SDL_Surface* image = nullptr;
    int rowsAbove = 0;
    TTF_Font* from =
        source_ != nullptr && codepoint >= FIRST_CODEPOINT ? source_->fontFor(codepoint) : nullptr;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (from != nullptr &&
        TTF_GlyphMetrics32(from, static_cast<Uint32>(codepoint), &minx, &maxx, &miny, &maxy, &advance) == 0) {
        const SDL_Color white{255, 255, 255, 255};
        // A space has no image, only its advance.
        if (codepoint != ' ') image = TTF_RenderGlyph32_Blended(from, static_cast<Uint32>(codepoint), white);
        // A fallback font's line is not this one's: its glyph is placed on this font's baseline.
        const int ascent = from == source_->ttf ? source_->ascent : TTF_FontAscent(from);
        // rowsAbove is how far the glyph image's top sits above this font's line. It combines ink
        // reaching past the rendering font's ascent with the difference between the two fonts'
        // ascents, and positions the image in the cell below.
        rowsAbove = std::max(0, maxy - ascent) + (source_->ascent - ascent);
        glyph.advanceX = advance;
    } else {
        // No font has it: an empty box as wide as a letter, where a '?' would hide the loss.
        advance = glyphs.empty() ? baseSize / 2 : glyphs[static_cast<std::size_t>(glyphIndex('M'))].advanceX;
        glyph.advanceX = advance;
        // At least 3 pixels wide and one cell tall.
        image = SDL_CreateRGBSurfaceWithFormat(0, std::max(advance, 3), cellHeight_, 32,
                                               SDL_PIXELFORMAT_ARGB8888);
        if (image != nullptr) {
            // The image starts as transparent white, so that only the drawn edges show once Canvas
            // tints the atlas.
            SDL_FillRect(image, nullptr, SDL_MapRGBA(image->format, 255, 255, 255, 0));
            const Uint32 ink = SDL_MapRGBA(image->format, 255, 255, 255, 255);
            // For example, cell height 24, inkAbove 2 and base size 20 give top = 2 + 4 = 6,
            // bottom = min(23, 2 + 16) = 18, and right = advance - 2.
            const int top = inkAbove + cellHeight_ / 6;
            const int bottom = std::min(cellHeight_ - 1, inkAbove + baseSize * 5 / 6);
            const int right = std::max(advance, 3) - 2;
            // The top, bottom, left and right edges, each one pixel thick.
            const SDL_Rect edges[] = {{1, top, right, 1},
                                      {1, bottom, right, 1},
                                      {1, top, 1, bottom - top + 1},
                                      {right, top, 1, bottom - top + 1}};
            for (const SDL_Rect& edge : edges) SDL_FillRect(image, &edge, ink);
            // The box image is a full cell tall. Setting rowsAbove to inkAbove makes its target
            // row offset 0, so it fills the cell exactly.
            rowsAbove = inkAbove;  // the box is drawn from the cell's top
        }
    }
    // A glyph with no image, such as a space, takes its advance as its width in the atlas.
    glyph.recWidth = image != nullptr ? image->w : advance;
    // A new row when the glyph does not fit in the last one; the atlas grows by that row.
    if (atlasX_ + glyph.recWidth + 1 > ATLAS_WIDTH && atlasX_ > 0) {
        atlasX_ = 0;
        ++atlasRows_;
    }
    glyph.recX = atlasX_;
    // atlasRows_ counts the rows including the current one, so the current row's top is
    // (atlasRows_ - 1) cell heights down.
    glyph.recY = (atlasRows_ - 1) * cellHeight_;
    atlasX_ += glyph.recWidth + 1;
    // Once a second row exists the atlas is full width; before that, it is only as wide as the
    // first row uses.
    const int width = atlasRows_ > 1 ? ATLAS_WIDTH : std::max(atlasX_, 1);
    const int height = atlasRows_ * cellHeight_;
    // The atlas is replaced only when too small. The first row's width is doubled up to
    // ATLAS_WIDTH, so for example a needed width of 300 gets 600, and most added glyphs reuse the
    // surface.
    if (atlas_ == nullptr || atlas_->w < width || atlas_->h < height) {
        SDL_Surface* grown = SDL_CreateRGBSurfaceWithFormat(
            0,
            std::max(width,
                     atlas_ != nullptr && atlasRows_ > 1 ? ATLAS_WIDTH : std::min(ATLAS_WIDTH, width * 2)),
            height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (grown != nullptr) {
            // The new surface starts fully transparent.
            SDL_FillRect(grown, nullptr, SDL_MapRGBA(grown->format, 255, 255, 255, 0));
            if (atlas_ != nullptr) {
                // With no blending, the blit copies the old atlas's pixels, alpha included,
                // exactly.
                SDL_SetSurfaceBlendMode(atlas_, SDL_BLENDMODE_NONE);
                SDL_BlitSurface(atlas_, nullptr, grown, nullptr);
                SDL_FreeSurface(atlas_);
            }
            atlas_ = grown;
        }
    }
    if (image != nullptr && atlas_ != nullptr) {
        SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_NONE);
        // Ink past the cell (a tall fallback glyph) is cut at the cell's edges.
        SDL_Rect source{0, std::max(0, rowsAbove - inkAbove), image->w, 0};
        const int targetTop = std::max(0, inkAbove - rowsAbove);
        source.h = std::min(image->h - source.y, cellHeight_ - targetTop);
        SDL_Rect target{glyph.recX, glyph.recY + targetTop, image->w, source.h};
        if (source.h > 0) SDL_BlitSurface(image, &source, atlas_, &target);
    }
    if (image != nullptr) SDL_FreeSurface(image);
    glyphs.push_back(glyph);
    // The atlas has changed, so a new id makes Canvas::atlasTexture rebuild its texture.
    id_ = nextFontId++;
    return index;
}

std::unique_ptr<Font> Font::fromMemory(std::shared_ptr<const std::vector<unsigned char>> owned,
                                       const void* bytes, std::size_t size, int pixelSize) {
    // Choose the point size whose line (ascent + descent) is `pixelSize` pixels tall, so that a
    // glyph cell is as tall as the font's base size.
    TTF_Font* ttf = nullptr;
    int chosenPoints = 0;
    // Tries point sizes from pixelSize downward until the line height fits, and takes 5
    // regardless. For example, with pixelSize 20, if 20 pt is 23 px tall and 17 pt is 20 px, then
    // 17 is chosen.
    for (int points = pixelSize; points > 4; --points) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(size));
        if (rw == nullptr) return nullptr;
        // The 1 hands the RWops to the font, which closes it with the font.
        TTF_Font* candidate = TTF_OpenFontRW(rw, 1, points);
        if (candidate == nullptr) return nullptr;
        if (TTF_FontHeight(candidate) <= pixelSize || points == 5) {
            ttf = candidate;
            chosenPoints = points;
            break;
        }
        TTF_CloseFont(candidate);
    }
    // Reached only when the point-size loop never runs (pixelSize 4 or less).
    if (ttf == nullptr) return nullptr;

    auto font = std::unique_ptr<Font>(new Font());
    font->baseSize = pixelSize;
    font->pointSize = chosenPoints;
    // The shared Source holds the file's bytes, the main font and its fallbacks for the Font's
    // lifetime.
    font->source_ = std::make_shared<Source>();
    font->source_->bytes = std::move(owned);
    font->source_->ttf = ttf;
    font->source_->points = chosenPoints;
    font->source_->ascent = TTF_FontAscent(ttf);
    // A glyph image from the font library is as tall as the font's line (ascent + descent) but
    // grows where the glyph's ink reaches past it: the cell is as tall as the line with the ink
    // of the first characters (Latin, with its accents) above and below it, and every glyph goes
    // in with its baseline on one common row.
    const int ascent = font->source_->ascent;
    int inkAbove = 0;
    int cellBottom = std::max(TTF_FontHeight(ttf), 1);
    // Scans the first GLYPH_COUNT codepoints for ink above the ascent and for the lowest ink. For
    // example, ascent 16, line height 20 and a glyph with maxy 18 and miny -6 give inkAbove 2 and
    // cellBottom max(20, 23) = 23, so the cell is 25 rows tall.
    for (int cp = FIRST_CODEPOINT; cp < FIRST_CODEPOINT + GLYPH_COUNT; ++cp) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphIsProvided32(ttf, static_cast<Uint32>(cp)) == 0 ||
            TTF_GlyphMetrics32(ttf, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &advance) != 0)
            continue;
        inkAbove = std::max(inkAbove, maxy - ascent);
        cellBottom = std::max(cellBottom, ascent - miny + 1);
    }
    font->inkAbove = inkAbove;
    font->cellHeight_ = inkAbove + cellBottom;
    // The font gets an id before its glyphs are added; each addGlyph then gives it a new one.
    font->id_ = nextFontId++;
    // Glyphs the font provides are rendered now; every other character is added when glyphIndex
    // first meets it.
    for (int cp = FIRST_CODEPOINT; cp < FIRST_CODEPOINT + GLYPH_COUNT; ++cp)
        if (TTF_GlyphIsProvided32(ttf, static_cast<Uint32>(cp)) != 0) font->glyphIndex(cp);
    return font;
}

std::unique_ptr<Font> Font::load(const std::filesystem::path& path, int size) {
    // The whole file is read into memory, then handed to the Source so the font can read from it.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (rw == nullptr) return nullptr;
    const Sint64 length = SDL_RWsize(rw);
    if (length <= 0) {
        SDL_RWclose(rw);
        return nullptr;
    }
    auto bytes = std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(length));
    // A short read is treated as failure.
    const std::size_t got = SDL_RWread(rw, bytes->data(), 1, bytes->size());
    SDL_RWclose(rw);
    if (got != bytes->size()) return nullptr;
    // The pointer and size are taken before the vector is moved into fromMemory, because
    // afterwards bytes no longer holds it.
    const void* data = bytes->data();
    const std::size_t count = bytes->size();
    auto font = fromMemory(std::move(bytes), data, count, size);
    // A font that yielded no glyphs is rejected.
    if (font == nullptr || font->glyphs.empty()) return nullptr;
    return font;
}

std::unique_ptr<Font> Font::loadSystem(const char* family, int size) {
    // Only the family asked for: fontconfig would otherwise offer its nearest other font.
    const std::string path = matchedFontFile(family, std::nullopt, [family](FcPattern* match) {
        FcChar8* matched = nullptr;
        return FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch &&
               std::string_view(reinterpret_cast<const char*>(matched)) == family;
    });
    return path.empty() ? nullptr : load(path, size);
}

std::unique_ptr<Font> Font::loadBuiltIn(int size) {
    // No owner is needed, since the built-in bytes are static.
    return fromMemory(nullptr, brackenmoor_builtin_font,
                      static_cast<std::size_t>(brackenmoor_builtin_font_end - brackenmoor_builtin_font),
                      size);
}

// ---- Canvas ----

Canvas::~Canvas() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
}

SDL_Texture* Canvas::atlasTexture(const Font& font) {
    // The texture is cached per font id. It is rebuilt for a different font, or when this font has
    // added a glyph since the texture was made.
    if (texture_ != nullptr && textureFontId_ == font.id()) return texture_;
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTextureFromSurface(renderer_, font.atlas());
    // Blending lets the atlas's transparent pixels leave the background visible.
    if (texture_ != nullptr) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    textureFontId_ = font.id();
    return texture_;
}

void Canvas::clear(Color color) {
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderClear(renderer_);
}

void Canvas::fillRect(Rectangle rect, Color color) {
    // A fully transparent colour draws nothing; a fully opaque one skips blending.
    if (color.a == 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    const SDL_FRect r{rect.x, rect.y, rect.width, rect.height};
    SDL_RenderFillRectF(renderer_, &r);
}

void Canvas::drawGlyph(const Font& font, int glyphIndex, Vector2 position, float fontSize, Color color) {
    // An index outside the glyph table draws nothing.
    if (glyphIndex < 0 || glyphIndex >= static_cast<int>(font.glyphs.size())) return;
    const Glyph& glyph = font.glyphs[static_cast<std::size_t>(glyphIndex)];
    // A space has no ink to copy.
    if (glyph.codepoint == ' ') return;
    SDL_Texture* texture = atlasTexture(font);
    if (texture == nullptr) return;
    // For example, a font built at 20 and drawn at 30 gives a scale of 1.5.
    const float scale = fontSize / static_cast<float>(font.baseSize);
    // The atlas ink is white, so the colour and alpha modulation tint it to `color`.
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    const SDL_Rect source{glyph.recX, glyph.recY, glyph.recWidth, glyph.recHeight};
    // Whole pixels keep glyph edges identical wherever a glyph is drawn.
    // The cell starts `inkAbove` rows above the line's top, so that the baseline stays in place.
    const int top = static_cast<int>(std::floor(position.y - static_cast<float>(font.inkAbove) * scale));
    const SDL_Rect target{static_cast<int>(std::floor(position.x)), top,
                          static_cast<int>(static_cast<float>(glyph.recWidth) * scale),
                          static_cast<int>(static_cast<float>(glyph.recHeight) * scale)};
    SDL_RenderCopy(renderer_, texture, &source, &target);
}

namespace {

// Calls `place(glyphIndex, x)` for each character of `text`, x measured from the line's start;
// returns the width of the whole line.
template <typename Place>
float forEachGlyph(const Font& font, std::string_view text, float fontSize, float spacing, Place place) {
    // decodeCodepoint sets `bytes` to the length of the character read. glyphIndex can add glyphs,
    // so even measuring text can grow the atlas.
    const float scale = fontSize / static_cast<float>(font.baseSize);
    float x = 0;
    for (std::size_t i = 0; i < text.size();) {
        int bytes = 1;
        const int index = font.glyphIndex(decodeCodepoint(text, i, bytes));
        place(index, x);
        // The spacing is added after every character, the last included. For example, advances 10
        // and 12 at scale 1 with spacing 1 give 24.
        x += static_cast<float>(font.glyphs[static_cast<std::size_t>(index)].advanceX) * scale + spacing;
        i += static_cast<std::size_t>(bytes);
    }
    return x;
}

}  // namespace

float measureText(const Font& font, std::string_view text, float fontSize, float spacing) {
    return forEachGlyph(font, text, fontSize, spacing, [](int, float) {});
}

float Canvas::drawText(const Font& font, const std::string& text, Vector2 position, float fontSize,
                       float spacing, Color color) {
    return forEachGlyph(font, text, fontSize, spacing, [&](int index, float x) {
        drawGlyph(font, index, {position.x + x, position.y}, fontSize, color);
    });
}

void Canvas::beginScissor(int x, int y, int width, int height) {
    // Negative sizes become 0, which clips everything.
    const SDL_Rect clip{x, y, std::max(width, 0), std::max(height, 0)};
    SDL_RenderSetClipRect(renderer_, &clip);
}

void Canvas::endScissor() {
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// ---- OffscreenCanvas ----

OffscreenCanvas::OffscreenCanvas(int width, int height) {
    // A 32-bit surface drawn into by a software renderer, so that its pixels can be read back with
    // pixel().
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    canvas_ = std::make_unique<Canvas>(renderer_);
}

OffscreenCanvas::~OffscreenCanvas() {
    // The canvas goes first, since its texture belongs to the renderer; then the renderer, then
    // the surface it draws into.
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
    // Coordinates outside the surface read as transparent black.
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    // Rows are stepped by pitch, which can be longer than width × 4.
    const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
    const std::uint32_t value = reinterpret_cast<const std::uint32_t*>(row)[x];
    Color c;
    SDL_GetRGBA(value, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

bool OffscreenCanvas::saveBMP(const std::filesystem::path& path) const {
    // True when the file was written.
    return SDL_SaveBMP(surface_, path.c_str()) == 0;
}

// ---- Window ----

namespace {

// Whether a window at `placement` would show at least a corner on some display.
bool onSomeDisplay(const WindowPlacement& placement) {
    const SDL_Rect window{placement.x, placement.y, placement.width, placement.height};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect display;
        SDL_Rect common;
        // A display counts only when at least 64 × 64 pixels of its usable area overlap the
        // window.
        if (SDL_GetDisplayUsableBounds(i, &display) == 0 && SDL_IntersectRect(&window, &display, &common) &&
            common.w >= 64 && common.h >= 64)
            return true;
    }
    return false;
}

}  // namespace

bool Window::open(const WindowPlacement& placement, int minWidth, int minHeight, const char* title,
                  std::string& error) {
    windowed_ = placement;
    // The size is enlarged to at least the minimum.
    windowed_.width = std::max(placement.width, minWidth);
    windowed_.height = std::max(placement.height, minHeight);
    // A position that no display would show is replaced by a centred one.
    if (windowed_.x != WindowPlacement::WINDOW_CENTERED && !onSomeDisplay(windowed_)) {
        windowed_.x = WindowPlacement::WINDOW_CENTERED;
        windowed_.y = WindowPlacement::WINDOW_CENTERED;
    }
    // SDL's software renderer, drawing straight into the window system's buffer: the game copies
    // glyphs from one atlas, which needs no OpenGL, and an OpenGL context brings the GL driver
    // into the process (with Mesa's software rasteriser, LLVM: about 85 MB of 105 MB resident).
    // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the environment still choose otherwise.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    // At default priority, so settings in the environment take precedence.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    window_ = SDL_CreateWindow(
        title, windowed_.x, windowed_.y, windowed_.width, windowed_.height,
        SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | (placement.maximised ? SDL_WINDOW_MAXIMIZED : 0));
    if (window_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, minWidth, minHeight);
    // The game's icon, for the title bar, the task bar and the window switcher.
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(WINDOW_ICON_PIXELS), WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 32,
            WINDOW_ICON_SIZE * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    // If an accelerated renderer cannot be made, a software one is tried before giving up.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    canvas_ = std::make_unique<Canvas>(renderer_);
    // Enables the text input events that poll turns into typed text.
    SDL_StartTextInput();
    // Frame pacing starts from the moment the window opens.
    nextFrameAt_ = SDL_GetPerformanceCounter();
    return true;
}

void Window::toggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // Switches between windowed and desktop full screen.
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::notePlacement() {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    windowed_.maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    // SDL_WINDOW_FULLSCREEN is part of the desktop full-screen flag too, so in either full-screen
    // mode, maximised or minimised, only the maximised flag is updated and the windowed position
    // and size are kept.
    if ((flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
}

WindowPlacement Window::placement() const {
    return windowed_;
}

// Returns true when the key was used for the view or the window, and false to let poll treat it as
// an input key.
bool Window::viewKey(const SDL_KeyboardEvent& key, FrameEvents& events) {
    const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    auto view = [&](ViewKey k) {
        events.viewKeys.push_back(k);
        return true;
    };
    switch (key.keysym.sym) {
        case SDLK_PAGEUP:
            return view(ViewKey::PAGE_UP);
        case SDLK_PAGEDOWN:
            return view(ViewKey::PAGE_DOWN);
        case SDLK_HOME:  // Home and End alone move the input box's caret
            // view() runs only when Ctrl is held; without Ctrl this returns false, so Home and End
            // reach the editing keys.
            return ctrl && view(ViewKey::TOP);
        case SDLK_END:
            return ctrl && view(ViewKey::BOTTOM);
        case SDLK_F11:
            // F11 is always consumed, but an auto-repeat does not toggle again.
            if (key.repeat == 0) events.toggleFullScreen = true;
            return true;
        case SDLK_F2:
            return key.repeat == 0 && view(ViewKey::THEME);
        case SDLK_F3:
            return key.repeat == 0 && view(ViewKey::SPEECH);
        case SDLK_F4:
            return key.repeat == 0 && view(ViewKey::SAY_BOX);
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Alt+Enter toggles full screen; plain Enter falls through to poll as an input key.
            if (!alt) return false;
            if (key.repeat == 0) events.toggleFullScreen = true;
            return true;
        case SDLK_EQUALS:
        // Ctrl with =, + or the keypad + all make the text larger.
        case SDLK_PLUS:
        case SDLK_KP_PLUS:
            return ctrl && view(ViewKey::TEXT_LARGER);
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return ctrl && view(ViewKey::TEXT_SMALLER);
        case SDLK_0:
        case SDLK_KP_0:
            return ctrl && view(ViewKey::TEXT_DEFAULT);
        default:
            return false;
    }
}

Window::~Window() {
    canvas_.reset();
    // Released in the reverse order of creation: the canvas, the renderer, then the window.
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

namespace {

// The editing keys, by SDL key code.
std::optional<InputKey> editingKey(SDL_Keycode code) {
    switch (code) {
        case SDLK_BACKSPACE:
            return InputKey::BACKSPACE;
        case SDLK_DELETE:
            return InputKey::DELETE;
        case SDLK_LEFT:
            return InputKey::LEFT;
        case SDLK_RIGHT:
            return InputKey::RIGHT;
        case SDLK_HOME:
            return InputKey::HOME;
        case SDLK_END:
            return InputKey::END;
        case SDLK_UP:
            return InputKey::UP;
        case SDLK_DOWN:
            return InputKey::DOWN;
        case SDLK_INSERT:
            return InputKey::INSERT;
        default:
            return std::nullopt;
    }
}

}  // namespace

// Drains every pending event into one FrameEvents per frame. spaceHeld_, mouseHeld_ and
// shortcutHeld_ persist between calls, so held keys and buttons are reported even in frames
// without events.
FrameEvents Window::poll() {
    FrameEvents events;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                events.quit = true;
                break;
            case SDL_WINDOWEVENT:
                // exposed stays true for the rest of the frame once any of these four window
                // events arrives.
                events.exposed = events.exposed || event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                 event.window.event == SDL_WINDOWEVENT_SHOWN ||
                                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                 event.window.event == SDL_WINDOWEVENT_RESTORED;
                break;
            case SDL_KEYDOWN: {
                const SDL_Keycode code = event.key.keysym.sym;
                const Uint16 mod = event.key.keysym.mod;
                InputEvent key;
                key.ctrl = (mod & KMOD_CTRL) != 0;
                key.shift = (mod & KMOD_SHIFT) != 0;
                // Ctrl and Alt make shortcuts; AltGr (reported as Mode) types characters.
                shortcutHeld_ = (mod & (KMOD_CTRL | KMOD_ALT)) != 0 && (mod & KMOD_MODE) == 0;
                if (viewKey(event.key, events)) {
                    // Paging, the text size and full screen: not for the input box.
                } else if (code == SDLK_ESCAPE) {
                    events.quit = true;
                } else if (code == SDLK_RETURN || code == SDLK_KP_ENTER) {
                    key.key = InputKey::ENTER;
                    // Auto-repeated Enter presses are dropped, so holding Enter submits only once.
                    if (event.key.repeat == 0) events.keys.push_back(key);
                } else if (code == SDLK_SPACE) {
                    // Space is typed through SDL_TEXTINPUT; here only its held state is recorded.
                    spaceHeld_ = true;
                } else if (const auto editing = editingKey(code)) {
                    key.key = *editing;
                    // Editing keys are pushed on auto-repeat as well.
                    events.keys.push_back(key);
                } else if (key.ctrl && (mod & KMOD_ALT) == 0 && code >= SDLK_a && code <= SDLK_z) {
                    key.key = InputKey::LETTER;
                    key.letter = static_cast<char>(code);
                    events.keys.push_back(key);
                }
                break;
            }
            case SDL_KEYUP:
                if (event.key.keysym.sym == SDLK_SPACE) spaceHeld_ = false;
                break;
            case SDL_TEXTINPUT:
                // The text of a key pressed with Ctrl or Alt (Ctrl+= gives "=") is not typing.
                if (!shortcutHeld_) events.keys.push_back({InputKey::TEXT, event.text.text, 0, false, false});
                break;
            case SDL_MOUSEWHEEL:
                ((SDL_GetModState() & KMOD_CTRL) != 0 ? events.zoomWheel : events.wheel) +=
                    event.wheel.preciseY;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    mouseHeld_ = true;
                    events.mousePressed = true;
                    events.pressedAt = {static_cast<float>(event.button.x),
                                        static_cast<float>(event.button.y)};
                    // The click count lets double and triple clicks be told apart.
                    events.clicks = event.button.clicks;
                } else if (event.button.button == SDL_BUTTON_MIDDLE) {
                    // A middle click is queued with the keys.
                    events.keys.push_back({InputKey::MIDDLE_BUTTON, {}, 0, false, false});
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
    // The size is in the renderer's output pixels.
    SDL_GetRendererOutputSize(renderer_, &events.width, &events.height);
    // The window's placement is noted once per poll.
    notePlacement();
    return events;
}

void Window::present() {
    SDL_RenderPresent(renderer_);
}

void Window::waitForNextFrame(int fps) {
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    // The next deadline moves one frame on from the last deadline, not from now, so sleep error
    // does not build up. For example, a frequency of 1,000,000,000 at 60 fps gives 16,666,666
    // ticks.
    nextFrameAt_ += frequency / static_cast<std::uint64_t>(fps);
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (nextFrameAt_ > now) {
        // The wait is converted to whole milliseconds, rounded down.
        SDL_Delay(static_cast<Uint32>((nextFrameAt_ - now) * 1000 / frequency));
    } else if (now - nextFrameAt_ > frequency / 4) {
        nextFrameAt_ = now;  // far behind (the window was busy): do not race to catch up
    }
}

void Window::waitForEvent(int timeoutMs) {
    // A null event pointer only waits: the event stays queued for poll. The timeout is at least 1
    // ms.
    SDL_WaitEventTimeout(nullptr, std::max(timeoutMs, 1));
    nextFrameAt_ = SDL_GetPerformanceCounter();  // the frames that follow are paced from now
}

std::string clipboardText() {
    char* text = SDL_GetClipboardText();
    // A null result becomes an empty string; SDL's buffer is released with SDL_free.
    std::string copy = text != nullptr ? text : "";
    SDL_free(text);
    return copy;
}

void setClipboardText(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

std::string primarySelectionText() {
    char* text = SDL_GetPrimarySelectionText();
    std::string copy = text != nullptr ? text : "";
    SDL_free(text);
    return copy;
}

void setPrimarySelectionText(const std::string& text) {
    SDL_SetPrimarySelectionText(text.c_str());
}

bool showErrorBox(const char* title, const std::string& message) {
    // True when the box was shown. It has no parent window, so it can be used before a window
    // opens.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message.c_str(), nullptr) == 0;
}

}  // namespace platform
