// The input box's line: what the player is typing, with a caret, before Enter hands it to the
// game; the lines entered before, walked with Up and Down; and what each key asks of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

inline constexpr std::size_t TEXT_INPUT_MAX_TEXT = 79;
// How many entered lines the history keeps (in memory and in its file).
inline constexpr std::size_t HISTORY_LINES_KEPT = 200;

// The lines entered before, oldest first, and a walk through them that keeps the line being
// edited: Up from the line in progress goes to the newest line, Down past the newest brings the
// line in progress back.
class CommandHistory {
   public:
    CommandHistory() = default;
    // Starts with `lines` (oldest first), of which the last HISTORY_LINES_KEPT are kept.
    explicit CommandHistory(std::vector<std::string> lines);
    // Adds an entered line and ends the walk. Empty lines and a repeat of the newest are not added.
    void record(const std::string& line);
    // The line before the one shown; `current` is the box's text, kept when the walk starts.
    // Nothing when the walk is at the oldest line.
    std::optional<std::string> older(const std::string& current);
    // The line after the one shown, or the line in progress after the newest; nothing when the
    // walk is not under way.
    std::optional<std::string> newer();
    const std::vector<std::string>& lines() const { return lines_; }
    // Counts the changes to the lines, so that their file is written only when they changed.
    std::uint64_t changes() const { return changes_; }

   private:
    std::vector<std::string> lines_;
    std::size_t position_ = 0;  // the line shown; lines_.size() is the line in progress
    std::string inProgress_;
    std::uint64_t changes_ = 0;
};

// What a key does to the line. SUBMIT and COPY are for the frame (the game takes the line, the
// panel's selection goes to the clipboard); the others edit the box.
enum class EditCommand {
    NONE,
    INSERT,
    LEFT,
    RIGHT,
    HOME,
    END,
    BACKSPACE,
    DELETE_AT_CARET,
    CLEAR_LINE,
    DELETE_WORD,
    OLDER,
    NEWER,
    PASTE,
    PASTE_SELECTION,  // the primary selection (the middle button), as PASTE the clipboard
    COPY,
    SUBMIT
};

// The command of a key: typed text inserts, Enter submits, the arrows, Home and End move (Ctrl+A
// and Ctrl+E too), Up and Down walk the history, Backspace and Delete delete, Ctrl+U clears the
// line, Ctrl+W (and Ctrl+Backspace) deletes the word before the caret, Ctrl+C (with or without
// Shift) and Ctrl+Insert copy, Ctrl+V and Shift+Insert paste the clipboard, the middle button
// pastes the primary selection.
EditCommand editCommandFor(const platform::InputEvent& key);

class InputBox {
   public:
    // The text typed so far: at most TEXT_INPUT_MAX_TEXT bytes of printable UTF-8.
    const std::string& text() const { return text_; }
    // The caret's byte offset in the text; always at the start of a character.
    std::size_t caret() const { return caret_; }
    // The line as the game reads it: the text without spaces at either end.
    std::string line() const;
    void clear();
    // Replaces the text (as far as it fits) and puts the caret at its end.
    void setText(std::string_view text);

    // Inserts typed text at the caret, whole characters only: control characters and malformed
    // bytes never enter, spaces typed into an empty box are not added (a held space bar cannot
    // fill it), and characters that would take the text past TEXT_INPUT_MAX_TEXT bytes are
    // refused. Returns false when something was refused.
    bool insert(std::string_view typed);
    // Inserts the first line of `clipboard` as typed text. Returns false when it was cut.
    bool paste(std::string_view clipboard);
    void left();
    void right();
    void home() { caret_ = 0; }
    void end() { caret_ = text_.size(); }
    void backspace();
    void deleteAtCaret();
    void deleteWordBefore();

    // Applies an editing command; `text` is what INSERT inserts and PASTE (or PASTE_SELECTION)
    // pastes. Returns false
    // when something typed or pasted was refused for want of room.
    bool apply(EditCommand command, std::string_view text, CommandHistory& history);

   private:
    std::string text_;
    std::size_t caret_ = 0;
};
