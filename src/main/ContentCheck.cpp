// The content check. It walks the document once per concern and collects problems; it never
// stops at the first. "Required when" rules are taken strictly: if the situation can arise in
// play, the key is required.
#include "main/ContentCheck.h"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "main/Enums.h"
#include "util/DynamicString.h"

using nlohmann::json;

namespace {

// Escapes one key as a JSON Pointer reference token. Each character is handled on its own, so
// "a/b~c" becomes "a~1b~0c" and a key holding "/" is never read as two levels.
std::string escapePointerToken(const std::string& token) {
    std::string out;
    for (char c : token) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// Builds the pointer to a member. at("/locations", "a/b") gives "/locations/a~1b", and the empty
// root pointer "" gives "/key" for members of the root.
std::string at(const std::string& pointer, const std::string& key) { return pointer + "/" + escapePointerToken(key); }
// Builds the pointer to an array element. at("/x", 3) gives "/x/3".
std::string at(const std::string& pointer, std::size_t index) { return pointer + "/" + std::to_string(index); }

// The command ids that pass without a warning in checkCommands; any other id is still accepted and
// registered, but draws a warning.
const std::vector<std::string> COMMAND_NAMES{"INVENTORY", "LOOK", "THINK", "TALK", "NORTH",
                                             "SOUTH",     "EAST", "WEST",  "RECALL", "HELP"};
// Exits whose id is outside this set are warned about and skipped, so their destinations are
// neither checked nor counted as reaching a location.
const std::set<std::string> DIRECTION_NAMES{"NORTH", "SOUTH", "WEST", "EAST"};

// The checks share sets filled in earlier passes, so the call order in run matters. commandIDs_
// from checkCommands gates most later rules. handedOut_ from checkRootKeys and requiredForAccess_
// from checkLocations feed checkItems. npcsPlaced_ and firstNpcs_ feed checkNpcs, and flag sets
// from every pass feed checkFlagsUsage.
class Checker {
public:
    // Only a reference is kept, and locations_ and the returned member pointers point into it, so
    // the JSON must outlive the checker and stay unchanged.
    explicit Checker(const json& root) : root_(root) {}

    std::vector<Problem> run() {
        // A non-object root yields a single problem; no other check runs, since each would only
        // report its key as missing.
        if (!root_.is_object()) {
            error("", "the content must be a JSON object (found " + describeValue(root_) + ")");
            return problems_;
        }
        checkRootKeys();
        checkCommands();
        checkStockTexts();
        checkLocations();
        checkItems();
        checkNpcs();
        checkMonsters();
        checkFlagsUsage();
        // The markup scan is independent of the other passes and walks the whole tree from the
        // root pointer "".
        checkMarkup(root_, "");
        return problems_;
    }

private:
    void error(const std::string& pointer, const std::string& message) {
        problems_.push_back({Severity::ERROR, pointer, message});
    }
    void warning(const std::string& pointer, const std::string& message) {
        problems_.push_back({Severity::WARNING, pointer, message});
    }

    // Whether `value` (at `pointer`) is an object; otherwise an error saying what it should be.
    bool isObjectOrReport(const json& value, const std::string& pointer, const char* expected = "an object") {
        if (value.is_object()) return true;
        error(pointer, fmt::format("must be {} (found {})", expected, describeValue(value)));
        return false;
    }

    // The member `key` of `parent` (at `pointer`) when it is present and of the kind `kind`
    // accepts; otherwise an error and null.
    template <typename Accepts>
    const json* require(const json& parent, const std::string& pointer, const std::string& key, Accepts accepts,
                        const char* kind) {
        // A non-object parent returns null without adding a problem; callers that need the parent
        // to be an object check it themselves first.
        if (!parent.is_object()) return nullptr;
        const std::string place = at(pointer, key);
        // The error points at the absent key itself, such as "/locations/locationArray/2/name",
        // not at its parent.
        if (!parent.contains(key)) {
            error(place, "required key is missing");
            return nullptr;
        }
        const json& value = parent.at(key);
        if (!accepts(value)) {
            error(place, fmt::format("must be {} (found {})", kind, describeValue(value)));
            return nullptr;
        }
        // The returned pointer refers into parent and is valid only while that JSON is unchanged.
        return &value;
    }
    // The same for a key that may be absent.
    template <typename Accepts>
    const json* optional(const json& parent, const std::string& pointer, const std::string& key, Accepts accepts,
                         const char* kind) {
        // An absent key is no problem here, but a present key of the wrong kind is reported as
        // require does; a present null counts as the wrong kind unless the caller tests for null
        // first.
        if (!parent.is_object() || !parent.contains(key)) return nullptr;
        return require(parent, pointer, key, accepts, kind);
    }
    const json* requireObject(const json& parent, const std::string& pointer, const std::string& key) {
        return require(parent, pointer, key, [](const json& v) { return v.is_object(); }, "an object");
    }
    const json* requireArray(const json& parent, const std::string& pointer, const std::string& key) {
        return require(parent, pointer, key, [](const json& v) { return v.is_array(); }, "an array");
    }
    const json* requireString(const json& parent, const std::string& pointer, const std::string& key) {
        return require(parent, pointer, key, [](const json& v) { return v.is_string(); }, "a string");
    }
    const json* requireBoolean(const json& parent, const std::string& pointer, const std::string& key) {
        return require(parent, pointer, key, [](const json& v) { return v.is_boolean(); }, "a boolean (true or false)");
    }
    // Returns true only when the key holds an array, every element is a string and, with nonEmpty,
    // there is at least one element. Each bad element gets its own error, so ["a", 1, true] gives
    // two.
    bool requireStringList(const json& parent, const std::string& pointer, const std::string& key, bool nonEmpty) {
        const json* list = requireArray(parent, pointer, key);
        if (list == nullptr) return false;
        bool ok = true;
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (!(*list)[i].is_string()) {
                error(at(at(pointer, key), i), fmt::format("must be a string (found {})", describeValue((*list)[i])));
                ok = false;
            }
        }
        // Runs after the element loop; an empty array produces only this error.
        if (nonEmpty && list->empty()) {
            error(at(pointer, key), "must hold at least one string (one is drawn at random)");
            ok = false;
        }
        return ok;
    }
    // A flag setting: {"flagID": string, "valueToSet": boolean}.
    void checkFlagSetting(const json& setting, const std::string& pointer) {
        // The flagID is recorded as set even when valueToSet is bad, so tests of that flag are not
        // also warned about.
        if (!isObjectOrReport(setting, pointer, "an object with \"flagID\" and \"valueToSet\"")) return;
        if (const json* id = requireString(setting, pointer, "flagID")) flagsSet_.insert(id->get<std::string>());
        requireBoolean(setting, pointer, "valueToSet");
    }
    // A flag condition list: an array of objects of flag name to boolean.
    void checkConditions(const json& parent, const std::string& pointer) {
        // Every entry passed here must carry conditionFlags, even when it would hold no
        // conditions.
        const json* list = requireArray(parent, pointer, "conditionFlags");
        if (list == nullptr) return;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string place = at(at(pointer, "conditionFlags"), i);
            const json& condition = (*list)[i];
            if (!isObjectOrReport(condition, place, "an object of flag names to true or false")) continue;
            // Each key is recorded as tested together with its pointer, even when its value is not
            // a boolean. The multimap keeps every place a name is tested.
            for (const auto& [name, value] : condition.items()) {
                if (!value.is_boolean()) {
                    error(at(place, name), fmt::format("must be a boolean (true or false) (found {})", describeValue(value)));
                }
                flagsTested_.emplace(name, at(place, name));
            }
        }
    }

