// Start-up: finding the assets, reading the content file, and building the first game state.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

// A content file that cannot be played: the message names the file, the place and the problem.
struct ContentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Looks for an "assets" folder in the current folder, then beside the executable. Sets assetsDir
// and returns true when one holds raw.json; otherwise `whereLooked` lists the places tried.
bool findAssetsDir(const std::filesystem::path& executablePath, std::string& whereLooked);

// Reads the content file into `data` and "gameStartLocation" into curMapLocationString.
// Runs the content check: warnings are logged. Throws ContentError when the file is missing,
// unreadable or not valid JSON, or when the check finds errors (the message lists every one).
void loadData();

// Everything of start-up that does not need a window: the logger level, the content, the flags,
// the vocabulary, the first move, the player with the starting inventory and the save record.
// Throws ContentError on unusable content.
void initGame();

// The JSON library's message without its "[json.exception....]" prefix.
std::string jsonErrorText(const std::exception& e);

// Turns an exception thrown while reading content into a message naming the file and the place.
std::string describeContentException(const std::exception& e);
