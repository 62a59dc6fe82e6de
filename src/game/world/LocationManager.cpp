// Locations: lookup, storing the one left, restoring or building the destination.
#include "game/world/LocationManager.h"

#include <spdlog/spdlog.h>

#include "game/Game.h"
#include "game/world/Factories.h"

using nlohmann::json;

void LocationManager::moveToLocation(Game& game, const std::string& locationID) {
    const json& rawDataRootNode = game.data;
    MapLocation& currMapLocation = game.currentLocation;
    auto& visitedLocationsMap = game.visitedLocationsMap;
    json record;
    for (const auto& element : rawDataRootNode.at("locations").at("locationArray")) {
        if (element.at("id").get<std::string>() != locationID) continue;
        game.console << "Found location data for ID: " << locationID << "\n";
        SPDLOG_DEBUG("Found location data for ID: {} ", locationID);
        record = element;
    }
    if (record.is_null()) {
        SPDLOG_ERROR("Failed to find location data for ID: {}", locationID);
        return;
    }

    if (!currMapLocation.id.empty()) {
        SPDLOG_DEBUG("Saving previous location with ID {} in locations map.", currMapLocation.id);
        visitedLocationsMap[currMapLocation.id] = currMapLocation;
    }
    SPDLOG_DEBUG("Move requested to location {}", locationID);
    game.narrationGeneration = Game::nextLogGeneration();  // both ways below replace the narration

    if (auto visited = visitedLocationsMap.find(locationID); visited != visitedLocationsMap.end()) {
        currMapLocation = visited->second;
        SPDLOG_DEBUG("This location has been visited before.");
        return;
    }

    currMapLocation = MapLocation{};
    initializeLocationNode(rawDataRootNode, locationID, currMapLocation, record, game.registry);
    prepareTextAnimationsForCurrentLocation(currMapLocation);

    if (!currMapLocation.currentNode.contains("force_narrative_variable_based")) return;
    SPDLOG_DEBUG("Found [force_narrative_variable_based] value in current location.");
    for (const auto& entry : currMapLocation.currentNode.at("force_narrative_variable_based")) {
        const std::string variableID = entry.at("variableID").get<std::string>();
        const std::string variableValue = entry.at("variableValue").get<std::string>();
        auto variable = game.globalVariablesMapFromJSON.find(variableID);
        if (variable != game.globalVariablesMapFromJSON.end() && variable->second == variableValue) {
            for (const auto& line : tokenizeByNewline(entry.at("action_text").get<std::string>())) {
                currMapLocation.narrativeInDynamicStrings.emplace_back(line);
            }
            SPDLOG_DEBUG("Game over triggered.");
            game.shouldSetGameOver = true;
        } else {
            SPDLOG_DEBUG("Exact match not found for requested variable {}={}", variableID, variableValue);
        }
    }
}

void LocationManager::initializeLocationNode(const json& rawData, const std::string& locationID,
                                             MapLocation& currMapLocation, const json& locationNode,
                                             world::Registry& reg) {
    SPDLOG_DEBUG("This location has not been visited before.");
    currMapLocation.id = locationID;
    currMapLocation.currentNode = locationNode;
    currMapLocation.name = locationNode.at("name").get<std::string>();
    currMapLocation.narrative_first_visit = locationNode.at("narrative_first_visit").get<std::string>();
    for (const auto& npc : locationNode.at("npcs")) {
        const std::string id = npc.at("id").get<std::string>();
        SPDLOG_DEBUG("Generating NPC with id {}", id);
        Factories::makeNPC(reg, id, currMapLocation, rawData);
    }
    currMapLocation.currentAnimatedStringIndex = 0;
    SPDLOG_DEBUG(currMapLocation.narrative_first_visit);
}

std::vector<std::string> LocationManager::tokenizeByNewline(const std::string& text) {
    return splitNarrationLines(text);
}

void LocationManager::prepareTextAnimationsForCurrentLocation(MapLocation& currentLocation) {
    currentLocation.tokenizedNarrativeByNewline = tokenizeByNewline(currentLocation.narrative_first_visit);
    for (const auto& line : currentLocation.tokenizedNarrativeByNewline) {
        currentLocation.narrativeInDynamicStrings.push_back(turnIntoDynamicString(line));
    }
}
