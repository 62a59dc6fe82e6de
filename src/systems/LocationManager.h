// Moves the player between locations: stores the one left, restores or builds the destination.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "components/MapLocation.h"
#include "core/Registry.h"

class LocationManager {
public:
    // Moves to `locationID` (the last record with that ID). An unknown ID is logged and changes
    // nothing. Raises `shouldSetGameOver` when a forced narrative of a first visit matches.
    static void moveToLocation(const nlohmann::json& rawDataRootNode, const std::string& locationID,
                               MapLocation& currMapLocation, std::map<std::string, MapLocation>& visitedLocationsMap,
                               entt::registry& reg, const std::map<std::string, std::string>& globalVariablesMap,
                               bool& shouldSetGameOver);

    // Fills a freshly reset location from its record and creates its NPCs.
    static void initializeLocationNode(const nlohmann::json& rawData, const std::string& locationID,
                                       MapLocation& currMapLocation, const nlohmann::json& locationNode,
                                       entt::registry& reg);

    // Splits at line feeds: empty pieces are kept, except a last one after a final line feed;
    // the empty text gives one empty line.
    static std::vector<std::string> tokenizeByNewline(const std::string& text);

    // Splits the narrative into lines and appends one DynamicString per line.
    static void prepareTextAnimationsForCurrentLocation(MapLocation& currentLocation);
};

extern LocationManager locationManager;
