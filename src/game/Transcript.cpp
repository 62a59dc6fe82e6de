// What the player sees of a game, in order.
#include "game/Transcript.h"

#include <algorithm>

#include "game/Game.h"

// The view keeps pointers into the game's logs rather than copies, so it reads whatever those logs
// hold at each call and should not be kept past a change to them.
TranscriptView::TranscriptView(const Game& game)
    : history_(&game.totalLog), narration_(&game.currentLocation.narrativeInDynamicStrings) {
    const auto& narration = *narration_;
    // Clamping makes an index past the end mean that every narration entry shows whole and none is
    // being revealed. For example, three entries with index 5 give wholeNarration_ 3 and
    // revealing_ null.
    const std::size_t index = std::min(game.currentLocation.currentAnimatedStringIndex, narration.size());
    wholeNarration_ = index;
    if (index < narration.size()) {
        // A negative count of revealed characters is taken as zero.
        const auto revealed = static_cast<std::size_t>(std::max(game.revealedCharacters(), 0));
        // An entry whose bytes are all revealed counts as whole rather than revealing. For
        // example, a 10-byte entry with 10 revealed raises wholeNarration_ to index + 1.
        if (revealed >= narration[index].text.size()) {
            ++wholeNarration_;
        } else {
            revealing_ = &narration[index];
            revealedBytes_ = revealed;
        }
    }
    // Replies stay hidden until the narration is complete, and replies() then returns an empty
    // log.
    if (game.narrationComplete()) replies_ = &game.playerActionLog();
}

const EntryLog& TranscriptView::replies() const {
    // A static empty log gives callers a reference that stays valid while the replies are hidden.
    static const EntryLog none;
    return replies_ != nullptr ? *replies_ : none;
}

std::size_t TranscriptView::entriesAfterHistory() const {
    return wholeNarration_ + (revealing_ != nullptr ? 1 : 0) + replies().size();
}

std::vector<DynamicString> shownText(const Game& game) {
    std::vector<DynamicString> entries;
    TranscriptView(game).visit(
        [&](const DynamicString& entry, std::size_t shown, TranscriptPart, std::size_t) {
            if (shown >= entry.text.size()) {
                entries.push_back(entry);
            } else {
                // A partly revealed entry becomes a new entry built from its first `shown` bytes.
                // For example, 4 shown of "Hello" gives "Hell".
                entries.emplace_back(entry.text.substr(0, shown));
            }
            // Returning false never stops the visit, so every shown entry is collected.
            return false;
        });
    return entries;
}
