// Command dispatch and the commands that stay in place: help, recall, inventory, look, think, talk.
#include "game/CommandInterpreter.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "game/Commands.h"
#include "game/Game.h"
#include "game/GlobalFlags.h"
#include "game/ItemWords.h"
#include "game/Letters.h"
#include "game/MetaCommands.h"
#include "game/Voice.h"
#include "game/world/Factories.h"
#include "game/world/components/CanBeTalkedToComponent.h"
#include "game/world/components/IDNameDescComponent.h"
#include "game/world/components/InventoryComponent.h"
#include "game/world/components/ItemRecordComponent.h"
#include "game/world/components/SetFlagOnUseComponent.h"

namespace {

// Builds one log entry in place from the text, which is moved in rather than copied.
void appendLine(EntryLog& log, std::string text) {
    log.emplace_back(std::move(text));
}

// Help's line on items: looking closely at one by a word of its name, and the verbs the story's
// items answer to, each with an example from what the player carries.
std::string itemWordsHelp(Game& game) {
    // The player's carried items, in inventory order. The examples below are taken only from
    // these.
    const auto& carried = game.registry.get<InventoryComponent>(game.playerEntity).itemsInInventory;
    // The last word of an item's name, or an empty string when the name has no words. For a name
    // such as "brass lamp" this gives "lamp".
    auto lastWordOf = [&](world::Entity item) {
        const auto words = wordsIn(DynamicString(game.registry.get<IDNameDescComponent>(item).name).text);
        return words.empty() ? std::string() : words.back();
    };
    std::string text =
        "To look closely at something you carry, type x, examine or read and a word of its name";
    // The example appears only when something is carried and the first item's name has a word.
    // Otherwise the sentence ends right after "its name".
    if (!carried.empty() && !lastWordOf(carried.front()).empty())
        text += fmt::format(" (x {})", lastWordOf(carried.front()));
    text += ".";
    const auto& items = game.story->items;
    // When no story item has any verbs, help stops after the first sentence and the verb sentence
    // is left out.
    if (std::none_of(items.begin(), items.end(), [](const StoryItem& item) { return !item.verbs.empty(); }))
        return text;
    text += " Some things answer to verbs of their own";
    // Takes the first carried item whose record lists verbs and whose name has a word, and uses
    // its first verb. At most one example is shown, and none if no carried item qualifies.
    for (const world::Entity item : carried) {
        const StoryItem* record = game.registry.get<ItemRecordComponent>(item).record;
        if (record == nullptr || record->verbs.empty() || lastWordOf(item).empty()) continue;
        text += fmt::format(" ({} {})", record->verbs.front(), lastWordOf(item));
        break;
    }
    // Closes the verb sentence, with or without an example.
    return text + ".";
}

}  // namespace

// Writes the generic message, then one block per story command: a blank line, the command ID with
// a colon in red, its usage, and its other triggers in gray. The item words line and the
// meta-command help come last.
void processHelp(Game& game, const std::string& /*commandID*/, const std::string& /*argument*/) {
    auto& actionLog = game.playerActionLog();
    appendLine(actionLog, game.story->genericHelpMessage);
    for (const auto& command : game.story->commands) {
        appendLine(actionLog, "");
        appendLine(actionLog, surroundWithColorTag(fmt::format("{}:", command.words.id), RED));
        appendLine(actionLog, command.usage);
        std::string aliases = "Other ways to use this command are: ";
        for (const auto& trigger : command.words.textTriggers) aliases += trigger + ", ";
        // Drops the ", " left after the last trigger, so "go, walk, " becomes "go, walk".
        aliases.erase(aliases.size() - 2);
        appendLine(actionLog, surroundWithColorTag(aliases, GRAY));
    }
    appendLine(actionLog, "");
    appendLine(actionLog, itemWordsHelp(game));
    appendMetaCommandHelp(game, actionLog);
}

// The location's own answer, if any, is logged before the recalled narration.
void processRecall(Game& game, const std::string& commandID, const std::string& /*argument*/) {
    auto& actionLog = game.playerActionLog();
    executeLocationSpecificCommandIfExists(game, commandID);
    // The stored text has no markup left, so the recalled copies carry no effects.
    for (const auto& line : game.currentLocation.narrativeInDynamicStrings) appendLine(actionLog, line.text);
}