    // A command counts only when checkCommands saw it with a non-empty trigger list, so this is
    // meaningful only after checkCommands has run.
    bool hasCommand(const std::string& name) const { return commandIDs_.count(name) != 0; }

    void checkRootKeys() {
        // The start location only has to be a string; its value is not compared with the location
        // ids.
        requireString(root_, "", "gameStartLocation");
        if (const json* loadout = requireArray(root_, "", "initialInventoryLoadout")) {
            for (std::size_t i = 0; i < loadout->size(); ++i) {
                const std::string place = at("/initialInventoryLoadout", i);
                const json& entry = (*loadout)[i];
                if (!isObjectOrReport(entry, place, "an object with \"id\" and \"count\"")) continue;
                const json* id = requireString(entry, place, "id");
                const json* count = require(entry, place, "count",
                    [](const json& v) { return v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 100000; },
                    "a whole number from 0 to 100000");
                // Only a count above zero hands an item out. {"id":"KEY","count":0} is valid, but
                // it leaves KEY out of handedOut_, so checkItems demands nothing for it.
                if (id != nullptr && count != nullptr && count->get<long long>() > 0) {
                    handedOut_.emplace(id->get<std::string>(), at(place, "id"));
                }
            }
        }
        // PLAYER is demanded only when entityIDs is an object; otherwise the object error stands
        // alone.
        if (const json* ids = requireObject(root_, "", "entityIDs")) requireString(*ids, "/entityIDs", "PLAYER");
        if (const json* flags = requireObject(root_, "", "globalFlags")) {
            // Every key of globalFlags counts as set, whether its value is true, false or not a
            // boolean at all.
            for (const auto& [name, value] : flags->items()) {
                if (!value.is_boolean()) {
                    error(at("/globalFlags", name), fmt::format("must be a boolean (true or false) (found {})", describeValue(value)));
                }
                flagsSet_.insert(name);
            }
        }
    }

