// Kept layouts of log entries.
#include "screen/LogLayout.h"

#include <algorithm>

void LogLayoutCache::update(const TextPen& pen, const EntryLog& log, float width, std::size_t count,
                            RevealLayout* revealed) {
    // Clamps the default (the maximum size_t) to the log's size, so `count` never indexes past the
    // log.
    count = std::min(count, log.size());
    const std::uint64_t generation = log.generation();
    // A shorter `count` than what is kept also clears: layouts are never dropped from the end, so
    // with 5 kept and count 3 all are dropped and 3 laid out anew.
    if (generation != generation_ || pen.font != font_ || width != width_ || pen.fontSize != fontSize_ ||
        count < layouts_.size()) {
        clear();
        generation_ = generation;
        font_ = pen.font;
        width_ = width;
        fontSize_ = pen.fontSize;
    }
    // With no font nothing is laid out; font_ stays null, so the next call with a font lays
    // everything out again.
    if (pen.font == nullptr) return;
    layouts_.reserve(count);
    bottoms_.reserve(count);
    // Starts after the last kept layout, so only entries added since the last call are laid out.
    for (std::size_t i = layouts_.size(); i < count; ++i) {
        if (revealed != nullptr && revealed->holds(pen, log, i, width)) {
            layouts_.push_back(revealed->take());
            // A taken layout goes on from its last line rather than from the entry's start, so it
            // does not add to entriesLaidOut_.
            layouts_.back().reveal(log[i], TextLayout::ALL_BYTES);
        } else {
            layouts_.emplace_back(*pen.font, pen.fontSize, log[i], width);
            ++entriesLaidOut_;
        }
        // totalHeight() still reads the previous bottom here: heights 20 then 30 give bottoms 20
        // and 50.
        bottoms_.push_back(totalHeight() + layouts_.back().height());
    }
}

void LogLayoutCache::clear() {
    layouts_.clear();
    bottoms_.clear();
    generation_ = 0;
    font_ = nullptr;
}

// upper_bound finds the first bottom strictly greater than `offset`: with bottoms 20 and 50,
// offset 20 gives 1, and 60 gives 2.
std::size_t LogLayoutCache::firstEndingBelow(int offset) const {
    return static_cast<std::size_t>(std::upper_bound(bottoms_.begin(), bottoms_.end(), offset) -
                                    bottoms_.begin());
}

void RevealLayout::update(const TextPen& pen, const EntryLog& log, std::size_t index, int shownBytes,
                          float width) {
    if (pen.font == nullptr || index >= log.size()) {
        clear();
        return;
    }
    if (kept_ && generation_ == log.generation() && index_ == index &&
        layout_.madeFor(pen.font, pen.fontSize, width)) {
        layout_.reveal(log[index], shownBytes);
        return;
    }
    // Any other case lays the entry out from its start, and this counts as one entry laid out.
    layout_ = TextLayout(*pen.font, pen.fontSize, log[index], width, shownBytes);
    kept_ = true;
    generation_ = log.generation();
    index_ = index;
    ++entriesLaidOut_;
}
