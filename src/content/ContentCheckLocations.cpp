// The content check for locations: exits, restrictions, encounters, conditional narratives,
// forced choices and narratives, location-specific commands, and which locations are reached.
#include <algorithm>

#include "content/ContentChecker.h"

namespace content_check {

bool Checker::answersItself(const json& location, const std::string& command) {
    if (!location.is_object() || !location.contains("location-specific-commands")) return false;
    const json& entries = location.at("location-specific-commands");
    if (!entries.is_array()) return false;
    for (const auto& entry : entries) {
        if (entry.is_object() && entry.contains("id") && entry.at("id") == json(command)) return true;
    }
    return false;
}

void Checker::checkLocations() {
    const json* locations = requireObject(root_, "", "locations");
    const json* list =
        locations != nullptr ? requireArray(*locations, "/locations", "locationArray") : nullptr;
    if (list == nullptr) return;
    locations_ = list;
    std::map<std::string, std::size_t> firstIndex;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& location = (*list)[i];
        const std::string place = at("/locations/locationArray", i);
        if (!isObjectOrReport(location, place)) continue;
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
    if (locationIDs_.count("CAVE_SPAWN_POINT") == 0) {
        error("/locations/locationArray",
              "no location has the id \"CAVE_SPAWN_POINT\", where every story starts");
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i].is_object()) checkLocation((*list)[i], at("/locations/locationArray", i));
    }
    for (const auto& [id, place] : firstPlaceOfLocation()) {
        if (id != "CAVE_SPAWN_POINT" && reachedLocations_.count(id) == 0) {
            warning(place, fmt::format("no exit or choice leads to the location \"{}\"", id));
        }
    }
}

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

