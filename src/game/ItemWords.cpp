// Items by name and the verbs a story gives its items.
#include "game/ItemWords.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "game/CommandInterpreter.h"
#include "game/Game.h"
#include "game/Letters.h"
#include "game/Voice.h"
#include "game/world/components/IDNameDescComponent.h"
#include "game/world/components/InventoryComponent.h"
#include "game/world/components/ItemRecordComponent.h"

namespace {

// Articles are stripped from the front of a phrase only while more than one word remains, so "the
// lamp" names the lamp but "the" on its own is kept.
constexpr std::array<std::string_view, 4> ARTICLES{"the", "a", "an", "my"};

// Bytes from 0x80 up count as word bytes, so a UTF-8 letter stays inside its word; the apostrophe
// keeps words such as "shepherd's" whole.
bool isWordByte(unsigned char c) {
    return std::isalnum(c) != 0 || c >= 0x80 || c == '\'';
}

std::string joined(const std::vector<std::string>& words, std::size_t from = 0) {
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i) text += (text.empty() ? "" : " ") + words[i];
    return text;
}

// An empty prefix never matches, so a verb with no words cannot open a line.
bool startsWith(const std::vector<std::string>& words, const std::vector<std::string>& prefix) {
    return !prefix.empty() && prefix.size() <= words.size() &&
           std::equal(prefix.begin(), prefix.end(), words.begin());
}

const std::vector<world::Entity>& inventory(Game& game) {
    return game.registry.get<InventoryComponent>(game.playerEntity).itemsInInventory;
}

const StoryItem* recordAt(Game& game, std::size_t position) {
    return game.registry.get<ItemRecordComponent>(inventory(game)[position]).record;
}

const std::string& nameAt(Game& game, std::size_t position) {
    return game.registry.get<IDNameDescComponent>(inventory(game)[position]).name;
}

// The words an item answers to: those of its name as shown (its markup aside) and of its nouns;
// a word ending in 's also without it ("shepherd" for "shepherd's").
std::set<std::string> wordsOfItem(const std::string& name, const StoryItem* record) {
    std::vector<std::string> words = wordsIn(DynamicString(name).text);
    if (record != nullptr) {
        for (const auto& noun : record->nouns) {
            const auto nounWords = wordsIn(noun);
            words.insert(words.end(), nounWords.begin(), nounWords.end());
        }
    }
    std::set<std::string> answers(words.begin(), words.end());
    // At least one character must come before the 's, so "ox's" also answers as "ox".
    for (const auto& word : words) {
        if (word.size() > 2 && word.compare(word.size() - 2, 2, "'s") == 0)
            answers.insert(word.substr(0, word.size() - 2));
    }
    return answers;
}

// The carried items (their first copies) that list `verb` among their verbs, in inventory order.
std::vector<std::size_t> carriedItemsWithVerb(Game& game, const std::string& verb) {
    std::vector<std::size_t> positions;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < inventory(game).size(); ++i) {
        const StoryItem* record = recordAt(game, i);
        // Only the first copy of each record id counts, and items without a record are skipped;
        // verbs are compared word by word, so a story verb "Pick  Up" matches a typed "pick up".
        if (record == nullptr || !seen.insert(record->id).second) continue;
        if (std::any_of(record->verbs.begin(), record->verbs.end(),
                        [&](const std::string& own) { return joined(wordsIn(own)) == verb; }))
            positions.push_back(i);
    }
    return positions;
}

// The longest verb of a story item that `words` begin with, as its words.
std::vector<std::string> itemVerbOpening(const Story& story, const std::vector<std::string>& words) {
    std::vector<std::string> longest;
    for (const auto& item : story.items) {
        for (const auto& verb : item.verbs) {
            std::vector<std::string> verbWords = wordsIn(verb);
            // The strict comparison keeps the first verb found at a given length; with the verbs
            // "light" and "light up", the line "light up lamp" opens with "light up".
            if (verbWords.size() > longest.size() && startsWith(words, verbWords))
                longest = std::move(verbWords);
        }
    }
    return longest;
}

