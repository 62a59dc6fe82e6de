// The movement commands: exits, access restrictions, monster encounters and the arrival steps.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "game/CommandInterpreter.h"
#include "game/Commands.h"
#include "game/Game.h"
#include "game/GlobalFlags.h"
#include "game/InputHandling.h"
#include "game/Letters.h"
#include "game/Voice.h"
#include "game/world/Factories.h"
#include "game/world/LocationManager.h"
#include "game/world/components/ExpGainerComponent.h"
#include "game/world/components/IDNameDescComponent.h"
#include "game/world/components/InventoryComponent.h"
#include "game/world/components/KillableComponent.h"

namespace {

// Uses every copy of the required item the player carries. Returns whether access is granted;
// on refusal the refusal line has been appended.
bool checkAccess(Game& game, const std::string& destinationID, const AccessRestriction& restriction,
                 EntryLog& actionLog) {
    const std::string& reqItem = restriction.itemRequiredToAccess;
    const DynamicString refusal(restriction.noAccessMessage);
    SPDLOG_DEBUG("Destination [{}] has access requirement: {}", destinationID, reqItem);
    // Access needs a matching copy and no refused use; each copy is used in turn, so with the
    // first used and the second refused, the first copy's ITEM_USED line stays in the log and the
    // refusal follows it.
    bool matched = false;
    bool refused = false;
    for (world::Entity item : game.registry.get<InventoryComponent>(game.playerEntity).itemsInInventory) {
        const auto& ids = game.registry.get<IDNameDescComponent>(item);
        if (ids.id != reqItem) continue;
        matched = true;
        if (useItemAndSetUseFlag(game, item, "use")) {
            SPDLOG_DEBUG("Item {} found in player inventory, granting access.", reqItem);
            actionLog.emplace_back(sentence(game, Message::ITEM_USED, {{"item", ids.name}}));
        } else {
            refused = true;
        }
    }
    // A false return makes processMovementCommand return before anything of the move is done.
    if (!matched || refused) {
        SPDLOG_DEBUG("Item {} not found in player inventory, refusing access.", reqItem);
        actionLog.push_back(refusal);
        return false;
    }
    return true;
}

void runMonsterEncounter(Game& game, EntryLog& actionLog) {
    auto& registry = game.registry;
    auto& random = game.random;
    const auto& found = game.currentLocation.place->monsterEncounter;
    if (!found) return;
    SPDLOG_DEBUG("This location has a monster encounter.");
    const MonsterEncounter& encounter = *found;
    // An encounter without a chance always happens.
    if (!encounter.chance) {
        SPDLOG_DEBUG("No monster chance tag specified. 100% chance of monster encounter");
    } else {
        const double chance = *encounter.chance;
        // The fraction becomes a whole threshold by truncation: 0.25 and 0.255 both give 25,
        // passing on rolls up to 25.
        const int roll = random.randomInt(0, 100);
        const int threshold = static_cast<int>(chance * 100.0);
        if (roll <= threshold) {
            SPDLOG_DEBUG("Monster encounter chance check ({}) rolled true.", chance);
        } else {
            SPDLOG_DEBUG("Monster encounter chance check ({}) rolled false. Skipping encounter.", chance);
            return;
        }
    }

    const world::Entity monster = Factories::makeMonster(registry, *game.story);
    const auto& monsterIds = registry.get<IDNameDescComponent>(monster);
    const std::string monsterName = monsterIds.name;
    actionLog.emplace_back(sentence(game, Message::MONSTER_APPEARS,
                                    {{"monster", monsterName}, {"description", monsterIds.desc}}));
    // The seed of game.random is kept beside the entered lines, so the number and order of these
    // draws decide what a replay shows. The win is drawn first and apart from the attack lines,
    // which are narration only.
    const int playerAttackCount = random.randomInt(1, 3);
    const bool isMonsterKilled = random.randomChance(0.5);
    for (int i = 0; i < playerAttackCount; ++i) {
        actionLog.emplace_back(sentence(game, Message::PLAYER_ATTACKS, {{"monster", monsterName}}, RED));
        if (random.randomChance(0.5))
            actionLog.emplace_back(
                sentence(game, Message::MONSTER_ATTACKS, {{"monster", monsterName}}, GRAY));
    }
    // Only a kill adds the monster's EXPGrantedOnKill to the player's EXP and sets the encounter's
    // flag, overwriting its value.
    if (isMonsterKilled) {
        auto& killable = registry.get<KillableComponent>(monster);
        const int expGain = killable.EXPGrantedOnKill;
        actionLog.emplace_back(sentence(game, Message::MONSTER_DEFEATED,
                                        {{"monster", monsterName}, {"xp", std::to_string(expGain)}}));
        registry.get<ExpGainerComponent>(game.playerEntity).currentEXP += expGain;
        if (encounter.setGlobalFlag) {
            const FlagSetting& setting = *encounter.setGlobalFlag;
            game.globalFlagsFromJSON[setting.flagID] = setting.valueToSet;
            SPDLOG_DEBUG("Setting flag {} to {}", setting.flagID, setting.valueToSet);
        }
    } else {
        actionLog.emplace_back(sentence(game, Message::MONSTER_ESCAPES, {{"monster", monsterName}}));
    }
}

// A place keeps only the option lines of its latest offer: those of an earlier visit name other
// options by the same letters. The reveal goes on from the line before them, as it would have
// after the earlier lines.
void takeOutEarlierChoiceLines(MapLocation& location) {
    auto& narration = location.narrativeInDynamicStrings;
    // Clamping keeps a range recorded on a longer narration inside it: begin 5 and count 3 on six
    // entries erase just entry 5.
    const std::size_t begin = std::min(location.choiceLinesBegin, narration.size());
    const std::size_t end = std::min(begin + location.choiceLinesCount, narration.size());
    // Cleared even when nothing is erased, so a range is never erased twice.
    location.choiceLinesCount = 0;
    if (begin == end) return;
    narration.erase(begin, end);
    auto& index = location.currentAnimatedStringIndex;
    // The reveal stays on the same entry: with begin 4 and end 7, index 9 becomes 6, index 5 falls
    // to 3 (the line before the range), and index 2 stays.
    if (index >= end) {
        index -= end - begin;
    } else if (index >= begin) {
        index = begin > 0 ? begin - 1 : 0;
    }
}

}  // namespace

