#include "util/Palette.h"

#include <cmath>

const Theme LIGHT_THEME{"light",
                        {245, 245, 245, 255},
                        {255, 255, 255, 255},
                        {0, 0, 0, 255},
                        {173, 214, 255, 255},
                        {255, 255, 255, 255},
                        {54, 139, 175, 255},
                        {118, 118, 118, 255},
                        {230, 233, 233, 255}};
const Theme DARK_THEME{"dark",
                       {18, 18, 18, 255},
                       {30, 30, 30, 255},
                       {230, 230, 230, 255},
                       {38, 79, 120, 255},
                       {30, 30, 30, 255},
                       {120, 180, 220, 255},
                       {150, 150, 150, 255},
                       {50, 50, 50, 255}};

namespace {

double linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Color c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

std::uint8_t mix(std::uint8_t from, double to, double t) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
}

// `colour` moved a share `t` of the way to black (toward = 0) or white (toward = 255).
Color toward(Color colour, double target, double t) {
    return {mix(colour.r, target, t), mix(colour.g, target, t), mix(colour.b, target, t), colour.a};
}

// The least share of the way toward `target` at which `enough` holds (found by halving: the
// contrast grows steadily along the way).
template <typename Enough>
Color leastMove(Color colour, double target, Enough enough) {
    if (enough(colour)) return colour;
    double low = 0;
    double high = 1;
    for (int i = 0; i < 20; ++i) {
        const double middle = (low + high) / 2;
        (enough(toward(colour, target, middle)) ? high : low) = middle;
    }
    return toward(colour, target, high);
}

}  // namespace

double contrastRatio(Color a, Color b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color readableOn(Color colour, Color background, double minimum) {
    // Away from the background: darker on a light one, lighter on a dark one.
    const double target = luminance(background) > 0.18 ? 0 : 255;
    return leastMove(colour, target, [&](Color c) { return contrastRatio(c, background) >= minimum; });
}

Color readableOnAnyBackground(Color colour) {
    constexpr Color black{0, 0, 0, 255};
    constexpr Color white{255, 255, 255, 255};
    const auto both = [&](Color c) {
        return contrastRatio(c, black) >= MIN_CONTRAST && contrastRatio(c, white) >= MIN_CONTRAST;
    };
    if (both(colour)) return colour;
    // Too light for white: darken; too dark for black: lighten, each only as far as needed.
    const bool tooLight = contrastRatio(colour, white) < MIN_CONTRAST;
    return leastMove(colour, tooLight ? 0 : 255, [&](Color c) {
        return tooLight ? contrastRatio(c, white) >= MIN_CONTRAST : contrastRatio(c, black) >= MIN_CONTRAST;
    });
}

const Theme* themeNamed(std::string_view name) {
    if (name == LIGHT_THEME.name) return &LIGHT_THEME;
    if (name == DARK_THEME.name) return &DARK_THEME;
    return nullptr;
}
