// An RGBA colour and the named colours the game uses.
#pragma once
#include <cstdint>

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color&) const = default;
};

inline constexpr Color GREEN{0, 228, 48, 255};
inline constexpr Color RED{230, 41, 55, 255};
inline constexpr Color GRAY{130, 130, 130, 255};
inline constexpr Color BROWN{127, 106, 79, 255};
inline constexpr Color BLACK{0, 0, 0, 255};
inline constexpr Color WHITE{255, 255, 255, 255};
inline constexpr Color RAYWHITE{245, 245, 245, 255};