void processMovementCommand(Game& game, const std::string& commandID, const std::string& /*argument*/) {
    auto& actionLog = game.playerActionLog();
    // The echo of the line that moves is the action log's last entry until the move is checked.
    const std::size_t echoInActionLog = actionLog.empty() ? 0 : actionLog.size() - 1;
    // A command id that names no direction gives DIR_INVALID and is treated like a missing exit.
    const Direction commandDirection = directionFromName(commandID);
    const std::optional<std::string>* exit =
        commandDirection == DIR_INVALID
            ? nullptr
            : &game.currentLocation.place->exitTo[static_cast<std::size_t>(commandDirection)];
    if (exit == nullptr || !*exit) {
        // The story's noExit text is optional; without it a blocked move appends nothing.
        if (auto reply = optionalStockText(game, game.story->noExit)) actionLog.emplace_back(*reply);
        return;
    }
    const std::string destinationID = **exit;

    // An exit's access restriction is read from the first record with the destination's id.
    const StoryPlace* destination = game.story->firstPlaceWithID(destinationID);
    // An unknown destination is only logged; the move goes on without an access check.
    if (destination == nullptr) {
        SPDLOG_ERROR("Destination with id {} not found for access requirement check.", destinationID);
    } else if (destination->accessRestriction &&
               !checkAccess(game, destinationID, *destination->accessRestriction, actionLog)) {
        return;
    }

    // The history's entries before the new place's text, which the echo of the line that moved
    // heads (what checking the move said follows it).
    game.historyBeforePlace =
        game.totalLog.size() + game.currentLocation.narrativeInDynamicStrings.size() + echoInActionLog;
    // The old place's entries must be in the history before moveToLocation enters the new place.
    fileSceneIntoHistory(game);
    LocationManager::moveToLocation(game, destinationID);
    ++game.placesEntered;
    // The new place's narration is revealed first; advanceNarration hands input back once it is
    // complete.
    game.currentInputState = DIALOGUE_IN_PROGRESS;

    // Encounter lines and the exits line go to the action log, conditional narratives into the
    // history, option lines onto the narration.
    runMonsterEncounter(game, actionLog);
    appendConditionalNarratives(game);
    offerForcedChoices(game);
    appendSummaryOfCurrentLocationToActionLog(game);
}

