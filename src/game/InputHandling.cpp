// Input handling: the typed line made safe, its echo, forced-choice resolution, command word and
// argument, rebuffs.
#include "game/InputHandling.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "game/CommandInterpreter.h"
#include "game/Game.h"
#include "game/ItemWords.h"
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
    // Words that act on a carried item ("x lamp", an item's verb) before the command they may share.
    if (handleItemLine(game, input, id)) return;
    if (!id.empty()) {
        SPDLOG_DEBUG("got valid command ID: {}", id);
        processPlayerCommand(game, id, argument);
    } else {
        game.playerActionLog().push_back(turnIntoDynamicString(getRandomSpicyTextForNo(game)));
    }
}

}  // namespace

namespace {

// The length of the quotation mark that ends `text` at `end` (straight or curly), or 0.
std::size_t quoteEndingAt(std::string_view text, std::size_t end) {
    if (end >= 1 && (text[end - 1] == '"' || text[end - 1] == '\'')) return 1;
    for (const std::string_view curly : {"\u201C", "\u201D", "\u2018", "\u2019"}) {
        if (end >= curly.size() && text.substr(end - curly.size(), curly.size()) == curly)
            return curly.size();
    }
    return 0;
}

// The length of the quotation mark that starts `text` at `begin`, or 0.
std::size_t quoteStartingAt(std::string_view text, std::size_t begin) {
    if (begin < text.size() && (text[begin] == '"' || text[begin] == '\'')) return 1;
    for (const std::string_view curly : {"\u201C", "\u201D", "\u2018", "\u2019"}) {
        if (text.substr(begin, curly.size()) == curly) return curly.size();
    }
    return 0;
}

}  // namespace

std::string withoutSentencePunctuation(const std::string& line) {
    const std::string_view text = line;
    std::size_t end = text.size();
    bool quoted = false;
    for (;;) {
        if (end > 0 &&
            (text[end - 1] == '.' || text[end - 1] == '!' || text[end - 1] == '?' || text[end - 1] == ' ')) {
            --end;
        } else if (const std::size_t quote = quoteEndingAt(text, end)) {
            end -= quote;
            quoted = true;
        } else {
            break;
        }
    }
    std::size_t begin = 0;
    for (std::size_t quote = quoteStartingAt(text, begin); quote != 0 && begin + quote <= end;
         quote = quoteStartingAt(text, begin)) {
        begin += quote;
        quoted = true;
    }
    // Spaces inside the quotation marks go with them: '" look "' is 'look'.
    if (quoted) {
        while (begin < end && text[begin] == ' ') ++begin;
    }
    const std::string_view kept = text.substr(begin, end - begin);
    if (kept.find_first_not_of(' ') == std::string_view::npos) return line;
    // Spaces at the end stay as typed when nothing else went: 'north ' is read as before.
    if (begin == 0 && text.substr(end).find_first_not_of(' ') == std::string_view::npos) return line;
    return std::string(kept);
}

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
    const std::string echoed = typedLineAsRead(typedLine);
    auto& actionLog = game.playerActionLog();
    actionLog.push_back(plainTextIn(">" + echoed, GREEN));
    game.lastEchoSerial = actionLog.serial(actionLog.size() - 1);
    // The echo shows the line as typed; its words are read without the sentence's punctuation.
    const std::string input = withoutSentencePunctuation(echoed);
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
