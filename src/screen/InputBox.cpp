// Editing the input box's text.
#include "screen/InputBox.h"

#include <algorithm>
#include <cstring>

namespace {

// Byte length of the UTF-8 character that starts with `lead` (1 for a stray byte).
std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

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
        const std::size_t charLength =
            std::min(utf8Length(static_cast<unsigned char>(typed[i])), typed.size() - i);
        if (typed[i] == '\0' ||
            static_cast<unsigned char>(typed[i]) < 0x20) {  // control bytes never enter the box
            i += 1;
            continue;
        }
        if (length + charLength > TEXT_INPUT_MAX_TEXT) {
            i += charLength;
            continue;
        }
        std::memcpy(textInput.data() + length, typed.data() + i, charLength);
        length += charLength;
        i += charLength;
    }
}