    void checkCommands() {
        const json* commands = requireObject(root_, "", "commands");
        const json* list = commands != nullptr ? requireArray(*commands, "/commands", "commandArray") : nullptr;
        if (list == nullptr) return;
        // Maps each command id to the index of its first definition, which the duplicate warning
        // quotes.
        std::map<std::string, std::size_t> firstIndex;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string place = at("/commands/commandArray", i);
            const json& command = (*list)[i];
            if (!isObjectOrReport(command, place, "an object with \"id\", \"textTriggers\" and \"usage\"")) continue;
            const json* id = requireString(command, place, "id");
            // Triggers are checked before the id test, so their errors are reported even for a
            // command without a usable id.
            requireStringList(command, place, "textTriggers", false);
            if (id == nullptr) continue;
            const std::string name = id->get<std::string>();
            if (std::find(COMMAND_NAMES.begin(), COMMAND_NAMES.end(), name) == COMMAND_NAMES.end()) {
                warning(at(place, "id"), fmt::format("\"{}\" is not one of the ten commands; it only answers through "
                                                     "location-specific commands", name));
            }
            if (auto [it, inserted] = firstIndex.emplace(name, i); !inserted) {
                warning(at(place, "id"), fmt::format("the command \"{}\" is also defined at /commands/commandArray/{}; "
                                                     "only the triggers of the later one count", name, it->second));
            }
            // Without a textTriggers key the loop sees an empty array and the command is not
            // registered; the absent key was already reported by requireStringList.
            const json& triggers = command.contains("textTriggers") ? command.at("textTriggers") : json::array();
            if (triggers.is_array()) {
                // Registration depends only on the array being non-empty, so ["go"] and even [1]
                // register the id, while [] does not.
                if (!triggers.empty()) commandIDs_.insert(name);
                for (std::size_t t = 0; t < triggers.size(); ++t) {
                    if (!triggers[t].is_string()) continue;
                    const std::string trigger = triggers[t].get<std::string>();
                    // Any ASCII capital triggers this, so "Look" warns and "look" does not; other
                    // characters are not examined.
                    if (std::any_of(trigger.begin(), trigger.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
                        warning(at(at(place, "textTriggers"), t),
                                fmt::format("\"{}\" has an upper-case letter and never matches: typed lines are lower-cased", trigger));
                    }
                }
            }
        }
        // This runs as a second loop because HELP may be defined after other commands, and every
        // command's usage is required once HELP is known to be registered.
        if (hasCommand("HELP")) {
            // Help shows every command's usage line.
            for (std::size_t i = 0; i < list->size(); ++i) {
                if ((*list)[i].is_object()) requireString((*list)[i], at("/commands/commandArray", i), "usage");
            }
        }
    }

    void checkStockTexts() {
        // At least one string is required, so randomRebuff: [] is an error.
        requireStringList(root_, "", "randomRebuff", true);  // any unknown line, even an empty one
        if (hasCommand("HELP")) requireString(root_, "", "genericHelpMessage");
    }

    // Whether a location answers a command with its own entry (so the stock text is never needed).
    static bool answersItself(const json& location, const std::string& command) {
        if (!location.is_object() || !location.contains("location-specific-commands")) return false;
        const json& entries = location.at("location-specific-commands");
        if (!entries.is_array()) return false;
        for (const auto& entry : entries) {
            if (entry.is_object() && entry.contains("id") && entry.at("id") == json(command)) return true;
        }
        return false;
    }

