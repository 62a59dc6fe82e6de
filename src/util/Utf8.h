// UTF-8 as the text drawing and typing need it: decoding (a malformed or cut-off sequence reads
// as '?'), and keeping only printable characters.
#pragma once

#include <string>
#include <string_view>

// Decodes the character that starts at byte `i` of `text`; `bytes` receives its length. A byte
// that does not start a complete, well-formed sequence gives '?' (0x3F) and a length of 1.
inline int decodeCodepoint(std::string_view text, std::size_t i, int& bytes) {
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
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) return '?';
        bytes = 3;
        return static_cast<int>(((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (at(2) & 0x3Fu));
    }
    if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
        const unsigned second = at(1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) return '?';
        bytes = 4;
        return static_cast<int>(((lead & 0x07u) << 18) | ((second & 0x3Fu) << 12) | ((at(2) & 0x3Fu) << 6) |
                                (at(3) & 0x3Fu));
    }
    return '?';
}

// Whether the character `codepoint` is a control character (C0, DEL or C1).
inline bool isControlCharacter(int codepoint) {
    return codepoint < 0x20 || (codepoint >= 0x7F && codepoint <= 0x9F);
}

// `text` without its control characters and without bytes that do not start a well-formed
// UTF-8 sequence.
inline std::string printableText(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        int bytes = 1;
        const int codepoint = decodeCodepoint(text, i, bytes);
        const bool malformed = codepoint == '?' && text[i] != '?';
        if (!malformed && !isControlCharacter(codepoint))
            kept.append(text.substr(i, static_cast<std::size_t>(bytes)));
        i += static_cast<std::size_t>(bytes);
    }
    return kept;
}
