// The content check. It walks the document once per concern and collects problems; it never
// stops at the first. "Required when" rules are taken strictly: if the situation can arise in
// play, the key is required. Locations are checked in ContentCheckLocations.cpp.
#include "content/ContentCheck.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <tuple>

#include "content/ContentChecker.h"
#include "game/Commands.h"
#include "util/Color.h"
#include "util/DynamicString.h"
#include "util/Utf8.h"

namespace content_check {

namespace {

// Escapes one key as a JSON Pointer token, character by character, so nothing is escaped twice:
// "a/b~c" becomes "a~1b~0c".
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

// Appends one escaped token to a pointer; the root's pointer is "", so at("", "items") gives
// "/items" and at("/items", "a/b") gives "/items/a~1b".
std::string at(const std::string& pointer, const std::string& key) {
    return pointer + "/" + escapePointerToken(key);
}
// Array indexes are plain digits and need no escaping: at("/npcs/npcArray", 2) gives
// "/npcs/npcArray/2".
std::string at(const std::string& pointer, std::size_t index) {
    return pointer + "/" + std::to_string(index);
}

// The four exit names, all upper case.
const std::set<std::string> DIRECTION_NAMES{"NORTH", "SOUTH", "WEST", "EAST"};

namespace {

// "0x" and six hexadecimal digits: a colour as stories write it.
bool isColourValue(std::string_view value) {
    // Exactly eight characters with a lower-case "0x" prefix: "0xff00AA" passes, while "0XFF00AA",
    // "0xfff" and "0x00ff00ff" fail.
    return value.size() == 8 && value.substr(0, 2) == "0x" &&
           std::all_of(value.begin() + 2, value.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// A whole number that play reads as a 32-bit int.
bool isWholeNumber32(const json& value) {
    // Non-negative integers can be stored as unsigned, so they are bounded on their own:
    // 3000000000 fails and 7 passes. Floats such as 2.0 fail both tests, because is_number_integer
    // is false for them.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX);
    return value.is_number_integer() && value.get<std::int64_t>() >= INT32_MIN &&
           value.get<std::int64_t>() <= INT32_MAX;
}

}  // namespace

// Walks every value of the document depth-first in document order, with an explicit stack instead
// of recursion, so a deeply nested input cannot exhaust the call stack. visit sees each value
// before its children. maxDepth counts open containers, with the root container as the first: with
// 1, the root's members are visited, but a structured member is handed to tooDeep. If tooDeep
// returns true, the walk goes on past that container's contents; if it returns false, the walk
// stops. A structured root with maxDepth 0 is reported at "" and not entered.
void walkDocument(const json& root, std::size_t maxDepth,
                  const std::function<void(const json& value, const PointerOf& pointer)>& visit,
                  const std::function<bool(const std::string& pointer)>& tooDeep) {
    // The open containers below the root, each with the member or element visited last: the
    // current value's pointer is their tokens in turn, written out only when asked for.
    struct Open {
        // The object or array whose members are being visited at this level.
        const json* container;
        // Points at the member to visit next; it is advanced before that member is visited.
        json::const_iterator next;
        // Already incremented for the member just visited, so the pointer lambda uses index - 1 as
        // that member's position.
        std::size_t index;       // of the next element
        // Points into the document's own key storage, so it stays valid only while the document is
        // not changed during the walk.
        const std::string* key;  // of the member visited last, in an object
    };
    std::vector<Open> open;
    // Builds the current value's pointer only when a caller asks for it, so values that report
    // nothing cost no string work; it reads the stack as it stands at the time of the call.
    const PointerOf pointer = [&open] {
        std::string text;
        for (const Open& level : open)
            text += "/" +
                    (level.key != nullptr ? escapePointerToken(*level.key) : std::to_string(level.index - 1));
        return text;
    };
    // The stack is still empty here, so the root's pointer comes out as "".
    visit(root, pointer);
    if (!root.is_structured()) return;
    if (maxDepth == 0) {
        tooDeep("");
        return;
    }
    open.push_back({&root, root.cbegin(), 0, nullptr});
    while (!open.empty()) {
        // A reference into the vector: it is not used after the push_back below, since growing the
        // vector may move its elements.
        Open& top = open.back();
        // When a container is exhausted, the walk pops it and resumes its parent at the member
        // after the one it came from.
        if (top.next == top.container->cend()) {
            open.pop_back();
            continue;
        }
        const json& value = *top.next;
        // The key must be read before the iterator moves on, because key() names the current
        // member; arrays clear it so the pointer falls back to the index.
        top.key = top.container->is_object() ? &top.next.key() : nullptr;
        ++top.next;
        ++top.index;
        // The pointer now ends in this member's token, because both next and index were advanced
        // before the call.
        visit(value, pointer);
        if (value.is_structured()) {
            if (open.size() < maxDepth) {
                open.push_back({&value, value.cbegin(), 0, nullptr});
                continue;
            }
            // The too-deep container is not pushed, so none of its contents are visited; a false
            // answer ends the whole walk.
            if (!tooDeep(pointer())) return;
        }
    }
}

// Runs every pass on one document and returns all problems together. A root that is not an object
// yields a single error and no other checks. Endings are gathered before any pass runs, so
// endingsSet_ is complete whenever a pass reads it. The passes then run in a fixed order, because
// later ones read what earlier ones record. checkRootKeys and checkNpcs fill handedOut_ before
// checkItems reads it. checkNpcs sets npcsDefined_ and may set needNoOneToTalkTo_ before
// checkFlagsUsage reads them. checkTexts comes last because checkMarkup reads the text uses that
// noteText recorded in every earlier pass.
std::vector<Problem> Checker::run() {
    if (!root_.is_object()) {
        error("", "the content must be a JSON object (found " + describeValue(root_) + ")");
        return problems_;
    }
    forEachEndingChoice(root_, [this](const std::string& ending, const std::string& pointer) {
        endingsSet_.emplace(ending, pointer);
    });
    checkRootKeys();
    checkCommands();
    checkStockTexts();
    checkMessages();
    checkLocations();
    checkNpcs();
    checkItems();
    checkMonsters();
    checkFlagsUsage();
    checkUnknownKeys();
    checkTexts();
    return problems_;
}

// A pass that only warns authors (see WARN_AUTHORS): the page has neither its tables nor its code.
#if !defined(BRACKENMOOR_PAGE)
namespace {

// The keys the game reads in one kind of object, each with the kind of object it holds (or the
// kind of each object of the array it holds), when it holds such records.
struct RecordKind {
    // Also tells how far the walk goes: a key whose kind is null is a leaf and is never entered.
    const char* what;  // as the warning names it: "an item"
    // Searched linearly in checkUnknownKeys; a null kind means the member's contents are not
    // checked for unknown keys.
    std::vector<std::pair<std::string_view, const RecordKind*>> keys;
};

// Shared by monster encounters and location-specific commands, which both hold a "setGlobalFlag"
// of this shape.
const RecordKind FLAG_SETTING{"a flag setting", {{"flagID", nullptr}, {"valueToSet", nullptr}}};
const RecordKind ITEM_USE{"an item's setGlobalFlagOnUse",
                          {{"actionType", nullptr}, {"flagID", nullptr}, {"valueToSet", nullptr}}};
const RecordKind LOADOUT_ENTRY{"an inventory entry", {{"id", nullptr}, {"count", nullptr}}};
const RecordKind ENTITY_IDS{"entityIDs", {{"PLAYER", nullptr}, {"MONSTER_GENERIC", nullptr}}};
const RecordKind COMMAND{"a command", {{"id", nullptr}, {"textTriggers", nullptr}, {"usage", nullptr}}};
// Only "commandArray" is known inside "commands"; each of its objects is checked as COMMAND.
const RecordKind COMMANDS{"commands", {{"commandArray", &COMMAND}}};
const RecordKind PLACED_CHARACTER{"a location's character", {{"id", nullptr}}};
const RecordKind EXIT{"an exit", {{"id", nullptr}, {"destinationID", nullptr}}};
const RecordKind ACCESS{"an accessRestriction",
                        {{"itemRequiredToAccess", nullptr}, {"noAccessMessage", nullptr}}};
const RecordKind ENCOUNTER{"a monster encounter", {{"chance", nullptr}, {"setGlobalFlag", &FLAG_SETTING}}};
const RecordKind CONDITIONAL{"a conditional narrative",
                             {{"conditionFlags", nullptr}, {"displayNarrative", nullptr}}};
const RecordKind OPTION{"a choice's option",
                        {{"id", nullptr},
                         {"conditionFlags", nullptr},
                         {"choice_text", nullptr},
                         {"action_text", nullptr},
                         {"force_move_to_location", nullptr},
                         {"save_variable_key", nullptr},
                         {"save_variable_value", nullptr}}};
const RecordKind VARIABLE_NARRATIVE{
    "a narrative by variable",
    {{"variableID", nullptr}, {"variableValue", nullptr}, {"action_text", nullptr}}};
const RecordKind LOCATION_COMMAND{
    "a location-specific command",
    {{"id", nullptr}, {"result_message", nullptr}, {"setGlobalFlag", &FLAG_SETTING}}};
// The keys a location object may hold; seven of them lead into nested record kinds.
const RecordKind LOCATION{"a location",
                          {{"id", nullptr},
                           {"name", nullptr},
                           {"narrative_first_visit", nullptr},
                           {"npcs", &PLACED_CHARACTER},
                           {"directions", &EXIT},
                           {"accessRestriction", &ACCESS},
                           {"monsterEncounter", &ENCOUNTER},
                           {"narrative_conditional", &CONDITIONAL},
                           {"force_branching_choices", &OPTION},
                           {"force_narrative_variable_based", &VARIABLE_NARRATIVE},
                           {"location-specific-commands", &LOCATION_COMMAND}}};
const RecordKind LOCATIONS{"locations", {{"locationArray", &LOCATION}}};
const RecordKind ITEM{"an item",
                      {{"id", nullptr},
                       {"name", nullptr},
                       {"desc", nullptr},
                       {"nouns", nullptr},
                       {"verbs", nullptr},
                       {"setGlobalFlagOnUse", &ITEM_USE}}};
const RecordKind ITEMS{"items", {{"itemsArray", &ITEM}}};
const RecordKind GIFT{"a grant_dialogue_gift", {{"item_id", nullptr}, {"timesRequiredToTalk", nullptr}}};
const RecordKind CHARACTER{"a character",
                           {{"id", nullptr},
                            {"name", nullptr},
                            {"desc", nullptr},
                            {"dialogue", nullptr},
                            {"grant_dialogue_gift", &GIFT}}};
const RecordKind CHARACTERS{"npcs", {{"npcArray", &CHARACTER}}};
const RecordKind MONSTER{"a monster", {{"name", nullptr}, {"desc", nullptr}, {"exp", nullptr}}};
const RecordKind MONSTERS{"monsters", {{"monsterArray", &MONSTER}}};
// The story's own sentences ("messages_" keys) are checked with the engine's sentences.
const RecordKind STORY{"the story",
                       {{"gameStartLocation", nullptr},
                        {"entityIDs", &ENTITY_IDS},
                        {"globalFlags", nullptr},
                        {"initialInventoryLoadout", &LOADOUT_ENTRY},
                        {"genericHelpMessage", nullptr},
                        {"randomRebuff", nullptr},
                        {"commands", &COMMANDS},
                        {"locations", &LOCATIONS},
                        {"items", &ITEMS},
                        {"npcs", &CHARACTERS},
                        {"monsters", &MONSTERS}}};

// Keys beginning with '_' or '$' are left to authors for notes and are never warned about; the
// empty key is not one of them.
bool leftForNotes(const std::string& key) {
    return !key.empty() && (key[0] == '_' || key[0] == '$');
}

}  // namespace

// Warns about every key the game does not read, in objects that the kind table describes. It uses
// an explicit stack of records paired with their pointers and kinds.
void Checker::checkUnknownKeys() {
    // Records to look at, with their kind. Only the records the kinds name are entered (an object,
    // or the objects of an array), so the walk goes no deeper than the kinds do, however deep the
    // story nests.
    std::vector<std::tuple<const json*, std::string, const RecordKind*>> pending{{&root_, "", &STORY}};
    while (!pending.empty()) {
        // Copied out of the stack before pop_back destroys the element it refers to.
        const auto [record, pointer, kind] = pending.back();
        pending.pop_back();
        // Where this record's children will start in the stack, so that only they are reversed at
        // the end.
        const std::size_t firstChild = pending.size();
        for (const auto& [key, member] : record->items()) {
            // "messages_" keys are skipped only at the root, where the story keeps its own
            // sentences; elsewhere they are warned about like any other unknown key.
            if (leftForNotes(key) || (kind == &STORY && key.rfind("messages_", 0) == 0)) continue;
            const auto known = std::find_if(kind->keys.begin(), kind->keys.end(),
                                            [&k = key](const auto& entry) { return entry.first == k; });
            if (known == kind->keys.end()) {
                warning(at(pointer, key),
                        fmt::format("\"{}\" is no key of {}: the game does not read it", key, kind->what));
            } else if (known->second != nullptr && member.is_object()) {
                pending.emplace_back(&member, at(pointer, key), known->second);
            } else if (known->second != nullptr && member.is_array()) {
                for (std::size_t n = 0; n < member.size(); ++n)
                    if (member[n].is_object())
                        pending.emplace_back(&member[n], at(at(pointer, key), n), known->second);
            }
            // Anything else is of another type, which the other passes report.
        }
        // The records are taken from the back: reversed, they are looked at in document order.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstChild), pending.end());
    }
}
#else
// The page build has no such pass, so it reports no unknown keys.
void Checker::checkUnknownKeys() {}
#endif

// Checks the keys at the top of the story and records which items are handed out at start-up, for
// checkItems.
void Checker::checkRootKeys() {
    requireString(root_, "", "gameStartLocation");
    if (const json* loadout = requireArray(root_, "", "initialInventoryLoadout")) {
        for (std::size_t i = 0; i < loadout->size(); ++i) {
            const std::string place = at("/initialInventoryLoadout", i);
            const json& entry = (*loadout)[i];
            if (!isObjectOrReport(entry, place, "an object with \"id\" and \"count\"")) continue;
            const json* id = requireString(entry, place, "id");
            // The count must be a whole number that fits in 32 bits; anything else is reported by
            // require and skips the rest of the entry.
            const json* count = require(entry, place, "count", isWholeNumber32, "a whole number");
            if (count == nullptr) continue;
            const auto copies = count->get<std::int64_t>();
            // A count of zero gets no warning, but it is also not counted as handed out by the
            // condition below.
            if (copies < 0) {
                warning(at(place, "count"), fmt::format("{} copies: nothing is handed out", copies));
            } else if (copies > 100000) {
                warning(at(place, "count"),
                        fmt::format("{} copies: start-up makes each one, which takes long and much memory",
                                    copies));
            }
            // A multimap keeps every place that hands out the same id, so checkUsable can report
            // each one of them.
            if (id != nullptr && copies > 0) handedOut_.emplace(id->get<std::string>(), at(place, "id"));
        }
    }
    // MONSTER_GENERIC is not required here; checkMonsters asks for it only when an encounter
    // exists.
    if (const json* ids = requireObject(root_, "", "entityIDs")) requireString(*ids, "/entityIDs", "PLAYER");
    if (const json* flags = requireObject(root_, "", "globalFlags")) {
        for (const auto& [name, value] : flags->items()) {
            // A flag that is not a boolean is reported, but it is still passed to noteFlagValue
            // below.
            if (!value.is_boolean()) {
                error(at("/globalFlags", name),
                      fmt::format("must be a boolean (true or false) (found {})", describeValue(value)));
            }
            noteFlagValue(name, &value);
        }
    }
}

// Checks each command record. It then records which command ids have triggers, and notes the texts
// that help displays.
void Checker::checkCommands() {
    const json* commands = requireObject(root_, "", "commands");
    // If "commands" is missing or is not an object, requireObject reports that, and commandArray
    // is not looked for.
    const json* list = commands != nullptr ? requireArray(*commands, "/commands", "commandArray") : nullptr;
    if (list == nullptr) return;
    // The index of the first record for each id, so a duplicate can name where that first record
    // stands.
    std::map<std::string, std::size_t> firstIndex;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string place = at("/commands/commandArray", i);
        const json& command = (*list)[i];
        if (!isObjectOrReport(command, place, "an object with \"id\", \"textTriggers\" and \"usage\""))
            continue;
        const json* id = requireString(command, place, "id");
        requireStringList(command, place, "textTriggers", false, false);
        if (id == nullptr) continue;
        const std::string name = id->get<std::string>();
        // The warning text counts PLAYER_COMMANDS, so its number follows that list.
        if (!playerCommandFromID(name)) {
            warning(at(place, "id"),
                    fmt::format("\"{}\" is not one of the engine's {} commands; it only answers "
                                "through location-specific commands",
                                name, PLAYER_COMMANDS.size()));
        }
        // For ids at indexes 1 and 4, the warning sits on index 4 and names
        // /commands/commandArray/1.
        if (auto [it, inserted] = firstIndex.emplace(name, i); !inserted) {
            warning(at(place, "id"),
                    fmt::format("the command \"{}\" is also defined at /commands/commandArray/{}; "
                                "only the triggers of the later one count",
                                name, it->second));
        }
        // A missing textTriggers key is treated as an empty list, which makes the loop below do
        // nothing.
        const json& triggers = command.contains("textTriggers") ? command.at("textTriggers") : json::array();
        if (triggers.is_array()) {
            // Only commands that can actually be triggered are recorded in commandIDs_.
            if (!triggers.empty()) commandIDs_.insert(name);
            for (std::size_t t = 0; t < triggers.size(); ++t) {
                if (!triggers[t].is_string()) continue;
                const std::string trigger = triggers[t].get<std::string>();
                // Only the ASCII letters A to Z count; other characters are not tested.
                if (std::any_of(trigger.begin(), trigger.end(),
                                [](char c) { return c >= 'A' && c <= 'Z'; })) {
                    warning(
                        at(at(place, "textTriggers"), t),
                        fmt::format(
                            "\"{}\" has an upper-case letter and never matches: typed lines are lower-cased",
                            trigger));
                }
                // One warning is given for each meta command whose word equals this trigger.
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
    if (WARN_AUTHORS) checkSharedTriggers();
    // Help shows every command: its id and usage line, and its triggers.
    const bool help = hasCommand("HELP");
    Unread unread(*this, help, "no command shows help");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& command = (*list)[i];
        const std::string place = at("/commands/commandArray", i);
        if (!command.is_object()) continue;
        if (help) {
            // Required only when help can show it; a missing usage is then reported by
            // requireText.
            requireText(command, place, "usage");
        } else if (command.contains("usage")) {
            noteText(command.at("usage"));
        }
        if (command.contains("id")) {
            // Checked as help draws it, as the red "ID:" label, so markup is tested in that
            // composed form.
            noteText(command.at("id"),
                     [](const std::string& id) { return surroundWithColorTag(id + ":", RED); });
        }
        if (command.contains("textTriggers") && command.at("textTriggers").is_array()) {
            for (const auto& trigger : command.at("textTriggers")) {
                noteText(trigger, [](const std::string& text) {
                    return surroundWithColorTag("Other ways to use this command are: " + text, GRAY);
                });
            }
        }
    }
}

// Checks the stock sentences at the root. genericHelpMessage is looked at only when a HELP command
// exists or the key is present.
void Checker::checkStockTexts() {
    // The two true flags are passed on as given; the trailing comment names what they allow.
    requireStringList(root_, "", "randomRebuff", true, true);  // any unknown line, even an empty one
    const bool help = hasCommand("HELP");
    // A story without help and without the key gets no report at all.
    if (!help && !root_.contains("genericHelpMessage")) return;
    Unread unread(*this, help, "no command shows help");
    requireText(root_, "", "genericHelpMessage");
}

// Indexes a list of records by their string id. Each id maps to its array position and to its
// record, and the first record wins, since emplace never overwrites. Non-objects, records without
// an id (an error) and non-string ids (a warning) are left out of the map. For records with id "x"
// at indexes 0 and 3, the warning sits on index 3 and names pointer/0.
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

// Checks the item records. It then checks every place that hands out an item or needs one for
// access against those records.
void Checker::checkItems() {
    const bool anyHandedOut = !handedOut_.empty();
    // A story that hands out nothing and has no "items" key gets no report here.
    if (!anyHandedOut && !root_.contains("items")) return;
    Unread unread(*this, anyHandedOut, "no item is ever handed out");
    const json* items = requireObject(root_, "", "items");
    const json* list = items != nullptr ? requireArray(*items, "/items", "itemsArray") : nullptr;
    if (list == nullptr) return;
    // An item is made from the first record with its id; later ones are never read.
    const auto byID = records(*list, "/items/itemsArray", "item");
    // Only the author-only warning about verbs reads the commands' words.
    const auto vocabulary = WARN_AUTHORS ? commandVocabulary() : Vocabulary{};
    // The map is iterated in id order, not document order, so problems come out sorted by id.
    for (const auto& [id, entry] : byID) {
        const std::string place = at("/items/itemsArray", entry.first);
        const json& item = *entry.second;
        const bool handed = handedOut_.count(id) != 0;
        Unread unreadItem(*this, handed, fmt::format("the item \"{}\" is never handed out", id));
        // Each of the four sentences that show the name is checked on its own, since markup is
        // read in the composed text.
        if (const json* name = requireString(item, place, "name")) {
            noteText(*name, [](const std::string& s) { return "This is a " + s + ". "; });
            noteText(*name, [](const std::string& s) { return "a) " + s + " "; });
            noteText(*name, [](const std::string& s) { return s + " used."; });
            noteText(*name, [](const std::string& s) {
                return surroundWithColorTag(s + " added to inventory.", RED);
            });
        }
        requireText(item, place, "desc", [](const std::string& s) { return "This is a thing. " + s; });
        checkItemWords(item, place, vocabulary);
        if (const json* use = optional(
                item, place, "setGlobalFlagOnUse", [](const json& v) { return v.is_object(); },
                "an object")) {
            const std::string usePlace = at(place, "setGlobalFlagOnUse");
            const json* flag = requireString(*use, usePlace, "flagID");
            const json* value = requireBoolean(*use, usePlace, "valueToSet");
            // The flag is noted even when valueToSet is missing or wrong, with whatever
            // requireBoolean returned.
            if (flag != nullptr) noteFlagValue(flag->get<std::string>(), value);
            // The action only matters for items a player can hold, so it is required only for
            // those.
            if (handed) {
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
    // Checks each place that refers to an item by id, with how describing the use: "handed out" or
    // "required for access".
    auto checkUsable = [&](const std::multimap<std::string, std::string>& uses, const char* how) {
        for (const auto& [id, place] : uses) {
            auto record = byID.find(id);
            // For a handed-out item, the missing record gives both a warning and an error at the
            // same place.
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
            // The use record is required for a handed-out item. It is also required for an item
            // needed for access when that item is handed out elsewhere.
            if (!item.contains("setGlobalFlagOnUse") &&
                (std::string(how) == "handed out" || handedOut_.count(id) != 0)) {
                error(at(at("/items/itemsArray", record->second.first), "setGlobalFlagOnUse"),
                      fmt::format("required key is missing: the item \"{}\" is {} and will be {}", id, how,
                                  std::string(how) == "handed out" ? "viewed" : "used"));
            }
            // Only an item whose action is "use" opens a way.
            const json* use = item.contains("setGlobalFlagOnUse") ? &item.at("setGlobalFlagOnUse") : nullptr;
            // Only a string action other than "use" gets the warning; a missing or non-string
            // action has already been reported, or is not required.
            if (WARN_AUTHORS && std::string(how) == "required for access" && use != nullptr &&
                use->is_object() && use->contains("actionType") && use->at("actionType").is_string() &&
                use->at("actionType") != "use") {
                warning(place,
                        fmt::format("the item \"{}\" has the action \"{}\", and only an item whose action is "
                                    "\"use\" opens a way: this way never opens",
                                    id, use->at("actionType").get<std::string>()));
            }
        }
    };
    checkUsable(handedOut_, "handed out");
    checkUsable(requiredForAccess_, "required for access");
}

// Checks character records. It then checks that every character a location lists has one, and
// publishes the defined ids for checkFlagsUsage.
void Checker::checkNpcs() {
    if (!npcsListed_ && !root_.contains("npcs")) return;
    Unread unread(*this, npcsListed_, "no location play enters lists a character");
    const json* npcs = requireObject(root_, "", "npcs");
    const json* list = npcs != nullptr ? requireArray(*npcs, "/npcs", "npcArray") : nullptr;
    if (list == nullptr) return;
    std::set<std::string> defined;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& npc = (*list)[i];
        const std::string place = at("/npcs/npcArray", i);
        if (!isObjectOrReport(npc, place)) continue;
        // The predicate accepts anything, so this only reports a missing id; its type is tested
        // just below.
        const json* id = require(
            npc, place, "id", [](const json&) { return true; }, "");
        if (id == nullptr || !id->is_string()) {
            if (id != nullptr)
                warning(at(place, "id"),
                        fmt::format("an id that is not a string ({}) is never found", describeValue(*id)));
            continue;
        }
        const std::string name = id->get<std::string>();
        // Unlike items, every record is used here, so a duplicate id is neither reported nor
        // skipped.
        defined.insert(name);
        // Every record of a character that a location lists is made into one.
        const bool met = npcsMet_.count(name) != 0;
        Unread unreadNpc(*this, met, fmt::format("no location play enters has \"{}\"", name));
        requireText(npc, place, "name",
                    [](const std::string& s) { return surroundWithColorTag("The " + s + " says:", GRAY); });
        requireString(npc, place, "desc");  // kept, never shown
        std::size_t lines = 0;
        // lines stays 0 unless dialogue is a valid list of strings.
        if (requireStringList(npc, place, "dialogue", false, true)) lines = npc.at("dialogue").size();
        // Only a present but empty dialogue array gets this error; a missing or malformed one is
        // reported by requireStringList instead.
        if (lines == 0 && met && firstNpcs_.count(name) != 0 && hasCommand("TALK") &&
            npc.contains("dialogue") && npc.at("dialogue").is_array() && npc.at("dialogue").empty()) {
            needNoOneToTalkTo_ = true;  // such a character answers with the stock text
            error(
                at(place, "dialogue"),
                fmt::format("\"{}\" stands first in a location and can be talked to, but has no line", name));
        }
        if (const json* gift = optional(
                npc, place, "grant_dialogue_gift", [](const json& v) { return v.is_object(); },
                "an object")) {
            const std::string giftPlace = at(place, "grant_dialogue_gift");
            const json* times =
                require(*gift, giftPlace, "timesRequiredToTalk", isWholeNumber32, "a whole number");
            // The gift's item counts as handed out only when the character is met in play.
            if (const json* item = requireString(*gift, giftPlace, "item_id"); item != nullptr && met) {
                handedOut_.emplace(item->get<std::string>(), at(giftPlace, "item_id"));
            }
            if (times != nullptr) {
                const auto talk = times->get<std::int64_t>();
                // With three lines, talks 1 and 2 give gifts and talk 3 is warned. With zero or
                // one line, every value is warned, and the message gives 0 as the last talk.
                if (talk < 1 || talk >= static_cast<std::int64_t>(lines)) {
                    warning(at(giftPlace, "timesRequiredToTalk"),
                            fmt::format("talk {} is never reached: gifts come on talks 1 to {} (the last "
                                        "line repeats without gifts)",
                                        talk, lines > 0 ? lines - 1 : 0));
                }
            }
        }
    }
    // npcsPlaced_ is a list of ids with their places; the ids are checked only against records
    // that have a string id.
    for (const auto& [id, place] : npcsPlaced_) {
        if (defined.count(id) == 0) warning(place, fmt::format("no NPC has the id \"{}\"", id));
    }
    npcsDefined_ = std::move(defined);
}

// Checks the monster record that encounters use. Only the first record of monsterArray is read;
// later records are not checked.
void Checker::checkMonsters() {
    if (hasMonster_) {
        // A missing entityIDs is not reported again here; checkRootKeys already requires it.
        if (const json* ids = root_.contains("entityIDs") ? &root_.at("entityIDs") : nullptr) {
            requireString(*ids, "/entityIDs", "MONSTER_GENERIC");
        }
    }
    if (!hasMonster_ && !root_.contains("monsters")) return;
    Unread unread(*this, hasMonster_, "no location play enters has a monster encounter");
    const json* monsters = requireObject(root_, "", "monsters");
    const json* list = monsters != nullptr ? requireArray(*monsters, "/monsters", "monsterArray") : nullptr;
    if (list == nullptr) return;
    // An empty list is an error only when some encounter needs a monster.
    if (list->empty()) {
        if (hasMonster_)
            error("/monsters/monsterArray",
                  "must hold a monster record: every encounter makes its monster from the first");
        return;
    }
    const json& monster = (*list)[0];
    const std::string place = "/monsters/monsterArray/0";
    if (!isObjectOrReport(monster, place)) return;
    requireText(monster, place, "name",
                [](const std::string& s) { return "A " + s + " appears! This is: "; });
    requireText(monster, place, "desc",
                [](const std::string& s) { return "A monster appears! This is: " + s; });
    require(monster, place, "exp", isWholeNumber32, "a whole number");
}

// Reports flags and variables that are tested and set in ways that cannot match. It also decides
// which stock message lists play needs, and checks them.
void Checker::checkFlagsUsage() {
    // Flags tested but never set, or tested for a value nothing gives them.
    if (WARN_AUTHORS) {
        for (const auto& [name, test] : flagsTested_) {
            const auto values = flagValues_.find(name);
            if (values == flagValues_.end()) {
                warning(test.place, fmt::format("the flag \"{}\" is tested but never set (not in "
                                                "\"globalFlags\" nor set by anything)",
                                                name));
            } else if (test.value && !values->second.empty() && values->second.count(*test.value) == 0) {
                warning(test.place,
                        fmt::format("the flag \"{}\" is tested for {}, but neither \"globalFlags\" nor "
                                    "anything in play makes it {}: the condition never holds",
                                    name, *test.value, *test.value));
            }
        }
        // A choice's variable counts only where a location's forced narrative looks for its value
        // (an ending, too, is reached only so).
        for (const auto& [variable, place] : variablesSet_) {
            if (variablesTested_.count(variable) != 0) continue;
            warning(place,
                    fmt::format("no location's \"force_narrative_variable_based\" looks for \"{}\" equal to "
                                "\"{}\": the choice sets it for nothing",
                                variable.first, variable.second));
        }
        for (const auto& [variable, place] : variablesTested_) {
            if (variablesSet_.count(variable) != 0) continue;
            warning(place, fmt::format("no choice sets \"{}\" to \"{}\": this entry never runs",
                                       variable.first, variable.second));
        }
    }
    // Talking finds no one where none of the characters a location lists has a record.
    for (const auto& ids : npcsOfEnteredLocations_) {
        if (std::none_of(ids.begin(), ids.end(),
                         [&](const std::string& id) { return npcsDefined_.count(id) != 0; }))
            needNoOneToTalkTo_ = true;
    }
    // The stock lists that play draws from; the others are checked without refusing the story.
    for (const auto& [key, needed] : {std::pair{"messages_nothingToLookAt", needNothingToLookAt_},
                                      std::pair{"messages_nothingToThinkAbout", needNothingToThinkAbout_},
                                      std::pair{"messages_noOneToTalkTo", needNoOneToTalkTo_}}) {
        // A list play never draws from is still checked when present, but under an Unread guard.
        if (!needed && !root_.contains(key)) continue;
        Unread unread(*this, needed, "no situation of play draws from this list");
        requireStringList(root_, "", key, true, true);
    }
    // Replies a story may give; without them the line typed is only echoed.
    const std::tuple<const char*, bool, const char*> replies[] = {
        {"messages_noExit", needNoExit_, "a direction without an exit"},
        {"messages_noSuchItem", hasCommand("INVENTORY"), "an inventory letter with no item"},
        {"messages_chooseAnOption", needChooseAnOption_, "a line that picks no option of a forced choice"},
    };
    for (const auto& [key, needed, situation] : replies) {
        // Present lists are always checked; absent ones are warned about only when play needs
        // them.
        if (root_.contains(key)) {
            Unread unread(*this, needed, "no situation of play draws from this list");
            requireStringList(root_, "", key, true, true);
        } else if (needed) {
            warning(
                at("", key),
                fmt::format("optional key is missing: {} gets no reply (only its echo is shown)", situation));
        }
    }
}

// Records one way a string is shown, keyed by the address of its value in the document, so
// checkMarkup can find it again during the walk. It stores the reason held in unread_ at the time
// of the call. Values that are not strings are ignored.
void Checker::noteText(const json& value, std::function<std::string(const std::string&)> compose,
                       bool byLine) {
    if (value.is_string()) textUses_[&value].push_back({std::move(compose), byLine, unread_});
}

// Walks the entire document, so strings that no pass noted are checked as well. It reports control
// characters, checks markup, and reports containers nested too deeply.
void Checker::checkTexts() {
    walkDocument(
        root_, MAX_NESTING_DEPTH,
        [this](const json& value, const PointerOf& pointer) {
            if (!value.is_string()) return;
            if (const int control = firstControlCharacter(value.get_ref<const std::string&>());
                control >= 0) {
                warning(pointer(),
                        fmt::format("holds the control character U+{:04X}; the terminal and script "
                                    "modes show it as U+FFFD",
                                    control));
            }
            checkMarkup(value, pointer);
        },
        [this](const std::string& pointer) {
            // Returning true lets the walk go on with the siblings of the deep container, so all
            // such places are reported.
            error(pointer, fmt::format("nested deeper than {} levels", MAX_NESTING_DEPTH));
            return true;
        });
}

// Checks colour and shake tags in one string, as play reads them in each way the string is shown.
// Messages are collected in sets so that repeated uses report each one only once.
void Checker::checkMarkup(const json& value, const PointerOf& pointer) {
    const std::string& text = value.get_ref<const std::string&>();
    // A text with no opening tag of either kind has nothing to check.
    if (text.find(COLOUR_TAG_PATTERN.opening) == std::string::npos &&
        text.find(SHAKE_TAG_PATTERN.opening) == std::string::npos)
        return;
    std::set<std::string> errors;
    std::set<std::string> warnings;
    // What is wrong with a tag's value, if anything: one play cannot read, or a colour that play
    // reads only in part (it stops at the first character that is no hexadecimal digit) or that
    // is not written as 0xRRGGBB.
    auto badValue = [](const char* kind, std::string_view value, int base) -> std::optional<std::string> {
        const auto number = parseTagNumber(value, base);
        if (!number) {
            return fmt::format("the {} value \"{}\" is not {} that fits a 32-bit integer", kind,
                               std::string(value),
                               base == 16 ? "a hexadecimal number (0xRRGGBB)" : "a whole number");
        }
        if (base == 16 && !isColourValue(value)) {
            // The number printed is the one parseTagNumber returned, which is what play draws.
            return fmt::format(
                "the {} value \"{}\" is not 0x and six hexadecimal digits (0xRRGGBB); it is "
                "drawn as 0x{:06X}",
                kind, std::string(value), static_cast<std::uint32_t>(*number));
        }
        return std::nullopt;
    };
    // The tags of one parsed text: the colour tags, then the shake tags of what is left once
    // they are stripped, as play reads them; only the first of each kind is read.
    auto checkParsed = [&](const std::string& parsed, const std::string& unreadReason) {
        std::string rest = parsed;
        for (const auto& [pattern, base, kind] :
             {std::tuple{COLOUR_TAG_PATTERN, 16, "colour"}, std::tuple{SHAKE_TAG_PATTERN, 10, "shake"}}) {
            const std::vector<TagMatch> tags = findTags(rest, pattern);
            if (tags.size() > 1) {
                warnings.insert(fmt::format("{} {} tags in one text: only the first one has an effect",
                                            tags.size(), kind));
            }
            for (std::size_t k = 0; k < tags.size(); ++k) {
                const auto bad = badValue(kind, tags[k].value(rest), base);
                if (!bad) continue;
                const std::string& message = *bad;
                // A bad value in a later tag is only a warning, since only the first tag of a kind
                // takes effect.
                if (k > 0) {
                    warnings.insert(message + "; only the first " + kind + " tag of a text is read");
                } else if (!unreadReason.empty()) {
                    warnings.insert(fmt::format("{} (never read in play: {})", message, unreadReason));
                } else {
                    errors.insert(message);
                }
            }
            rest = stripTags(rest, tags);
        }
    };
    const auto uses = textUses_.find(&value);
    // A string no pass noted is not read as markup anywhere, so its bad tags are only warnings.
    if (uses == textUses_.end()) {
        for (const auto& [pattern, base, kind] :
             {std::tuple{COLOUR_TAG_PATTERN, 16, "colour"}, std::tuple{SHAKE_TAG_PATTERN, 10, "shake"}}) {
            for (const TagMatch& tag : findTags(text, pattern)) {
                if (const auto bad = badValue(kind, tag.value(text), base))
                    warnings.insert(*bad + "; this text is never read as markup");
            }
        }
    } else {
        // A use noted by line is split into narration lines first, and each line is composed and
        // checked on its own.
        for (const TextUse& use : uses->second) {
            for (const std::string& piece :
                 use.byLine ? splitNarrationLines(text) : std::vector<std::string>{text})
                checkParsed(use.compose ? use.compose(piece) : piece, use.unreadReason);
        }
    }
    for (const auto& message : errors) problems_.push_back({Severity::ERROR, pointer(), message});
    // When there are errors, the warnings for the same string are dropped, so the string gets one
    // kind of report.
    if (!errors.empty()) return;  // a value that play reads is wrong: that is the problem to mend
    for (const auto& message : warnings) warning(pointer(), message);
}

}  // namespace content_check

using content_check::at;
using content_check::Checker;
using nlohmann::json;

// Describes a value for messages: strings and numbers as JSON text (strings with quotes and
// escapes), and containers by kind only.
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

// Runs one Checker over the content and returns its problems in the order they were found.
std::vector<Problem> checkContent(const json& content) {
    Checker checker(content);
    return checker.run();
}

// Gathers the content's ending choices, then checks the save record against them.
std::vector<Problem> checkSaveRecord(const json& save, const json& content) {
    std::vector<EndingChoice> endingChoices;
    forEachEndingChoice(content, [&](const std::string& ending, const std::string& pointer) {
        endingChoices.push_back({ending, pointer});
    });
    return checkSaveRecord(save, endingChoices);
}

// Checks a save record against the endings that choices can set. Depth is checked first, then the
// record's type; each one fails on its own. After that, values that are not booleans are errors,
// names no choice sets are warnings, and endings the record lacks are warnings.
std::vector<Problem> checkSaveRecord(const json& save, const std::vector<EndingChoice>& endingChoices) {
    std::vector<Problem> problems;
    if (const auto deep = placeNestedTooDeep(save)) {
        problems.push_back(
            {Severity::ERROR, *deep, fmt::format("nested deeper than {} levels", MAX_NESTING_DEPTH)});
        return problems;
    }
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
    std::multimap<std::string, std::string> endings;
    // A multimap keeps each choice that sets an ending, so an ending missing from the save gets
    // one warning for each place that sets it.
    for (const auto& choice : endingChoices) endings.emplace(choice.ending, choice.pointer);
    for (const auto& [name, value] : save.items()) {
        if (endings.count(name) == 0) {
            problems.push_back(
                {Severity::WARNING, at("", name),
                 fmt::format(
                     "no choice of the content sets ENDING_TYPE to \"{}\"; this ending cannot be reached",
                     name)});
        }
    }
    for (const auto& [ending, place] : endings) {
        if (!save.contains(ending)) {
            problems.push_back({Severity::WARNING, at("", ending),
                                fmt::format("the ending \"{}\" (set at {} in the content) is not listed, so "
                                            "reaching it is never recorded",
                                            ending, place)});
        }
    }
    return problems;
}

// Returns the pointer of the first container nested too deeply, or nothing; returning false from
// the callback stops the walk there.
std::optional<std::string> placeNestedTooDeep(const json& document) {
    std::optional<std::string> place;
    content_check::walkDocument(
        document, MAX_NESTING_DEPTH, [](const json&, const content_check::PointerOf&) {},
        [&place](const std::string& pointer) {
            place = pointer;
            return false;
        });
    return place;
}

// Calls visit for each forced choice that sets ENDING_TYPE to a string, in document order, with
// that value's pointer. Locations or options that are malformed are skipped without reports, since
// the passes report them. An example pointer is
// /locations/locationArray/2/force_branching_choices/0/save_variable_value.
void forEachEndingChoice(
    const json& content,
    const std::function<void(const std::string& ending, const std::string& pointer)>& visit) {
    if (!content.is_object() || !content.contains("locations") || !content.at("locations").is_object())
        return;
    const json& locations = content.at("locations");
    if (!locations.contains("locationArray") || !locations.at("locationArray").is_array()) return;
    const json& list = locations.at("locationArray");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& location = list[i];
        if (!location.is_object() || !location.contains("force_branching_choices") ||
            !location.at("force_branching_choices").is_array())
            continue;
        const json& options = location.at("force_branching_choices");
        for (std::size_t c = 0; c < options.size(); ++c) {
            const json& option = options[c];
            if (option.is_object() && option.contains("save_variable_key") &&
                option.at("save_variable_key") == json("ENDING_TYPE") &&
                option.contains("save_variable_value") && option.at("save_variable_value").is_string()) {
                visit(option.at("save_variable_value").get<std::string>(),
                      at(at(at(at("/locations/locationArray", i), "force_branching_choices"), c),
                         "save_variable_value"));
            }
        }
    }
}

// Builds a save record with each reachable ending set to false; an ending set by several choices
// appears once.
json freshEndingsRecord(const json& content) {
    json record = json::object();
    forEachEndingChoice(content,
                        [&record](const std::string& ending, const std::string&) { record[ending] = false; });
    return record;
}

// Formats a problem as "file: pointer: error|warning: message", showing the root's empty pointer
// as "/", for example "story.json: /: error: ...".
std::string formatProblem(const std::string& file, const Problem& problem) {
    return fmt::format("{}: {}: {}: {}", file, problem.pointer.empty() ? "/" : problem.pointer,
                       problem.severity == Severity::ERROR ? "error" : "warning", problem.message);
}

// Counts only problems of error severity; warnings are left out.
std::size_t countErrors(const std::vector<Problem>& problems) {
    return static_cast<std::size_t>(std::count_if(
        problems.begin(), problems.end(), [](const Problem& p) { return p.severity == Severity::ERROR; }));
}
