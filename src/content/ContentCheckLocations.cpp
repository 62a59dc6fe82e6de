// The content check for locations: exits, restrictions, encounters, conditional narratives,
// forced choices and narratives, location-specific commands, and which locations are reached.
#include <algorithm>

#include "content/ContentChecker.h"
#include "game/Commands.h"

namespace content_check {

// Returns true only when the location's "location-specific-commands" is an array holding an object
// whose "id" equals the command exactly; a missing or malformed list gives false rather than a
// report, since the entries themselves are checked elsewhere.
bool Checker::answersItself(const json& location, const std::string& command) {
    if (!location.is_object() || !location.contains("location-specific-commands")) return false;
    const json& entries = location.at("location-specific-commands");
    if (!entries.is_array()) return false;
    for (const auto& entry : entries) {
        if (entry.is_object() && entry.contains("id") && entry.at("id") == json(command)) return true;
    }
    return false;
}

// A command the story lacks never reaches the entries; a command id that playerCommandFromID does
// not map counts as reaching them, while a mapped one reaches them only when its commandInfo has
// offeredToLocation set.
bool Checker::reachesLocationEntries(const std::string& command) const {
    if (!hasCommand(command)) return false;
    const auto engineCommand = playerCommandFromID(command);
    return !engineCommand || commandInfo(*engineCommand).offeredToLocation;
}

// Walks depth-first from CAVE_SPAWN_POINT through the exits and forced moves that play can take.
// It fills enteredLocations_ with the record indexes entered and approachedRecords_ with the
// records whose access restriction a taken exit reads. Example: with id A at indexes 0 and 2, a
// move to A enters record 2 but the restriction comes from record 0.
void Checker::findEnteredLocations() {
    // A move finds the last record with the destination's id; an exit's access restriction is
    // read from the first.
    std::map<std::string, std::size_t> first;
    // Only objects with a string id are indexed, so every record the walk pops from these maps is
    // an object and its contains calls are valid.
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < locations_->size(); ++i) {
        const json& location = (*locations_)[i];
        if (!location.is_object() || !location.contains("id") || !location.at("id").is_string()) continue;
        // emplace keeps the earliest index and the assignment below overwrites, so first and last
        // differ only for duplicated ids.
        first.emplace(location.at("id").get<std::string>(), i);
        last[location.at("id").get<std::string>()] = i;
    }
    std::vector<std::size_t> toVisit;
    // Non-string or unknown ids are ignored. The insert result keeps each record from being pushed
    // twice, which also ends the walk on cycles between locations.
    auto enter = [&](const json& id) {
        if (!id.is_string()) return;
        const auto record = last.find(id.get<std::string>());
        if (record != last.end() && enteredLocations_.insert(record->second).second)
            toVisit.push_back(record->second);
    };
    // If no record has this id, nothing is entered and every later "entered" test is false.
    enter(json("CAVE_SPAWN_POINT"));
    while (!toVisit.empty()) {
        // The reference points into locations_, not into toVisit, so popping afterwards leaves it
        // valid.
        const json& location = (*locations_)[toVisit.back()];
        toVisit.pop_back();
        if (location.contains("directions") && location.at("directions").is_array()) {
            // Reset per location: a direction is counted once for each room, matching checkExits.
            std::set<std::string> seen;
            for (const auto& exit : location.at("directions")) {
                if (!exit.is_object() || !exit.contains("id") || !exit.at("id").is_string()) continue;
                const std::string direction = exit.at("id").get<std::string>();
                // Only the first exit of a direction is ever taken, by its movement command.
                if (DIRECTION_NAMES.count(direction) == 0 || !seen.insert(direction).second ||
                    !hasCommand(direction) || !exit.contains("destinationID"))
                    continue;
                const json& destination = exit.at("destinationID");
                if (!destination.is_string()) continue;
                // Only exits mark a record as approached; a forced move enters its destination
                // without reading any access restriction.
                if (const auto record = first.find(destination.get<std::string>()); record != first.end())
                    approachedRecords_.insert(record->second);
                enter(destination);
            }
        }
        if (location.contains("force_branching_choices") &&
            location.at("force_branching_choices").is_array()) {
            for (const auto& option : location.at("force_branching_choices")) {
                if (option.is_object() && option.contains("force_move_to_location"))
                    enter(option.at("force_move_to_location"));
            }
        }
    }
}

