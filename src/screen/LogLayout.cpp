// Kept layouts of log entries.
#include "screen/LogLayout.h"

#include <algorithm>

int measureEntryHeight(const TextPen& pen, const DynamicString& entry, float width, int shownBytes) {
    const TextPen layOutOnly{pen.font, nullptr, pen.fontSize};
    Vector2 offsets;
    drawTextNextLineSubStr(layOutOnly, entry, {0, 0, width, 1e30f}, offsets, 0, shownBytes);
    return static_cast<int>(offsets.y);
}

void LogLayoutCache::update(const TextPen& pen, const EntryLog& log, float width) {
    const std::uint64_t generation = log.generation();
    if (generation != generation_ || width != width_ || pen.fontSize != fontSize_ ||
        log.size() < bottoms_.size()) {
        bottoms_.clear();
        generation_ = generation;
        width_ = width;
        fontSize_ = pen.fontSize;
    }
    bottoms_.reserve(log.size());
    for (std::size_t i = bottoms_.size(); i < log.size(); ++i) {
        bottoms_.push_back(totalHeight() + measureEntryHeight(pen, log[i], width));
    }
}

std::size_t LogLayoutCache::firstEndingBelow(int offset) const {
    return static_cast<std::size_t>(std::upper_bound(bottoms_.begin(), bottoms_.end(), offset) -
                                    bottoms_.begin());
}
