// Moves the player between locations: stores the one left, restores or builds the destination.
#pragma once

#include <string>
#include <vector>

#include "content/Story.h"
#include "game/world/MapLocation.h"
#include "game/world/Registry.h"

class Game;

class LocationManager {
   public:
    // Moves to `locationID` (the last record with that ID). An unknown ID is logged and changes
    // nothing. Raises the game's `shouldSetGameOver` when a forced narrative of a first visit
    // matches the story's variables. The location left and the one restored are moved, not copied.
    static void moveToLocation(Game& game, const std::string& locationID);

    // Fills a freshly reset location from its record and creates its NPCs.
    static void initializeLocationNode(const Story& story, const StoryPlace& place,
                                       MapLocation& currMapLocation, world::Registry& reg);

    // Splits at line feeds: empty pieces are kept, except a last one after a final line feed;
    // the empty text gives one empty line.
    static std::vector<std::string> tokenizeByNewline(const std::string& text);

    // Splits the narrative into lines and appends one DynamicString per line.
    static void prepareTextAnimationsForCurrentLocation(MapLocation& currentLocation);
};
