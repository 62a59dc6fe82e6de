// Kept layouts of log entries.
#include "main/LogLayout.h"

#include <algorithm>

#include "main/TextRenderer.h"

// Lays the entry out without drawing by clearing textCanvas for the call to drawTextNextLine, then
// putting the canvas back. The rectangle's 1e30 height leaves room for every wrapped line, and
// offsets.y is the height used.
int measureEntryHeight(const DynamicString& entry, float width) {
    platform::Canvas* const canvas = textCanvas;
    textCanvas = nullptr;  // lay out only
    Vector2 offsets;
    drawTextNextLine(entry, {0, 0, width, 1e30f}, offsets);
    textCanvas = canvas;
    return static_cast<int>(offsets.y);
}

void LogLayoutCache::update(const std::vector<DynamicString>& log, std::uint64_t generation, float width) {
    // A log shorter than what was kept means entries were removed, so the running sums no longer
    // fit and every entry is measured again from entry 0.
    if (generation != generation_ || width != width_ || log.size() < bottoms_.size()) {
        bottoms_.clear();
        generation_ = generation;
        width_ = width;
    }
    bottoms_.reserve(log.size());
    for (std::size_t i = bottoms_.size(); i < log.size(); ++i) {
        // Each bottom is the previous total plus this entry's height. For example, heights 20 and
        // 35 give bottoms 20 and 55.
        bottoms_.push_back(totalHeight() + measureEntryHeight(log[i], width));
    }
}

std::size_t LogLayoutCache::firstEndingBelow(int offset) const {
    // upper_bound returns the first bottom strictly greater than offset. With bottoms 20 and 55,
    // offset 20 gives 1, because entry 0 ends exactly at 20 and so does not reach below it.
    return static_cast<std::size_t>(std::upper_bound(bottoms_.begin(), bottoms_.end(), offset) - bottoms_.begin());
}
