// The letters that name the entries of a list the player picks from by typing: the items of the
// inventory and the options of a forced choice. The first 26 entries are a to z; after z come
// two letters, aa to zz, then three (as spreadsheet columns count), so every letter typed is a
// plain lower-case word and no entry is ever named by a punctuation mark or a control byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The letters of entry `index` (0 gives "a", 25 "z", 26 "aa", 701 "zz", 702 "aaa").
inline std::string letterLabel(std::size_t index) {
    std::string label;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) {
        label.insert(label.begin(), static_cast<char>('a' + (n - 1) % 26));
    }
    return label;
}

// The entry named by `label`, when it is such a name: one to eight letters a to z (eight letters
// reach far beyond any list the game can hold, and keep the count inside 64 bits).
inline std::optional<std::size_t> indexOfLetterLabel(std::string_view label) {
    if (label.empty() || label.size() > 8) return std::nullopt;
    std::size_t n = 0;
    for (const char c : label) {
        if (c < 'a' || c > 'z') return std::nullopt;
        n = n * 26 + static_cast<std::size_t>(c - 'a' + 1);
    }
    return n - 1;
}

// The letters of the first `count` entries as a reader would say them: "a", "a or b",
// "a, b or c"; a long run is given by its ends ("a to ad").
inline std::string lettersOnOffer(std::size_t count) {
    if (count == 0) return "";
    if (count > 6) return "a to " + letterLabel(count - 1);
    std::string text = "a";
    for (std::size_t i = 1; i < count; ++i) text += (i + 1 == count ? " or " : ", ") + letterLabel(i);
    return text;
}