bool isLookingVerb(const std::string& verb) {
    return std::find(LOOKING_VERBS.begin(), LOOKING_VERBS.end(), verb) != LOOKING_VERBS.end();
}

// One item meant: it is looked at; several: which one. Returns whether any was meant.
bool actOn(Game& game, const std::vector<std::size_t>& meant) {
    if (meant.size() == 1) {
        lookAtItem(game, meant.front());
    } else if (meant.size() > 1) {
        askWhichItem(game, meant);
    }
    return !meant.empty();
}

// A line opening with a story item's verb (`verbWords`) followed by `words`' rest.
bool handleItemVerb(Game& game, const std::vector<std::string>& words,
                    const std::vector<std::string>& verbWords, const std::string& storyCommandID) {
    // The place's own answer to the same words comes first.
    if (!storyCommandID.empty() && locationAnswers(game, storyCommandID)) return false;
    const std::string verb = joined(verbWords);
    const std::string noun = joined(words, verbWords.size());
    const std::vector<std::size_t> withVerb = carriedItemsWithVerb(game, verb);
    std::vector<std::size_t> meant;
    // With no noun, every carried item with the verb is meant: one is looked at, and several bring
    // the question of which one.
    if (noun.empty()) {
        meant = withVerb;
    } else {
        // With a noun, an item must be both named by it and carry the verb, so "read map" means
        // nothing here when the carried map lacks "read".
        for (const std::size_t position : carriedItemsNamed(game, noun)) {
            if (std::find(withVerb.begin(), withVerb.end(), position) != withVerb.end())
                meant.push_back(position);
        }
    }
    SPDLOG_DEBUG("The item verb \"{}\" with \"{}\" means {} carried item(s).", verb, noun, meant.size());
    if (actOn(game, meant)) return true;
    // Returning false hands the line back when a story command shares the words, the verb stands
    // alone, or it is a looking verb; for a looking verb, handleItemLine goes on to its own loop.
    if (!storyCommandID.empty() || noun.empty() || isLookingVerb(verb)) return false;
    const std::vector<std::size_t> named = carriedItemsNamed(game, noun);
    // The reply tells apart a noun that names nothing carried from a carried item the verb does
    // not suit, and it names the first such item.
    if (named.empty()) {
        replyNotCarried(game, noun);
    } else {
        game.playerActionLog().emplace_back(
            sentence(game, Message::ITEM_CANNOT_BE_USED, {{"item", nameAt(game, named.front())}}));
    }
    return true;
}

}  // namespace

std::vector<std::string> wordsIn(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Apostrophes at either end are cut, so 'lamp' reads as lamp, and a word made only of
    // apostrophes yields nothing.
    auto finish = [&] {
        const auto first = word.find_first_not_of('\'');
        if (first != std::string::npos)
            words.push_back(word.substr(first, word.find_last_not_of('\'') - first + 1));
        word.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A typographic apostrophe is the typed one.
        if (text.compare(i, 3, "\u2019") == 0) {
            word += '\'';
            i += 2;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (isWordByte(c)) {
            // Only ASCII is lower-cased: "LAMP" becomes "lamp", but a non-ASCII capital keeps its
            // bytes.
            word += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
        } else {
            finish();
        }
    }
    finish();
    return words;
}

std::vector<std::size_t> carriedItemsNamed(Game& game, const std::string& phrase) {
    std::vector<std::string> words = wordsIn(phrase);
    while (words.size() > 1 && std::find(ARTICLES.begin(), ARTICLES.end(), words.front()) != ARTICLES.end())
        words.erase(words.begin());
    if (words.empty()) return {};
    const std::size_t carried = inventory(game).size();
    if (words.size() == 1) {
        // A lone word that reads as a letter label below the carried count picks that position
        // before any name is compared; a label past the end falls through to name matching.
        if (const auto index = indexOfLetterLabel(words.front()); index && *index < carried) return {*index};
    }
    const std::string whole = joined(words);
    std::vector<std::size_t> positions;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < carried; ++i) {
        const auto& ids = game.registry.get<IDNameDescComponent>(inventory(game)[i]);
        if (!seen.insert(ids.id).second) continue;  // a second copy is the same thing
        const StoryItem* record = recordAt(game, i);
        const bool wholeNoun = record != nullptr && std::any_of(record->nouns.begin(), record->nouns.end(),
                                                                [&](const std::string& noun) {
                                                                    return joined(wordsIn(noun)) == whole;
                                                                });
        const std::set<std::string> answers = wordsOfItem(ids.name, record);
        // An item matches when the whole phrase is one of its nouns, or when every word is among
        // its answers in any order: "lamp brass" matches an item named "Old Brass Lamp".
        if (wholeNoun || std::all_of(words.begin(), words.end(),
                                     [&](const std::string& word) { return answers.count(word) != 0; }))
            positions.push_back(i);
    }
    return positions;
}

