// Input handling: the typed line made safe, its echo, forced-choice resolution, command word and
// argument, rebuffs.
#include "game/InputHandling.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "game/CommandInterpreter.h"
#include "game/Game.h"
#include "game/Letters.h"
#include "game/MetaCommands.h"
#include "game/Progress.h"
#include "game/world/LocationManager.h"
#include "util/AsciiText.h"
#include "util/Utf8.h"

namespace {

// The offered option the line picks by its letters, if any; logs why a line picks none.
const StoryChoice* pickedOption(const Game& game, const std::string& input) {
    const auto& viableForcedBranchingChoicesByID = game.viableForcedBranchingChoicesByID;
    std::size_t index = 0;
    if (input.size() == 1) {
        const int byteIndex = static_cast<int>(static_cast<unsigned char>(input[0])) - 'a';
        if (byteIndex < 0 || static_cast<std::size_t>(byteIndex) >= viableForcedBranchingChoicesByID.size()) {
            SPDLOG_ERROR("Index {} is out of bounds for branching dialogue.", byteIndex);
            return nullptr;
        }
        index = static_cast<std::size_t>(byteIndex);
    } else {
        const auto letters = indexOfLetterLabel(input);
        if (!letters || *letters >= viableForcedBranchingChoicesByID.size()) {
            SPDLOG_ERROR("Input for branching dialgue must be single character.");
            return nullptr;
        }
        index = *letters;
    }
    const std::string& chosenID = viableForcedBranchingChoicesByID[index];
    // The first option with the id: another option of the same id is never picked.
    for (const auto& option : game.currentLocation.place->choices) {
        if (option.id == chosenID) return &option;
    }
    SPDLOG_ERROR("Forced choice {} is no longer offered by location {}.", chosenID, game.currentLocation.id);
    return nullptr;
}

void resolveForcedChoice(Game& game, std::string input) {
    input = trimmedAscii(input);
    const StoryChoice* chosen = pickedOption(game, input);
    if (chosen == nullptr) {
        // The story may remind the player which letters answer.
        if (auto reply = optionalStockText(game, game.story->chooseAnOption)) {
            game.playerActionLog().emplace_back(
                *reply + " (" + lettersOnOffer(game.viableForcedBranchingChoicesByID.size()) + ")");
        }
        return;
    }
    // The option stays valid across the move below: it lives in the game's story, not in the place.
    if (chosen->saveVariableKey && chosen->saveVariableValue) {
        const std::string& key = *chosen->saveVariableKey;
        const std::string& value = *chosen->saveVariableValue;
        SPDLOG_DEBUG("Saving global variable [{}] to value {}", key, value);
        game.globalVariablesMapFromJSON[key] = value;
    }
    // The scene stays in the scrollback: the place's text, then what was typed here (the letter
    // last), then what the choice does.
    fileSceneIntoHistory(game);
    game.totalLog.emplace_back(chosen->actionText);
    LocationManager::moveToLocation(game, chosen->forceMoveToLocation);
    game.currentInputState = DIALOGUE_IN_PROGRESS;
    game.awaitingInputForForcedBranchingDialogue = false;
}

void handleCommand(Game& game, const std::string& input) {
    std::string argument;
    std::string extractedCommand = input;
    if (const auto delimiterPos = input.find(' '); delimiterPos != std::string::npos) {
        argument = input.substr(delimiterPos);
        extractedCommand = input.substr(0, delimiterPos);
        SPDLOG_DEBUG("Got argument for command {}: {}", input, argument);
    }
    argument = trimmedAscii(argument);
    std::string id = game.commandParser->getCommandString(extractedCommand);
    if (id.empty()) id = game.commandParser->getCommandString(input);  // a trigger of several words
    if (!id.empty()) {
        SPDLOG_DEBUG("got valid command ID: {}", id);
        processPlayerCommand(game, id, argument);
    } else {
        game.playerActionLog().push_back(turnIntoDynamicString(getRandomSpicyTextForNo(game)));
    }
}

}  // namespace

std::string lowerCasedInput(std::string line) {
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return line;
}

std::string typedLineAsRead(const std::string& typedLine) {
    return lowerCasedInput(cleanText(typedLine, ControlCharacters::DROP, false));
}

DynamicString echoOfTypedLine(const std::string& typedLine) {
    return plainTextIn(">" + typedLineAsRead(typedLine), GREEN);
}

void processInput(Game& game, const std::string& typedLine) {
    const std::string input = typedLineAsRead(typedLine);
    auto& actionLog = game.playerActionLog();
    actionLog.push_back(plainTextIn(">" + input, GREEN));
    game.lastEchoSerial = actionLog.serial(actionLog.size() - 1);
    // The engine's own undo and restart come first, even before a pending choice's letter; they
    // are no part of the game in progress.
    if (handleMetaCommand(game, input)) return;
    if (game.awaitingInputForForcedBranchingDialogue) {
        resolveForcedChoice(game, input);
    } else {
        handleCommand(game, input);
    }
    game.enteredLines.push_back(typedLine);
    keepProgress(game);
}
