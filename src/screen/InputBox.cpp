// Editing the input box's line, the history of entered lines, and the keys that do both.
#include "screen/InputBox.h"

#include "util/Utf8.h"

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; the caret moves skip them so it always lands on
// a character's first byte.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Only the ASCII space separates words for Ctrl+W, the same character that line() trims.
bool isSpace(char c) {
    return c == ' ';
}

}  // namespace

// ---- CommandHistory ----

CommandHistory::CommandHistory(std::vector<std::string> lines) : lines_(std::move(lines)) {
    // Keeps the newest lines: with 250 given, the first 50 are erased and the last 200 stay.
    if (lines_.size() > HISTORY_LINES_KEPT)
        lines_.erase(lines_.begin(), lines_.end() - static_cast<std::ptrdiff_t>(HISTORY_LINES_KEPT));
    // A walk starts at the line in progress, one past the newest.
    position_ = lines_.size();
}

void CommandHistory::record(const std::string& line) {
    // The change counter moves only when a line is really added, so an empty or repeated entry
    // does not cause a rewrite of the history's file.
    if (!line.empty() && (lines_.empty() || lines_.back() != line)) {
        lines_.push_back(line);
        if (lines_.size() > HISTORY_LINES_KEPT) lines_.erase(lines_.begin());
        ++changes_;
    }
    // Any entry, even one not added, ends the walk and forgets the saved line in progress.
    position_ = lines_.size();
    inProgress_.clear();
}

std::optional<std::string> CommandHistory::older(const std::string& current) {
    if (position_ == 0) return std::nullopt;
    // The box's text is saved only when the walk leaves the line in progress; later steps must not
    // overwrite it with a recalled line.
    if (position_ == lines_.size()) inProgress_ = current;
    // Pre-decrement: with 3 lines and position 3, this returns lines_[2], the newest, and leaves
    // position at 2.
    return lines_[--position_];
}

std::optional<std::string> CommandHistory::newer() {
    if (position_ >= lines_.size()) return std::nullopt;
    ++position_;
    // Stepping past the newest gives back the saved text; inProgress_ stays set, so Up then Down
    // again restores it once more.
    return position_ == lines_.size() ? inProgress_ : lines_[position_];
}

// ---- Keys ----

EditCommand editCommandFor(const platform::InputEvent& key) {
    using platform::InputKey;
    switch (key.key) {
        case InputKey::TEXT:
            return EditCommand::INSERT;
        case InputKey::ENTER:
            return EditCommand::SUBMIT;
        case InputKey::BACKSPACE:
            return key.ctrl ? EditCommand::DELETE_WORD : EditCommand::BACKSPACE;
        case InputKey::DELETE:
            return EditCommand::DELETE_AT_CARET;
        case InputKey::LEFT:
            return EditCommand::LEFT;
        case InputKey::RIGHT:
            return EditCommand::RIGHT;
        case InputKey::HOME:
            return EditCommand::HOME;
        case InputKey::END:
            return EditCommand::END;
        case InputKey::UP:
            return EditCommand::OLDER;
        case InputKey::DOWN:
            return EditCommand::NEWER;
        case InputKey::INSERT:
            // Ctrl is tested before Shift, so Ctrl+Shift+Insert copies.
            return key.ctrl ? EditCommand::COPY : key.shift ? EditCommand::PASTE : EditCommand::NONE;
        case InputKey::MIDDLE_BUTTON:
            return EditCommand::PASTE_SELECTION;
        case InputKey::LETTER:
            switch (key.letter) {
                case 'a':
                    return EditCommand::HOME;
                case 'e':
                    return EditCommand::END;
                case 'u':
                    return EditCommand::CLEAR_LINE;
                case 'w':
                    return EditCommand::DELETE_WORD;
                case 'c':
                    return EditCommand::COPY;
                case 'v':
                    return EditCommand::PASTE;
                default:
                    return EditCommand::NONE;
            }
    }
    // Keys not listed in the switch do nothing.
    return EditCommand::NONE;
}

// ---- InputBox ----