void fileSceneIntoHistory(Game& game) {
    const EntryLog& narration = game.currentLocation.narrativeInDynamicStrings;
    for (std::size_t i = 0; i < narration.size(); ++i) game.totalLog.appendFiled(narration, i);
    auto& actionLog = game.playerActionLog();
    for (std::size_t i = 0; i < actionLog.size(); ++i) game.totalLog.appendFiled(actionLog, i);
    // Cleared so its entries are never filed twice; the narration is not cleared here.
    actionLog.clear();
}

void appendConditionalNarratives(Game& game) {
    for (const auto& element : game.currentLocation.place->conditionalNarratives) {
        const std::string& text = element.displayNarrative;
        SPDLOG_DEBUG("Processing conditional narrative: {}", text);
        // Passing narratives go straight into the history, after the filed scene, and not through
        // the reveal.
        if (checkFlagsArrayAgainstGlobalFlagsJSON(game, element.conditionFlags))
            game.totalLog.emplace_back(text);
    }
}

void offerForcedChoices(Game& game) {
    const StoryPlace& place = *game.currentLocation.place;
    if (!place.offersChoice) return;
    // The old lines are erased first, so choiceLinesBegin is the narration's size without them.
    takeOutEarlierChoiceLines(game.currentLocation);
    auto& narration = game.currentLocation.narrativeInDynamicStrings;
    game.currentLocation.choiceLinesBegin = narration.size();
    auto& viableForcedBranchingChoicesByID = game.viableForcedBranchingChoicesByID;
    // Letters follow the viable list: with A failing and B and C holding, the lines are "a) B" and
    // "b) C" and the ids [B, C].
    viableForcedBranchingChoicesByID.clear();
    for (const auto& option : place.choices) {
        if (!checkFlagsArrayAgainstGlobalFlagsJSON(game, option.conditionFlags)) continue;
        narration.emplace_back(letterLabel(viableForcedBranchingChoicesByID.size()) + ") " +
                               option.choiceText);
        viableForcedBranchingChoicesByID.push_back(option.id);
    }
    // Lets the next offer at this place erase exactly these lines.
    game.currentLocation.choiceLinesCount = viableForcedBranchingChoicesByID.size();
    if (viableForcedBranchingChoicesByID.empty()) {
        // No letter could ever answer an empty choice; leave the player free to go on.
        SPDLOG_ERROR(
            "Location {} offers a forced choice, but no option's conditions hold; no choice is pending.",
            game.currentLocation.id);
        return;
    }
    // Set only when at least one letter can answer.
    game.awaitingInputForForcedBranchingDialogue = true;
}

void appendSummaryOfCurrentLocationToActionLog(Game& game) {
    const auto& exits = game.currentLocation.place->exitNames;
    // A place without exits adds no exits line.
    if (exits.empty()) return;
    // The engine lists the exits' ids as they are ("WEST, NORTH"); a story's sentence reads them
    // as words ("west and north").
    std::string listed;
    std::string inWords;
    for (std::size_t i = 0; i < exits.size(); ++i) {
        listed += (i > 0 ? ", " : "") + exits[i];
        // Exits WEST, NORTH and EAST give "WEST, NORTH, EAST" and "west, north and east".
        inWords += (i == 0 ? "" : i + 1 == exits.size() ? " and " : ", ") + lowerCasedInput(exits[i]);
    }
    game.playerActionLog().emplace_back(
        sentence(game, Message::EXITS, {{"directions", listed, inWords}}, BROWN));
}
