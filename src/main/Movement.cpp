// The movement commands: exits, access restrictions, monster encounters and the arrival steps.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "components/ExpGainerComponent.h"
#include "components/IDNameDescComponent.h"
#include "components/InventoryComponent.h"
#include "components/KillableComponent.h"
#include "core/Factories.h"
#include "main/CommandInterpreter.h"
#include "main/GameState.h"
#include "main/GlobalFlags.h"
#include "main/Random.h"
#include "systems/LocationManager.h"

using nlohmann::json;

namespace {

// Passes the shared game state to LocationManager, so callers give only the destination's id.
void moveCurrentLocation(const std::string& locationID) {
    LocationManager::moveToLocation(data, locationID, currentLocation, visitedLocationsMap, registry,
                                    globalVariablesMapFromJSON, shouldSetGameOver);
}

// Uses every copy of the required item the player carries. Returns whether access is granted;
// on refusal the refusal line has been appended.
bool checkAccess(const std::string& destinationID, const json& restriction, std::vector<DynamicString>& actionLog) {
    // at() throws when the restriction lacks "itemRequiredToAccess" or "noAccessMessage".
    const std::string reqItem = restriction.at("itemRequiredToAccess").get<std::string>();
    const DynamicString refusal(restriction.at("noAccessMessage").get<std::string>());
    SPDLOG_DEBUG("Destination [{}] has access requirement: {}", destinationID, reqItem);
    // The loop visits every copy, so two flags are needed: matched records that at least one copy
    // exists, and refused records that using some copy failed.
    bool matched = false;
    bool refused = false;
    for (entt::entity item : registry.get<InventoryComponent>(playerEntity).itemsInInventory) {
        const auto& ids = registry.get<IDNameDescComponent>(item);
        if (ids.id != reqItem) continue;
        matched = true;
        // Every matching copy is used, not only the first. Each successful use adds its own
        // "used." line to the action log.
        if (useItemAndSetUseFlag(item, "use")) {
            SPDLOG_DEBUG("Item {} found in player inventory, granting access.", reqItem);
            actionLog.emplace_back(fmt::format("{} used.", ids.name));
        } else {
            refused = true;
        }
    }
    // Access is refused when no copy was carried, or when any copy's use failed, even if another
    // copy was used successfully.
    if (!matched || refused) {
        SPDLOG_DEBUG("Item {} not found in player inventory, refusing access.", reqItem);
        actionLog.push_back(refusal);
        return false;
    }
    return true;
}

void runMonsterEncounter(std::vector<DynamicString>& actionLog) {
    const json& node = currentLocation.currentNode;
    // Only the first element of "monsterEncounter" is ever used.
    if (!node.contains("monsterEncounter") || node.at("monsterEncounter").empty()) return;
    SPDLOG_DEBUG("This location has a monster encounter.");
    const json& encounter = node.at("monsterEncounter").at(0);
    // Without a "chance" tag the encounter always happens.
    if (!checkJSONNodeForElement(encounter, "chance")) {
        SPDLOG_DEBUG("No monster chance tag specified. 100% chance of monster encounter");
    } else {
        const double chance = encounter.at("chance").get<double>();
        // The roll takes one of 101 values, 0 to 100. For chance 0.3 the threshold is 30, so rolls
        // 0 to 30 (31 of the 101) start the encounter.
        const int roll = randomInt(0, 100);
        const int threshold = static_cast<int>(chance * 100.0);
        if (roll <= threshold) {
            SPDLOG_DEBUG("Monster encounter chance check ({}) rolled true.", chance);
        } else {
            SPDLOG_DEBUG("Monster encounter chance check ({}) rolled false. Skipping encounter.", chance);
            return;
        }
    }

    // The monster is built from the current location and the content, and its name and description
    // make the first line.
    const entt::entity monster = Factories::makeMonster(registry, currentLocation, data);
    const auto& monsterIds = registry.get<IDNameDescComponent>(monster);
    actionLog.emplace_back(fmt::format("A {} appears! This is: {}", monsterIds.name, monsterIds.desc));
    // The outcome is drawn before any attack lines and does not depend on them. There are one to
    // three attack lines, each followed by a counter-hit line half the time.
    const int playerAttackCount = randomInt(1, 3);
    const bool isMonsterKilled = randomChance(0.5);
    for (int i = 0; i < playerAttackCount; ++i) {
        actionLog.emplace_back(surroundWithColorTag("You attack the monster, hurting it!", RED));
        if (randomChance(0.5)) actionLog.emplace_back(surroundWithColorTag("The monster hits back, drawing blood!", GRAY));
    }
    if (isMonsterKilled) {
        auto& killable = registry.get<KillableComponent>(monster);
        const int expGain = killable.EXPGrantedOnKill;
        actionLog.emplace_back(fmt::format("You've killed the monster. You gained {} experience points.", expGain));
        // The monster's experience goes straight into the player's ExpGainerComponent.
        registry.get<ExpGainerComponent>(playerEntity).currentEXP += expGain;
        killable.isDead = true;
        // The encounter's global flag is set only when the monster is killed, not when it gets
        // away.
        if (encounter.contains("setGlobalFlag")) {
            const json& setting = encounter.at("setGlobalFlag");
            const std::string flagID = setting.at("flagID").get<std::string>();
            const bool value = setting.at("valueToSet").get<bool>();
            globalFlagsFromJSON[flagID] = value;
            SPDLOG_DEBUG("Setting flag {} to {}", flagID, value);
        }
    } else {
        actionLog.emplace_back("The monster got away at the last moment.");
    }
    // Scrolling is requested whether the monster died or fled, but not when the encounter was
    // skipped.
    shouldScrollToBottom = true;
}

}  // namespace

