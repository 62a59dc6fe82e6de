// Kept layouts of log entries: each entry's height is computed once for the panel's width, so a
// frame finds and draws the visible entries without laying out the whole history again.
#pragma once

#include <cstdint>
#include <vector>

#include "util/DynamicString.h"

// The height (in pixels) of an entry drawn word-wrapped at `width`, without drawing it.
int measureEntryHeight(const DynamicString& entry, float width);

// Heights of the entries of a log that only grows until it is emptied (the history, the action log).
class LogLayoutCache {
public:
    // Lays out the entries added since the last call. A new `generation` (the log was emptied),
    // a shorter log or another width drops what was kept.
    void update(const std::vector<DynamicString>& log, std::uint64_t generation, float width);
    // Offset of entry i's top from the log's start, and of its bottom.
    int top(std::size_t i) const { return i == 0 ? 0 : bottoms_[i - 1]; }
    int bottom(std::size_t i) const { return bottoms_[i]; }
    int totalHeight() const { return bottoms_.empty() ? 0 : bottoms_.back(); }
    std::size_t size() const { return bottoms_.size(); }
    // The first entry whose bottom lies below `offset` (size() when none does).
    std::size_t firstEndingBelow(int offset) const;

private:
    std::vector<int> bottoms_;  // running sums of the heights
    std::uint64_t generation_ = 0;
    float width_ = -1;
};
