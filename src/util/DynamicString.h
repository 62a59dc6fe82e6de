// Rich text: colour and shake markup turned into display text plus effect records.
//
//   (text-colour:0x00FF00)[Game over]   draws "Game over" in green
//   (shake-text:2)[Boo]                 marks "Boo" as shaking (recorded, not drawn)
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/Color.h"

enum TextEffectType : std::uint32_t {
    TEXT_EFFECT_COLOR = 0,
    TEXT_EFFECT_SHAKE = 1,
    TEXT_EFFECT_NONE = 2,
};

struct TextEffectData {
    std::int32_t textPos;
    std::int32_t effectRange;
    std::int32_t effectDuration;
    std::int32_t effectCurrentDuration;
    std::int32_t colorValue;
    TextEffectType effectType;
    bool operator==(const TextEffectData&) const = default;
};

inline constexpr TextEffectData EMPTY_TEXT_EFFECT{0, 0, -1, -1, 0, TEXT_EFFECT_NONE};

void to_json(nlohmann::json& j, const TextEffectData& d);
void from_json(const nlohmann::json& j, TextEffectData& d);

struct DynamicString {
    std::vector<TextEffectData> effectDataVector;
    std::string text;

    DynamicString() = default;
    // Parses the markup of `text`, exactly as turnIntoDynamicString does.
    DynamicString(std::string text);  // NOLINT(google-explicit-constructor): lines are built from text
    bool operator==(const DynamicString&) const = default;
};

// A tag kind: "(" + name + ":" value ")[" inner "]". Value and inner text are the shortest that
// complete the tag, and neither may hold a line feed or carriage return. This finds the same
// tags as the patterns \(text-colour:(.*?)\)\[(.*?)\] and \(shake-text:(.*?)\)\[(.*?)\] in
// ECMAScript regular expressions, in linear time and without recursion, so a tagged line of any
// length is safe.
struct TagPattern {
    std::string_view opening;  // "(text-colour:" or "(shake-text:"
};

inline constexpr TagPattern COLOUR_TAG_PATTERN{"(text-colour:"};
inline constexpr TagPattern SHAKE_TAG_PATTERN{"(shake-text:"};

// One tag found in a text: byte offsets of the tag, its value and its inner text.
struct TagMatch {
    std::size_t start;       // the "(" that opens the tag
    std::size_t valueStart;  // first byte of the value
    std::size_t valueEnd;    // the ")" of ")["
    std::size_t innerStart;  // first byte of the inner text
    std::size_t innerEnd;    // the closing "]"; the tag ends one byte later
    std::string_view value(std::string_view text) const {
        return text.substr(valueStart, valueEnd - valueStart);
    }
    std::string_view inner(std::string_view text) const {
        return text.substr(innerStart, innerEnd - innerStart);
    }
};

// Finds every tag of `pattern` in `text`, leftmost first, without overlaps.
std::vector<TagMatch> findTags(std::string_view text, const TagPattern& pattern);

// `text` with each of `matches` (found in it by findTags) replaced by its inner text.
std::string stripTags(std::string_view text, const std::vector<TagMatch>& matches);

// The lines of a narration text, each shown as a text of its own: split at line feeds; the piece
// after the last line feed counts only when it holds something, and a text without any line
// feed is one line, even when empty.
std::vector<std::string> splitNarrationLines(const std::string& text);

DynamicString turnIntoDynamicString(std::string text);

// A text shown as it is, without reading markup, wholly in `color` (the echo of a typed line).
DynamicString plainTextIn(std::string text, const Color& color);

// Strips the tags of `pattern` from `text` and returns the record of the first one; returns
// EMPTY_TEXT_EFFECT and leaves `text` alone when there is none.
TextEffectData extractTextEffectData(std::string& text, const TagPattern& pattern, TextEffectType effectType);

// "(text-colour:0xRRGGBB)[text]"; the alpha of `color` is not written.
std::string surroundWithColorTag(const std::string& text, const Color& color);

// The colour effect of a string (the last colour record), if it has one.
const TextEffectData* findColourEffect(const DynamicString& s);

// Reads a tag value as std::stoi would with `base`, without throwing: empty when it holds no
// number or the number does not fit a signed 32-bit integer.
std::optional<std::int32_t> parseTagNumber(std::string_view value, int base);