void processMovementCommand(const std::string& commandID) {
    auto& actionLog = playerActionLog();
    const Direction commandDirection = json(commandID).get<Direction>();
    const json directions = currentLocation.currentNode.at("directions");
    const json* exit = nullptr;
    // The first exit whose id matches the typed direction is taken.
    for (const auto& candidate : directions) {
        if (candidate.at("id").get<Direction>() == commandDirection) {
            exit = &candidate;
            break;
        }
    }
    // No exit in that direction: nothing is logged and the location does not change.
    if (exit == nullptr) return;
    const std::string destinationID = exit->at("destinationID").get<std::string>();

    json& locations = data.at("locations").at("locationArray");
    const json& destination = findArrayElementWithKeyValuePair(locations, "id", destinationID);
    // When the destination is missing from the content, the error is logged and the move still
    // goes ahead with no access check.
    if (&destination == &locations) {  // the list itself comes back when no element matches
        SPDLOG_ERROR("Destination with id {} not found for access requirement check.", destinationID);
    } else if (destination.contains("accessRestriction") &&
               !checkAccess(destinationID, destination.at("accessRestriction"), actionLog)) {
        // On refusal, checkAccess has already appended the refusal line; returning here leaves the
        // location and both logs otherwise untouched.
        return;
    }

    // The old location's narrative is copied into the history before moveCurrentLocation replaces
    // currentLocation.
    for (const auto& line : currentLocation.narrativeInDynamicStrings) totalLog.push_back(line);
    moveCurrentLocation(destinationID);
    // The action log, including any "used." lines from the access check, follows that narrative
    // into the history. The action log is then emptied.
    for (auto& line : actionLog) totalLog.push_back(std::move(line));
    actionLog.clear();
    // The action log was emptied, so a new generation makes its LogLayoutCache drop the heights it
    // kept.
    ++actionLogGeneration;
    updateScrollPositionToHidePreviousText = true;
    currentInputState = DIALOGUE_IN_PROGRESS;

    // The arrival steps append in this order: the encounter, the conditional narratives, the
    // forced choices and, last, the summary of exits.
    runMonsterEncounter(actionLog);
    appendConditionalNarratives();
    offerForcedChoices();
    appendSummaryOfCurrentLocationToActionLog();
}

void appendConditionalNarratives() {
    const json& node = currentLocation.currentNode;
    if (!node.contains("narrative_conditional")) return;
    // Each element whose conditionFlags pass the check adds its text to the history, not to the
    // action log.
    for (const auto& element : node.at("narrative_conditional")) {
        const std::string text = element.at("displayNarrative").get<std::string>();
        SPDLOG_DEBUG("Processing conditional narrative: {}", text);
        if (checkFlagsArrayAgainstGlobalFlagsJSON(element.at("conditionFlags"))) totalLog.emplace_back(text);
    }
}

void offerForcedChoices() {
    const json& node = currentLocation.currentNode;
    if (!node.contains("force_branching_choices")) return;
    // Earlier choices are cleared only when the new node offers forced choices.
    viableForcedBranchingChoicesByID.clear();
    int availableChoiceIndex = 0;
    for (const auto& option : node.at("force_branching_choices")) {
        if (!checkFlagsArrayAgainstGlobalFlagsJSON(option.at("conditionFlags"))) continue;
        // Letters are given only to options that pass their flags, so they stay consecutive. If
        // the second of three options fails, the others become a) and b).
        std::string line(1, static_cast<char>('a' + availableChoiceIndex));
        line += ") " + option.at("choice_text").get<std::string>();
        // The lettered line goes into the current location's narrative.
        currentLocation.narrativeInDynamicStrings.emplace_back(line);
        ++availableChoiceIndex;
        viableForcedBranchingChoicesByID.push_back(option.at("id").get<std::string>());
    }
    if (viableForcedBranchingChoicesByID.empty()) {
        // No letter could ever answer an empty choice; leave the player free to go on.
        SPDLOG_ERROR("Location {} offers a forced choice, but no option's conditions hold; no choice is pending.",
                     currentLocation.id);
        return;
    }
    // A choice is marked as pending only when at least one option was offered.
    awaitingInputForForcedBranchingDialogue = true;
}

void appendSummaryOfCurrentLocationToActionLog() {
    // Scrolling is requested even when the location has no exits to list.
    shouldScrollToBottom = true;
    const json& directions = currentLocation.currentNode.at("directions");
    if (directions.empty()) return;
    std::string summary = "There are paths in the following directions: ";
    for (const auto& exit : directions) summary += exit.at("id").get<std::string>() + ", ";
    // Removes the trailing ", ". For example, exits north and east give "...: north, east".
    summary.erase(summary.size() - 2);
    playerActionLog().emplace_back(surroundWithColorTag(summary, BROWN));
}
