// The sentences the engine composes for the player, in the story's words where the story gives
// its own (the "messages_" keys of Messages.h), else in the engine's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/Messages.h"
#include "util/Color.h"
#include "util/DynamicString.h"

class Game;

// A value for a placeholder: `value` goes into the engine's sentence, `inStoryWords` (when set)
// into a story's own sentence instead, where the engine's form would read wrongly.
struct Fill {
    std::string_view name;  // the placeholder without its braces
    std::string value;
    std::optional<std::string> inStoryWords = std::nullopt;
};

// The sentence for `message` as text with markup: the story's own (one drawn at random when it
// gives several) or the engine's, with the values put in. With `colour`, the sentence is wrapped
// in that colour, unless it is the story's own and carries a colour of its own.
std::string sentence(Game& game, Message message, const std::vector<Fill>& fills,
                     std::optional<Color> colour = std::nullopt);

// The same for a sentence holding what the player typed ("{}"): the typed text is put in after
// the markup is read, so it is shown exactly as typed.
DynamicString sentenceWithTypedText(Game& game, Message message, const std::string& typed);

// `line` with every `placeholder` in its text replaced by `typed`, its effects moved to match.
void putTypedTextIn(DynamicString& line, std::string_view placeholder, const std::string& typed);
