// Undo, restart and quit: recognised before the vocabulary, carried out by the game's owner.
#include "game/MetaCommands.h"

#include <fmt/format.h>

#include <array>

#include "game/Commands.h"
#include "game/Game.h"
#include "game/InputHandling.h"
#include "game/Progress.h"
#include "util/AsciiText.h"

namespace {

constexpr const char* RESTART_QUESTION = "Start again from the beginning? (y/n)";
// The words that leave the game, each where the story leaves it to the engine.
constexpr std::array<std::string_view, 2> LEAVE_WORDS{"quit", "q"};

// Answers a y/n question: yes asks `request` of the game's owner, no goes on, anything else asks
// again. The question stays pending only while it is not answered.
bool answerQuestion(Game& game, bool& pending, const char* question, OwnerRequest request,
                    const std::string& answer) {
    if (answer == "y" || answer == "yes") {
        pending = false;
        game.ownerRequest = request;
    } else if (answer == "n" || answer == "no") {
        pending = false;
        appendEngineNote(game, "Play goes on.");
    } else {
        appendEngineNote(game, "Please answer y or n. " + std::string(question));
    }
    return true;
}

// The question before leaving says whether the game is kept (a script's is not, nor a second game
// of a story already being played, nor one whose place could not be written).
const char* leaveQuestion(const Game& game) {
    return progressKept(game) ? "Leave the game? It is kept for next time. (y/n)"
                              : "Leave the game? It is not kept. (y/n)";
}

bool isLeaveWord(const Game& game, const std::string& word) {
    for (const std::string_view leave : LEAVE_WORDS)
        if (word == leave && engineOwnsWord(game, leave)) return true;
    return false;
}

// Help's last line: how to leave where the game is played, and whether the game is kept.
std::string howToLeave(const Game& game) {
    std::string typed;
    for (const std::string_view leave : LEAVE_WORDS) {
        if (!engineOwnsWord(game, leave)) continue;
        typed = fmt::format("type {}", leave);
        break;
    }
    std::string keys;
    switch (game.frontEnd) {
        case FrontEnd::WINDOW:
            keys = "press Escape";
            break;
        case FrontEnd::TERMINAL:
            keys = "press Ctrl+D";
            break;
        case FrontEnd::PAGE:
            keys = "close the page";
            break;
        case FrontEnd::SCRIPT:
            break;
    }
    std::string how = keys.empty() ? typed : typed.empty() ? keys : keys + " or " + typed;
    if (how.empty()) how = "end the script";
    const char* kept = progressKept(game) ? "Your game is kept: next time it goes on where you left off."
                                          : "This game's place is not kept.";
    return fmt::format("To leave, {}. {}", how, kept);
}

}  // namespace

void appendEngineNote(Game& game, const std::string& text) {
    game.playerActionLog().push_back(plainTextIn(text, GRAY));
}

bool engineOwnsWord(const Game& game, std::string_view word) {
    return game.commandParser == nullptr || game.commandParser->getCommandString(std::string(word)).empty();
}

bool handleMetaCommand(Game& game, const std::string& input) {
    const std::string word = trimmedAscii(input);
    if (game.restartQuestionPending)
        return answerQuestion(game, game.restartQuestionPending, RESTART_QUESTION, OwnerRequest::RESTART,
                              word);
    if (game.leaveQuestionPending)
        return answerQuestion(game, game.leaveQuestionPending, leaveQuestion(game), OwnerRequest::LEAVE,
                              word);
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
    if (isLeaveWord(game, word)) {
        game.leaveQuestionPending = true;
        appendEngineNote(game, leaveQuestion(game));
        return true;
    }
    return false;
}

void appendMetaCommandHelp(const Game& game, EntryLog& log) {
    for (const auto& meta : META_COMMANDS) {
        if (!engineOwnsWord(game, meta.word)) continue;
        log.emplace_back("");
        log.emplace_back(surroundWithColorTag(upperCasedAscii(std::string(meta.word)) + ":", RED));
        log.emplace_back(std::string(meta.usage));
    }
    if (engineOwnsWord(game, LEAVE_WORDS[0])) {
        log.emplace_back("");
        log.emplace_back(surroundWithColorTag("QUIT:", RED));
        log.emplace_back("Leave the game (asks first).");
    }
    log.emplace_back("");
    log.emplace_back(howToLeave(game));
#if !defined(BRACKENMOOR_PAGE)  // the page has keys of its own, said on the page
    if (game.frontEnd == FrontEnd::WINDOW) {
        log.emplace_back(
            "F2 switches between the light and the dark theme; F3 turns speech on or off, and F4 says what "
            "is typed.");
        log.emplace_back(
            "Ctrl+= and Ctrl+- make the text larger and smaller, Ctrl+0 gives the usual size; F11 fills the "
            "screen.");
    }
#endif
}

void appendUndoLines(Game& game, const std::string& takenBack) {
    game.playerActionLog().push_back(echoOfTypedLine(std::string(UNDO_WORD)));
    appendEngineNote(game, fmt::format("Taken back: \"{}\". You are at: {}.", typedLineAsRead(takenBack),
                                       game.currentLocation.name));
}