void Checker::checkLocations() {
    // When "locations" or its "locationArray" is unusable, the whole location check stops here and
    // locations_ stays unset. The later steps all dereference it, so they must not run.
    const json* locations = requireObject(root_, "", "locations");
    const json* list =
        locations != nullptr ? requireArray(*locations, "/locations", "locationArray") : nullptr;
    if (list == nullptr) return;
    locations_ = list;
    // Maps each id to its first index so the duplicate warning can name where it was first
    // defined.
    std::map<std::string, std::size_t> firstIndex;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& location = (*list)[i];
        const std::string place = at("/locations/locationArray", i);
        // Every move looks through the ids of all records.
        if (!isObjectOrReport(location, place)) continue;
        // locationIDs_ must hold every id before any record is checked, because noteDestination
        // tests destinations against it.
        if (const json* id = requireString(location, place, "id")) {
            const std::string name = id->get<std::string>();
            locationIDs_.insert(name);
            if (auto [it, inserted] = firstIndex.emplace(name, i); !inserted) {
                warning(at(place, "id"),
                        fmt::format("the location \"{}\" is also defined at /locations/locationArray/{}; "
                                    "moves use the last one",
                                    name, it->second));
            }
        }
    }
    // Reported once, after all ids are collected, no matter which record is missing.
    if (locationIDs_.count("CAVE_SPAWN_POINT") == 0) {
        error("/locations/locationArray",
              "no location has the id \"CAVE_SPAWN_POINT\", where every story starts");
    }
    // Must run after the ids are gathered and before checkLocation, which reads enteredLocations_
    // and approachedRecords_. The loop below also fills reachedLocations_, which the
    // unreached-location warnings depend on.
    findEnteredLocations();
    for (std::size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i].is_object()) checkLocation((*list)[i], at("/locations/locationArray", i), i);
    }
    // One warning per id, placed at the "id" of its first record. Any destination noted from any
    // record, entered or not, counts as reached here.
    for (const auto& [id, place] : firstPlaceOfLocation()) {
        if (id != "CAVE_SPAWN_POINT" && reachedLocations_.count(id) == 0) {
            warning(place, fmt::format("no exit or choice leads to the location \"{}\"", id));
        }
    }
}

// emplace keeps the first record of each id, so a duplicated location maps to the earlier place.
std::map<std::string, std::string> Checker::firstPlaceOfLocation() const {
    std::map<std::string, std::string> places;
    for (std::size_t i = 0; i < locations_->size(); ++i) {
        const json& location = (*locations_)[i];
        if (location.is_object() && location.contains("id") && location.at("id").is_string()) {
            places.emplace(location.at("id").get<std::string>(), at(at("/locations/locationArray", i), "id"));
        }
    }
    return places;
}

