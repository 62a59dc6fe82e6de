// Items by name and the verbs a story gives its items: which carried items a phrase names, what
// looking at an item shows, and the lines that act on items by their words ("x lamp",
// "look at the lantern", "blow whistle").
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class Game;

// The engine's words for looking closely at a carried item, in every story: each followed by a
// word of the item's name (or one of its "nouns") looks at it as "i" and its letter does. Where
// the story's vocabulary uses the word, a line that names no carried item keeps the story's
// meaning.
inline constexpr std::array<std::string_view, 7> LOOKING_VERBS{"x",    "examine", "read", "look at",
                                                               "l at", "use",     "i"};

// The words of a text as a player types them: lower-cased (A to Z), split at blanks and at
// punctuation; an apostrophe inside a word stays ("shepherd's").
std::vector<std::string> wordsIn(std::string_view text);

// The inventory positions of the carried items `phrase` names, one per item (its first copy), in
// inventory order. A phrase names an item by its letters, by one of the item's "nouns" whole, or
// when each of its words is a word of the item's name or nouns ("lamp", "brass lamp",
// "shepherd" for "shepherd's lantern"); a leading "the", "a", "an" or "my" is left aside.
std::vector<std::size_t> carriedItemsNamed(Game& game, const std::string& phrase);

// What "i" and an item's letter shows of the item at `position`: the item is used for "view"
// (its flag set when that is its action), then its name and description, then whether looking
// meant anything.
void lookAtItem(Game& game, std::size_t position);

// Asks which of the carried items at `positions` the player means, naming each by its letters.
void askWhichItem(Game& game, const std::vector<std::size_t>& positions);

// Says that nothing carried is called `phrase`.
void replyNotCarried(Game& game, const std::string& phrase);

// Handles a line that acts on an item by its words: one of LOOKING_VERBS, or a verb that a story
// item lists in its "verbs", followed by what names the item (a verb alone, when exactly one
// carried item has it). `storyCommandID` is the command the story's vocabulary gives the line
// ("" for none). Returns false when the line is not about a carried item and keeps its meaning
// (the story's command, or a rebuff); a line whose command the current location answers with its
// own entry is left to it when its word is an item's verb.
bool handleItemLine(Game& game, const std::string& line, const std::string& storyCommandID);
