// Trimming and upper-casing ASCII text, as the "C" locale does: white space is space, tab, line
// feed, vertical tab, form feed and carriage return; only a to z change case; other bytes (UTF-8
// included) are left alone. Plain loops, so no locale library is linked.
#pragma once

#include <string>
#include <string_view>

inline bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// `text` without the white space at its start and end.
inline std::string trimmedAscii(std::string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && isAsciiSpace(text[start])) ++start;
    while (end > start && isAsciiSpace(text[end - 1])) --end;
    return std::string(text.substr(start, end - start));
}

inline std::string upperCasedAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}