std::string InputBox::line() const {
    const auto first = text_.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // For "  go  ", first is 2 and the last non-space is 3, so the length is 2 and the result is
    // "go".
    return text_.substr(first, text_.find_last_not_of(' ') - first + 1);
}

void InputBox::clear() {
    text_.clear();
    caret_ = 0;
}

void InputBox::setText(std::string_view text) {
    clear();
    insert(text);
}

bool InputBox::insert(std::string_view typed) {
    std::string characters = printableText(typed);
    // Leading spaces are dropped only into an empty box; all-space input finds npos and is erased
    // entirely.
    if (text_.empty()) characters.erase(0, characters.find_first_not_of(' '));
    // Each character goes in whole when it fits; one that does not is refused and the next
    // may still fit.
    std::string fitting;
    for (std::size_t i = 0; i < characters.size();) {
        int bytes = 1;
        // bytes becomes the length of the character at i, so a multi-byte character is kept or
        // refused as a unit.
        decodeCodepoint(characters, i, bytes);
        const auto length = static_cast<std::size_t>(bytes);
        // Counts what this call already accepted: with 77 bytes in the box, a 2-byte character
        // fits (79) and a following "a" is refused.
        if (text_.size() + fitting.size() + length <= TEXT_INPUT_MAX_TEXT)
            fitting.append(characters, i, length);
        i += length;
    }
    text_.insert(caret_, fitting);
    caret_ += fitting.size();
    return fitting.size() == characters.size();
}

bool InputBox::paste(std::string_view clipboard) {
    // Only the text before the first CR or LF is inserted; without one, substr takes the whole
    // clipboard.
    return insert(clipboard.substr(0, clipboard.find_first_of("\r\n")));
}

void InputBox::left() {
    if (caret_ == 0) return;
    // Steps at least one byte, then back over continuation bytes to the character's lead byte.
    do --caret_;
    while (caret_ > 0 && isContinuationByte(text_[caret_]));
}

void InputBox::right() {
    if (caret_ == text_.size()) return;
    do ++caret_;
    while (caret_ < text_.size() && isContinuationByte(text_[caret_]));
}

void InputBox::backspace() {
    // left() finds where the previous character starts, so the erase removes all of its bytes; at
    // caret 0 it erases nothing.
    const std::size_t end = caret_;
    left();
    text_.erase(caret_, end - caret_);
}

void InputBox::deleteAtCaret() {
    const std::size_t start = caret_;
    right();
    text_.erase(start, caret_ - start);
    // right() only measured the character; the caret stays where it was.
    caret_ = start;
}

void InputBox::deleteWordBefore() {
    // Trailing spaces go first, then the word: from "go north  " at the end, "north  " is deleted.
    std::size_t start = caret_;
    while (start > 0 && isSpace(text_[start - 1])) --start;
    while (start > 0 && !isSpace(text_[start - 1])) --start;
    text_.erase(start, caret_ - start);
    caret_ = start;
}

bool InputBox::apply(EditCommand command, std::string_view text, CommandHistory& history) {
    switch (command) {
        case EditCommand::INSERT:
            return insert(text);
        case EditCommand::PASTE:
        case EditCommand::PASTE_SELECTION:
            return paste(text);
        case EditCommand::LEFT:
            left();
            break;
        case EditCommand::RIGHT:
            right();
            break;
        case EditCommand::HOME:
            home();
            break;
        case EditCommand::END:
            end();
            break;
        case EditCommand::BACKSPACE:
            backspace();
            break;
        case EditCommand::DELETE_AT_CARET:
            deleteAtCaret();
            break;
        case EditCommand::CLEAR_LINE:
            clear();
            break;
        case EditCommand::DELETE_WORD:
            deleteWordBefore();
            break;
        case EditCommand::OLDER:
            // The raw text, not the trimmed line, is saved, so the line in progress comes back
            // exactly as typed.
            if (const auto line = history.older(text_)) setText(*line);
            break;
        case EditCommand::NEWER:
            if (const auto line = history.newer()) setText(*line);
            break;
        case EditCommand::NONE:
        case EditCommand::COPY:
        case EditCommand::SUBMIT:
            break;
    }
    // Only insertion and pasting can report a refusal; the other commands always succeed.
    return true;
}
