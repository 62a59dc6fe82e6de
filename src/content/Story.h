// The story as play reads it: every record of the content file in plain types, read once at
// start-up and never changed, so games (a replayed one, a restarted one) can share one copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/ContentCheck.h"
#include "content/Messages.h"
#include "util/CommandParser.h"

// {"flagID": ..., "valueToSet": ...}: a flag that something sets.
struct FlagSetting {
    std::string flagID;
    bool valueToSet = false;
};

// A flag array: each condition (flag name, required value), the array's objects in order and
// each object's names in key order. An empty list (also from null) always holds.
using FlagConditions = std::vector<std::pair<std::string, bool>>;

// "narrative_conditional": a line added to the history on arrival when its flags hold.
struct ConditionalNarrative {
    FlagConditions conditionFlags;
    std::string displayNarrative;
};

// One option of "force_branching_choices".
struct StoryChoice {
    std::string id;
    FlagConditions conditionFlags;
    std::string choiceText;
    std::string actionText;
    std::string forceMoveToLocation;
    std::optional<std::string> saveVariableKey;
    std::optional<std::string> saveVariableValue;
};

// One entry of "force_narrative_variable_based": an ending shown on a first visit when the story
// variable has the value.
struct ForcedNarrative {
    std::string variableID;
    std::string variableValue;
    std::string actionText;
};

// The first element of "monsterEncounter".
struct MonsterEncounter {
    std::optional<double> chance;  // none: the monster always appears
    std::optional<FlagSetting> setGlobalFlag;
};

// One entry of "location-specific-commands".
struct LocationCommand {
    std::optional<std::string> id;  // none when the record's id is no string: it answers nothing
    std::optional<FlagSetting> setGlobalFlag;
    std::string resultMessage;
};

// "accessRestriction": the item that opens the way, and the reply without it.
struct AccessRestriction {
    std::string itemRequiredToAccess;
    std::string noAccessMessage;
};

// The compass directions, in the order of the Direction enumeration (game/Commands.h).
inline constexpr std::size_t DIRECTION_COUNT = 4;

// One record of "locations"/"locationArray".
struct StoryPlace {
    std::string id;
    std::string name;
    std::string narrativeFirstVisit;
    std::vector<std::string> npcIDs;  // "npcs", in order
    // The destination of the first exit of each direction, by Direction (0 NORTH, 1 SOUTH, 2 WEST,
    // 3 EAST); none where no exit goes that way.
    std::array<std::optional<std::string>, DIRECTION_COUNT> exitTo;
    // The id of every exit, in order, as the list of paths names them.
    std::vector<std::string> exitNames;
    std::optional<MonsterEncounter> monsterEncounter;  // none: absent, null or empty
    std::vector<ConditionalNarrative> conditionalNarratives;
    bool offersChoice = false;  // the record has "force_branching_choices", even an empty one
    std::vector<StoryChoice> choices;
    bool hasForcedNarratives = false;  // the record has "force_narrative_variable_based"
    std::vector<ForcedNarrative> forcedNarratives;
    std::vector<LocationCommand> locationCommands;
    std::optional<AccessRestriction> accessRestriction;
};

// "setGlobalFlagOnUse" of an item.
struct ItemUse {
    std::string flagID;
    bool valueToSet = false;
    std::optional<std::string> actionType;  // none when absent or not a string: never used
};

// One record of "items"/"itemsArray".
struct StoryItem {
    std::string id;
    std::string name;
    std::string desc;
    std::optional<ItemUse> use;
    std::string recordText;  // the record as compact JSON, for error lines
    // "nouns": more words (or phrases) the player may call the item by, besides the words of its
    // name; "verbs": words that use the item as looking at it does. Both lower-cased.
    std::vector<std::string> nouns;
    std::vector<std::string> verbs;
};

// "grant_dialogue_gift": the item a character gives on its n-th talk.
struct DialogueGift {
    std::int32_t timesRequiredToTalk = 0;
    std::string itemID;
};

// One record of "npcs"/"npcArray" whose id is a string.
struct StoryCharacter {
    std::string id;
    std::string name;
    std::string desc;
    std::vector<std::string> dialogue;
    std::optional<DialogueGift> gift;
};

// The first record of "monsters"/"monsterArray": every monster is made from it.
struct StoryMonster {
    std::string name;
    std::string desc;
    std::int32_t exp = 0;
};

// One record of "commands"/"commandArray": its words (the vocabulary) and its line in help.
struct StoryCommand {
    CommandWords words;
    std::string usage;
};

// An optional stock list: empty when the story lacks it (or it is no list); an entry that is no
// string is kept as none (drawn, it gives no reply).
using OptionalTexts = std::vector<std::optional<std::string>>;

struct Story {
    std::string playerID;   // "entityIDs"/"PLAYER"
    std::string monsterID;  // "entityIDs"/"MONSTER_GENERIC"
    std::map<std::string, bool> globalFlags;
    std::vector<std::pair<std::string, std::int32_t>> initialInventoryLoadout;  // (id, count)

    std::vector<StoryPlace> places;  // every record, in order
    std::vector<StoryItem> items;    // every record with a string id, in order
    std::vector<StoryCharacter> characters;
    std::optional<StoryMonster> monster;
    std::vector<StoryCommand> commands;

    std::string genericHelpMessage;
    std::vector<std::string> randomRebuff;
    std::vector<std::string> nothingToLookAt;
    std::vector<std::string> nothingToThinkAbout;
    std::vector<std::string> noOneToTalkTo;
    OptionalTexts noExit;
    OptionalTexts noSuchItem;
    OptionalTexts chooseAnOption;
    // The story's own sentences for the engine's (see Messages.h), by Message: empty where the
    // story keeps the engine's; one is drawn at random when it gives several.
    std::array<std::vector<std::string>, MESSAGE_COUNT> messages;

    std::vector<EndingChoice> endingChoices;  // in document order

    // The records with a place's id: moves go to the last, an exit's access restriction is read
    // from the first; `count` says how many records have the id.
    struct PlaceRecords {
        std::size_t first = 0;
        std::size_t last = 0;
        std::size_t count = 0;
    };
    std::map<std::string, PlaceRecords> placesByID;

    // The last record with the id (where moves go), or null.
    const StoryPlace* placeToEnter(const std::string& id) const;
    // The first record with the id (whose access restriction counts), or null.
    const StoryPlace* firstPlaceWithID(const std::string& id) const;
    // The first item record with the id, or null.
    const StoryItem* item(const std::string& id) const;
    // The vocabulary's words of every command, in order.
    std::vector<CommandWords> vocabulary() const;
    // The endings record before any ending is reached: each ending a choice names, false.
    nlohmann::json freshEndingsRecord() const;
};

// Reads a story document into its types. Never throws: what is missing or of the wrong kind is
// left empty (the content check has refused every such place that play reads).
Story readStory(const nlohmann::json& content);

// A flag array as play reads it; null and anything that is no array give an empty list.
FlagConditions readFlagConditions(const nlohmann::json& flagArray);

// Reads, checks and types the content file: throws ContentError as loadContent does.
std::shared_ptr<const Story> loadStory(const std::filesystem::path& path);
