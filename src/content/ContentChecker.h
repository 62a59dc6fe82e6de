// The content check's internals, shared by its two source files: the Checker walks a story
// document and collects problems. Only ContentCheck.h is the public interface.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/ContentCheck.h"

namespace content_check {

using nlohmann::json;

// Whether the check gives the warnings that only serve an author (a key the game does not read, a
// path to a condition or an ending cut short). The page, for playing, leaves them out: authors
// check their stories with the program.
#if defined(BRACKENMOOR_PAGE)
inline constexpr bool WARN_AUTHORS = false;
#else
inline constexpr bool WARN_AUTHORS = true;
#endif

// A JSON Pointer one step further: a member name (escaped) or an index.
std::string at(const std::string& pointer, const std::string& key);
std::string at(const std::string& pointer, std::size_t index);

extern const std::set<std::string> DIRECTION_NAMES;

// Walks `root` in document order without recursion: `visit(value, pointer)` is called for every
// value, where `pointer()` builds the value's JSON Pointer. An array or object nested deeper than
// `maxDepth` levels is not entered; `tooDeep(pointer)` is called for it instead and the walk
// stops when it returns false.
using PointerOf = std::function<std::string()>;
void walkDocument(const json& root, std::size_t maxDepth,
                  const std::function<void(const json& value, const PointerOf& pointer)>& visit,
                  const std::function<bool(const std::string& pointer)>& tooDeep);

class Checker {
   public:
    explicit Checker(const json& root) : root_(root) {}

    std::vector<Problem> run();

   private:
    // An error, unless the place is never read in play (see Unread): then a warning saying why.
    void error(const std::string& pointer, const std::string& message) {
        if (!unread_.empty()) {
            warning(pointer, fmt::format("{} (never read in play: {})", message, unread_));
            return;
        }
        problems_.push_back({Severity::ERROR, pointer, message});
    }
    void warning(const std::string& pointer, const std::string& message) {
        problems_.push_back({Severity::WARNING, pointer, message});
    }

    // While one lives with `read` false, errors become warnings that give `reason`: the check
    // refuses only what play can reach.
    class Unread {
       public:
        Unread(Checker& checker, bool read, const std::string& reason)
            : checker_(checker), saved_(checker.unread_) {
            if (!read && checker_.unread_.empty()) checker_.unread_ = reason;
        }
        ~Unread() { checker_.unread_ = saved_; }
        Unread(const Unread&) = delete;
        Unread& operator=(const Unread&) = delete;

       private:
        Checker& checker_;
        std::string saved_;
    };

    // Whether `value` (at `pointer`) is an object; otherwise an error saying what it should be.
    bool isObjectOrReport(const json& value, const std::string& pointer, const char* expected = "an object") {
        if (value.is_object()) return true;
        error(pointer, fmt::format("must be {} (found {})", expected, describeValue(value)));
        return false;
    }

