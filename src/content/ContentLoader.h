// Finding a story's assets folder and reading its content file, checked before any use.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

// A content file that cannot be played: the message names the file, the place and the problem.
struct ContentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A folder holding a story's raw.json: an "assets" folder (the source tree or a copy of it), or
// the share/brackenmoor folder of an installed game, which the player cannot write to.
struct StoryFolder {
    std::filesystem::path path;
    bool installed = false;
};

// Looks for the installed game's story folder (BRACKENMOOR_STORY_FROM_PROGRAM from the
// executable's folder, by default `../share/brackenmoor`), then, for a game run from its build
// tree, for an "assets" folder holding raw.json in the current folder, then beside the executable
// (and one folder up, where a build folder sits). An executable path without a folder (a program
// started through PATH) is taken from /proc/self/exe; symbolic links are followed to the program's
// real place (a link to it elsewhere finds its files). Returns the first found, or nothing with
// `whereLooked` listing the places tried.
std::optional<StoryFolder> findStoryFolder(const std::filesystem::path& executablePath,
                                           std::string& whereLooked);
// The path of findStoryFolder's result.
std::optional<std::filesystem::path> findAssetsDir(const std::filesystem::path& executablePath,
                                                   std::string& whereLooked);

// Reads and checks the content file. Warnings are logged. Throws ContentError when the file is
// missing, unreadable or not valid JSON, or when the check finds errors (the message lists
// every one).
nlohmann::json loadContent(const std::filesystem::path& path);

// Parses `text` as strict JSON without letting any exception out: on failure returns nothing and
// sets `error` to what is wrong and where ("parse error at line 1, column 7: ...", "number
// overflow parsing '1e400' at line 3, column 12").
std::optional<nlohmann::json> parseJsonText(const std::string& text, std::string& error);

// The bytes of the story file at `path`; nothing, with `why` saying what stands in the way (a
// missing file, no permission, a folder), when it cannot be read.
std::optional<std::string> readStoryBytes(const std::filesystem::path& path, std::string& why);

// The JSON library's message without its "[json.exception....]" prefix.
std::string jsonErrorText(const std::exception& e);

// Turns an exception thrown while reading content into a message naming the file and the place.
std::string describeContentException(const std::exception& e, const std::filesystem::path& contentPath);