namespace {

// The story's reply to an inventory letter (or words) that name no item, with every "{}" replaced
// by what was typed. What was typed stays plain text: it is put in after the story's markup is
// read. A story without that reply may give its reply for words that name nothing carried.
void replyNoSuchItem(Game& game, const std::string& argument, bool letters) {
    // Draws one of the story's replies. There is no draw when the story has no such list.
    const auto text = optionalStockText(game, game.story->noSuchItem);
    if (!text) {
        // The fallback applies only to words, never letters, and only when the story has a
        // non-empty NOT_CARRIED message. In every other case nothing is logged.
        if (!letters && !game.story->messages[static_cast<std::size_t>(Message::NOT_CARRIED)].empty())
            replyNotCarried(game, argument);
        return;
    }
    DynamicString line(*text);
    // Done after the DynamicString is built, so markup-like characters in the typed text stay
    // literal.
    putTypedTextIn(line, "{}", argument);
    game.playerActionLog().push_back(std::move(line));
}

}  // namespace

// With no argument, lists the inventory. With an argument, it looks at the item named by letters,
// by a single character, or by words of its name. The location gets its say afterwards on most
// paths.
void processInventory(Game& game, const std::string& commandID, const std::string& argument) {
    auto& actionLog = game.playerActionLog();
    auto& playerInventory = game.registry.get<InventoryComponent>(game.playerEntity).itemsInInventory;
    if (argument.empty()) {
        std::string line;
        for (std::size_t i = 0; i < playerInventory.size(); ++i) {
            const auto& name = game.registry.get<IDNameDescComponent>(playerInventory[i]).name;
            // Builds a single line, "a) lamp b) key ", with a trailing space. An empty inventory
            // gives an empty line.
            line += letterLabel(i) + ") " + name + " ";
            SPDLOG_DEBUG("Got player inventory item {}", name);
        }
        SPDLOG_DEBUG("Got player inventory string {}", line);
        appendLine(actionLog, line);
    } else {
        // Letters become an index. They name an item only when the index falls inside the
        // inventory.
        const std::optional<std::size_t> index = indexOfLetterLabel(argument);
        const bool namesItem = index && *index < playerInventory.size();
        // A single character is only logged here; whether it names an item is decided below. A
        // single character is never tried as a word.
        if (argument.size() == 1) {
            const char argChar = argument[0];
            // Going through signed char makes bytes above 127 negative. This number is only
            // logged: 'c' gives 2.
            const int convertedToNum = static_cast<int>(static_cast<signed char>(argChar)) - 'a';
            SPDLOG_DEBUG("Looking for index {} of inventory (char value {})", convertedToNum, argChar);
        } else if (namesItem) {
            SPDLOG_DEBUG("Looking for index {} of inventory (letters {})", *index, argument);
        } else {
            // Words that name a carried item look at it as its letters do.
            const std::vector<std::size_t> named = carriedItemsNamed(game, argument);
            SPDLOG_DEBUG("Looking for an item called {} in the inventory: {} found", argument, named.size());
            // One match is looked at and the location then answers. Several matches ask the player
            // to choose, and no location command runs. No match gives the no-such-item reply.
            if (named.size() == 1) {
                lookAtItem(game, named.front());
                executeLocationSpecificCommandIfExists(game, commandID);
            } else if (named.size() > 1) {
                askWhichItem(game, named);
            } else {
                // Not the letters nor the name of an item: the location is not offered the
                // command either.
                SPDLOG_DEBUG("Argument for command is not a single character.");
                replyNoSuchItem(game, argument, false);
            }
            // Every words branch has already run or skipped the location command, so the shared
            // call at the end is bypassed.
            return;
        }
        // Letters or a single character that point past the inventory get the letters reply, which
        // has no not-carried fallback. The location command still runs afterwards.
        if (namesItem) {
            lookAtItem(game, *index);
        } else {
            replyNoSuchItem(game, argument, true);
        }
    }
    executeLocationSpecificCommandIfExists(game, commandID);
}

namespace {

// A location answer replaces the stock text. The random stock text is drawn only when the location
// has no entry for the command.
void processLookOrThink(Game& game, const std::string& commandID,
                        const std::vector<std::string>& stockTexts) {
    if (!executeLocationSpecificCommandIfExists(game, commandID)) {
        appendLine(game.playerActionLog(), getRandomStockText(game, stockTexts));
    }
}

}  // namespace

