// Kept layouts of log entries: each entry's height is computed once for the panel's width, so a
// frame finds and draws the visible entries without laying out the whole history again.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "screen/TextRenderer.h"
#include "util/DynamicString.h"
#include "util/EntryLog.h"

// The height (in pixels) of an entry (its bytes before `shownBytes`) drawn word-wrapped at `width`
// with `pen`'s font and size, without drawing it.
int measureEntryHeight(const TextPen& pen, const DynamicString& entry, float width,
                       int shownBytes = std::numeric_limits<int>::max());

// Heights of the entries of a log that only grows until it is emptied (the history, the action log).
class LogLayoutCache {
   public:
    // Lays out the entries added since the last call. A new generation of the log (it was emptied
    // or changed other than by an append), another width or another text size drops what was kept.
    void update(const TextPen& pen, const EntryLog& log, float width);
    // Offset of entry i's top from the log's start.
    int top(std::size_t i) const { return i == 0 ? 0 : bottoms_[i - 1]; }
    int totalHeight() const { return bottoms_.empty() ? 0 : bottoms_.back(); }
    // The first entry whose bottom lies below `offset` (the entry count when none does).
    std::size_t firstEndingBelow(int offset) const;

   private:
    std::vector<int> bottoms_;  // running sums of the heights
    std::uint64_t generation_ = 0;
    float width_ = -1;
    float fontSize_ = -1;
};
