// The input box's text: what the player is typing, before Enter hands it to the game.
#pragma once

#include <array>
#include <cstddef>
#include <string>

inline constexpr std::size_t TEXT_INPUT_CAPACITY = 256;
inline constexpr std::size_t TEXT_INPUT_MAX_TEXT = 79;

class InputBox {
   public:
    // The text typed so far (up to the first zero byte of the buffer).
    std::string text() const;
    // Empties the box (all bytes zero).
    void clear() { textInput.fill(0); }
    // Applies typed text and Backspace presses: text is appended one whole UTF-8 character at a
    // time while the text stays at most TEXT_INPUT_MAX_TEXT bytes (a character that does not fit
    // whole is dropped), control characters and bytes that start no well-formed character never
    // enter, and each Backspace removes one whole character.
    void edit(const std::string& typed, int backspaces);

    std::array<char, TEXT_INPUT_CAPACITY> textInput{};
};