void processLook(Game& game, const std::string& commandID, const std::string& /*argument*/) {
    processLookOrThink(game, commandID, game.story->nothingToLookAt);
}

void processThink(Game& game, const std::string& commandID, const std::string& /*argument*/) {
    processLookOrThink(game, commandID, game.story->nothingToThinkAbout);
}

// The location's answer is logged first and does not stop the talk. Only the first NPC in the
// location's list is spoken to.
void processTalk(Game& game, const std::string& commandID, const std::string& /*argument*/) {
    auto& actionLog = game.playerActionLog();
    auto& registry = game.registry;
    executeLocationSpecificCommandIfExists(game, commandID);
    if (game.currentLocation.NPCList.empty()) {
        SPDLOG_DEBUG("No NPC to talk to. Aborting talk command.");
        appendLine(actionLog, getRandomStockText(game, game.story->noOneToTalkTo));
        return;
    }
    const world::Entity npcEntity = game.currentLocation.NPCList.front();
    auto& talk = registry.get<CanBeTalkedToComponent>(npcEntity);
    if (talk.dialogueLines.empty()) {
        // A character without lines has nothing to say; answer as if no one were there.
        SPDLOG_ERROR("NPC {} has no dialogue lines; answering with a stock text.",
                     registry.get<IDNameDescComponent>(npcEntity).id);
        appendLine(actionLog, getRandomStockText(game, game.story->noOneToTalkTo));
        return;
    }
    // A gray speaker tag naming the character comes before the dialogue line.
    appendLine(actionLog, sentence(game, Message::SPEAKER_TAG,
                                   {{"character", registry.get<IDNameDescComponent>(npcEntity).name}}, GRAY));
    // A reference into the component, so the count survives between talks.
    std::int32_t& talkIndex = talk.currentNumberOfTimesSpokenTo;
    const auto lineCount = static_cast<std::int32_t>(talk.dialogueLines.size());
    if (talkIndex >= lineCount - 1) {
        SPDLOG_DEBUG("NPC dialogue limit reached. Repeating last line. (Talk index: {})", talkIndex);
        appendLine(actionLog, talk.dialogueLines[static_cast<std::size_t>(lineCount - 1)]);
        return;
    }
    SPDLOG_DEBUG("Showing NPC dialogue. (Talk index: {})", talkIndex);
    appendLine(actionLog, talk.dialogueLines[static_cast<std::size_t>(talkIndex)]);
    // Gifts are keyed by the 1-based number of this talk, so only keys from 1 to lineCount-1 can
    // ever match.
    if (auto gift = talk.giftGrantedAtDialogueIterationMap.find(talkIndex + 1);
        gift != talk.giftGrantedAtDialogueIterationMap.end()) {
        // A new item entity is made for the gift each time and appended to the player's inventory.
        const world::Entity item = Factories::makeItem(registry, gift->second, *game.story);
        registry.get<InventoryComponent>(game.playerEntity).itemsInInventory.push_back(item);
        const auto& ids = registry.get<IDNameDescComponent>(item);
        SPDLOG_DEBUG("Granted gift {}", ids.id);
        appendLine(actionLog, sentence(game, Message::ITEM_ADDED,
                                       {{"item", ids.name},
                                        {"character", registry.get<IDNameDescComponent>(npcEntity).name}},
                                       RED));
    }
    // The count is raised only after the line and the gift lookup, both of which used the old
    // value.
    talkIndex += 1;
}

// The ID is mapped to an engine command, and that command's handler is run from the command table.
void processPlayerCommand(Game& game, const std::string& commandID, const std::string& argument) {
    SPDLOG_DEBUG("Processing player command with ID: {}", commandID);
    const auto command = playerCommandFromID(commandID);
    if (!command) {
        SPDLOG_ERROR("No command enum with value {}", commandID);
        // A story may still give this ID a meaning in particular locations.
        executeLocationSpecificCommandIfExists(game, commandID);
        return;
    }
    commandInfo(*command).handler(game, commandID, argument);
}

