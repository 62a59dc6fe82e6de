// The content check for the words of a story: the nouns and verbs of items, and the story's own
// sentences for the engine's.
#include <algorithm>
#include <array>
#include <cctype>

#include "content/ContentChecker.h"
#include "content/Messages.h"
#include "game/Commands.h"

namespace content_check {

namespace {

// True for an empty string as well as one of spaces only; tabs and other whitespace count as text.
bool blank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

// Lower-cases byte by byte. The cast to unsigned char keeps bytes above 127 from reaching tolower
// as negative values, which it does not accept.
std::string lowerCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Returns an empty map when commands or commandArray is absent or of the wrong kind. Entries
// without a string id are skipped, and so are triggers that are not strings.
Checker::Vocabulary Checker::commandVocabulary() const {
    // A later command with the same id replaces the earlier's triggers; with a trigger shared, the
    // id that sorts first wins (play looks the word up in id order).
    Vocabulary vocabulary;
    if (!root_.contains("commands") || !root_.at("commands").is_object() ||
        !root_.at("commands").contains("commandArray") || !root_.at("commands").at("commandArray").is_array())
        return vocabulary;
    const json& list = root_.at("commands").at("commandArray");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& command = list[i];
        if (!command.is_object() || !command.contains("id") || !command.at("id").is_string()) continue;
        // operator[] creates the entry, and clear() drops the words of an earlier record with this
        // id. A later record without textTriggers therefore leaves the id with no triggers at all.
        auto& triggers = vocabulary[command.at("id").get<std::string>()];
        triggers.clear();
        if (!command.contains("textTriggers") || !command.at("textTriggers").is_array()) continue;
        const json& words = command.at("textTriggers");
        for (std::size_t t = 0; t < words.size(); ++t) {
            // i and t are raw positions in the arrays, not counts of accepted entries, so a
            // warning's pointer such as /commands/commandArray/2/textTriggers/0 names the right
            // entry.
            if (words[t].is_string()) triggers.push_back({words[t].get<std::string>(), i, t});
        }
    }
    return vocabulary;
}

// The vocabulary is walked in id order, so the first id to claim a word is the one stored.
// Example: if "go" and "walk" both have "north", "go" keeps it and the "north" trigger of "walk"
// is warned about.
void Checker::checkSharedTriggers() {
    std::map<std::string, std::string> selects;  // a word and the command it selects
    for (const auto& [id, triggers] : commandVocabulary()) {
        for (const auto& [word, command, index] : triggers) {
            const auto [first, inserted] = selects.emplace(word, id);
            // A word repeated within one id is not reported, since it still selects its own
            // command.
            if (inserted || first->second == id) continue;
            warning(at(at(at("/commands/commandArray", command), "textTriggers"), index),
                    fmt::format("\"{}\" is also a trigger of {}, which it selects: it never runs {}", word,
                                first->second, id));
        }
    }
}

void Checker::checkItemWords(const json& item, const std::string& place, const Vocabulary& vocabulary) {
    // Gives the first id, in id order, whose triggers hold exactly this word, or an empty string
    // when none does.
    auto commandOf = [&](const std::string& word) -> std::string {
        for (const auto& [id, triggers] : vocabulary) {
            for (const auto& trigger : triggers)
                if (trigger.word == word) return id;
        }
        return "";
    };
    for (const char* key : {"nouns", "verbs"}) {
        const json* list = optional(
            item, place, key, [](const json& v) { return v.is_array(); }, "an array of strings");
        if (list == nullptr) continue;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string entryPlace = at(at(place, key), i);
            const json& entry = (*list)[i];
            if (!entry.is_string()) {
                error(entryPlace, fmt::format("must be a string (found {})", describeValue(entry)));
                continue;
            }
            // Lower-cased before the blank test and the lookup, while triggers are compared as
            // written.
            std::string word = lowerCased(entry.get<std::string>());
            if (blank(word)) {
                warning(entryPlace, "an empty word is never typed; it names nothing");
                continue;
            }
            // Nouns stop here, after the type and blank checks.
            if (!WARN_AUTHORS || std::string(key) != "verbs") continue;
            // Blank words were skipped above, so a non-space character exists and the trims are
            // sound: "  pick up  " becomes "pick up".
            word = word.substr(word.find_first_not_of(' '));
            word = word.substr(0, word.find_last_not_of(' ') + 1);
            // A line opening with the verb uses the item instead of the command its words select,
            // except where a location answers that command itself: a command no location can
            // answer (a move, help) is lost while the item is carried.
            for (const std::string& words : {word, word.substr(0, word.find(' '))}) {
                const std::string id = commandOf(words);
                if (id.empty() || reachesLocationEntries(id)) continue;
                warning(entryPlace, fmt::format("\"{}\" is also a trigger of {}: while the item is carried, "
                                                "\"{}\" uses the item and never runs {}",
                                                words, id, word, id));
                break;
            }
        }
    }
}

