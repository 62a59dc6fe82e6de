// The content check: every problem of a story file (and its save file) found before play, each
// with its place as a JSON Pointer.
#pragma once

#include <nlohmann/json.hpp>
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

// The save file: an object of booleans, whose endings the content's choices can reach.
std::vector<Problem> checkSaveRecord(const nlohmann::json& save, const nlohmann::json& content);

// "FILE: POINTER: error: MESSAGE" (or "warning").
std::string formatProblem(const std::string& file, const Problem& problem);

std::size_t countErrors(const std::vector<Problem>& problems);

// Describes a JSON value for a message: "the number 4", "a string", "an object", ...
std::string describeValue(const nlohmann::json& value);