    void checkLocations() {
        const json* locations = requireObject(root_, "", "locations");
        const json* list = locations != nullptr ? requireArray(*locations, "/locations", "locationArray") : nullptr;
        if (list == nullptr) return;
        // Kept so that firstPlaceOfLocation can walk the list again after all locations are
        // checked.
        locations_ = list;
        std::map<std::string, std::size_t> firstIndex;
        // This first pass collects every id before any location is checked, so an exit to a
        // location defined later in the array is not wrongly reported as leading nowhere.
        for (std::size_t i = 0; i < list->size(); ++i) {
            const json& location = (*list)[i];
            const std::string place = at("/locations/locationArray", i);
            if (!isObjectOrReport(location, place)) continue;
            if (const json* id = requireString(location, place, "id")) {
                const std::string name = id->get<std::string>();
                locationIDs_.insert(name);
                if (auto [it, inserted] = firstIndex.emplace(name, i); !inserted) {
                    warning(at(place, "id"), fmt::format("the location \"{}\" is also defined at /locations/locationArray/{}; "
                                                         "moves use the last one", name, it->second));
                }
            }
        }
        // Reported even when the array is empty, at the array's own pointer.
        if (locationIDs_.count("CAVE_SPAWN_POINT") == 0) {
            error("/locations/locationArray", "no location has the id \"CAVE_SPAWN_POINT\", where every story starts");
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i].is_object()) checkLocation((*list)[i], at("/locations/locationArray", i));
        }
        // Each location id other than the spawn point must be the target of some exit or choice.
        // Because reachedLocations_ is complete only after the second pass, this runs last, and a
        // duplicated id warns once, at its first record.
        for (const auto& [id, place] : firstPlaceOfLocation()) {
            if (id != "CAVE_SPAWN_POINT" && reachedLocations_.count(id) == 0) {
                warning(place, fmt::format("no exit or choice leads to the location \"{}\"", id));
            }
        }
    }

    // emplace keeps the first occurrence, so for one id at indexes 1 and 4 the map holds
    // "/locations/locationArray/1/id".
    std::map<std::string, std::string> firstPlaceOfLocation() const {
        std::map<std::string, std::string> places;
        for (std::size_t i = 0; i < locations_->size(); ++i) {
            const json& location = (*locations_)[i];
            if (location.is_object() && location.contains("id") && location.at("id").is_string()) {
                places.emplace(location.at("id").get<std::string>(), at(at("/locations/locationArray", i), "id"));
            }
        }
        return places;
    }

    void checkLocation(const json& location, const std::string& place) {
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
                    // Only the NPC at index 0 of a location enters firstNpcs_, which checkNpcs
                    // uses to demand dialogue lines.
                    if (n == 0) firstNpcs_.emplace(npc, at(npcPlace, "id"));
                    hasTalkingNpc = true;
                }
            }
        }
        // These flags are latched by any single location and decide which stock message lists
        // checkFlagsUsage demands; one location without an NPC is enough while TALK is registered.
        if (!hasTalkingNpc && hasCommand("TALK")) needNoOneToTalkTo_ = true;
        if (hasCommand("LOOK") && !answersItself(location, "LOOK")) needNothingToLookAt_ = true;
        if (hasCommand("THINK") && !answersItself(location, "THINK")) needNothingToThinkAbout_ = true;

        if (const json* directions = requireArray(location, place, "directions")) {
            // The directions seen, reset for each location, so two locations may each have a NORTH
            // exit.
            std::set<std::string> seen;
            for (std::size_t d = 0; d < directions->size(); ++d) {
                const std::string exitPlace = at(at(place, "directions"), d);
                const json& exit = (*directions)[d];
                if (!isObjectOrReport(exit, exitPlace, "an object with \"id\" and \"destinationID\"")) continue;
                const json* id = requireString(exit, exitPlace, "id");
                if (id == nullptr) continue;
                const std::string direction = id->get<std::string>();
                // An unknown direction is skipped before the duplicate test, and its destination
                // is not checked.
                if (DIRECTION_NAMES.count(direction) == 0) {
                    warning(at(exitPlace, "id"), fmt::format("\"{}\" is not NORTH, SOUTH, EAST or WEST; this exit can never be taken", direction));
                    continue;
                }
                // insert returns false on a repeat, so for NORTH, EAST, NORTH the warning lands on
                // the third exit.
                if (!seen.insert(direction).second) {
                    warning(at(exitPlace, "id"), fmt::format("a second exit {}; only the first one is ever taken", direction));
                }
                if (const json* destination = requireString(exit, exitPlace, "destinationID")) {
                    noteDestination(destination->get<std::string>(), at(exitPlace, "destinationID"));
                }
            }
        }
        // The restriction is optional, but once present both of its keys are required. The item is
        // recorded for checkItems, which decides what that item's record must hold.
        if (const json* restriction = optional(location, place, "accessRestriction", [](const json& v) { return v.is_object(); }, "an object")) {
            const std::string restrictionPlace = at(place, "accessRestriction");
            if (const json* item = requireString(*restriction, restrictionPlace, "itemRequiredToAccess")) {
                requiredForAccess_.emplace(item->get<std::string>(), at(restrictionPlace, "itemRequiredToAccess"));
            }
            requireString(*restriction, restrictionPlace, "noAccessMessage");
        }
        // An absent or null monsterEncounter means no encounter; in a non-empty array only element
        // 0 is checked.
        if (location.contains("monsterEncounter") && !location.at("monsterEncounter").is_null()) {
            const std::string encounterPlace = at(place, "monsterEncounter");
            const json& encounters = location.at("monsterEncounter");
            if (!encounters.is_array()) {
                error(encounterPlace, fmt::format("must be an array (found {})", describeValue(encounters)));
            } else if (!encounters.empty()) {
                // A non-empty array marks the content as having monsters even when its first
                // element is malformed, so checkMonsters still demands a monster record.
                hasMonster_ = true;
                const json& encounter = encounters[0];
                const std::string firstPlace = at(encounterPlace, 0);
                if (!encounter.is_object()) {
                    error(firstPlace, fmt::format("must be an object (found {})", describeValue(encounter)));
                } else {
                    // Chance is optional, and a value outside 0 to 1, such as 1.5, is only a
                    // warning.
                    if (const json* chance = optional(encounter, firstPlace, "chance", [](const json& v) { return v.is_number(); }, "a number")) {
                        const double p = chance->get<double>();
                        if (p < 0 || p > 1) warning(at(firstPlace, "chance"), fmt::format("{} is outside 0 to 1", p));
                    }
                    // A flag set by an encounter counts as set for checkFlagsUsage.
                    if (encounter.contains("setGlobalFlag")) checkFlagSetting(encounter.at("setGlobalFlag"), at(firstPlace, "setGlobalFlag"));
                }
            }
        }
        if (const json* conditional = optional(location, place, "narrative_conditional", [](const json& v) { return v.is_array(); }, "an array")) {
            for (std::size_t c = 0; c < conditional->size(); ++c) {
                const std::string entryPlace = at(at(place, "narrative_conditional"), c);
                const json& entry = (*conditional)[c];
                if (!isObjectOrReport(entry, entryPlace)) continue;
                checkConditions(entry, entryPlace);
                requireString(entry, entryPlace, "displayNarrative");
            }
        }
        if (const json* choices = optional(location, place, "force_branching_choices", [](const json& v) { return v.is_array(); }, "an array")) {
            // Option ids seen within this one choice list, so that ids only have to be unique per
            // location.
            std::map<std::string, std::size_t> optionIDs;
            for (std::size_t c = 0; c < choices->size(); ++c) {
                const std::string optionPlace = at(at(place, "force_branching_choices"), c);
                const json& option = (*choices)[c];
                if (!isObjectOrReport(option, optionPlace)) continue;
                checkConditions(option, optionPlace);
                if (const json* id = requireString(option, optionPlace, "id")) {
                    if (!optionIDs.emplace(id->get<std::string>(), c).second) {
                        warning(at(optionPlace, "id"), "another option of this choice has the same id; choosing either picks the first");
                    }
                }
                requireString(option, optionPlace, "choice_text");
                requireString(option, optionPlace, "action_text");
                // A forced move counts as reaching its target location, just like an exit does.
                if (const json* target = requireString(option, optionPlace, "force_move_to_location")) {
                    noteDestination(target->get<std::string>(), at(optionPlace, "force_move_to_location"));
                }
                const json* key = optional(option, optionPlace, "save_variable_key", [](const json& v) { return v.is_string(); }, "a string");
                const json* value = optional(option, optionPlace, "save_variable_value", [](const json& v) { return v.is_string(); }, "a string");
                // An ending is recorded only when save_variable_key is exactly "ENDING_TYPE" and
                // both keys are strings. Every place is kept, so checkSaveRecord can name where
                // each ending is set.
                if (key != nullptr && value != nullptr && *key == "ENDING_TYPE") {
                    endingsSet_.emplace(value->get<std::string>(), at(optionPlace, "save_variable_value"));
                }
            }
        }
        // Each entry needs these three strings; their values are not compared with anything else.
        if (const json* forced = optional(location, place, "force_narrative_variable_based", [](const json& v) { return v.is_array(); }, "an array")) {
            for (std::size_t f = 0; f < forced->size(); ++f) {
                const std::string entryPlace = at(at(place, "force_narrative_variable_based"), f);
                const json& entry = (*forced)[f];
                if (!isObjectOrReport(entry, entryPlace)) continue;
                requireString(entry, entryPlace, "variableID");
                requireString(entry, entryPlace, "variableValue");
                requireString(entry, entryPlace, "action_text");
            }
        }
        // A null value is treated like an absent key and needs nothing.
        if (location.contains("location-specific-commands") && !location.at("location-specific-commands").is_null()) {
            const std::string listPlace = at(place, "location-specific-commands");
            const json& entries = location.at("location-specific-commands");
            if (!entries.is_array()) {
                error(listPlace, fmt::format("must be an array (found {})", describeValue(entries)));
            } else {
                for (std::size_t e = 0; e < entries.size(); ++e) {
                    const std::string entryPlace = at(listPlace, e);
                    const json& entry = entries[e];
                    if (!isObjectOrReport(entry, entryPlace)) continue;
                    // The id only has to be a string; it is not compared with the registered
                    // commands.
                    requireString(entry, entryPlace, "id");
                    requireString(entry, entryPlace, "result_message");
                    if (entry.contains("setGlobalFlag")) checkFlagSetting(entry.at("setGlobalFlag"), at(entryPlace, "setGlobalFlag"));
                }
            }
        }
    }

    // Every target is marked as reached, even an unknown one, which also warns. This runs only in
    // the second pass, so locationIDs_ is already complete.
    void noteDestination(const std::string& id, const std::string& place) {
        reachedLocations_.insert(id);
        if (locationIDs_.count(id) == 0) warning(place, fmt::format("no location has the id \"{}\"; this way leads nowhere", id));
    }

    // The records of a list, by id, as (first index, record); duplicates warned about.
    std::map<std::string, std::pair<std::size_t, const json*>> records(const json& list, const std::string& pointer, const char* what) {
        // Holds the first record for each id together with its index. The pointers refer into
        // list.
        std::map<std::string, std::pair<std::size_t, const json*>> byID;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string place = at(pointer, i);
            if (!isObjectOrReport(list[i], place)) continue;
            // A missing id is an error, while a non-string id is only a warning; either way the
            // record is skipped and its other keys go unchecked.
            if (!list[i].contains("id")) {
                error(at(place, "id"), "required key is missing");
                continue;
            }
            if (!list[i].at("id").is_string()) {
                warning(at(place, "id"), fmt::format("an id that is not a string ({}) is never found", describeValue(list[i].at("id"))));
                continue;
            }
            const std::string id = list[i].at("id").get<std::string>();
            // A repeated id warns, citing the first index; the later record stays out of the map,
            // so its keys are never checked.
            if (auto [it, inserted] = byID.emplace(id, std::make_pair(i, &list[i])); !inserted) {
                warning(at(place, "id"), fmt::format("the {} \"{}\" is also defined at {}/{}", what, id, pointer, it->second.first));
            }
        }
        return byID;
    }

    void checkItems() {
        // Gifts are items handed out too.
        if (root_.contains("npcs") && root_.at("npcs").is_object() && root_.at("npcs").contains("npcArray") &&
            root_.at("npcs").at("npcArray").is_array()) {
            // The gift data is read without reporting anything, since checkNpcs reports the NPC
            // structure later.
            const json& npcs = root_.at("npcs").at("npcArray");
            for (std::size_t i = 0; i < npcs.size(); ++i) {
                const json& npc = npcs[i];
                if (npc.is_object() && npc.contains("grant_dialogue_gift") && npc.at("grant_dialogue_gift").is_object() &&
                    npc.at("grant_dialogue_gift").contains("item_id") && npc.at("grant_dialogue_gift").at("item_id").is_string()) {
                    // A gift item enters handedOut_ exactly as a loadout entry with a positive
                    // count does.
                    handedOut_.emplace(npc.at("grant_dialogue_gift").at("item_id").get<std::string>(),
                                       at(at(at("/npcs/npcArray", i), "grant_dialogue_gift"), "item_id"));
                }
            }
        }
        // The items section may be left out only when nothing is handed out; items required for
        // access alone do not make it required.
        if (handedOut_.empty() && !root_.contains("items")) return;
        const json* items = requireObject(root_, "", "items");
        const json* list = items != nullptr ? requireArray(*items, "/items", "itemsArray") : nullptr;
        if (list == nullptr) return;
        // Checks run over the map, so problems come in id order rather than array order, and only
        // the first record of each id is checked.
        const auto byID = records(*list, "/items/itemsArray", "item");
        for (const auto& [id, entry] : byID) {
            const std::string place = at("/items/itemsArray", entry.first);
            const json& item = *entry.second;
            requireString(item, place, "name");
            requireString(item, place, "desc");
            if (const json* use = optional(item, place, "setGlobalFlagOnUse", [](const json& v) { return v.is_object(); }, "an object")) {
                const std::string usePlace = at(place, "setGlobalFlagOnUse");
                if (const json* flag = requireString(*use, usePlace, "flagID")) flagsSet_.insert(flag->get<std::string>());
                requireBoolean(*use, usePlace, "valueToSet");
                // actionType is demanded only for an item that is handed out; other items may
                // leave it out.
                const bool usable = handedOut_.count(id) != 0;
                if (usable) {
                    if (const json* action = requireString(*use, usePlace, "actionType")) {
                        const std::string a = action->get<std::string>();
                        if (a != "view" && a != "use") {
                            warning(at(usePlace, "actionType"), fmt::format("\"{}\" is neither \"view\" nor \"use\"; the item can never be used", a));
                        }
                    }
                }
            }
        }
        // Checks each use of an item id against the records. The how text chooses both the
        // messages and which rule applies.
        auto checkUsable = [&](const std::multimap<std::string, std::string>& uses, const char* how) {
            for (const auto& [id, place] : uses) {
                auto record = byID.find(id);
                // An unknown id always warns, and a handed-out one adds an error at the same
                // place, so it gets two problems.
                if (record == byID.end()) {
                    warning(place, fmt::format("no item has the id \"{}\"", id));
                    if (std::string(how) == "handed out") {
                        error(place, fmt::format("the item \"{}\" is handed out but has no record; viewing it in the inventory would fail", id));
                    }
                    continue;
                }
                const json& item = *record->second.second;
                // setGlobalFlagOnUse is required for a handed-out item, and for an access item
                // only when it is also handed out. An item that is only required for access needs
                // no use record.
                if (!item.contains("setGlobalFlagOnUse") && (std::string(how) == "handed out" || handedOut_.count(id) != 0)) {
                    error(at(at("/items/itemsArray", record->second.first), "setGlobalFlagOnUse"),
                          fmt::format("required key is missing: the item \"{}\" is {} and will be {}", id, how,
                                      std::string(how) == "handed out" ? "viewed" : "used"));
                }
            }
        };
        checkUsable(handedOut_, "handed out");
        checkUsable(requiredForAccess_, "required for access");
    }

    void checkNpcs() {
        // The NPC section may be left out when no location places an NPC.
        if (npcsPlaced_.empty() && !root_.contains("npcs")) return;
        const json* npcs = requireObject(root_, "", "npcs");
        const json* list = npcs != nullptr ? requireArray(*npcs, "/npcs", "npcArray") : nullptr;
        if (list == nullptr) return;
        std::set<std::string> defined;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const json& npc = (*list)[i];
            const std::string place = at("/npcs/npcArray", i);
            if (!isObjectOrReport(npc, place)) continue;
            // The accepting test takes any kind, so require only reports a missing id; the type is
            // judged just below.
            const json* id = require(npc, place, "id", [](const json&) { return true; }, "");
            if (id == nullptr || !id->is_string()) {
                if (id != nullptr) warning(at(place, "id"), fmt::format("an id that is not a string ({}) is never found", describeValue(*id)));
                continue;
            }
            const std::string name = id->get<std::string>();
            defined.insert(name);
            requireString(npc, place, "name");
            requireString(npc, place, "desc");
            std::size_t lines = 0;
            // lines stays 0 unless dialogue is a valid list of strings.
            if (requireStringList(npc, place, "dialogue", false)) lines = npc.at("dialogue").size();
            // The error fires only for a valid but empty dialogue array. A list holding
            // non-strings already has its own errors, and it is not empty, so this does not repeat
            // them.
            if (lines == 0 && firstNpcs_.count(name) != 0 && hasCommand("TALK") && npc.contains("dialogue") &&
                npc.at("dialogue").is_array() && npc.at("dialogue").empty()) {
                error(at(place, "dialogue"), fmt::format("\"{}\" stands first in a location and can be talked to, but has no line", name));
            }
            if (const json* gift = optional(npc, place, "grant_dialogue_gift", [](const json& v) { return v.is_object(); }, "an object")) {
                const std::string giftPlace = at(place, "grant_dialogue_gift");
                // The number has to fit a signed 32-bit integer.
                const json* times = require(*gift, giftPlace, "timesRequiredToTalk",
                    [](const json& v) { return v.is_number_integer() && v.get<long long>() >= INT32_MIN && v.get<long long>() <= INT32_MAX; },
                    "a whole number");
                requireString(*gift, giftPlace, "item_id");
                if (times != nullptr) {
                    const long long talk = times->get<long long>();
                    // Only talks 1 to lines - 1 pass. With 3 lines, 1 and 2 pass, and 0 or 3 warn.
                    // With no valid lines every value warns and the message shows 0.
                    if (talk < 1 || talk >= static_cast<long long>(lines)) {
                        warning(at(giftPlace, "timesRequiredToTalk"),
                                fmt::format("talk {} is never reached: gifts come on talks 1 to {} (the last line repeats without gifts)",
                                            talk, lines > 0 ? lines - 1 : 0));
                    }
                }
            }
        }
        // Every placement of an unknown NPC warns, at its place in the location.
        for (const auto& [id, place] : npcsPlaced_) {
            if (defined.count(id) == 0) warning(place, fmt::format("no NPC has the id \"{}\"", id));
        }
    }

    void checkMonsters() {
        // MONSTER_GENERIC is demanded only when some location has an encounter and entityIDs
        // exists; if entityIDs is not an object, require returns null without a problem.
        if (hasMonster_) {
            if (const json* ids = root_.contains("entityIDs") ? &root_.at("entityIDs") : nullptr) {
                requireString(*ids, "/entityIDs", "MONSTER_GENERIC");
            }
        }
        if (!hasMonster_ && !root_.contains("monsters")) return;
        const json* monsters = requireObject(root_, "", "monsters");
        const json* list = monsters != nullptr ? requireArray(*monsters, "/monsters", "monsterArray") : nullptr;
        if (list == nullptr) return;
        // An empty monster list is an error only when some encounter needs it.
        if (list->empty()) {
            if (hasMonster_) error("/monsters/monsterArray", "must hold a monster record: every encounter makes its monster from the first");
            return;
        }
        // Only the first record is checked; any further records are ignored.
        const json& monster = (*list)[0];
        if (!isObjectOrReport(monster, "/monsters/monsterArray/0")) return;
        requireString(monster, "/monsters/monsterArray/0", "name");
        requireString(monster, "/monsters/monsterArray/0", "desc");
        require(monster, "/monsters/monsterArray/0", "exp",
                [](const json& v) { return v.is_number_integer() && v.get<long long>() >= INT32_MIN && v.get<long long>() <= INT32_MAX; },
                "a whole number");
    }

    // Runs last because flagsSet_ is complete only after every pass, including the flags set by
    // items in checkItems.
    void checkFlagsUsage() {
        // Each place of an unset flag warns, so a flag tested in three conditions gives three
        // warnings.
        for (const auto& [name, place] : flagsTested_) {
            if (flagsSet_.count(name) == 0) {
                warning(place, fmt::format("the flag \"{}\" is tested but never set (not in \"globalFlags\" nor set by anything)", name));
            }
        }
        if (needNothingToLookAt_) requireStringList(root_, "", "messages_nothingToLookAt", true);
        if (needNothingToThinkAbout_) requireStringList(root_, "", "messages_nothingToThinkAbout", true);
        // needNoOneToTalkTo_ is set only while TALK is registered, so this list is required
        // exactly when TALK is.
        if (needNoOneToTalkTo_ || hasCommand("TALK")) requireStringList(root_, "", "messages_noOneToTalkTo", true);
    }

    // Colour and shake values in every string must be numbers that fit 32 bits.
    void checkMarkup(const json& value, const std::string& pointer) {
        // Only values are scanned; object keys are used only to build pointers.
        if (value.is_object()) {
            for (const auto& [key, member] : value.items()) checkMarkup(member, at(pointer, key));
        } else if (value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i) checkMarkup(value[i], at(pointer, i));
        } else if (value.is_string()) {
            const std::string& text = value.get_ref<const std::string&>();
            // Both tag kinds are looked for in every string: colour values are read in base 16,
            // shake values in base 10.
            for (const auto& [pattern, base, kind] : {std::tuple{COLOUR_TAG_PATTERN, 16, "colour"}, std::tuple{SHAKE_TAG_PATTERN, 10, "shake"}}) {
                const std::vector<TagMatch> tags = findTags(text, pattern);
                // Several tags of one kind warn once with their count, and every one of them is
                // still parsed below.
                if (tags.size() > 1) {
                    warning(pointer, fmt::format("{} {} tags in one text: only the first one has an effect", tags.size(), kind));
                }
                for (const TagMatch& m : tags) {
                    // A value that does not parse is reported at the string's pointer; the message
                    // quotes the value.
                    if (!parseTagNumber(m.value(text), base)) {
                        error(pointer, fmt::format("the {} value \"{}\" is not {} that fits a 32-bit integer", kind,
                                                   std::string(m.value(text)),
                                                   base == 16 ? "a hexadecimal number (0xRRGGBB)" : "a whole number"));
                    }
                }
            }
        }
    }

