// The content check: every problem of a story file (and its save file) found before play, each
// with its place as a JSON Pointer.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

enum class Severity { ERROR, WARNING };

struct Problem {
    Severity severity;
    std::string pointer;  // JSON Pointer to the place, "" for the whole document
    std::string message;
    bool operator==(const Problem&) const = default;
};

// Errors: what the engine would stop on, or misbehave on, at some point of play.
// Warnings: what is legal but almost surely a mistake.
std::vector<Problem> checkContent(const nlohmann::json& content);

// An ending a forced choice can set, with its place in the file.
struct EndingChoice {
    std::string ending;
    std::string pointer;
};

// The save file: an object of booleans, whose endings the content's choices can reach.
std::vector<Problem> checkSaveRecord(const nlohmann::json& save, const nlohmann::json& content);
// The same against the endings the choices set (see forEachEndingChoice), in document order.
std::vector<Problem> checkSaveRecord(const nlohmann::json& save,
                                     const std::vector<EndingChoice>& endingChoices);

// "FILE: POINTER: error: MESSAGE" (or "warning").
std::string formatProblem(const std::string& file, const Problem& problem);

std::size_t countErrors(const std::vector<Problem>& problems);

// Describes a JSON value for a message: "the number 4", "a string", "an object", ...
std::string describeValue(const nlohmann::json& value);

// The deepest nesting of arrays and objects a story or a save file may have: copying, printing
// and comparing documents recurse once per level.
inline constexpr std::size_t MAX_NESTING_DEPTH = 1000;

// The JSON Pointer of the first array or object nested deeper than MAX_NESTING_DEPTH levels, if
// there is one. Walks the document without recursion, so any depth is safe.
std::optional<std::string> placeNestedTooDeep(const nlohmann::json& document);

// Calls `visit` with each ending a forced choice of the story names (the value of
// "save_variable_value" of an option whose "save_variable_key" is "ENDING_TYPE") and its place,
// in document order.
void forEachEndingChoice(
    const nlohmann::json& content,
    const std::function<void(const std::string& ending, const std::string& pointer)>& visit);

// The endings record of a story before any ending is reached: each ending a choice names, false.
nlohmann::json freshEndingsRecord(const nlohmann::json& content);
