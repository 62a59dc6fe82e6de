// The content check. It walks the document once per concern and collects problems; it never
// stops at the first. "Required when" rules are taken strictly: if the situation can arise in
// play, the key is required. Locations are checked in ContentCheckLocations.cpp.
#include "content/ContentCheck.h"

#include <algorithm>
#include <tuple>

#include "content/ContentChecker.h"
#include "game/Commands.h"
#include "util/DynamicString.h"

namespace content_check {

namespace {

std::string escapePointerToken(const std::string& token) {
    std::string out;
    for (char c : token) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string at(const std::string& pointer, const std::string& key) {
    return pointer + "/" + escapePointerToken(key);
}
std::string at(const std::string& pointer, std::size_t index) {
    return pointer + "/" + std::to_string(index);
}

const std::set<std::string> DIRECTION_NAMES{"NORTH", "SOUTH", "WEST", "EAST"};

std::vector<Problem> Checker::run() {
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
    checkMarkup(root_, "");
    return problems_;
}

void Checker::checkRootKeys() {
    requireString(root_, "", "gameStartLocation");
    if (const json* loadout = requireArray(root_, "", "initialInventoryLoadout")) {
        for (std::size_t i = 0; i < loadout->size(); ++i) {
            const std::string place = at("/initialInventoryLoadout", i);
            const json& entry = (*loadout)[i];
            if (!isObjectOrReport(entry, place, "an object with \"id\" and \"count\"")) continue;
            const json* id = requireString(entry, place, "id");
            const json* count = require(
                entry, place, "count",
                [](const json& v) {
                    return v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 100000;
                },
                "a whole number from 0 to 100000");
            if (id != nullptr && count != nullptr && count->get<long long>() > 0) {
                handedOut_.emplace(id->get<std::string>(), at(place, "id"));
            }
        }
    }
    if (const json* ids = requireObject(root_, "", "entityIDs")) requireString(*ids, "/entityIDs", "PLAYER");
    if (const json* flags = requireObject(root_, "", "globalFlags")) {
        for (const auto& [name, value] : flags->items()) {
            if (!value.is_boolean()) {
                error(at("/globalFlags", name),
                      fmt::format("must be a boolean (true or false) (found {})", describeValue(value)));
            }
            flagsSet_.insert(name);
        }
    }
}

void Checker::checkCommands() {
    const json* commands = requireObject(root_, "", "commands");
    const json* list = commands != nullptr ? requireArray(*commands, "/commands", "commandArray") : nullptr;
    if (list == nullptr) return;
    std::map<std::string, std::size_t> firstIndex;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string place = at("/commands/commandArray", i);
        const json& command = (*list)[i];
        if (!isObjectOrReport(command, place, "an object with \"id\", \"textTriggers\" and \"usage\""))
            continue;
        const json* id = requireString(command, place, "id");
        requireStringList(command, place, "textTriggers", false);
        if (id == nullptr) continue;
        const std::string name = id->get<std::string>();
        if (!playerCommandFromID(name)) {
            warning(at(place, "id"),
                    fmt::format("\"{}\" is not one of the engine's {} commands; it only answers "
                                "through location-specific commands",
                                name, PLAYER_COMMANDS.size()));
        }
        if (auto [it, inserted] = firstIndex.emplace(name, i); !inserted) {
            warning(at(place, "id"),
                    fmt::format("the command \"{}\" is also defined at /commands/commandArray/{}; "
                                "only the triggers of the later one count",
                                name, it->second));
        }
        const json& triggers = command.contains("textTriggers") ? command.at("textTriggers") : json::array();
        if (triggers.is_array()) {
            if (!triggers.empty()) commandIDs_.insert(name);
            for (std::size_t t = 0; t < triggers.size(); ++t) {
                if (!triggers[t].is_string()) continue;
                const std::string trigger = triggers[t].get<std::string>();
                if (std::any_of(trigger.begin(), trigger.end(),
                                [](char c) { return c >= 'A' && c <= 'Z'; })) {
                    warning(
                        at(at(place, "textTriggers"), t),
                        fmt::format(
                            "\"{}\" has an upper-case letter and never matches: typed lines are lower-cased",
                            trigger));
                }
                for (const auto& meta : META_COMMANDS) {
                    if (trigger != meta.word) continue;
                    warning(at(at(place, "textTriggers"), t),
                            fmt::format("\"{0}\" is the engine's own command in every other story; "
                                        "here it selects {1} instead, and players cannot {0}",
                                        trigger, name));
                }
            }
        }
    }
    if (hasCommand("HELP")) {
        // Help shows every command's usage line.
        for (std::size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i].is_object()) requireString((*list)[i], at("/commands/commandArray", i), "usage");
        }
    }
}

