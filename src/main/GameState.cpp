// Definitions of the process-wide game state.
#include "main/GameState.h"

#include "components/ActionLogComponent.h"

// The path is relative to the working directory until start-up changes it; the three path
// functions read it on every call, so they see any later change.
std::filesystem::path assetsDir = "assets";
std::filesystem::path contentFilePath() { return assetsDir / "raw.json"; }
std::filesystem::path saveFilePath() { return assetsDir / "save.json"; }
std::filesystem::path fontFilePath() { return assetsDir / "fonts" / "Px437_IBM_EGA_9x8.ttf"; }

// Both stay null until content is loaded, and resetGameState sets them back to null.
nlohmann::json data;
nlohmann::json saveRecord;
entt::registry registry;
// Stays entt::null until start-up creates the player, and playerActionLog must not be called
// before then.
entt::entity playerEntity = entt::null;
std::unique_ptr<CommandParser> commandParser;
MapLocation currentLocation;
std::map<std::string, MapLocation> visitedLocationsMap;
std::map<std::string, bool> globalFlagsFromJSON;
std::map<std::string, std::string> globalVariablesMapFromJSON;
std::string curMapLocationString;
std::vector<DynamicString> totalLog;
InputState currentInputState = DIALOGUE_IN_PROGRESS;
bool shouldSetGameOver = false;

namespace {
constexpr Rectangle START_TEXT_INPUT_REC{10, 550, 780, 30};
// The panel's height leaves three input-box heights below it: 600 - 3 * 30 = 510.
constexpr Rectangle START_PANEL_REC{20, 20, 760, screenHeight - 3 * START_TEXT_INPUT_REC.height};
constexpr Rectangle START_PANEL_CONTENT_REC{20, 20, 745, 2400};
constexpr Vector2 START_PANEL_SCROLL{99, 0};
}  // namespace

Rectangle textInputRec = START_TEXT_INPUT_REC;
Rectangle panelRec = START_PANEL_REC;
Rectangle panelContentRec = START_PANEL_CONTENT_REC;
Vector2 panelScroll = START_PANEL_SCROLL;
Vector2 textPos{0, 0};
int textY = 0;
bool updateScrollPositionToHidePreviousText = false;
bool shouldScrollToBottom = false;

// Zero-filled, and editTextInput keeps the text to 79 bytes, so the 256-byte buffer always ends in
// a zero and data() reads as a C string.
std::array<char, TEXT_INPUT_CAPACITY> textInput{};
bool awaitingInputForForcedBranchingDialogue = false;
std::vector<std::string> viableForcedBranchingChoicesByID;
FrameKeys frameKeys;
std::uint64_t totalLogGeneration = 0;
std::uint64_t actionLogGeneration = 0;

// Requires playerEntity to be a live entity with an ActionLogComponent; currentScreenState checks
// playerEntity against entt::null before calling it.
std::vector<DynamicString>& playerActionLog() {
    return registry.get<ActionLogComponent>(playerEntity).actionTextsLog;
}

void clearTextInput() { textInput.fill(0); }

void resetGameState() {
    data = nullptr;
    saveRecord = nullptr;
    registry = entt::registry{};
    playerEntity = entt::null;
    commandParser.reset();
    currentLocation = MapLocation{};
    visitedLocationsMap.clear();
    globalFlagsFromJSON.clear();
    globalVariablesMapFromJSON.clear();
    curMapLocationString.clear();
    totalLog.clear();
    // The generations are incremented rather than set to zero, so a layout cache keyed on an
    // earlier generation can never match the emptied logs.
    ++totalLogGeneration;
    ++actionLogGeneration;
    currentInputState = DIALOGUE_IN_PROGRESS;
    shouldSetGameOver = false;
    // The layout goes back to the same constants it started from, so a reset state matches a fresh
    // process.
    textInputRec = START_TEXT_INPUT_REC;
    panelRec = START_PANEL_REC;
    panelContentRec = START_PANEL_CONTENT_REC;
    panelScroll = START_PANEL_SCROLL;
    textPos = {0, 0};
    textY = 0;
    updateScrollPositionToHidePreviousText = false;
    shouldScrollToBottom = false;
    clearTextInput();
    awaitingInputForForcedBranchingDialogue = false;
    viableForcedBranchingChoicesByID.clear();
    frameKeys = {};
}
