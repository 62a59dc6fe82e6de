// The process-wide game state: one instance of each, shared by start-up, the frame loop, input
// handling and the command interpreter. Plain globals; the program has one thread.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "components/MapLocation.h"
#include "core/Registry.h"
#include "main/Enums.h"
#include "util/CommandParser.h"
#include "util/DynamicString.h"
#include "util/Geometry.h"

inline constexpr int screenWidth = 800;
inline constexpr int screenHeight = 600;
inline constexpr float FONT_SIZE = 15.0f;
inline constexpr const char* START_LOCATION_ID = "CAVE_SPAWN_POINT";

// Where raw.json, save.json and fonts/ are read from (Startup finds it).
extern std::filesystem::path assetsDir;
std::filesystem::path contentFilePath();
std::filesystem::path saveFilePath();
std::filesystem::path fontFilePath();

extern nlohmann::json data;
extern nlohmann::json saveRecord;
extern entt::registry registry;
extern entt::entity playerEntity;
extern std::unique_ptr<CommandParser> commandParser;
extern MapLocation currentLocation;
extern std::map<std::string, MapLocation> visitedLocationsMap;
extern std::map<std::string, bool> globalFlagsFromJSON;
extern std::map<std::string, std::string> globalVariablesMapFromJSON;
extern std::string curMapLocationString;
extern std::vector<DynamicString> totalLog;
extern InputState currentInputState;
extern bool shouldSetGameOver;

// Screen layout (the frame loop) and the flags other code raises for it.
extern Rectangle textInputRec;
extern Rectangle panelRec;
extern Rectangle panelContentRec;
extern Vector2 panelScroll;
extern Vector2 textPos;
extern int textY;
extern bool updateScrollPositionToHidePreviousText;
extern bool shouldScrollToBottom;

// Input: the text box's buffer and the pending forced choice.
inline constexpr std::size_t TEXT_INPUT_CAPACITY = 256;
inline constexpr std::size_t TEXT_INPUT_MAX_TEXT = 79;
extern std::array<char, TEXT_INPUT_CAPACITY> textInput;
extern bool awaitingInputForForcedBranchingDialogue;
extern std::vector<std::string> viableForcedBranchingChoicesByID;

// The keys of the current frame as input handling sees them.
struct FrameKeys {
    bool enterPressed = false;  // went down in this frame
    bool spaceDown = false;     // held
};
extern FrameKeys frameKeys;

// Change whenever the history or the player's action log is emptied, so that kept layouts of
// their entries are dropped.
extern std::uint64_t totalLogGeneration;
extern std::uint64_t actionLogGeneration;

// The player's action log.
std::vector<DynamicString>& playerActionLog();

// Puts every global back to its value before start-up (tests, the fuzzer).
void resetGameState();

// Clears the input buffer (all bytes zero).
void clearTextInput();