void Checker::checkStockTexts() {
    requireStringList(root_, "", "randomRebuff", true);  // any unknown line, even an empty one
    if (hasCommand("HELP")) requireString(root_, "", "genericHelpMessage");
}

std::map<std::string, std::pair<std::size_t, const json*>> Checker::records(const json& list,
                                                                            const std::string& pointer,
                                                                            const char* what) {
    std::map<std::string, std::pair<std::size_t, const json*>> byID;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string place = at(pointer, i);
        if (!isObjectOrReport(list[i], place)) continue;
        if (!list[i].contains("id")) {
            error(at(place, "id"), "required key is missing");
            continue;
        }
        if (!list[i].at("id").is_string()) {
            warning(at(place, "id"), fmt::format("an id that is not a string ({}) is never found",
                                                 describeValue(list[i].at("id"))));
            continue;
        }
        const std::string id = list[i].at("id").get<std::string>();
        if (auto [it, inserted] = byID.emplace(id, std::make_pair(i, &list[i])); !inserted) {
            warning(at(place, "id"), fmt::format("the {} \"{}\" is also defined at {}/{}", what, id, pointer,
                                                 it->second.first));
        }
    }
    return byID;
}

void Checker::checkItems() {
    // Gifts are items handed out too.
    if (root_.contains("npcs") && root_.at("npcs").is_object() && root_.at("npcs").contains("npcArray") &&
        root_.at("npcs").at("npcArray").is_array()) {
        const json& npcs = root_.at("npcs").at("npcArray");
        for (std::size_t i = 0; i < npcs.size(); ++i) {
            const json& npc = npcs[i];
            if (npc.is_object() && npc.contains("grant_dialogue_gift") &&
                npc.at("grant_dialogue_gift").is_object() &&
                npc.at("grant_dialogue_gift").contains("item_id") &&
                npc.at("grant_dialogue_gift").at("item_id").is_string()) {
                handedOut_.emplace(npc.at("grant_dialogue_gift").at("item_id").get<std::string>(),
                                   at(at(at("/npcs/npcArray", i), "grant_dialogue_gift"), "item_id"));
            }
        }
    }
    if (handedOut_.empty() && !root_.contains("items")) return;
    const json* items = requireObject(root_, "", "items");
    const json* list = items != nullptr ? requireArray(*items, "/items", "itemsArray") : nullptr;
    if (list == nullptr) return;
    const auto byID = records(*list, "/items/itemsArray", "item");
    for (const auto& [id, entry] : byID) {
        const std::string place = at("/items/itemsArray", entry.first);
        const json& item = *entry.second;
        requireString(item, place, "name");
        requireString(item, place, "desc");
        if (const json* use = optional(
                item, place, "setGlobalFlagOnUse", [](const json& v) { return v.is_object(); },
                "an object")) {
            const std::string usePlace = at(place, "setGlobalFlagOnUse");
            if (const json* flag = requireString(*use, usePlace, "flagID"))
                flagsSet_.insert(flag->get<std::string>());
            requireBoolean(*use, usePlace, "valueToSet");
            const bool usable = handedOut_.count(id) != 0;
            if (usable) {
                if (const json* action = requireString(*use, usePlace, "actionType")) {
                    const std::string a = action->get<std::string>();
                    if (a != "view" && a != "use") {
                        warning(at(usePlace, "actionType"),
                                fmt::format(
                                    "\"{}\" is neither \"view\" nor \"use\"; the item can never be used", a));
                    }
                }
            }
        }
    }
    auto checkUsable = [&](const std::multimap<std::string, std::string>& uses, const char* how) {
        for (const auto& [id, place] : uses) {
            auto record = byID.find(id);
            if (record == byID.end()) {
                warning(place, fmt::format("no item has the id \"{}\"", id));
                if (std::string(how) == "handed out") {
                    error(place, fmt::format("the item \"{}\" is handed out but has no record; viewing it in "
                                             "the inventory would fail",
                                             id));
                }
                continue;
            }
            const json& item = *record->second.second;
            if (!item.contains("setGlobalFlagOnUse") &&
                (std::string(how) == "handed out" || handedOut_.count(id) != 0)) {
                error(at(at("/items/itemsArray", record->second.first), "setGlobalFlagOnUse"),
                      fmt::format("required key is missing: the item \"{}\" is {} and will be {}", id, how,
                                  std::string(how) == "handed out" ? "viewed" : "used"));
            }
        }
    };
    checkUsable(handedOut_, "handed out");
    checkUsable(requiredForAccess_, "required for access");
}