// The inner braces end the first Unread before the access restriction is checked under its own
// Unread, which uses a different test: approached by a taken exit rather than entered.
void Checker::checkLocation(const json& location, const std::string& place, std::size_t index) {
    {
        // What is read when the record is entered.
        const bool entered = enteredLocations_.count(index) != 0;
        Unread unread(*this, entered, "play never enters this location");
        requireString(location, place, "name");  // kept, never shown
        if (const json* narrative = requireString(location, place, "narrative_first_visit"))
            noteText(*narrative, nullptr, true);
        bool hasNpcEntry = false;
        std::vector<std::string> npcIDs;
        if (const json* npcs = requireArray(location, place, "npcs")) {
            // Only the first NPC of an entered location goes into firstNpcs_; every NPC of every
            // record goes into npcsPlaced_.
            for (std::size_t n = 0; n < npcs->size(); ++n) {
                const std::string npcPlace = at(at(place, "npcs"), n);
                if (!isObjectOrReport((*npcs)[n], npcPlace, "an object with \"id\"")) continue;
                if (const json* id = requireString((*npcs)[n], npcPlace, "id")) {
                    const std::string npc = id->get<std::string>();
                    npcsPlaced_.emplace(npc, at(npcPlace, "id"));
                    if (entered && n == 0) firstNpcs_.emplace(npc, at(npcPlace, "id"));
                    npcIDs.push_back(npc);
                    hasNpcEntry = true;
                }
            }
        }
        // Only entered locations feed these needs. An NPC list or a missing LOOK entry in a room
        // play never reaches changes nothing.
        if (entered) {
            npcsListed_ |= hasNpcEntry;
            npcsMet_.insert(npcIDs.begin(), npcIDs.end());
            // One list per entered location, kept only when the story has a TALK command.
            if (hasCommand("TALK")) npcsOfEnteredLocations_.push_back(npcIDs);
            if (hasCommand("LOOK") && !answersItself(location, "LOOK")) needNothingToLookAt_ = true;
            if (hasCommand("THINK") && !answersItself(location, "THINK")) needNothingToThinkAbout_ = true;
        }
        // Exits are checked for every record. The returned set holds the distinct valid
        // directions, used below to see whether some movement command finds no exit.
        const std::set<std::string> exits = checkExits(location, place);
        if (entered) {
            for (const auto& direction : DIRECTION_NAMES) {
                if (hasCommand(direction) && exits.count(direction) == 0) needNoExit_ = true;
            }
        }
        // A null encounter is treated like a missing one.
        if (location.contains("monsterEncounter") && !location.at("monsterEncounter").is_null()) {
            const std::string encounterPlace = at(place, "monsterEncounter");
            const json& encounters = location.at("monsterEncounter");
            if (!encounters.is_array()) {
                error(encounterPlace, fmt::format("must be an array (found {})", describeValue(encounters)));
            } else if (!encounters.empty()) {
                // Only the first encounter is checked, and it marks a monster only in an entered
                // location. Example: a "chance" of 1.5 warns "1.5 is outside 0 to 1"; integers
                // pass the is_number test too.
                hasMonster_ |= entered;
                const json& encounter = encounters[0];
                const std::string firstPlace = at(encounterPlace, 0);
                if (!encounter.is_object()) {
                    error(firstPlace, fmt::format("must be an object (found {})", describeValue(encounter)));
                } else {
                    if (const json* chance = optional(
                            encounter, firstPlace, "chance", [](const json& v) { return v.is_number(); },
                            "a number")) {
                        const double p = chance->get<double>();
                        if (p < 0 || p > 1)
                            warning(at(firstPlace, "chance"), fmt::format("{} is outside 0 to 1", p));
                    }
                    if (encounter.contains("setGlobalFlag"))
                        checkFlagSetting(encounter.at("setGlobalFlag"), at(firstPlace, "setGlobalFlag"));
                }
            }
        }
        forEachRecordIn(location, place, "narrative_conditional",
                        [&](const json& entry, const std::string& entryPlace, std::size_t) {
                            checkConditions(entry, entryPlace);
                            requireText(entry, entryPlace, "displayNarrative");
                        });
        // An entered location with at least one forced option means the story needs a way to
        // choose an option.
        if (entered && location.contains("force_branching_choices") &&
            location.at("force_branching_choices").is_array() &&
            !location.at("force_branching_choices").empty())
            needChooseAnOption_ = true;
        // Maps each option id to its first index. A repeated id only warns, because choosing picks
        // the first.
        std::map<std::string, std::size_t> optionIDs;
        forEachRecordIn(
            location, place, "force_branching_choices",
            [&](const json& option, const std::string& optionPlace, std::size_t c) {
                checkConditions(option, optionPlace);
                if (const json* id = requireString(option, optionPlace, "id");
                    id != nullptr && !optionIDs.emplace(id->get<std::string>(), c).second) {
                    warning(at(optionPlace, "id"),
                            "another option of this choice has the same id; choosing either picks "
                            "the first");
                }
                requireText(option, optionPlace, "choice_text",
                            [](const std::string& s) { return "a) " + s; });
                requireText(option, optionPlace, "action_text");
                if (const json* target = requireString(option, optionPlace, "force_move_to_location")) {
                    noteDestination(target->get<std::string>(), at(optionPlace, "force_move_to_location"));
                }
                const auto isString = [](const json& v) { return v.is_string(); };
                const json* key = optional(option, optionPlace, "save_variable_key", isString, "a string");
                const json* value =
                    optional(option, optionPlace, "save_variable_value", isString, "a string");
                // Only recorded when WARN_AUTHORS is on and both the key and the value are
                // strings; the value's place is the one kept.
                if (WARN_AUTHORS && key != nullptr && value != nullptr)
                    variablesSet_.emplace(std::pair{key->get<std::string>(), value->get<std::string>()},
                                          at(optionPlace, "save_variable_value"));
            });
        forEachRecordIn(location, place, "force_narrative_variable_based",
                        [&](const json& entry, const std::string& entryPlace, std::size_t) {
                            // Both fields are required and reported separately; a pair is recorded
                            // only when both are strings.
                            const json* id = requireString(entry, entryPlace, "variableID");
                            const json* value = requireString(entry, entryPlace, "variableValue");
                            if (WARN_AUTHORS && id != nullptr && value != nullptr)
                                variablesTested_.emplace(
                                    std::pair{id->get<std::string>(), value->get<std::string>()},
                                    at(entryPlace, "variableValue"));
                            if (const json* text = requireString(entry, entryPlace, "action_text"))
                                noteText(*text, nullptr, true);
                        });
        checkLocationEntries(location, place);
    }
    // Checked for every record with an object restriction. Because approachedRecords_ holds first
    // records only, a restriction on a later duplicate counts as never approached.
    if (const json* restriction = optional(
            location, place, "accessRestriction", [](const json& v) { return v.is_object(); }, "an object")) {
        // Read when an exit that play takes leads here (from the first record with this id).
        const bool approached = approachedRecords_.count(index) != 0;
        Unread unread(*this, approached, "no exit that play takes leads to this record");
        const std::string restrictionPlace = at(place, "accessRestriction");
        if (const json* item = requireString(*restriction, restrictionPlace, "itemRequiredToAccess")) {
            // The required item is noted only for approached records, so items behind unreachable
            // restrictions do not count as needed.
            if (approached)
                requiredForAccess_.emplace(item->get<std::string>(),
                                           at(restrictionPlace, "itemRequiredToAccess"));
        }
        requireText(*restriction, restrictionPlace, "noAccessMessage");
    }
}

