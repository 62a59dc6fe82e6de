// The engine's sentences, in the story's words or its own.
#include "game/Voice.h"

#include "game/Game.h"

namespace {

// The story's sentence for `message`, if it gives one (drawn at random when it gives several).
std::optional<std::string> storySentence(Game& game, Message message) {
    // The story's messages are indexed by the enum's value, which gives one list of sentences per
    // message.
    const auto& sentences = game.story->messages[static_cast<std::size_t>(message)];
    if (sentences.empty()) return std::nullopt;
    // With a single sentence the random generator is not drawn from, so its sequence is left as it
    // was.
    if (sentences.size() == 1) return sentences.front();
    const int index = game.random.randomInt(0, static_cast<int>(sentences.size()) - 1);
    return sentences[static_cast<std::size_t>(index)];
}

}  // namespace

std::string sentence(Game& game, Message message, const std::vector<Fill>& fills,
                     std::optional<Color> colour) {
    // The sentence is drawn once, so the same choice decides both which fill values apply and
    // whether a colour is added.
    const std::optional<std::string> own = storySentence(game, message);
    std::vector<std::pair<std::string_view, std::string>> values;
    values.reserve(fills.size());
    for (const Fill& fill : fills)
        values.emplace_back(fill.name, own && fill.inStoryWords ? *fill.inStoryWords : fill.value);
    std::string text =
        fillPlaceholders(own ? std::string_view(*own) : messageInfo(message).engineSentence, values);
    // The engine's sentence is always wrapped when a colour is given. The story's sentence is left
    // unwrapped if it already contains the colour tag's opening.
    if (colour && !(own && own->find(COLOUR_TAG_PATTERN.opening) != std::string::npos))
        text = surroundWithColorTag(text, *colour);
    return text;
}

DynamicString sentenceWithTypedText(Game& game, Message message, const std::string& typed) {
    const std::optional<std::string> own = storySentence(game, message);
    DynamicString line(own ? *own : std::string(messageInfo(message).engineSentence));
    putTypedTextIn(line, "{}", typed);
    return line;
}

void putTypedTextIn(DynamicString& line, std::string_view placeholder, const std::string& typed) {
    // The next search starts after the inserted text, so a typed text that itself contains the
    // placeholder is not replaced again and cannot loop.
    for (std::size_t at = line.text.find(placeholder); at != std::string::npos;
         at = line.text.find(placeholder, at + typed.size())) {
        line.text.replace(at, placeholder.size(), typed);
        const auto grown =
            static_cast<std::int32_t>(typed.size()) - static_cast<std::int32_t>(placeholder.size());
        for (auto& effect : line.effectDataVector) {
            const auto position = static_cast<std::int32_t>(at);
            // Effects starting after the placeholder shift by the growth, and effects spanning it
            // lengthen. An effect at 0 with range 5 and a placeholder at 3 grows to range 12. An
            // effect starting exactly at the placeholder with a positive range is lengthened, not
            // shifted.
            if (effect.textPos > position) {
                effect.textPos += grown;
            } else if (effect.textPos + effect.effectRange > position) {
                effect.effectRange += grown;
            }
        }
    }
}