void Checker::checkNpcs() {
    if (npcsPlaced_.empty() && !root_.contains("npcs")) return;
    const json* npcs = requireObject(root_, "", "npcs");
    const json* list = npcs != nullptr ? requireArray(*npcs, "/npcs", "npcArray") : nullptr;
    if (list == nullptr) return;
    std::set<std::string> defined;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& npc = (*list)[i];
        const std::string place = at("/npcs/npcArray", i);
        if (!isObjectOrReport(npc, place)) continue;
        const json* id = require(
            npc, place, "id", [](const json&) { return true; }, "");
        if (id == nullptr || !id->is_string()) {
            if (id != nullptr)
                warning(at(place, "id"),
                        fmt::format("an id that is not a string ({}) is never found", describeValue(*id)));
            continue;
        }
        const std::string name = id->get<std::string>();
        defined.insert(name);
        requireString(npc, place, "name");
        requireString(npc, place, "desc");
        std::size_t lines = 0;
        if (requireStringList(npc, place, "dialogue", false)) lines = npc.at("dialogue").size();
        if (lines == 0 && firstNpcs_.count(name) != 0 && hasCommand("TALK") && npc.contains("dialogue") &&
            npc.at("dialogue").is_array() && npc.at("dialogue").empty()) {
            error(
                at(place, "dialogue"),
                fmt::format("\"{}\" stands first in a location and can be talked to, but has no line", name));
        }
        if (const json* gift = optional(
                npc, place, "grant_dialogue_gift", [](const json& v) { return v.is_object(); },
                "an object")) {
            const std::string giftPlace = at(place, "grant_dialogue_gift");
            const json* times = require(
                *gift, giftPlace, "timesRequiredToTalk",
                [](const json& v) {
                    return v.is_number_integer() && v.get<long long>() >= INT32_MIN &&
                           v.get<long long>() <= INT32_MAX;
                },
                "a whole number");
            requireString(*gift, giftPlace, "item_id");
            if (times != nullptr) {
                const long long talk = times->get<long long>();
                if (talk < 1 || talk >= static_cast<long long>(lines)) {
                    warning(at(giftPlace, "timesRequiredToTalk"),
                            fmt::format("talk {} is never reached: gifts come on talks 1 to {} (the last "
                                        "line repeats without gifts)",
                                        talk, lines > 0 ? lines - 1 : 0));
                }
            }
        }
    }
    for (const auto& [id, place] : npcsPlaced_) {
        if (defined.count(id) == 0) warning(place, fmt::format("no NPC has the id \"{}\"", id));
    }
}

void Checker::checkMonsters() {
    if (hasMonster_) {
        if (const json* ids = root_.contains("entityIDs") ? &root_.at("entityIDs") : nullptr) {
            requireString(*ids, "/entityIDs", "MONSTER_GENERIC");
        }
    }
    if (!hasMonster_ && !root_.contains("monsters")) return;
    const json* monsters = requireObject(root_, "", "monsters");
    const json* list = monsters != nullptr ? requireArray(*monsters, "/monsters", "monsterArray") : nullptr;
    if (list == nullptr) return;
    if (list->empty()) {
        if (hasMonster_)
            error("/monsters/monsterArray",
                  "must hold a monster record: every encounter makes its monster from the first");
        return;
    }
    const json& monster = (*list)[0];
    if (!isObjectOrReport(monster, "/monsters/monsterArray/0")) return;
    requireString(monster, "/monsters/monsterArray/0", "name");
    requireString(monster, "/monsters/monsterArray/0", "desc");
    require(
        monster, "/monsters/monsterArray/0", "exp",
        [](const json& v) {
            return v.is_number_integer() && v.get<long long>() >= INT32_MIN &&
                   v.get<long long>() <= INT32_MAX;
        },
        "a whole number");
}

