// Reading a checked story document into the types play reads (Story.h). The one place, with the
// check, that looks inside the document; it never throws, since the check has already refused
// every place play reads that is missing or of the wrong kind.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cctype>

#include "content/ContentCheck.h"
#include "content/ContentLoader.h"
#include "content/Story.h"
#include "game/Commands.h"

using nlohmann::json;

namespace {

// The member `key` of `node`, or null when `node` is no object or lacks it.
const json* member(const json& node, const char* key) {
    if (!node.is_object()) return nullptr;
    const auto found = node.find(key);
    return found == node.end() ? nullptr : &*found;
}

// Any value that is absent or not a string, a number included, reads as the empty string.
std::string text(const json* value) {
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}
std::string textOf(const json& node, const char* key) {
    return text(member(node, key));
}
std::optional<std::string> optionalTextOf(const json& node, const char* key) {
    const json* value = member(node, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}
bool booleanOf(const json& node, const char* key) {
    const json* value = member(node, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}
// Anything but a number, booleans included, gives 0. A conversion that throws also gives 0 instead
// of escaping, so that readStory never throws.
std::int32_t wholeNumberOf(const json& node, const char* key) {
    const json* value = member(node, key);
    if (value == nullptr || !value->is_number()) return 0;
    try {
        return value->get<std::int32_t>();
    } catch (const std::exception&) {
        return 0;
    }
}
// The elements of an array member; nothing when it is absent, null or no array.
const json& elementsOf(const json& node, const char* key) {
    // A function-local static, so the reference returned for a missing or non-array member stays
    // valid after the call; callers only read it.
    static const json none = json::array();
    const json* value = member(node, key);
    return value != nullptr && value->is_array() ? *value : none;
}
// The elements of the array at `outer`/`inner` (as "locations"/"locationArray").
const json& elementsOf(const json& node, const char* outer, const char* inner) {
    // An absent outer member gives the empty list. An outer member that is no object also does,
    // because member finds nothing in it.
    static const json none = json::array();
    const json* list = member(node, outer);
    return list != nullptr ? elementsOf(*list, inner) : none;
}
std::vector<std::string> textsOf(const json& node, const char* key) {
    std::vector<std::string> texts;
    for (const auto& entry : elementsOf(node, key)) texts.push_back(text(&entry));
    return texts;
}
// An entry that is not a string keeps its slot as none, so the list's length and positions match
// the document's list.
OptionalTexts optionalTextsOf(const json& node, const char* key) {
    OptionalTexts texts;
    for (const auto& entry : elementsOf(node, key)) {
        texts.push_back(entry.is_string() ? std::optional<std::string>(entry.get<std::string>())
                                          : std::nullopt);
    }
    return texts;
}
// Any present value, even null or a string, yields a setting: member finds nothing in a
// non-object, so "setGlobalFlag": null gives flagID "" and valueToSet false.
std::optional<FlagSetting> flagSettingOf(const json& node, const char* key) {
    const json* setting = member(node, key);
    if (setting == nullptr) return std::nullopt;
    return FlagSetting{textOf(*setting, "flagID"), booleanOf(*setting, "valueToSet")};
}

StoryPlace readPlace(const json& record) {
    StoryPlace place;
    place.id = textOf(record, "id");
    place.name = textOf(record, "name");
    place.narrativeFirstVisit = textOf(record, "narrative_first_visit");
    // An npc entry that is not an object, such as a bare string, contributes "" because its "id"
    // cannot be looked up.
    for (const auto& npc : elementsOf(record, "npcs")) place.npcIDs.push_back(textOf(npc, "id"));
    // Every exit gets a name, "" when its id is missing or not a string, so exitNames stays
    // aligned with the document's list even where exitTo skips the exit.
    for (const auto& exit : elementsOf(record, "directions")) {
        const json* id = member(exit, "id");
        place.exitNames.push_back(text(id));
        if (id == nullptr) continue;
        const auto direction = id->get<Direction>();
        if (direction == DIR_INVALID) continue;
        auto& destination = place.exitTo[static_cast<std::size_t>(direction)];
        // Only the first exit reading as a given direction sets the slot. A later one is ignored
        // even when the first had no destinationID and stored "", since the optional is already
        // filled.
        if (!destination) destination = textOf(exit, "destinationID");
    }
    // Absent, null or an empty list: no encounter; only the first element counts.
    if (const json* encounters = member(record, "monsterEncounter");
        encounters != nullptr && !encounters->empty() && encounters->is_array()) {
        const json& first = encounters->front();
        MonsterEncounter encounter;
        // A chance that is absent or not a number leaves none, which play treats as the monster
        // always appearing.
        if (const json* chance = member(first, "chance"); chance != nullptr && chance->is_number())
            encounter.chance = chance->get<double>();
        encounter.setGlobalFlag = flagSettingOf(first, "setGlobalFlag");
        place.monsterEncounter = encounter;
    }
    for (const auto& entry : elementsOf(record, "narrative_conditional")) {
        place.conditionalNarratives.push_back(
            {readFlagConditions(elementsOf(entry, "conditionFlags")), textOf(entry, "displayNarrative")});
    }
    // True as soon as the key exists, even as null or a non-list, while choices then stays empty.
    place.offersChoice = member(record, "force_branching_choices") != nullptr;
    for (const auto& option : elementsOf(record, "force_branching_choices")) {
        StoryChoice choice;
        choice.id = textOf(option, "id");
        // Without "conditionFlags" the list stays empty, and an empty list always holds.
        if (const json* flags = member(option, "conditionFlags"))
            choice.conditionFlags = readFlagConditions(*flags);
        choice.choiceText = textOf(option, "choice_text");
        choice.actionText = textOf(option, "action_text");
        choice.forceMoveToLocation = textOf(option, "force_move_to_location");
        choice.saveVariableKey = optionalTextOf(option, "save_variable_key");
        choice.saveVariableValue = optionalTextOf(option, "save_variable_value");
        place.choices.push_back(std::move(choice));
    }
    // As with offersChoice, this is set by the key's presence alone, whatever its value.
    place.hasForcedNarratives = member(record, "force_narrative_variable_based") != nullptr;
    for (const auto& entry : elementsOf(record, "force_narrative_variable_based")) {
        place.forcedNarratives.push_back(
            {textOf(entry, "variableID"), textOf(entry, "variableValue"), textOf(entry, "action_text")});
    }
    for (const auto& entry : elementsOf(record, "location-specific-commands")) {
        place.locationCommands.push_back({optionalTextOf(entry, "id"), flagSettingOf(entry, "setGlobalFlag"),
                                          textOf(entry, "result_message")});
    }
    // A restriction of any other kind, null included, leaves the place open.
    if (const json* restriction = member(record, "accessRestriction");
        restriction != nullptr && restriction->is_object()) {
        place.accessRestriction = AccessRestriction{textOf(*restriction, "itemRequiredToAccess"),
                                                    textOf(*restriction, "noAccessMessage")};
    }
    return place;
}

// The strings of an array member, lower-cased (typed lines are) and without blanks at either end;
// empty ones and entries that are no string are left out.
std::vector<std::string> wordsOf(const json& node, const char* key) {
    std::vector<std::string> words;
    for (const auto& entry : elementsOf(node, key)) {
        if (!entry.is_string()) continue;
        std::string word = entry.get<std::string>();
        // Letters are lowered before trimming, and only spaces are trimmed. "  Brass Key " becomes
        // "brass key", inner spaces kept, while an entry of only spaces is dropped.
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto first = word.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        words.push_back(word.substr(first, word.find_last_not_of(' ') - first + 1));
    }
    return words;
}

// A story's sentence: a string, or a list of strings (of which play draws one).
std::vector<std::string> sentencesOf(const json& node, const std::string& key) {
    const json* value = member(node, key.c_str());
    if (value == nullptr) return {};
    // A single string becomes a one-sentence list. A number or object gives an empty list, which
    // means the engine's own sentence is used.
    if (value->is_string()) return {value->get<std::string>()};
    std::vector<std::string> sentences;
    if (value->is_array()) {
        for (const auto& entry : *value) {
            if (entry.is_string()) sentences.push_back(entry.get<std::string>());
        }
    }
    return sentences;
}

StoryItem readItem(const json& record) {
    // Aggregate order must follow StoryItem's fields: id, name, desc, use, recordText, nouns,
    // verbs. Inserting a field in Story.h without changing this shifts the values.
    StoryItem item{textOf(record, "id"), textOf(record, "name"),   textOf(record, "desc"),  std::nullopt,
                   record.dump(),        wordsOf(record, "nouns"), wordsOf(record, "verbs")};
    // Present under any kind, even null, this gives an ItemUse with an empty flagID and a false
    // value.
    if (const json* use = member(record, "setGlobalFlagOnUse")) {
        item.use = ItemUse{textOf(*use, "flagID"), booleanOf(*use, "valueToSet"),
                           optionalTextOf(*use, "actionType")};
    }
    return item;
}

StoryCharacter readCharacter(const json& record) {
    StoryCharacter character{textOf(record, "id"), textOf(record, "name"), textOf(record, "desc"),
                             textsOf(record, "dialogue"), std::nullopt};
    // Any present value makes a gift; a missing or non-numeric count reads as 0.
    if (const json* gift = member(record, "grant_dialogue_gift")) {
        character.gift = DialogueGift{wholeNumberOf(*gift, "timesRequiredToTalk"), textOf(*gift, "item_id")};
    }
    return character;
}

// Whether the record's "id" is a string (records with another id are never found).
bool hasTextID(const json& record) {
    const json* id = member(record, "id");
    return id != nullptr && id->is_string();
}

}  // namespace

FlagConditions readFlagConditions(const json& flagArray) {
    FlagConditions conditions;
    // Entries that are not objects are skipped. A required value that is not a boolean counts as
    // false: [{"a":true,"b":1},{"c":false}] gives (a,true), (b,false), (c,false), with each
    // object's keys in the library's key order.
    if (!flagArray.is_array()) return conditions;
    for (const auto& condition : flagArray) {
        if (!condition.is_object()) continue;
        for (const auto& [name, required] : condition.items()) {
            conditions.emplace_back(name, required.is_boolean() && required.get<bool>());
        }
    }
    return conditions;
}

Story readStory(const json& content) {
    Story story;
    if (const json* ids = member(content, "entityIDs")) {
        story.playerID = textOf(*ids, "PLAYER");
        story.monsterID = textOf(*ids, "MONSTER_GENERIC");
    }
    // A flag whose value is not a boolean starts as false.
    if (const json* flags = member(content, "globalFlags"); flags != nullptr && flags->is_object()) {
        for (const auto& [name, value] : flags->items())
            story.globalFlags[name] = value.is_boolean() && value.get<bool>();
    }
    for (const auto& entry : elementsOf(content, "initialInventoryLoadout"))
        story.initialInventoryLoadout.emplace_back(textOf(entry, "id"), wholeNumberOf(entry, "count"));

    // Every record is kept so that an index into places matches its position, but only string ids
    // enter placesByID. For ids "hall", "yard", "hall", "hall" gets first 0, last 2, count 2,
    // since first is set only when the entry is created and last on every record.
    for (const auto& record : elementsOf(content, "locations", "locationArray")) {
        const std::size_t index = story.places.size();
        story.places.push_back(readPlace(record));
        if (!hasTextID(record)) continue;
        auto [entry, added] = story.placesByID.try_emplace(story.places.back().id);
        if (added) entry->second.first = index;
        entry->second.last = index;
        ++entry->second.count;
    }
    // Items and characters without a string id are dropped, so their vectors do not line up with
    // the document's arrays.
    for (const auto& record : elementsOf(content, "items", "itemsArray")) {
        if (hasTextID(record)) story.items.push_back(readItem(record));
    }
    for (const auto& record : elementsOf(content, "npcs", "npcArray")) {
        if (hasTextID(record)) story.characters.push_back(readCharacter(record));
    }
    // Only the first monster record is read; later ones have no effect on play.
    if (const json& list = elementsOf(content, "monsters", "monsterArray"); !list.empty()) {
        story.monster = StoryMonster{textOf(list.front(), "name"), textOf(list.front(), "desc"),
                                     wholeNumberOf(list.front(), "exp")};
    }
    // Every command is kept, whatever its id. The compact record is passed along, presumably for
    // messages about the command.
    for (const auto& record : elementsOf(content, "commands", "commandArray")) {
        story.commands.push_back(
            {CommandWords{textOf(record, "id"), textsOf(record, "textTriggers"), record.dump()},
             textOf(record, "usage")});
    }

    story.genericHelpMessage = textOf(content, "genericHelpMessage");
    story.randomRebuff = textsOf(content, "randomRebuff");
    story.nothingToLookAt = textsOf(content, "messages_nothingToLookAt");
    story.nothingToThinkAbout = textsOf(content, "messages_nothingToThinkAbout");
    story.noOneToTalkTo = textsOf(content, "messages_noOneToTalkTo");
    story.noExit = optionalTextsOf(content, "messages_noExit");
    story.noSuchItem = optionalTextsOf(content, "messages_noSuchItem");
    story.chooseAnOption = optionalTextsOf(content, "messages_chooseAnOption");
    // Indexing by info.message is the same as by position, because the static_assert in Messages.h
    // keeps MESSAGES in enumeration order.
    for (const MessageInfo& info : MESSAGES)
        story.messages[static_cast<std::size_t>(info.message)] = sentencesOf(content, messageKey(info));

    // Each pair the callback receives is appended in the order of the calls.
    forEachEndingChoice(content, [&story](const std::string& ending, const std::string& pointer) {
        story.endingChoices.push_back({ending, pointer});
    });
    return story;
}

const StoryPlace* Story::placeToEnter(const std::string& id) const {
    const auto found = placesByID.find(id);
    // The index taken at read time stays valid because places is never changed after readStory.
    return found == placesByID.end() ? nullptr : &places[found->second.last];
}

const StoryPlace* Story::firstPlaceWithID(const std::string& id) const {
    const auto found = placesByID.find(id);
    return found == placesByID.end() ? nullptr : &places[found->second.first];
}

const StoryItem* Story::item(const std::string& id) const {
    // A linear search where the first match wins, so a later item with the same id is never
    // returned.
    for (const auto& record : items) {
        if (record.id == id) return &record;
    }
    return nullptr;
}

std::vector<CommandWords> Story::vocabulary() const {
    std::vector<CommandWords> words;
    words.reserve(commands.size());
    for (const auto& command : commands) words.push_back(command.words);
    return words;
}

json Story::freshEndingsRecord() const {
    json record = json::object();
    // An ending named by several choices gives a single key.
    for (const auto& choice : endingChoices) record[choice.ending] = false;
    return record;
}

std::shared_ptr<const Story> loadStory(const std::filesystem::path& path) {
    // loadContent throws ContentError before readStory runs, so readStory only sees documents that
    // passed the check. The const shared copy lets several games hold the same story.
    return std::make_shared<const Story>(readStory(loadContent(path)));
}