void lookAtItem(Game& game, std::size_t position) {
    const world::Entity item = inventory(game)[position];
    // The "view" use is tried before anything is shown; the description appears either way, and
    // the result only chooses the second line.
    const bool successfullyViewed = useItemAndSetUseFlag(game, item, "view");
    const auto& ids = game.registry.get<IDNameDescComponent>(item);
    auto& actionLog = game.playerActionLog();
    actionLog.emplace_back(
        sentence(game, Message::ITEM_DESCRIPTION, {{"item", ids.name}, {"description", ids.desc}}));
    actionLog.emplace_back(sentence(game,
                                    successfullyViewed ? Message::ITEM_VIEWED : Message::ITEM_CANNOT_BE_USED,
                                    {{"item", ids.name}}));
}

void askWhichItem(Game& game, const std::vector<std::size_t>& positions) {
    std::string items;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // Two items are joined by " or "; with three or more, commas separate all but the last
        // pair.
        if (i > 0) items += i + 1 == positions.size() ? " or " : ", ";
        items += letterLabel(positions[i]) + ") " + nameAt(game, positions[i]);
    }
    game.playerActionLog().emplace_back(sentence(game, Message::WHICH_ITEM, {{"items", items}}));
}

void replyNotCarried(Game& game, const std::string& phrase) {
    // Articles are dropped just as in carriedItemsNamed, so the reply quotes "lamp" for "the
    // lamp".
    std::vector<std::string> words = wordsIn(phrase);
    while (words.size() > 1 && std::find(ARTICLES.begin(), ARTICLES.end(), words.front()) != ARTICLES.end())
        words.erase(words.begin());
    game.playerActionLog().push_back(sentenceWithTypedText(game, Message::NOT_CARRIED, joined(words)));
}

bool handleItemLine(Game& game, const std::string& line, const std::string& storyCommandID) {
    const std::vector<std::string> words = wordsIn(line);
    if (words.empty()) return false;
    // An item verb is tried first; when it handles nothing and is not a looking verb, the line is
    // left to its command.
    if (const auto verbWords = itemVerbOpening(*game.story, words); !verbWords.empty()) {
        if (handleItemVerb(game, words, verbWords, storyCommandID)) return true;
        if (!isLookingVerb(joined(verbWords))) return false;
    }
    for (const std::string_view looking : LOOKING_VERBS) {
        const std::vector<std::string> verbWords = wordsIn(looking);
        // A looking verb with nothing after it is left to the command the line otherwise means.
        if (!startsWith(words, verbWords) || words.size() == verbWords.size()) continue;
        // The inventory command looks items up by name itself.
        if (storyCommandID == "INVENTORY") return false;
        const std::string noun = joined(words, verbWords.size());
        const std::vector<std::size_t> named = carriedItemsNamed(game, noun);
        SPDLOG_DEBUG("\"{}\" with \"{}\" names {} carried item(s).", looking, noun, named.size());
        if (actOn(game, named)) return true;
        // A word that names nothing carried keeps the story's meaning for the line.
        if (!storyCommandID.empty()) return false;
        // With no story meaning for the line, the player is told the noun is not carried, and the
        // line ends here.
        replyNotCarried(game, noun);
        return true;
    }
    return false;
}