public:
    // Maps each ending value to each place that sets it. It is public so that checkSaveRecord can
    // read it after run.
    std::multimap<std::string, std::string> endingsSet_;

private:
    // Only a reference, so the caller's JSON must outlive the checker.
    const json& root_;
    // Null until checkLocations finds the array; firstPlaceOfLocation is called only after it is
    // set.
    const json* locations_ = nullptr;
    std::vector<Problem> problems_;
    // Ids of commands with a non-empty trigger list, filled by checkCommands.
    std::set<std::string> commandIDs_;
    std::set<std::string> locationIDs_;
    // Targets of exits and forced moves, unknown ids included.
    std::set<std::string> reachedLocations_;
    // Flags set by globalFlags, encounters, location commands and items.
    std::set<std::string> flagsSet_;
    // Flag name to every pointer where a condition tests it.
    std::multimap<std::string, std::string> flagsTested_;
    // Item id to every place that hands it out: loadout entries with a positive count and NPC
    // gifts.
    std::multimap<std::string, std::string> handedOut_;
    // Item id to every access restriction that names it.
    std::multimap<std::string, std::string> requiredForAccess_;
    // NPC id to each place a location lists it.
    std::multimap<std::string, std::string> npcsPlaced_;
    // NPC id to each place it stands first in a location.
    std::multimap<std::string, std::string> firstNpcs_;
    // Set by checkLocation when some location has a non-empty monsterEncounter array.
    bool hasMonster_ = false;
    // These three are latched by checkLocation and read in checkFlagsUsage.
    bool needNothingToLookAt_ = false;
    bool needNothingToThinkAbout_ = false;
    bool needNoOneToTalkTo_ = false;
};

}  // namespace

