// Rich text markup: finding tags, stripping them and recording their effects.
#include "util/DynamicString.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

void to_json(nlohmann::json& j, const TextEffectData& d) {
    j = nlohmann::json{{"textPos", d.textPos},
                       {"effectRange", d.effectRange},
                       {"effectDuration", d.effectDuration},
                       {"effectCurrentDuration", d.effectCurrentDuration},
                       {"colorValue", d.colorValue},
                       {"effectType", static_cast<std::uint32_t>(d.effectType)}};
}

void from_json(const nlohmann::json& j, TextEffectData& d) {
    j.at("textPos").get_to(d.textPos);
    j.at("effectRange").get_to(d.effectRange);
    j.at("effectDuration").get_to(d.effectDuration);
    j.at("effectCurrentDuration").get_to(d.effectCurrentDuration);
    j.at("colorValue").get_to(d.colorValue);
    d.effectType = static_cast<TextEffectType>(j.at("effectType").get<std::uint32_t>());
}

DynamicString::DynamicString(std::string text) : DynamicString(turnIntoDynamicString(std::move(text))) {}

namespace {

// Remembers the answer of the last forward search so that a scan over many candidate tag
// openings stays linear: a search from a later start reuses an earlier result that lies beyond it.
class ForwardFinder {
   public:
    ForwardFinder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}
    std::size_t from(std::size_t start) {
        if (searchedFrom_ != std::string_view::npos && start >= searchedFrom_ &&
            (found_ == std::string_view::npos || found_ >= start)) {
            return found_;
        }
        searchedFrom_ = start;
        found_ = text_.find(needle_, start);
        return found_;
    }

   private:
    std::string_view text_, needle_;
    std::size_t searchedFrom_ = std::string_view::npos;
    std::size_t found_ = std::string_view::npos;
};

class LineBreakFinder {
   public:
    explicit LineBreakFinder(std::string_view text) : text_(text) {}
    std::size_t from(std::size_t start) {
        if (searchedFrom_ != std::string_view::npos && start >= searchedFrom_ &&
            (found_ == std::string_view::npos || found_ >= start)) {
            return found_;
        }
        searchedFrom_ = start;
        found_ = text_.find_first_of("\n\r", start);
        return found_;
    }

   private:
    std::string_view text_;
    std::size_t searchedFrom_ = std::string_view::npos;
    std::size_t found_ = std::string_view::npos;
};

// Maps a byte position of a text to its position after byte ranges were cut out of it.
struct CutRanges {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // [first, last) in the old text, ascending
    std::size_t map(std::size_t pos) const {
        std::size_t removed = 0;
        for (const auto& [first, last] : ranges) {
            if (first >= pos) break;
            removed += (pos < last ? pos : last) - first;
        }
        return pos - removed;
    }
};

// Replaces each match by its inner text; records the cut byte ranges.
std::string stripMatches(std::string_view text, const std::vector<TagMatch>& matches, CutRanges& cuts) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (const TagMatch& m : matches) {
        out.append(text.substr(pos, m.start - pos));
        out.append(m.inner(text));
        cuts.ranges.emplace_back(m.start, m.innerStart);
        cuts.ranges.emplace_back(m.innerEnd, m.innerEnd + 1);
        pos = m.innerEnd + 1;
    }
    out.append(text.substr(pos));
    return out;
}

// The shared core of extraction: strips the tags, fills the record from the first one and
// reports the cut ranges so callers can re-base positions recorded earlier.
TextEffectData extractAndReportCuts(std::string& text, const TagPattern& pattern, TextEffectType effectType,
                                    CutRanges& cuts) {
    TextEffectData record = EMPTY_TEXT_EFFECT;
    const std::vector<TagMatch> matches = findTags(text, pattern);
    if (matches.empty()) return record;
    record.effectType = effectType;

    SPDLOG_DEBUG("Processing line with regex tag: {}", text);
    const TagMatch& first = matches.front();
    const std::string value(first.value(text));
    const std::string inner(first.inner(text));
    bool valueUsable = true;
    switch (record.effectType) {
        case TEXT_EFFECT_COLOR: {
            SPDLOG_DEBUG("Got color hex {}. Converting to integer value.", value);
            auto number = parseTagNumber(value, 16);
            if (number) {
                record.colorValue = *number;
            } else {
                valueUsable = false;
                SPDLOG_ERROR(
                    "Colour value \"{}\" is not a hexadecimal number that fits a 32-bit integer; "
                    "the tag is removed without effect: {}",
                    value, text);
            }
            break;
        }
        case TEXT_EFFECT_SHAKE: {
            SPDLOG_DEBUG("Got shake duration of {} seconds. Converting to integer value.", value);
            auto number = parseTagNumber(value, 10);
            if (number) {
                record.effectDuration = *number;
                record.effectCurrentDuration = 0;
            } else {
                valueUsable = false;
                SPDLOG_ERROR(
                    "Shake value \"{}\" is not a number that fits a 32-bit integer; "
                    "the tag is removed without effect: {}",
                    value, text);
            }
            break;
        }
        case TEXT_EFFECT_NONE:
            SPDLOG_DEBUG("Got no proper text effect type. Initialize text effect data properly before use.");
            break;
    }

    text = stripMatches(text, matches, cuts);
    if (!valueUsable) return EMPTY_TEXT_EFFECT;

    // Nothing before the first tag changes, so its inner text now starts where the tag started.
    record.textPos = static_cast<std::int32_t>(first.start);
    record.effectRange = static_cast<std::int32_t>(inner.size());
    SPDLOG_DEBUG("Got index of text [{}] in line as: {}", inner, record.textPos);
    SPDLOG_DEBUG("Result text effect data: {}", nlohmann::json(record).dump());
    return record;
}

}  // namespace