// Warns on unknown directions and repeats. Example: exits NORTH, NORTH, UP give a warning for UP
// and one for the second NORTH, and return {NORTH}. A direction enters the set even if its
// destination is then missing.
std::set<std::string> Checker::checkExits(const json& location, const std::string& place) {
    std::set<std::string> seen;
    const json* directions = requireArray(location, place, "directions");
    if (directions == nullptr) return seen;
    for (std::size_t d = 0; d < directions->size(); ++d) {
        const std::string exitPlace = at(at(place, "directions"), d);
        const json& exit = (*directions)[d];
        // The list of paths shows the id of every exit.
        if (!isObjectOrReport(exit, exitPlace, "an object with \"id\" and \"destinationID\"")) continue;
        const json* id = requireString(exit, exitPlace, "id");
        if (id == nullptr) continue;
        const std::string direction = id->get<std::string>();
        if (DIRECTION_NAMES.count(direction) == 0) {
            warning(at(exitPlace, "id"),
                    fmt::format("\"{}\" is not NORTH, SOUTH, EAST or WEST; this exit can never be taken",
                                direction));
            continue;
        }
        // Only the first exit of a direction can be taken, so later ones are checked under an
        // Unread whose test is false.
        const bool first = seen.insert(direction).second;
        if (!first) {
            warning(at(exitPlace, "id"),
                    fmt::format("a second exit {}; only the first one is ever taken", direction));
        }
        // Even the first exit is unread when the story has no command for its direction.
        Unread unread(*this, first && hasCommand(direction), "this exit is never taken");
        if (const json* destination = requireString(exit, exitPlace, "destinationID")) {
            noteDestination(destination->get<std::string>(), at(exitPlace, "destinationID"));
        }
    }
    return seen;
}

// An absent or null list is legal and checks nothing; any other non-array is an error and stops
// here.
void Checker::checkLocationEntries(const json& location, const std::string& place) {
    if (!location.contains("location-specific-commands") ||
        location.at("location-specific-commands").is_null())
        return;
    const std::string listPlace = at(place, "location-specific-commands");
    const json& entries = location.at("location-specific-commands");
    if (!entries.is_array()) {
        error(listPlace, fmt::format("must be an array (found {})", describeValue(entries)));
        return;
    }
    std::set<std::string> ids;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const std::string entryPlace = at(listPlace, e);
        const json& entry = entries[e];
        // A command looks through the ids of the entries until one matches.
        if (!isObjectOrReport(entry, entryPlace)) continue;
        const json* id = requireString(entry, entryPlace, "id");
        // Entries without a string id get an empty command and count as not first, so they are
        // checked as unread.
        const std::string command = id != nullptr ? id->get<std::string>() : "";
        const bool firstOfItsId = id != nullptr && ids.insert(command).second;
        // Only the first entry of an id answers, and only to a command that runs such entries.
        Unread unread(*this, firstOfItsId && reachesLocationEntries(command),
                      firstOfItsId ? fmt::format("no command runs a location's entry \"{}\"", command)
                                   : "an earlier entry has the same id and answers instead");
        requireText(entry, entryPlace, "result_message");
        if (entry.contains("setGlobalFlag"))
            checkFlagSetting(entry.at("setGlobalFlag"), at(entryPlace, "setGlobalFlag"));
    }
}

// The id counts as reached even when no location defines it, so an unknown destination yields only
// this warning, not an unreached one too.
void Checker::noteDestination(const std::string& id, const std::string& place) {
    reachedLocations_.insert(id);
    if (locationIDs_.count(id) == 0)
        warning(place, fmt::format("no location has the id \"{}\"; this way leads nowhere", id));
}

}  // namespace content_check