// Answers the same question that executeLocationSpecificCommandIfExists acts on, but changes
// nothing. An engine command flagged as not offered to locations never counts, while IDs that are
// no engine command are always checked.
bool locationAnswers(const Game& game, const std::string& commandID) {
    if (game.currentLocation.place == nullptr) return false;
    if (const auto command = playerCommandFromID(commandID);
        command && !commandInfo(*command).offeredToLocation)
        return false;
    const auto& commands = game.currentLocation.place->locationCommands;
    return std::any_of(commands.begin(), commands.end(),
                       [&](const LocationCommand& entry) { return entry.id && *entry.id == commandID; });
}

// This does not look at the offeredToLocation flag; the handlers decide whether to call it.
bool executeLocationSpecificCommandIfExists(Game& game, const std::string& commandID) {
    // Before the first move there is no place to answer.
    if (game.currentLocation.place == nullptr) return false;
    const auto& commands = game.currentLocation.place->locationCommands;
    if (commands.empty()) return false;
    SPDLOG_DEBUG("Location {} has location-specific commands.", game.currentLocation.id);
    // Only the first entry with a matching ID runs; later entries with the same ID are ignored.
    // Entries without an ID never match.
    for (const auto& entry : commands) {
        if (!entry.id || *entry.id != commandID) continue;
        SPDLOG_DEBUG("Executing location-specific command {}.", *entry.id);
        // The flag is set before the message is logged. The message is logged whether or not there
        // is a flag.
        if (entry.setGlobalFlag) applyFlagSetting(game, *entry.setGlobalFlag);
        game.playerActionLog().emplace_back(entry.resultMessage);
        return true;
    }
    return false;
}

// The index is drawn from 0 to size-1, and each call uses the game's random source once.
std::string getRandomStockText(Game& game, const std::vector<std::string>& list) {
    if (list.empty()) return "";
    const int index = game.random.randomInt(0, static_cast<int>(list.size()) - 1);
    return list[static_cast<std::size_t>(index)];
}

// Follows the same draw as getRandomStockText, but tells an absent list apart from an empty
// result.
std::optional<std::string> optionalStockText(Game& game, const OptionalTexts& list) {
    if (list.empty()) return std::nullopt;
    const int index = game.random.randomInt(0, static_cast<int>(list.size()) - 1);
    return list[static_cast<std::size_t>(index)];
}

std::string getRandomSpicyTextForNo(Game& game) {
    const auto& list = game.story->randomRebuff;
    const int stringCount = static_cast<int>(list.size());
    // An empty rebuff list returns "" without using the random source.
    if (stringCount == 0) return "";
    const int randomIndex = game.random.randomInt(0, stringCount - 1);
    SPDLOG_DEBUG("Got random index for rebuff string: {}/{}", randomIndex, stringCount);
    return list[static_cast<std::size_t>(randomIndex)];
}

// All three must be present to use the item: a record, a use rule in it, and a
// SetFlagOnUseComponent.
bool useItemAndSetUseFlag(Game& game, world::Entity item, const std::string& actionType) {
    auto& registry = game.registry;
    const StoryItem* record = registry.get<ItemRecordComponent>(item).record;
    const auto& ids = registry.get<IDNameDescComponent>(item);
    // An item without a record, or whose record has no use rule, cannot be used for anything.
    if (record == nullptr || !record->use || !registry.all_of<SetFlagOnUseComponent>(item)) {
        SPDLOG_ERROR("Item {} cannot be used for action type {}: it has no {} in the content file.", ids.id,
                     actionType, record == nullptr ? "record" : "\"setGlobalFlagOnUse\"");
        return false;
    }
    // The use rule's action type must be present and match exactly. On a match the flag is written
    // to the global flags, overwriting any earlier value.
    if (record->use->actionType && *record->use->actionType == actionType) {
        const auto& use = registry.get<SetFlagOnUseComponent>(item);
        SPDLOG_DEBUG(
            "Item has actionType \"{}\". Using this item to grant access and setting use flag {} to {}",
            actionType, use.flagToSet, use.setToThisValue);
        game.globalFlagsFromJSON[use.flagToSet] = use.setToThisValue;
        return true;
    }
    // A mismatched or absent action type logs the item's whole record text to help find the
    // content error.
    SPDLOG_ERROR(
        "Item {} cannot be used for action type {}; it can only be viewed in inventory. Check json file "
        "for error details:\n{}",
        ids.name, actionType, record->recordText);
    return false;
}
