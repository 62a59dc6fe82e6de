// Editing the input box's text.
#include "screen/InputBox.h"

#include <cstring>

#include "util/Utf8.h"

std::string InputBox::text() const {
    return std::string(textInput.data(), strnlen(textInput.data(), textInput.size()));
}

void InputBox::edit(const std::string& typed, int backspaces) {
    std::size_t length = strnlen(textInput.data(), textInput.size());
    for (int i = 0; i < backspaces && length > 0; ++i) {
        // Step back over continuation bytes to the start of the last character.
        std::size_t start = length - 1;
        while (start > 0 && (static_cast<unsigned char>(textInput[start]) & 0xC0) == 0x80 &&
               length - start < 4)
            --start;
        std::memset(textInput.data() + start, 0, length - start);
        length = start;
    }
    for (std::size_t i = 0; i < typed.size();) {
        // Only whole, well-formed characters enter, and no control characters.
        int charLength = 1;
        const int codepoint = decodeUtf8(typed, i, charLength);
        const auto bytes = static_cast<std::size_t>(charLength);
        if (codepoint >= 0 && !isControlCharacter(codepoint) && length + bytes <= TEXT_INPUT_MAX_TEXT) {
            std::memcpy(textInput.data() + length, typed.data() + i, bytes);
            length += bytes;
        }
        i += bytes;
    }
}
