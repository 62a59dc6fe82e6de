// Input handling: echo, forced-choice resolution, command word and argument, rebuffs.
#include "main/InputHandling.h"

#include <cctype>
#include <cstring>

#include <boost/algorithm/string/trim.hpp>
#include <spdlog/spdlog.h>

#include "main/CommandInterpreter.h"
#include "main/GameState.h"
#include "systems/LocationManager.h"

using nlohmann::json;

namespace {

// Takes its input by value so it can trim it. A single letter picks a choice: 'a' the first viable
// ID, 'b' the second. On any failure it returns with awaitingInputForForcedBranchingDialogue still
// set, so the next Enter is read as a choice again.
void resolveForcedChoice(std::string input) {
    boost::algorithm::trim(input);
    if (input.size() != 1) {
        SPDLOG_ERROR("Input for branching dialgue must be single character.");
        return;
    }
    // For example, "c" gives 99 - 97 = 2; a digit or a capital letter gives a negative index and
    // is rejected.
    const int index = static_cast<int>(static_cast<unsigned char>(input[0])) - 'a';
    if (index < 0 || static_cast<std::size_t>(index) >= viableForcedBranchingChoicesByID.size()) {
        SPDLOG_ERROR("Index {} is out of bounds for branching dialogue.", index);
        return;
    }
    const std::string& chosenID = viableForcedBranchingChoicesByID[static_cast<std::size_t>(index)];
    // The letters index the viable IDs, which may be fewer than the node's choices, so the option
    // is found again by exact ID.
    const json options = currentLocation.currentNode.at("force_branching_choices");
    const json* chosen = nullptr;
    for (const auto& option : options) {
        if (option.at("id") == json(chosenID)) {
            chosen = &option;
            break;
        }
    }
    if (chosen == nullptr) {
        SPDLOG_ERROR("Forced choice {} is no longer offered by location {}.", chosenID, currentLocation.id);
        return;
    }
    // The variable is stored only when both keys are present, and it is stored before the move,
    // which receives the variable map.
    if (chosen->contains("save_variable_key") && chosen->contains("save_variable_value")) {
        const std::string key = chosen->at("save_variable_key").get<std::string>();
        const std::string value = chosen->at("save_variable_value").get<std::string>();
        SPDLOG_DEBUG("Saving global variable [{}] to value {}", key, value);
        globalVariablesMapFromJSON[key] = value;
    }
    // at() throws if action_text or force_move_to_location is missing.
    totalLog.emplace_back(chosen->at("action_text").get<std::string>());
    LocationManager::moveToLocation(data, chosen->at("force_move_to_location").get<std::string>(), currentLocation,
                                    visitedLocationsMap, registry, globalVariablesMapFromJSON, shouldSetGameOver);
    currentInputState = DIALOGUE_IN_PROGRESS;
    awaitingInputForForcedBranchingDialogue = false;
}

// For example, "take old key" first tries "take" with the argument "old key". If that has no ID,
// the whole line is tried for a trigger of several words, still with the same argument.
void handleCommand(const std::string& input) {
    std::string argument;
    std::string extractedCommand = input;
    if (const auto delimiterPos = input.find(' '); delimiterPos != std::string::npos) {
        argument = input.substr(delimiterPos);
        extractedCommand = input.substr(0, delimiterPos);
        SPDLOG_DEBUG("Got argument for command {}: {}", input, argument);
    }
    boost::algorithm::trim(argument);
    std::string id = commandParser->getCommandString(extractedCommand);
    if (id.empty()) id = commandParser->getCommandString(input);  // a trigger of several words
    if (!id.empty()) {
        SPDLOG_DEBUG("got valid command ID: {}", id);
        processPlayerCommand(id, argument);
    } else {
        // Unknown input gets a random rebuff in the action log, after the echo that processInput
        // has already added.
        playerActionLog().push_back(turnIntoDynamicString(getRandomSpicyTextForNo()));
    }
}

// Byte length of the UTF-8 character that starts with `lead` (1 for a stray byte).
std::size_t utf8Length(unsigned char lead) {
    // Lead bytes 0x80–0xC1 and 0xF5–0xFF cannot begin a valid sequence, so each counts as one
    // byte.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::string lowerCasedInput(std::string line) {
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return line;
}

DynamicString echoOfTypedLine(const std::string& line) {
    return turnIntoDynamicString(surroundWithColorTag(">" + lowerCasedInput(line), GREEN));
}

void processInput() {
    // Nothing happens until Enter goes down in this frame; typing itself is handled by
    // editTextInput.
    if (!frameKeys.enterPressed) return;
    shouldScrollToBottom = true;
    // strnlen limits the read to the buffer's size.
    const std::string input = lowerCasedInput(std::string(textInput.data(), strnlen(textInput.data(), textInput.size())));
    playerActionLog().push_back(echoOfTypedLine(input));
    if (awaitingInputForForcedBranchingDialogue) {
        resolveForcedChoice(input);
    } else {
        handleCommand(input);
    }
    // The buffer is cleared after handling, whatever the outcome.
    clearTextInput();
}

void editTextInput(const std::string& typed, int backspaces) {
    std::size_t length = strnlen(textInput.data(), textInput.size());
    // Each backspace removes one whole UTF-8 character. For "é" (C3 A9) at length 2, start steps
    // from 1 to 0 and both bytes are zeroed. The walk stops after three continuation bytes, the
    // most a character has.
    for (int i = 0; i < backspaces && length > 0; ++i) {
        // Step back over continuation bytes to the start of the last character.
        std::size_t start = length - 1;
        while (start > 0 && (static_cast<unsigned char>(textInput[start]) & 0xC0) == 0x80 && length - start < 4) --start;
        std::memset(textInput.data() + start, 0, length - start);
        length = start;
    }
    for (std::size_t i = 0; i < typed.size();) {
        // The length is capped at the bytes left, so a character cut off at the end of typed
        // copies only the bytes it has.
        const std::size_t charLength = std::min(utf8Length(static_cast<unsigned char>(typed[i])), typed.size() - i);
        // Control and zero bytes are skipped one byte at a time, so a printable byte that follows
        // is still read.
        if (typed[i] == '\0' || static_cast<unsigned char>(typed[i]) < 0x20) {  // control bytes never enter the box
            i += 1;
            continue;
        }
        // For example, at 78 bytes a two-byte character (78 + 2 = 80 > 79) is dropped, but a
        // one-byte character after it still fits.
        if (length + charLength > TEXT_INPUT_MAX_TEXT) {  // a character that does not fit whole is dropped
            i += charLength;
            continue;
        }
        std::memcpy(textInput.data() + length, typed.data() + i, charLength);
        length += charLength;
        i += charLength;
    }
}
