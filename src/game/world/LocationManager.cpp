// Locations: lookup, storing the one left, restoring or building the destination.
#include "game/world/LocationManager.h"

#include <spdlog/spdlog.h>

#include "game/Game.h"
#include "game/world/Factories.h"

void LocationManager::moveToLocation(Game& game, const std::string& locationID) {
    const Story& story = *game.story;
    MapLocation& currMapLocation = game.currentLocation;
    auto& visitedLocationsMap = game.visitedLocationsMap;
    const auto records = story.placesByID.find(locationID);
    if (records == story.placesByID.end()) {
        SPDLOG_ERROR("Failed to find location data for ID: {}", locationID);
        return;
    }
    // The message is printed once per record with that ID, so two records give two console lines.
    for (std::size_t i = 0; i < records->second.count; ++i) {
        game.console << "Found location data for ID: " << locationID << "\n";
        SPDLOG_DEBUG("Found location data for ID: {} ", locationID);
    }
    // When several records share the ID, the one at `last` is used.
    const StoryPlace& place = story.places[records->second.last];

    // An empty ID means no location has been entered yet, so there is nothing to store.
    if (!currMapLocation.id.empty()) {
        SPDLOG_DEBUG("Saving previous location with ID {} in locations map.", currMapLocation.id);
        const std::string leftID = currMapLocation.id;
        visitedLocationsMap[leftID] = std::move(currMapLocation);
    }
    SPDLOG_DEBUG("Move requested to location {}", locationID);

    // The store holds the places the player is not at: the one entered leaves it.
    if (auto visited = visitedLocationsMap.find(locationID); visited != visitedLocationsMap.end()) {
        currMapLocation = std::move(visited->second);
        // The entry is erased after the move, so the store never holds the location the player is
        // at.
        visitedLocationsMap.erase(visited);
        currMapLocation.narrativeInDynamicStrings.showAgain();  // its text is shown anew
        SPDLOG_DEBUG("This location has been visited before.");
        return;
    }

    // Resetting clears the moved-from state, so the new location starts from defaults with no NPCs
    // or narration.
    currMapLocation = MapLocation{};
    // NPCs are created only on a first visit; a restored location keeps the ones made before.
    initializeLocationNode(story, place, currMapLocation, game.registry);
    prepareTextAnimationsForCurrentLocation(currMapLocation);

    // Forced narratives apply only to first visits, since a restored location returned above.
    if (!place.hasForcedNarratives) return;
    SPDLOG_DEBUG("Found [force_narrative_variable_based] value in current location.");
    for (const auto& entry : place.forcedNarratives) {
        auto variable = game.globalVariablesMapFromJSON.find(entry.variableID);
        // A variable must exist and equal the entry's value exactly; a missing variable counts as
        // no match.
        if (variable != game.globalVariablesMapFromJSON.end() && variable->second == entry.variableValue) {
            // Each matching entry appends its lines after the first-visit narration, in the
            // record's order.
            for (const auto& line : tokenizeByNewline(entry.actionText)) {
                currMapLocation.narrativeInDynamicStrings.emplace_back(line);
            }
            SPDLOG_DEBUG("Game over triggered.");
            // The game-over flag is only raised here, never cleared.
            game.shouldSetGameOver = true;
        } else {
            SPDLOG_DEBUG("Exact match not found for requested variable {}={}", entry.variableID,
                         entry.variableValue);
        }
    }
}

void LocationManager::initializeLocationNode(const Story& story, const StoryPlace& place,
                                             MapLocation& currMapLocation, world::Registry& reg) {
    SPDLOG_DEBUG("This location has not been visited before.");
    currMapLocation.id = place.id;
    currMapLocation.place = &place;
    currMapLocation.name = place.name;
    currMapLocation.narrative_first_visit = place.narrativeFirstVisit;
    for (const auto& id : place.npcIDs) {
        SPDLOG_DEBUG("Generating NPC with id {}", id);
        Factories::makeNPC(reg, id, currMapLocation, story);
    }
    // The reveal starts again from the first narration entry.
    currMapLocation.currentAnimatedStringIndex = 0;
    SPDLOG_DEBUG(currMapLocation.narrative_first_visit);
}

std::vector<std::string> LocationManager::tokenizeByNewline(const std::string& text) {
    return splitNarrationLines(text);
}

void LocationManager::prepareTextAnimationsForCurrentLocation(MapLocation& currentLocation) {
    // The narration is split into lines; each line becomes one DynamicString appended to the
    // narration log, which is empty after the reset in moveToLocation.
    currentLocation.tokenizedNarrativeByNewline = tokenizeByNewline(currentLocation.narrative_first_visit);
    for (const auto& line : currentLocation.tokenizedNarrativeByNewline) {
        currentLocation.narrativeInDynamicStrings.push_back(turnIntoDynamicString(line));
    }
}