    // The member `key` of the object `parent`, or null.
    static const json* memberOf(const json& parent, const std::string& key) {
        const auto found = parent.find(key);
        return found != parent.end() ? &*found : nullptr;
    }
    // The error for the member `key` (at `pointer`): missing (`value` null), or not of the kind
    // `kind`. The place is written out only here: most keys are as they should be.
    void reportRequired(const std::string& pointer, const std::string& key, const json* value,
                        const char* kind) {
        if (value == nullptr) {
            error(at(pointer, key), "required key is missing");
        } else {
            error(at(pointer, key), fmt::format("must be {} (found {})", kind, describeValue(*value)));
        }
    }
    // The member `key` of `parent` (at `pointer`) when it is present and of the kind `kind`
    // accepts; otherwise an error and null.
    template <typename Accepts>
    const json* require(const json& parent, const std::string& pointer, const std::string& key,
                        Accepts accepts, const char* kind) {
        if (!parent.is_object()) return nullptr;
        const json* value = memberOf(parent, key);
        if (value != nullptr && accepts(*value)) return value;
        reportRequired(pointer, key, value, kind);
        return nullptr;
    }
    // The same for a key that may be absent.
    template <typename Accepts>
    const json* optional(const json& parent, const std::string& pointer, const std::string& key,
                         Accepts accepts, const char* kind) {
        if (!parent.is_object() || !parent.contains(key)) return nullptr;
        return require(parent, pointer, key, accepts, kind);
    }
    const json* requireObject(const json& parent, const std::string& pointer, const std::string& key) {
        return require(
            parent, pointer, key, [](const json& v) { return v.is_object(); }, "an object");
    }
    const json* requireArray(const json& parent, const std::string& pointer, const std::string& key) {
        return require(
            parent, pointer, key, [](const json& v) { return v.is_array(); }, "an array");
    }
    const json* requireString(const json& parent, const std::string& pointer, const std::string& key) {
        return require(
            parent, pointer, key, [](const json& v) { return v.is_string(); }, "a string");
    }
    const json* requireBoolean(const json& parent, const std::string& pointer, const std::string& key) {
        return require(
            parent, pointer, key, [](const json& v) { return v.is_boolean(); }, "a boolean (true or false)");
    }
    // A list of strings (one drawn at random when `nonEmpty`); when `shownAsTexts` each is noted
    // as a text play shows (see noteText).
    bool requireStringList(const json& parent, const std::string& pointer, const std::string& key,
                           bool nonEmpty, bool shownAsTexts,
                           const std::function<std::string(const std::string&)>& compose = nullptr) {
        const json* list = requireArray(parent, pointer, key);
        if (list == nullptr) return false;
        bool ok = true;
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (!(*list)[i].is_string()) {
                error(at(at(pointer, key), i),
                      fmt::format("must be a string (found {})", describeValue((*list)[i])));
                ok = false;
            }
            if (shownAsTexts) noteText((*list)[i], compose);
        }
        if (nonEmpty && list->empty()) {
            error(at(pointer, key), "must hold at least one string (one is drawn at random)");
            ok = false;
        }
        return ok;
    }
    // A required string that play shows as a text of its own (or as `compose` makes it).
    const json* requireText(const json& parent, const std::string& pointer, const std::string& key,
                            std::function<std::string(const std::string&)> compose = nullptr) {
        const json* text = requireString(parent, pointer, key);
        if (text != nullptr) noteText(*text, std::move(compose));
        return text;
    }
    // Calls `check(record, place, index)` for each object of the array `key` of `parent`, when
    // present (any other entry is an error).
    template <typename Check>
    void forEachRecordIn(const json& parent, const std::string& pointer, const std::string& key,
                         Check check) {
        const json* list = optional(
            parent, pointer, key, [](const json& v) { return v.is_array(); }, "an array");
        if (list == nullptr) return;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string place = at(at(pointer, key), i);
            if (isObjectOrReport((*list)[i], place)) check((*list)[i], place, i);
        }
    }
    // A flag setting: {"flagID": string, "valueToSet": boolean}.
    void checkFlagSetting(const json& setting, const std::string& pointer) {
        if (!isObjectOrReport(setting, pointer, "an object with \"flagID\" and \"valueToSet\"")) return;
        const json* id = requireString(setting, pointer, "flagID");
        const json* value = requireBoolean(setting, pointer, "valueToSet");
        if (id != nullptr) noteFlagValue(id->get<std::string>(), value);
    }
    // The flag `name` gets `value` (when it is a boolean) at the start or from something in play.
    void noteFlagValue(const std::string& name, const json* value) {
        if (!WARN_AUTHORS) return;  // only the warnings about flags need them
        auto& values = flagValues_[name];
        if (value != nullptr && value->is_boolean()) values.insert(value->get<bool>());
    }
    // A flag condition list: an array of objects of flag name to boolean; null stands for none, as
    // an empty array does.
    void checkConditions(const json& parent, const std::string& pointer) {
        if (parent.is_object() && parent.contains("conditionFlags") && parent.at("conditionFlags").is_null())
            return;
        const json* list = requireArray(parent, pointer, "conditionFlags");
        if (list == nullptr) return;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string place = at(at(pointer, "conditionFlags"), i);
            const json& condition = (*list)[i];
            if (!isObjectOrReport(condition, place, "an object of flag names to true or false")) continue;
            for (const auto& [name, value] : condition.items()) {
                if (!value.is_boolean()) {
                    error(at(place, name),
                          fmt::format("must be a boolean (true or false) (found {})", describeValue(value)));
                }
                if (WARN_AUTHORS)
                    flagsTested_.emplace(
                        name, FlagTest{at(place, name),
                                       value.is_boolean() ? std::optional(value.get<bool>()) : std::nullopt});
            }
        }
    }

    bool hasCommand(const std::string& name) const { return commandIDs_.count(name) != 0; }

    // One pass per concern; each adds its problems and notes what later passes need.
    void checkRootKeys();
    void checkCommands();
    void checkStockTexts();
    void checkLocations();  // ContentCheckLocations.cpp
    void checkLocation(const json& location, const std::string& place, std::size_t index);
    // Checks the exits; returns the directions that have one.
    std::set<std::string> checkExits(const json& location, const std::string& place);
    void checkLocationEntries(const json& location, const std::string& place);
    void checkItems();
    // The words that select commands, as play builds them: by id, each trigger with its place
    // (the index of its command and its own).
    struct Trigger {
        std::string word;
        std::size_t command;
        std::size_t index;
    };
    using Vocabulary = std::map<std::string, std::vector<Trigger>>;
    Vocabulary commandVocabulary() const;
    // An item's "nouns" and "verbs" (ContentCheckWords.cpp), against the commands' words.
    void checkItemWords(const json& item, const std::string& place, const Vocabulary& vocabulary);
    void checkSharedTriggers();
    // The story's own sentences for the engine's ("messages_" keys of Messages.h), and root keys
    // named like them that the engine does not know (ContentCheckWords.cpp).
    void checkMessages();
    void checkNpcs();
    void checkMonsters();
    void checkFlagsUsage();
    // Keys the game does not read, such as a misspelt optional key (whose content play would
    // silently leave out): warnings. Keys beginning with "_" or "$" are left for the author's notes.
    void checkUnknownKeys();
    // Every string: control characters, and colour and shake values (errors only where play
    // reads them as the effect of a text; see noteText).
    void checkTexts();

    // Notes that play reads `value` (when it is a string) as a text with markup, as `compose`
    // makes it (the string alone when null), each line on its own when `byLine`. Texts noted
    // while an Unread lives are noted as never read, with its reason.
    void noteText(const json& value, std::function<std::string(const std::string&)> compose = nullptr,
                  bool byLine = false);
    void checkMarkup(const json& value, const PointerOf& pointer);

    // Which locations play can enter: from CAVE_SPAWN_POINT through the exits taken and the
    // choices' moves (conditions and restrictions assumed to pass).
    void findEnteredLocations();
    // Whether `command` can run a location's own entry for it.
    bool reachesLocationEntries(const std::string& command) const;
    // Whether a location answers a command with its own entry (so the stock text is never needed).
    static bool answersItself(const json& location, const std::string& command);
    // Each location ID with the place of its first record.
    std::map<std::string, std::string> firstPlaceOfLocation() const;
    // An exit or choice leads to `id`: remembered as reached; unknown IDs are warned about.
    void noteDestination(const std::string& id, const std::string& place);
    // The records of a list, by id, as (first index, record); duplicates warned about.
    std::map<std::string, std::pair<std::size_t, const json*>> records(const json& list,
                                                                       const std::string& pointer,
                                                                       const char* what);

   public:
    // The values the content's choices give ENDING_TYPE, with their places (read by the save check).
    std::multimap<std::string, std::string> endingsSet_;

   private:
    // How play reads a string: composed into the text that is parsed, line by line or whole,
    // and why it is never read (empty when it is).
    struct TextUse {
        std::function<std::string(const std::string&)> compose;
        bool byLine;
        std::string unreadReason;
    };

    const json& root_;
    const json* locations_ = nullptr;
    std::vector<Problem> problems_;
    std::string unread_;  // why the part being checked is never read in play; empty when it is
    std::map<const json*, std::vector<TextUse>> textUses_;
    std::set<std::string> commandIDs_;
    std::set<std::string> locationIDs_;
    std::set<std::string> reachedLocations_;
    std::set<std::size_t> enteredLocations_;   // indices into the location list
    std::set<std::size_t> approachedRecords_;  // records whose access restriction play reads
    // Each flag that "globalFlags" or something in play gives a value, with the values it gets.
    std::map<std::string, std::set<bool>> flagValues_;
    struct FlagTest {
        std::string place;
        std::optional<bool> value;  // none when the condition's value is no boolean (an error of its own)
    };
    std::multimap<std::string, FlagTest> flagsTested_;
    // The story's variables: the values choices give them, and the values the locations' forced
    // narratives look for, each with its place.
    std::multimap<std::pair<std::string, std::string>, std::string> variablesSet_;
    std::multimap<std::pair<std::string, std::string>, std::string> variablesTested_;
    std::multimap<std::string, std::string> handedOut_;
    std::multimap<std::string, std::string> requiredForAccess_;
    std::multimap<std::string, std::string> npcsPlaced_;
    std::set<std::string> npcsMet_;      // characters of locations play enters
    std::set<std::string> npcsDefined_;  // characters with a record
    std::multimap<std::string, std::string> firstNpcs_;
    std::vector<std::vector<std::string>> npcsOfEnteredLocations_;
    bool npcsListed_ = false;  // some location play enters lists characters
    bool hasMonster_ = false;
    bool needNothingToLookAt_ = false;
    bool needNothingToThinkAbout_ = false;
    bool needNoOneToTalkTo_ = false;
    bool needNoExit_ = false;
    bool needChooseAnOption_ = false;
};

}  // namespace content_check
