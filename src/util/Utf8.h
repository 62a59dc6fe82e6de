// UTF-8 as the text drawing and typing need it: decoding (a malformed or cut-off sequence reads
// as '?' when drawn), and cleaning text that comes from outside (typed lines, story text on a
// terminal): only whole, well-formed characters, and no control characters.
#pragma once

#include <string>
#include <string_view>

// Decodes the character that starts at byte `i` of `text`; `bytes` receives its length. Returns
// -1 and a length of 1 when the byte does not start a complete, well-formed sequence (overlong
// forms, surrogates and values above U+10FFFF are malformed).
inline int decodeUtf8(std::string_view text, std::size_t i, int& bytes) {
    auto at = [&](std::size_t k) -> unsigned {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    auto continuation = [&](std::size_t k) { return (at(k) & 0xC0u) == 0x80u; };
    const unsigned lead = at(0);
    bytes = 1;
    if (lead < 0x80) return static_cast<int>(lead);
    if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) {
        bytes = 2;
        return static_cast<int>(((lead & 0x1Fu) << 6) | (at(1) & 0x3Fu));
    }
    if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
        const unsigned second = at(1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) return -1;
        bytes = 3;
        return static_cast<int>(((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (at(2) & 0x3Fu));
    }
    if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
        const unsigned second = at(1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) return -1;
        bytes = 4;
        return static_cast<int>(((lead & 0x07u) << 18) | ((second & 0x3Fu) << 12) | ((at(2) & 0x3Fu) << 6) |
                                (at(3) & 0x3Fu));
    }
    return -1;
}

// The same, for drawing: a malformed byte gives '?' (0x3F) and a length of 1.
inline int decodeCodepoint(std::string_view text, std::size_t i, int& bytes) {
    const int codepoint = decodeUtf8(text, i, bytes);
    return codepoint < 0 ? '?' : codepoint;
}

// C0 controls (U+0000 to U+001F, line feed and tab included), DEL and the C1 controls (U+0080 to
// U+009F): the characters a terminal may act on instead of showing.
inline bool isControlCharacter(int codepoint) {
    return codepoint < 0x20 || (codepoint >= 0x7F && codepoint <= 0x9F);
}

inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";  // U+FFFD

// What becomes of a control character, and of a byte that starts no well-formed character, when
// text is cleaned.
enum class ControlCharacters { DROP, REPLACE };
enum class MalformedBytes { DROP, REPLACE };

// `text` as whole, well-formed characters: each byte that starts no well-formed character becomes
// U+FFFD (or is dropped), and each control character is dropped or replaced by U+FFFD; line feeds
// stay when `keepLineFeeds`. Runs in one pass over the text.
inline std::string cleanText(std::string_view text, ControlCharacters controls, bool keepLineFeeds,
                             MalformedBytes malformed = MalformedBytes::REPLACE) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        int bytes = 1;
        const int codepoint = decodeUtf8(text, i, bytes);
        if (codepoint < 0) {
            if (malformed == MalformedBytes::REPLACE) out += REPLACEMENT_CHARACTER;
        } else if (isControlCharacter(codepoint) && !(keepLineFeeds && codepoint == '\n')) {
            if (controls == ControlCharacters::REPLACE) out += REPLACEMENT_CHARACTER;
        } else {
            out.append(text.substr(i, static_cast<std::size_t>(bytes)));
        }
        i += static_cast<std::size_t>(bytes);
    }
    return out;
}

// The first control character of `text` other than a line feed, or -1 when it has none
// (malformed bytes are skipped).
inline int firstControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        int bytes = 1;
        const int codepoint = decodeUtf8(text, i, bytes);
        if (codepoint >= 0 && codepoint != '\n' && isControlCharacter(codepoint)) return codepoint;
        i += static_cast<std::size_t>(bytes);
    }
    return -1;
}

// `text` without its control characters and without bytes that start no well-formed character:
// what may enter the input box.
inline std::string printableText(std::string_view text) {
    return cleanText(text, ControlCharacters::DROP, false, MalformedBytes::DROP);
}
