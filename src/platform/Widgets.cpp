// The GUI style table and the two widgets: a scroll panel and a one-line text box.
#include <algorithm>
#include <array>
#include <string>

#include "platform/Platform.h"

namespace platform {

namespace {
// Style colours by property number, packed 0xRRGGBBAA; a light default until the game sets its own.
std::array<std::uint32_t, 24> styleColours = [] {
    // Every property starts as the same mid grey and only the background gets its own shade, so a
    // property the game never sets still has a visible colour.
    std::array<std::uint32_t, 24> colours{};
    colours.fill(0x838383FFu);
    colours[BACKGROUND_COLOR] = 0xF5F5F5FFu;
    return colours;
}();

// Inverse of packColor: the top byte is red and the lowest is alpha, so 0xF5F5F5FF gives {245,
// 245, 245, 255}.
Color unpack(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The border of a text box that has just refused a character.
constexpr Color REFUSED_BORDER{230, 41, 55, 255};

// Half-open on the right and bottom: a point on those edges is outside, so two rectangles that
// touch never both claim it.
bool inside(Vector2 p, Rectangle r) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The four strips lie inside r, so a frame never grows the rectangle; the corners are painted
// twice.
void drawFrame(Canvas& canvas, Rectangle r, float width, Color color) {
    canvas.fillRect({r.x, r.y, r.width, width}, color);
    canvas.fillRect({r.x, r.y + r.height - width, r.width, width}, color);
    canvas.fillRect({r.x, r.y, width, r.height}, color);
    canvas.fillRect({r.x + r.width - width, r.y, width, r.height}, color);
}
}  // namespace

std::uint32_t packColor(Color c) {
    return (static_cast<std::uint32_t>(c.r) << 24) | (static_cast<std::uint32_t>(c.g) << 16) |
           (static_cast<std::uint32_t>(c.b) << 8) | c.a;
}

// A property outside 0..23 is dropped without a write.
void setGuiStyle(int control, int property, std::uint32_t value) {
    // Only the shared (DEFAULT) control is styled; every widget reads its colours.
    if (control != GUI_DEFAULT || property < 0 || property >= static_cast<int>(styleColours.size())) return;
    styleColours[static_cast<std::size_t>(property)] = value;
}

// Expects a property in 0..23; unlike setGuiStyle it does not check the range.
Color guiStyleColor(int property) {
    return unpack(styleColours[static_cast<std::size_t>(property)]);
}

namespace {

// The parts of a scroll panel, from its bounds, content and scroll.
struct PanelGeometry {
    bool hasVertical;
    Rectangle view, bar;
    float maxScrollX, maxScrollY, thumbHeight, travel;
    // scroll.y runs from 0 down to -maxScrollY, so the thumb's offset is the scrolled fraction of
    // the travel: maxScrollY 400, scroll.y -200 and travel 300 give 150.
    Rectangle thumb(const Vector2& scroll) const {
        const float offset = maxScrollY > 0 ? (-scroll.y / maxScrollY) * travel : 0;
        return Rectangle{bar.x + 2, bar.y + offset, bar.width - 4, thumbHeight};
    }
};

// Both the update and the draw derive the panel from the same bounds and content, so the thumb is
// drawn where it is dragged. The view loses the bar's width only when the content is taller than
// the inside of the border.
PanelGeometry panelGeometry(Rectangle bounds, Rectangle content) {
    const float border = SCROLL_PANEL_BORDER;
    PanelGeometry g{};
    g.hasVertical = content.height > bounds.height - 2 * border;
    g.view = {bounds.x + border, bounds.y + border,
              bounds.width - 2 * border - (g.hasVertical ? SCROLL_BAR_WIDTH : 0), bounds.height - 2 * border};
    g.maxScrollY = std::max(0.0f, content.height - g.view.height);
    g.maxScrollX = std::max(0.0f, content.width - g.view.width);
    g.bar = {bounds.x + bounds.width - border - SCROLL_BAR_WIDTH, bounds.y + border,
             static_cast<float>(SCROLL_BAR_WIDTH), bounds.height - 2 * border};
    // The thumb is the view's share of the content: a 400-high view over 1600 of content gives
    // 100, kept between 16 and the bar's height.
    g.thumbHeight = g.hasVertical
                        ? std::clamp(g.view.height * g.view.height / content.height, 16.0f, g.bar.height)
                        : g.bar.height;
    g.travel = g.bar.height - g.thumbHeight;
    return g;
}

}  // namespace

Rectangle updateScrollPanel(Rectangle bounds, Rectangle content, Vector2& scroll,
                            const ScrollPanelInput& input, ScrollPanelState& state, float wheelStep) {
    const PanelGeometry g = panelGeometry(bounds, content);
    // The wheel scrolls only over the panel; a positive wheel raises scroll.y, which moves the
    // view back toward the top.
    if (inside(input.mouse, bounds)) scroll.y += input.wheel * wheelStep;
    if (g.hasVertical) {
        if (input.mousePressed && inside(input.mouse, g.bar)) {
            const Rectangle thumb = g.thumb(scroll);
            state.dragging = true;
            // Grabbing the thumb keeps the grab point; clicking the track centres the thumb there.
            state.dragOffset = inside(input.mouse, thumb) ? input.mouse.y - thumb.y : g.thumbHeight / 2;
        }
        if (!input.mouseDown) state.dragging = false;
        if (state.dragging && g.travel > 0) {
            // Inverse of thumb(): bar.y 20, dragOffset 10, mouse.y 180 and travel 300 give offset
            // 150, so scroll.y becomes half of -maxScrollY.
            const float offset = std::clamp(input.mouse.y - state.dragOffset - g.bar.y, 0.0f, g.travel);
            scroll.y = -(offset / g.travel) * g.maxScrollY;
        }
    } else {
        // Without a bar there is nothing to drag, so a drag from a taller content ends here.
        state.dragging = false;
    }
    // The wheel and the drag may overshoot; the final clamp keeps each axis between its lowest
    // scroll and 0.
    scroll.y = std::clamp(scroll.y, -g.maxScrollY, 0.0f);
    scroll.x = std::clamp(scroll.x, -g.maxScrollX, 0.0f);
    return g.view;
}

Rectangle drawScrollPanel(Canvas& canvas, Rectangle bounds, Rectangle content, Vector2 scroll, Vector2 mouse,
                          const ScrollPanelState& state) {
    const PanelGeometry g = panelGeometry(bounds, content);
    canvas.fillRect(bounds, guiStyleColor(BACKGROUND_COLOR));
    drawFrame(canvas, bounds, SCROLL_PANEL_BORDER, guiStyleColor(BORDER_COLOR_NORMAL));
    if (g.hasVertical) {
        canvas.fillRect(g.bar, guiStyleColor(BASE_COLOR_DISABLED));
        const Rectangle thumb = g.thumb(scroll);
        // Dragging comes before hovering, so the thumb keeps its pressed colour while the pointer
        // leaves it.
        const Color thumbColour = state.dragging         ? guiStyleColor(TEXT_COLOR_PRESSED)
                                  : inside(mouse, thumb) ? guiStyleColor(TEXT_COLOR_FOCUSED)
                                                         : guiStyleColor(BORDER_COLOR_DISABLED);
        canvas.fillRect(thumb, thumbColour);
    }
    return g.view;
}

void textBox(Canvas& canvas, const Font& font, Rectangle bounds, const std::string& text,
             const TextBoxView& view) {
    canvas.fillRect(bounds, guiStyleColor(BASE_COLOR_PRESSED));
    // A refused character gives a 2-pixel red frame in place of the 1-pixel styled one.
    drawFrame(canvas, bounds, view.refused ? 2 : 1,
              view.refused ? REFUSED_BORDER : guiStyleColor(BORDER_COLOR_PRESSED));
    const float size = static_cast<float>(font.baseSize);
    // The text is centred on the font's base size and moved left by scrollX, so the caret at
    // caretX stays in view.
    const Vector2 at{bounds.x + TEXT_BOX_PADDING - view.scrollX, bounds.y + (bounds.height - size) / 2};
    const Color textColour = guiStyleColor(TEXT_COLOR_PRESSED);
    // The text and the caret stay inside the box; what is scrolled away is clipped.
    canvas.beginScissor(static_cast<int>(bounds.x + 2), static_cast<int>(bounds.y),
                        static_cast<int>(bounds.width - 4), static_cast<int>(bounds.height));
    canvas.drawText(font, text, at, size, 1, textColour);
    // The caret is 2 pixels wide, 1 to the right of its place, and reaches 2 pixels above and
    // below the text.
    canvas.fillRect({at.x + view.caretX + 1, at.y - 2, 2, size + 4}, textColour);
    canvas.endScissor();
}

}  // namespace platform
