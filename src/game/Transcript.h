// What the player sees of a game, in order: the history (earlier places and what was done
// there), the current place's narration as far as the reveal has gone, and the replies since the
// last move once the narration is told. Every front end (the window's frame and its selection,
// the text modes' printer and screen, the page) reads the game's text through this one view, so
// they agree on what shows and when.
#pragma once

#include <cstddef>
#include <vector>

#include "util/DynamicString.h"
#include "util/EntryLog.h"

class Game;

// Where a shown entry comes from.
enum class TranscriptPart { HISTORY, NARRATION, REPLIES };

class TranscriptView {
   public:
    explicit TranscriptView(const Game& game);

    const EntryLog& history() const { return *history_; }
    const EntryLog& narration() const { return *narration_; }
    // The narration's entries shown whole: all before the one being revealed, and that one too
    // once every character of it shows.
    std::size_t wholeNarration() const { return wholeNarration_; }
    // The narration entry being revealed, null when none is (all shown entries are whole).
    const DynamicString* revealing() const { return revealing_; }
    // How many bytes of the revealed entry show.
    std::size_t revealedBytes() const { return revealedBytes_; }
    // Whether the replies show: once the last narration entry shows whole.
    bool repliesShown() const { return replies_ != nullptr; }
    // The replies since the last move (empty while the narration is told).
    const EntryLog& replies() const;

    // The entries after the history, in order: the whole narration entries, the one being
    // revealed, then the replies.
    std::size_t entriesAfterHistory() const;
    // The list a part of the transcript is in.
    const EntryLog& list(TranscriptPart part) const {
        return part == TranscriptPart::HISTORY     ? *history_
               : part == TranscriptPart::NARRATION ? *narration_
                                                   : replies();
    }

    // Calls visit(entry, shownBytes, part, indexInPart) for every shown entry in order, from the
    // history's entry `fromHistory` on (the entries after the history are always visited), until
    // visit returns true.
    template <typename Visit>
    void visit(Visit visitEntry, std::size_t fromHistory = 0) const {
        for (std::size_t i = fromHistory; i < history_->size(); ++i)
            if (visitEntry((*history_)[i], (*history_)[i].text.size(), TranscriptPart::HISTORY, i)) return;
        for (std::size_t i = 0; i < wholeNarration_; ++i)
            if (visitEntry((*narration_)[i], (*narration_)[i].text.size(), TranscriptPart::NARRATION, i))
                return;
        if (revealing_ != nullptr &&
            visitEntry(*revealing_, revealedBytes_, TranscriptPart::NARRATION, wholeNarration_))
            return;
        if (replies_ == nullptr) return;
        for (std::size_t i = 0; i < replies_->size(); ++i)
            if (visitEntry((*replies_)[i], (*replies_)[i].text.size(), TranscriptPart::REPLIES, i)) return;
    }

   private:
    const EntryLog* history_;
    const EntryLog* narration_;
    std::size_t wholeNarration_ = 0;
    const DynamicString* revealing_ = nullptr;
    std::size_t revealedBytes_ = 0;
    const EntryLog* replies_ = nullptr;
};

// Everything the player sees, in order, as whole entries (the one being revealed as far as it
// shows).
std::vector<DynamicString> shownText(const Game& game);