// Runs three passes. Each known sentence present is checked for its type and placeholders. Then
// root keys beginning "messages_" are matched against the known ones. Last, the all-endings
// sentence is weighed against the number of distinct endings.
void Checker::checkMessages() {
    for (const MessageInfo& info : MESSAGES) {
        const std::string key = messageKey(info);
        if (!root_.contains(key)) continue;
        const json& value = root_.at(key);
        const std::vector<std::string> allowed = allowedPlaceholders(info);
        // Each placeholder filled in (with a word) as play fills it, for the markup check.
        auto compose = [allowed](const std::string& text) {
            std::vector<std::pair<std::string_view, std::string>> values;
            for (const std::string& placeholder : allowed)
                values.emplace_back(std::string_view(placeholder).substr(1, placeholder.size() - 2), "word");
            return fillPlaceholders(text, values);
        };
        auto checkSentence = [&](const json& text, const std::string& place) {
            // Each unknown placeholder gives its own error. The text is noted for the markup check
            // whether or not any placeholder was wrong.
            for (const auto& [offset, placeholder] : placeholdersIn(text.get_ref<const std::string&>())) {
                if (std::find(allowed.begin(), allowed.end(), placeholder) != allowed.end()) continue;
                error(place, fmt::format("the placeholder {} is not one this sentence knows (it knows {})",
                                         placeholder, info.placeholders));
            }
            noteText(text, compose);
        };
        if (value.is_string()) {
            checkSentence(value, at("", key));
        } else if (value.is_array()) {
            // An empty array is an error. A non-string entry is an error at its own index, and the
            // other entries are still checked.
            if (value.empty()) error(at("", key), "must hold at least one string (one is drawn at random)");
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (value[i].is_string()) {
                    checkSentence(value[i], at(at("", key), i));
                } else {
                    error(at(at("", key), i),
                          fmt::format("must be a string (found {})", describeValue(value[i])));
                }
            }
        } else {
            error(at("", key),
                  fmt::format("must be a string or an array of strings (found {})", describeValue(value)));
        }
    }
    for (const auto& [key, value] : root_.items()) {
        // rfind from position 0 only tests whether the key starts with "messages_".
        if (key.rfind("messages_", 0) != 0) continue;
        // Stock texts and known sentences are skipped, so only unknown "messages_" keys warn. This
        // runs even when WARN_AUTHORS is false.
        if (std::find(STOCK_TEXT_KEYS.begin(), STOCK_TEXT_KEYS.end(), key) != STOCK_TEXT_KEYS.end()) continue;
        if (std::any_of(MESSAGES.begin(), MESSAGES.end(),
                        [&, k = key](const MessageInfo& info) { return messageKey(info) == k; }))
            continue;
        warning(at("", key), fmt::format("\"{}\" is no sentence of the engine's; the game ignores it", key));
    }
    // The sentence for every ending found is said only where there are three or more.
    if (WARN_AUTHORS && root_.contains("messages_gameOverAll")) {
        std::set<std::string> endings;
        // endingsSet_ holds one entry per place, so the set counts distinct values. Three choices
        // that set the same ending count as one.
        for (const auto& entry : endingsSet_) endings.insert(entry.first);
        // Fewer than three distinct endings, zero included, gives the warning.
        if (endings.size() < 3) {
            warning("/messages_gameOverAll",
                    fmt::format("it is said once every ending is reached where there are three or more, and "
                                "the choices name {}: \"messages_gameOver\" is said instead",
                                endings.size()));
        }
    }
}

}  // namespace content_check
