// Kept layouts of log entries: each entry is laid out once for the panel's width and text size,
// so a frame finds, draws and hit-tests the visible entries without laying out the history again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "screen/TextLayout.h"
#include "screen/TextRenderer.h"
#include "util/DynamicString.h"
#include "util/EntryLog.h"

class RevealLayout;

// The layouts of the first entries of a log that only grows until it is emptied (the history,
// the narration, the action log).
class LogLayoutCache {
   public:
    // Lays out the entries before `count` (all of them by default) added since the last call. A
    // new generation of the log (it was emptied or changed other than by an append), fewer
    // entries, another font, width or text size drops what was kept. An entry that `revealed`
    // holds in part (it was being revealed and now shows whole) goes on from that layout.
    void update(const TextPen& pen, const EntryLog& log, float width,
                std::size_t count = std::numeric_limits<std::size_t>::max(),
                RevealLayout* revealed = nullptr);
    // Drops every kept layout.
    void clear();
    std::size_t size() const { return layouts_.size(); }
    const TextLayout& layout(std::size_t i) const { return layouts_[i]; }
    // Offset of entry i's top from the log's start; for an entry not laid out (yet, or any more:
    // the log grew, or the layouts were dropped), the bottom of the last one laid out.
    int top(std::size_t i) const {
        return i == 0 || bottoms_.empty() ? 0 : bottoms_[std::min(i, bottoms_.size()) - 1];
    }
    int totalHeight() const { return bottoms_.empty() ? 0 : bottoms_.back(); }
    // The first entry whose bottom lies below `offset` (the entry count when none does).
    std::size_t firstEndingBelow(int offset) const;
    // How many entries were laid out since the cache was made: the work kept layouts save.
    std::uint64_t entriesLaidOut() const { return entriesLaidOut_; }

   private:
    std::vector<TextLayout> layouts_;
    std::vector<int> bottoms_;  // running sums of the heights
    std::uint64_t generation_ = 0;
    const platform::Font* font_ = nullptr;
    float width_ = -1;
    float fontSize_ = -1;
    std::uint64_t entriesLaidOut_ = 0;
};

// The layout of the narration entry being revealed: laid out when it starts to show, then only
// its last line again as more of it shows; anew for another entry, font, width or text size.
class RevealLayout {
   public:
    // Keeps the layout of the first `shownBytes` bytes of entry `index` of `log`.
    void update(const TextPen& pen, const EntryLog& log, std::size_t index, int shownBytes, float width);
    void clear() { kept_ = false; }
    // Whether it holds entry `index` of `log`, laid out with the pen's font and size at `width`.
    bool holds(const TextPen& pen, const EntryLog& log, std::size_t index, float width) const {
        return kept_ && generation_ == log.generation() && index_ == index &&
               layout_.madeFor(pen.font, pen.fontSize, width);
    }
    // Hands the layout over (to the log's layouts, once the entry shows whole).
    TextLayout take() {
        kept_ = false;
        return std::move(layout_);
    }
    bool has() const { return kept_; }
    const TextLayout& layout() const { return layout_; }
    int height() const { return kept_ ? layout_.height() : 0; }
    // How many times an entry was laid out from its start since this was made.
    std::uint64_t entriesLaidOut() const { return entriesLaidOut_; }

   private:
    TextLayout layout_;
    bool kept_ = false;
    std::uint64_t generation_ = 0;
    std::size_t index_ = 0;
    std::uint64_t entriesLaidOut_ = 0;
};
