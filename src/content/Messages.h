// The sentences the engine composes for the player, each of which a story may give in its own
// words (the root key "messages_" + name). One table, read by the story reader, the content check,
// the game, and the tests that keep the schema and the README in step with it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class Message : std::size_t {
    NOT_CARRIED,
    WHICH_ITEM,
    ITEM_DESCRIPTION,
    ITEM_VIEWED,
    ITEM_CANNOT_BE_USED,
    ITEM_USED,
    ITEM_ADDED,
    SPEAKER_TAG,
    MONSTER_APPEARS,
    PLAYER_ATTACKS,
    MONSTER_ATTACKS,
    MONSTER_DEFEATED,
    MONSTER_ESCAPES,
    EXITS,
    GAME_OVER,
    GAME_OVER_ALL,
};

struct MessageInfo {
    Message message;
    std::string_view name;  // the story's key is "messages_" + name
    // The placeholders a sentence may hold, separated by blanks ("{item} {description}"); "{}"
    // stands for what the player typed.
    std::string_view placeholders;
    std::string_view engineSentence;  // the engine's own sentence, with the same placeholders
    std::string_view shownWhen;       // when the sentence is shown (for the README and the schema)
};

inline constexpr std::array<MessageInfo, 16> MESSAGES{{
    {Message::NOT_CARRIED, "notCarried", "{}", "You are not carrying anything called \"{}\".",
     "a word after x, examine, read, look at, use or an item's verb names nothing carried"},
    {Message::WHICH_ITEM, "whichItem", "{items}", "Which do you mean: {items}?",
     "a word names several things carried; {items} lists them with their letters"},
    {Message::ITEM_DESCRIPTION, "itemDescription", "{item} {description}", "This is a {item}. {description}",
     "an item is looked at: i and its letter, x and its name, one of its verbs"},
    {Message::ITEM_VIEWED, "itemViewed", "{item}",
     "It feels meaningful that you've taken a look at this item.",
     "after it, when the item's action is \"view\" and its flag is set"},
    {Message::ITEM_CANNOT_BE_USED, "itemCannotBeUsed", "{item}", "This item can't be used right now.",
     "after it otherwise; also an item's verb said of a carried item without that verb"},
    {Message::ITEM_USED, "itemUsed", "{item}", "{item} used.", "an item opens an access restriction"},
    {Message::ITEM_ADDED, "itemAdded", "{item} {character}", "{item} added to inventory.",
     "a character gives an item; red unless the sentence has a colour of its own"},
    {Message::SPEAKER_TAG, "speakerTag", "{character}",
     "The {character} says:", "before a character's line; grey unless the sentence has a colour of its own"},
    {Message::MONSTER_APPEARS, "monsterAppears", "{monster} {description}",
     "A {monster} appears! This is: {description}", "a monster appears"},
    {Message::PLAYER_ATTACKS, "playerAttacks", "{monster}", "You attack the monster, hurting it!",
     "each blow of the player; red unless the sentence has a colour of its own"},
    {Message::MONSTER_ATTACKS, "monsterAttacks", "{monster}", "The monster hits back, drawing blood!",
     "each blow of the monster; grey unless the sentence has a colour of its own"},
    {Message::MONSTER_DEFEATED, "monsterDefeated", "{monster} {xp}",
     "You've killed the monster. You gained {xp} experience points.", "the monster is killed"},
    {Message::MONSTER_ESCAPES, "monsterEscapes", "{monster}", "The monster got away at the last moment.",
     "the monster gets away"},
    {Message::EXITS, "exits", "{directions}", "There are paths in the following directions: {directions}",
     "after a move; brown unless the sentence has a colour of its own; in a story's sentence "
     "{directions} reads as \"west and north\", in the engine's as \"WEST, NORTH\""},
    {Message::GAME_OVER, "gameOver", "{reached} {total}",
     "(text-colour:0x00FF00)[Game over]. You have reached {reached} out of {total} possible endings. Try and "
     "get all of them!",
     "a game over, with endings still to find"},
    {Message::GAME_OVER_ALL, "gameOverAll", "{reached} {total}",
     "(text-colour:0x00FF00)[Game over]. You have found all the secrets and reached all {total} possible "
     "endings. Great job!",
     "a game over once every ending, three or more, is reached; the engine's sentence writes three as "
     "a word"},
}};

inline constexpr std::size_t MESSAGE_COUNT = MESSAGES.size();

constexpr bool messagesInOrder() {
    for (std::size_t i = 0; i < MESSAGE_COUNT; ++i) {
        if (static_cast<std::size_t>(MESSAGES[i].message) != i) return false;
    }
    return true;
}
static_assert(messagesInOrder(), "MESSAGES lists the messages in the order of the enumeration");

inline const MessageInfo& messageInfo(Message message) {
    return MESSAGES[static_cast<std::size_t>(message)];
}

// The stock lists and replies a story gives under "messages_" keys besides these sentences: lists of
// texts, one drawn at random.
inline constexpr std::array<std::string_view, 6> STOCK_TEXT_KEYS{
    "messages_nothingToLookAt", "messages_nothingToThinkAbout", "messages_noOneToTalkTo",
    "messages_noExit",          "messages_noSuchItem",          "messages_chooseAnOption"};

// The story's key of a message: "messages_" + its name.
std::string messageKey(const MessageInfo& info);

// The placeholders a message allows, as written ("{item}", "{}").
std::vector<std::string> allowedPlaceholders(const MessageInfo& info);

// Every placeholder in `text`: a "{", letters, digits or underscores (or nothing), and a "}"; each
// with its byte offset. Any other brace is plain text.
std::vector<std::pair<std::size_t, std::string>> placeholdersIn(std::string_view text);

// `text` with each placeholder named in `values` ("item", or "" for "{}") replaced by its value;
// other placeholders stay as they are.
std::string fillPlaceholders(std::string_view text,
                             const std::vector<std::pair<std::string_view, std::string>>& values);
