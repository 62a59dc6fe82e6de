// The GUI style table and the two widgets: a scroll panel and a one-line text box.
#include <algorithm>
#include <array>

#include "platform/Platform.h"

namespace platform {

namespace {
// Style colours by property number, packed 0xRRGGBBAA; a light default until the game sets its own.
std::array<std::uint32_t, 24> styleColours = [] {
    std::array<std::uint32_t, 24> colours{};
    colours.fill(0x838383FFu);
    colours[BACKGROUND_COLOR] = 0xF5F5F5FFu;
    return colours;
}();

Color unpack(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

bool inside(Vector2 p, Rectangle r) { return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height; }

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

void setGuiStyle(int control, int property, std::uint32_t value) {
    // Only the shared (DEFAULT) control is styled; every widget reads its colours.
    if (control != GUI_DEFAULT || property < 0 || property >= static_cast<int>(styleColours.size())) return;
    styleColours[static_cast<std::size_t>(property)] = value;
}

Color guiStyleColor(int property) { return unpack(styleColours[static_cast<std::size_t>(property)]); }

Rectangle scrollPanel(Canvas* canvas, Rectangle bounds, Rectangle content, Vector2& scroll,
                      const ScrollPanelInput& input, ScrollPanelState& state) {
    const float border = SCROLL_PANEL_BORDER;
    const bool hasVertical = content.height > bounds.height - 2 * border;
    const Rectangle view{bounds.x + border, bounds.y + border,
                         bounds.width - 2 * border - (hasVertical ? SCROLL_BAR_WIDTH : 0), bounds.height - 2 * border};
    const float maxScrollY = std::max(0.0f, content.height - view.height);
    const float maxScrollX = std::max(0.0f, content.width - view.width);
    const Rectangle bar{bounds.x + bounds.width - border - SCROLL_BAR_WIDTH, bounds.y + border,
                        static_cast<float>(SCROLL_BAR_WIDTH), bounds.height - 2 * border};
    const float thumbHeight =
        hasVertical ? std::clamp(view.height * view.height / content.height, 16.0f, bar.height) : bar.height;
    const float travel = bar.height - thumbHeight;
    auto thumbRect = [&] {
        const float offset = maxScrollY > 0 ? (-scroll.y / maxScrollY) * travel : 0;
        return Rectangle{bar.x + 2, bar.y + offset, bar.width - 4, thumbHeight};
    };

    if (inside(input.mouse, bounds)) scroll.y += input.wheel * SCROLL_WHEEL_SPEED;
    if (hasVertical) {
        if (input.mousePressed && inside(input.mouse, bar)) {
            const Rectangle thumb = thumbRect();
            state.dragging = true;
            // Grabbing the thumb keeps the grab point; clicking the track centres the thumb there.
            state.dragOffset = inside(input.mouse, thumb) ? input.mouse.y - thumb.y : thumbHeight / 2;
        }
        if (!input.mouseDown) state.dragging = false;
        if (state.dragging && travel > 0) {
            const float offset = std::clamp(input.mouse.y - state.dragOffset - bar.y, 0.0f, travel);
            scroll.y = -(offset / travel) * maxScrollY;
        }
    } else {
        state.dragging = false;
    }
    scroll.y = std::clamp(scroll.y, -maxScrollY, 0.0f);
    scroll.x = std::clamp(scroll.x, -maxScrollX, 0.0f);

    if (canvas != nullptr) {
        canvas->fillRect(bounds, guiStyleColor(BACKGROUND_COLOR));
        drawFrame(*canvas, bounds, border, guiStyleColor(BORDER_COLOR_NORMAL));
        if (hasVertical) {
            canvas->fillRect(bar, guiStyleColor(BASE_COLOR_DISABLED));
            const Rectangle thumb = thumbRect();
            const Color thumbColour = state.dragging              ? guiStyleColor(TEXT_COLOR_PRESSED)
                                      : inside(input.mouse, thumb) ? guiStyleColor(TEXT_COLOR_FOCUSED)
                                                                   : guiStyleColor(BORDER_COLOR_DISABLED);
            canvas->fillRect(thumb, thumbColour);
        }
    }
    return view;
}

void textBox(Canvas& canvas, const Font& font, Rectangle bounds, const char* text) {
    canvas.fillRect(bounds, guiStyleColor(BASE_COLOR_PRESSED));
    drawFrame(canvas, bounds, 1, guiStyleColor(BORDER_COLOR_PRESSED));
    const float size = static_cast<float>(font.baseSize);
    const Vector2 at{bounds.x + 4, bounds.y + (bounds.height - size) / 2};
    const Color textColour = guiStyleColor(TEXT_COLOR_PRESSED);
    const float width = canvas.drawText(font, text, at, size, 1, textColour);
    canvas.fillRect({at.x + width + 1, at.y - 2, 2, size + 4}, textColour);
}

}  // namespace platform
