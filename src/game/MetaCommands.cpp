// Undo and restart: recognised before the vocabulary, carried out by the game's owner.
#include "game/MetaCommands.h"

#include <fmt/format.h>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "game/Commands.h"
#include "game/Game.h"
#include "game/InputHandling.h"

namespace {

constexpr const char* RESTART_QUESTION = "Start again from the beginning? (y/n)";

bool answerRestartQuestion(Game& game, const std::string& answer) {
    if (answer == "y" || answer == "yes") {
        game.restartQuestionPending = false;
        game.ownerRequest = OwnerRequest::RESTART;
    } else if (answer == "n" || answer == "no") {
        game.restartQuestionPending = false;
        appendEngineNote(game, "Play goes on.");
    } else {
        appendEngineNote(game, "Please answer y or n. " + std::string(RESTART_QUESTION));
    }
    return true;
}

}  // namespace

void appendEngineNote(Game& game, const std::string& text) {
    game.playerActionLog().push_back(plainTextIn(text, GRAY));
}

bool engineOwnsWord(const Game& game, std::string_view word) {
    return game.commandParser == nullptr || game.commandParser->getCommandString(std::string(word)).empty();
}

bool handleMetaCommand(Game& game, const std::string& input) {
    const std::string word = boost::algorithm::trim_copy(input);
    if (game.restartQuestionPending) return answerRestartQuestion(game, word);
    if (word == UNDO_WORD && engineOwnsWord(game, word)) {
        if (game.enteredLines.empty()) {
            appendEngineNote(game, "There is nothing to take back.");
        } else {
            game.ownerRequest = OwnerRequest::UNDO;
        }
        return true;
    }
    if (word == RESTART_WORD && engineOwnsWord(game, word)) {
        game.restartQuestionPending = true;
        appendEngineNote(game, RESTART_QUESTION);
        return true;
    }
    return false;
}

void appendMetaCommandHelp(const Game& game, EntryLog& log) {
    for (const auto& meta : META_COMMANDS) {
        if (!engineOwnsWord(game, meta.word)) continue;
        log.emplace_back("");
        log.emplace_back(
            surroundWithColorTag(boost::algorithm::to_upper_copy(std::string(meta.word)) + ":", RED));
        log.emplace_back(std::string(meta.usage));
    }
}

void appendUndoLines(Game& game, const std::string& takenBack) {
    game.playerActionLog().push_back(echoOfTypedLine(std::string(UNDO_WORD)));
    appendEngineNote(game, fmt::format("Taken back: \"{}\". You are at: {}.", typedLineAsRead(takenBack),
                                       game.currentLocation.name));
}