std::vector<TagMatch> findTags(std::string_view text, const TagPattern& pattern) {
    std::vector<TagMatch> matches;
    ForwardFinder openings(text, pattern.opening);
    ForwardFinder valueEnds(text, ")[");
    ForwardFinder closings(text, "]");
    LineBreakFinder breaks(text);

    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t start = openings.from(from);
        if (start == std::string_view::npos) break;
        const std::size_t valueStart = start + pattern.opening.size();
        const std::size_t lineEnd = breaks.from(valueStart);
        // Lazy groups: the first ")[" after the opening, then the first "]" after it. If the inner
        // text cannot be closed before a line break, no longer value can close it either.
        const std::size_t valueEnd = valueEnds.from(valueStart);
        if (valueEnd != std::string_view::npos && valueEnd < lineEnd) {
            const std::size_t innerStart = valueEnd + 2;
            const std::size_t innerEnd = closings.from(innerStart);
            if (innerEnd != std::string_view::npos && innerEnd < lineEnd) {
                matches.push_back({start, valueStart, valueEnd, innerStart, innerEnd});
                from = innerEnd + 1;
                continue;
            }
        }
        from = start + 1;
    }
    return matches;
}

std::string stripTags(std::string_view text, const std::vector<TagMatch>& matches) {
    CutRanges cuts;
    return stripMatches(text, matches, cuts);
}

std::vector<std::string> splitNarrationLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string::npos) break;
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
    return lines;
}

std::optional<std::int32_t> parseTagNumber(std::string_view value, int base) {
    const std::string s(value);  // stops at an embedded zero byte, as the C library does
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &end, base);
    if (end == begin) return std::nullopt;
    if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(parsed);
}

TextEffectData extractTextEffectData(std::string& text, const TagPattern& pattern,
                                     TextEffectType effectType) {
    CutRanges cuts;
    return extractAndReportCuts(text, pattern, effectType, cuts);
}

DynamicString turnIntoDynamicString(std::string text) {
    SPDLOG_DEBUG("Creating dynamic string for text: {}", text);
    DynamicString result;
    result.text = std::move(text);
    TextEffectData colour = extractTextEffectData(result.text, COLOUR_TAG_PATTERN, TEXT_EFFECT_COLOR);
    CutRanges shakeCuts;
    TextEffectData shake = extractAndReportCuts(result.text, SHAKE_TAG_PATTERN, TEXT_EFFECT_SHAKE, shakeCuts);
    if (colour.effectType == TEXT_EFFECT_COLOR && !shakeCuts.ranges.empty()) {
        // The colour stretch was found while shake tags were still in the text: move it to
        // where its letters are in the final text.
        const std::size_t first = shakeCuts.map(static_cast<std::size_t>(colour.textPos));
        const std::size_t last = shakeCuts.map(static_cast<std::size_t>(colour.textPos + colour.effectRange));
        colour.textPos = static_cast<std::int32_t>(first);
        colour.effectRange = static_cast<std::int32_t>(last - first);
    }
    result.effectDataVector.push_back(colour);
    result.effectDataVector.push_back(shake);
    return result;
}

DynamicString plainTextIn(std::string text, const Color& color) {
    DynamicString result;
    result.text = std::move(text);
    TextEffectData colour = EMPTY_TEXT_EFFECT;
    colour.effectType = TEXT_EFFECT_COLOR;
    colour.textPos = 0;
    colour.effectRange = static_cast<std::int32_t>(result.text.size());
    colour.colorValue =
        static_cast<std::int32_t>((std::uint32_t{color.r} << 16) | (std::uint32_t{color.g} << 8) | color.b);
    // The same two records a parsed text has: a colour, and no shake.
    result.effectDataVector = {colour, EMPTY_TEXT_EFFECT};
    return result;
}

std::string surroundWithColorTag(const std::string& text, const Color& color) {
    return fmt::format("(text-colour:0x{:02X}{:02X}{:02X})[{}]", color.r, color.g, color.b, text);
}

const TextEffectData* findColourEffect(const DynamicString& s) {
    const TextEffectData* found = nullptr;
    for (const auto& e : s.effectDataVector) {
        if (e.effectType == TEXT_EFFECT_COLOR) found = &e;
    }
    return found;
}
