// A quick fingerprint of bytes: FNV-1a with 64 bits. It tells one story file (or one path) from
// another; it is no defence against someone forging a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// The 16 lower-case hex digits of a 64-bit value.
inline std::string hex64(std::uint64_t value) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = DIGITS[value & 0xF];
    return text;
}