void Checker::checkLocation(const json& location, const std::string& place) {
    requireString(location, place, "name");
    requireString(location, place, "narrative_first_visit");
    bool hasTalkingNpc = false;
    if (const json* npcs = requireArray(location, place, "npcs")) {
        for (std::size_t n = 0; n < npcs->size(); ++n) {
            const std::string npcPlace = at(at(place, "npcs"), n);
            if (!isObjectOrReport((*npcs)[n], npcPlace, "an object with \"id\"")) continue;
            if (const json* id = requireString((*npcs)[n], npcPlace, "id")) {
                const std::string npc = id->get<std::string>();
                npcsPlaced_.emplace(npc, at(npcPlace, "id"));
                if (n == 0) firstNpcs_.emplace(npc, at(npcPlace, "id"));
                hasTalkingNpc = true;
            }
        }
    }
    if (!hasTalkingNpc && hasCommand("TALK")) needNoOneToTalkTo_ = true;
    if (hasCommand("LOOK") && !answersItself(location, "LOOK")) needNothingToLookAt_ = true;
    if (hasCommand("THINK") && !answersItself(location, "THINK")) needNothingToThinkAbout_ = true;

    if (const json* directions = requireArray(location, place, "directions")) {
        std::set<std::string> seen;
        for (std::size_t d = 0; d < directions->size(); ++d) {
            const std::string exitPlace = at(at(place, "directions"), d);
            const json& exit = (*directions)[d];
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
            if (!seen.insert(direction).second) {
                warning(at(exitPlace, "id"),
                        fmt::format("a second exit {}; only the first one is ever taken", direction));
            }
            if (const json* destination = requireString(exit, exitPlace, "destinationID")) {
                noteDestination(destination->get<std::string>(), at(exitPlace, "destinationID"));
            }
        }
        for (const auto& direction : DIRECTION_NAMES) {
            if (hasCommand(direction) && seen.count(direction) == 0) needNoExit_ = true;
        }
    }
    if (const json* restriction = optional(
            location, place, "accessRestriction", [](const json& v) { return v.is_object(); }, "an object")) {
        const std::string restrictionPlace = at(place, "accessRestriction");
        if (const json* item = requireString(*restriction, restrictionPlace, "itemRequiredToAccess")) {
            requiredForAccess_.emplace(item->get<std::string>(),
                                       at(restrictionPlace, "itemRequiredToAccess"));
        }
        requireString(*restriction, restrictionPlace, "noAccessMessage");
    }
    if (location.contains("monsterEncounter") && !location.at("monsterEncounter").is_null()) {
        const std::string encounterPlace = at(place, "monsterEncounter");
        const json& encounters = location.at("monsterEncounter");
        if (!encounters.is_array()) {
            error(encounterPlace, fmt::format("must be an array (found {})", describeValue(encounters)));
        } else if (!encounters.empty()) {
            hasMonster_ = true;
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
    if (const json* conditional = optional(
            location, place, "narrative_conditional", [](const json& v) { return v.is_array(); },
            "an array")) {
        for (std::size_t c = 0; c < conditional->size(); ++c) {
            const std::string entryPlace = at(at(place, "narrative_conditional"), c);
            const json& entry = (*conditional)[c];
            if (!isObjectOrReport(entry, entryPlace)) continue;
            checkConditions(entry, entryPlace);
            requireString(entry, entryPlace, "displayNarrative");
        }
    }
    if (const json* choices = optional(
            location, place, "force_branching_choices", [](const json& v) { return v.is_array(); },
            "an array")) {
        if (!choices->empty()) needChooseAnOption_ = true;
        std::map<std::string, std::size_t> optionIDs;
        for (std::size_t c = 0; c < choices->size(); ++c) {
            const std::string optionPlace = at(at(place, "force_branching_choices"), c);
            const json& option = (*choices)[c];
            if (!isObjectOrReport(option, optionPlace)) continue;
            checkConditions(option, optionPlace);
            if (const json* id = requireString(option, optionPlace, "id")) {
                if (!optionIDs.emplace(id->get<std::string>(), c).second) {
                    warning(at(optionPlace, "id"),
                            "another option of this choice has the same id; choosing either picks the first");
                }
            }
            requireString(option, optionPlace, "choice_text");
            requireString(option, optionPlace, "action_text");
            if (const json* target = requireString(option, optionPlace, "force_move_to_location")) {
                noteDestination(target->get<std::string>(), at(optionPlace, "force_move_to_location"));
            }
            const json* key = optional(
                option, optionPlace, "save_variable_key", [](const json& v) { return v.is_string(); },
                "a string");
            const json* value = optional(
                option, optionPlace, "save_variable_value", [](const json& v) { return v.is_string(); },
                "a string");
            if (key != nullptr && value != nullptr && *key == "ENDING_TYPE") {
                endingsSet_.emplace(value->get<std::string>(), at(optionPlace, "save_variable_value"));
            }
        }
    }
    if (const json* forced = optional(
            location, place, "force_narrative_variable_based", [](const json& v) { return v.is_array(); },
            "an array")) {
        for (std::size_t f = 0; f < forced->size(); ++f) {
            const std::string entryPlace = at(at(place, "force_narrative_variable_based"), f);
            const json& entry = (*forced)[f];
            if (!isObjectOrReport(entry, entryPlace)) continue;
            requireString(entry, entryPlace, "variableID");
            requireString(entry, entryPlace, "variableValue");
            requireString(entry, entryPlace, "action_text");
        }
    }
    if (location.contains("location-specific-commands") &&
        !location.at("location-specific-commands").is_null()) {
        const std::string listPlace = at(place, "location-specific-commands");
        const json& entries = location.at("location-specific-commands");
        if (!entries.is_array()) {
            error(listPlace, fmt::format("must be an array (found {})", describeValue(entries)));
        } else {
            for (std::size_t e = 0; e < entries.size(); ++e) {
                const std::string entryPlace = at(listPlace, e);
                const json& entry = entries[e];
                if (!isObjectOrReport(entry, entryPlace)) continue;
                requireString(entry, entryPlace, "id");
                requireString(entry, entryPlace, "result_message");
                if (entry.contains("setGlobalFlag"))
                    checkFlagSetting(entry.at("setGlobalFlag"), at(entryPlace, "setGlobalFlag"));
            }
        }
    }
}

void Checker::noteDestination(const std::string& id, const std::string& place) {
    reachedLocations_.insert(id);
    if (locationIDs_.count(id) == 0)
        warning(place, fmt::format("no location has the id \"{}\"; this way leads nowhere", id));
}

}  // namespace content_check