// Strings are dumped with JSON quoting, so a string a shows as: the string "a". All three number
// kinds share one phrase, and the remaining value types fall to the default.
std::string describeValue(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "the string " + value.dump();
        case json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "the number " + value.dump();
        default: return "an unusual value";
    }
}

// A fresh checker for each call, so no sets carry over between documents.
std::vector<Problem> checkContent(const json& content) {
    Checker checker(content);
    return checker.run();
}

// Only the save's own shape errors and the comparison warnings are returned; the problems found in
// the content are dropped.
std::vector<Problem> checkSaveRecord(const json& save, const json& content) {
    std::vector<Problem> problems;
    // A non-object save yields one error and skips the comparison.
    if (!save.is_object()) {
        problems.push_back({Severity::ERROR, "", fmt::format("the save file must be an object of ending names to true or false (found {})", describeValue(save))});
        return problems;
    }
    // A non-boolean value is an error, but its name is still compared with the endings below.
    for (const auto& [name, value] : save.items()) {
        if (!value.is_boolean()) {
            problems.push_back({Severity::ERROR, at("", name), fmt::format("must be a boolean (true or false) (found {})", describeValue(value))});
        }
    }
    Checker checker(content);
    // The result of run is discarded; it is called only to fill endingsSet_.
    checker.run();
    for (const auto& [name, value] : save.items()) {
        // The comparison is by name only; a listed ending warns when no choice sets it, whatever
        // its value.
        if (checker.endingsSet_.count(name) == 0) {
            problems.push_back({Severity::WARNING, at("", name), fmt::format("no choice of the content sets ENDING_TYPE to \"{}\"; this ending cannot be reached", name)});
        }
    }
    // Iterating the multimap means an ending set by two choices and absent from the save warns
    // twice, once for each place.
    for (const auto& [ending, place] : checker.endingsSet_) {
        if (!save.contains(ending)) {
            problems.push_back({Severity::WARNING, at("", ending),
                                fmt::format("the ending \"{}\" (set at {} in the content) is not listed, so reaching it is never recorded", ending, place)});
        }
    }
    return problems;
}

// An empty pointer prints as "/", giving lines such as "game.json: /: error: the content must be a
// JSON object (found an array)".
std::string formatProblem(const std::string& file, const Problem& problem) {
    return fmt::format("{}: {}: {}: {}", file, problem.pointer.empty() ? "/" : problem.pointer,
                       problem.severity == Severity::ERROR ? "error" : "warning", problem.message);
}

// Only errors are counted; warnings are not.
std::size_t countErrors(const std::vector<Problem>& problems) {
    return static_cast<std::size_t>(std::count_if(problems.begin(), problems.end(),
                                                  [](const Problem& p) { return p.severity == Severity::ERROR; }));
}