void Checker::checkFlagsUsage() {
    for (const auto& [name, place] : flagsTested_) {
        if (flagsSet_.count(name) == 0) {
            warning(
                place,
                fmt::format(
                    "the flag \"{}\" is tested but never set (not in \"globalFlags\" nor set by anything)",
                    name));
        }
    }
    if (needNothingToLookAt_) requireStringList(root_, "", "messages_nothingToLookAt", true);
    if (needNothingToThinkAbout_) requireStringList(root_, "", "messages_nothingToThinkAbout", true);
    if (needNoOneToTalkTo_ || hasCommand("TALK"))
        requireStringList(root_, "", "messages_noOneToTalkTo", true);
    // Replies a story may give; without them the line typed is only echoed.
    const std::tuple<const char*, bool, const char*> replies[] = {
        {"messages_noExit", needNoExit_, "a direction without an exit"},
        {"messages_noSuchItem", hasCommand("INVENTORY"), "an inventory letter with no item"},
        {"messages_chooseAnOption", needChooseAnOption_, "a line that picks no option of a forced choice"},
    };
    for (const auto& [key, needed, situation] : replies) {
        if (root_.contains(key)) {
            requireStringList(root_, "", key, true);
        } else if (needed) {
            warning(
                at("", key),
                fmt::format("optional key is missing: {} gets no reply (only its echo is shown)", situation));
        }
    }
}

void Checker::checkMarkup(const json& value, const std::string& pointer) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) checkMarkup(member, at(pointer, key));
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) checkMarkup(value[i], at(pointer, i));
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        for (const auto& [pattern, base, kind] :
             {std::tuple{COLOUR_TAG_PATTERN, 16, "colour"}, std::tuple{SHAKE_TAG_PATTERN, 10, "shake"}}) {
            const std::vector<TagMatch> tags = findTags(text, pattern);
            if (tags.size() > 1) {
                warning(pointer, fmt::format("{} {} tags in one text: only the first one has an effect",
                                             tags.size(), kind));
            }
            for (const TagMatch& m : tags) {
                if (!parseTagNumber(m.value(text), base)) {
                    error(pointer,
                          fmt::format("the {} value \"{}\" is not {} that fits a 32-bit integer", kind,
                                      std::string(m.value(text)),
                                      base == 16 ? "a hexadecimal number (0xRRGGBB)" : "a whole number"));
                }
            }
        }
    }
}

}  // namespace content_check

using content_check::at;
using content_check::Checker;
using nlohmann::json;

std::string describeValue(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "an array";
        case json::value_t::string:
            return "the string " + value.dump();
        case json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return "the number " + value.dump();
        default:
            return "an unusual value";
    }
}

std::vector<Problem> checkContent(const json& content) {
    Checker checker(content);
    return checker.run();
}

std::vector<Problem> checkSaveRecord(const json& save, const json& content) {
    std::vector<Problem> problems;
    if (!save.is_object()) {
        problems.push_back(
            {Severity::ERROR, "",
             fmt::format("the save file must be an object of ending names to true or false (found {})",
                         describeValue(save))});
        return problems;
    }
    for (const auto& [name, value] : save.items()) {
        if (!value.is_boolean()) {
            problems.push_back(
                {Severity::ERROR, at("", name),
                 fmt::format("must be a boolean (true or false) (found {})", describeValue(value))});
        }
    }
    Checker checker(content);
    checker.run();
    for (const auto& [name, value] : save.items()) {
        if (checker.endingsSet_.count(name) == 0) {
            problems.push_back(
                {Severity::WARNING, at("", name),
                 fmt::format(
                     "no choice of the content sets ENDING_TYPE to \"{}\"; this ending cannot be reached",
                     name)});
        }
    }
    for (const auto& [ending, place] : checker.endingsSet_) {
        if (!save.contains(ending)) {
            problems.push_back({Severity::WARNING, at("", ending),
                                fmt::format("the ending \"{}\" (set at {} in the content) is not listed, so "
                                            "reaching it is never recorded",
                                            ending, place)});
        }
    }
    return problems;
}

std::string formatProblem(const std::string& file, const Problem& problem) {
    return fmt::format("{}: {}: {}: {}", file, problem.pointer.empty() ? "/" : problem.pointer,
                       problem.severity == Severity::ERROR ? "error" : "warning", problem.message);
}

std::size_t countErrors(const std::vector<Problem>& problems) {
    return static_cast<std::size_t>(std::count_if(
        problems.begin(), problems.end(), [](const Problem& p) { return p.severity == Severity::ERROR; }));
}
