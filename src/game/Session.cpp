// The session: the one step of play every front end drives.
#include "game/Session.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "game/InputHandling.h"
#include "game/Replay.h"
#include "game/SaveFile.h"

namespace {

// The reveal counter's steps per frame, and its ceiling: a window left open for months must not
// overflow it (any value this large shows every entry whole).
constexpr int REVEAL_STEP = 5;
constexpr int REVEAL_STEP_SPACE = 11;
constexpr int REVEAL_COUNTER_MAX = INT_MAX / 2;

// The reveal needs a narration entry at its index; content that leaves none gets an empty one.
void ensureNarrationEntry(Game& game) {
    auto& location = game.currentLocation;
    auto& narration = location.narrativeInDynamicStrings;
    if (narration.empty()) {
        SPDLOG_ERROR("Location {} has no narration line to show; showing an empty one.", location.id);
        narration.emplace_back();
    }
    if (location.currentAnimatedStringIndex >= narration.size()) {
        location.currentAnimatedStringIndex = narration.size() - 1;
    }
}

// Whether further steps of the reveal can change nothing but the counter: the entry being
// revealed shows whole and the reveal cannot move on (it is the last entry, or the space bar is
// up), and the game already awaits the player when the narration is complete.
bool revealSettled(const Game& game, bool spaceDown) {
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    const auto index = game.currentLocation.currentAnimatedStringIndex;
    if (index >= narration.size()) return false;
    if (game.revealedCharacters() < static_cast<int>(narration[index].text.size())) return false;
    if (spaceDown && index + 1 < narration.size()) return false;
    return !game.narrationComplete() || game.currentInputState == AWAITING_USER_INPUT;
}

}  // namespace

void enterLineInto(Game& game, const std::string& line) {
    // A game over raised by the last line comes first; the line is then discarded, as the line
    // being typed is when the game-over step takes a frame.
    if (game.shouldSetGameOver) {
        runGameOverStep(game);
        return;
    }
    processInput(game, line);
}

void advanceRevealOneStep(Game& game, bool spaceDown) {
    ensureNarrationEntry(game);
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    auto& index = game.currentLocation.currentAnimatedStringIndex;
    if (game.revealedCharacters() >= static_cast<int>(narration[index].text.size()) &&
        index + 1 < narration.size() && spaceDown) {
        ++index;
        game.textAnimFrameCounter = 0;
    }
    game.textAnimFrameCounter = std::min(
        game.textAnimFrameCounter + (spaceDown ? REVEAL_STEP_SPACE : REVEAL_STEP), REVEAL_COUNTER_MAX);
    if (game.narrationComplete()) game.currentInputState = AWAITING_USER_INPUT;
}

bool revealUntilAwaitingInput(Game& game, const FrameObserver& afterStep) {
    // Every step reveals a character or moves on to the next entry, so the narration's size
    // bounds the steps needed: the bound is a guard, not a limit in play.
    std::size_t limit = 0;
    std::size_t entriesCounted = SIZE_MAX;
    for (std::size_t step = 0;; ++step) {
        if (game.currentInputState == AWAITING_USER_INPUT && !game.shouldSetGameOver) return true;
        const auto& narration = game.currentLocation.narrativeInDynamicStrings;
        if (narration.size() != entriesCounted) {  // a new narration, or lines added to it
            entriesCounted = narration.size();
            limit = step + 100;
            for (const auto& entry : narration) limit += entry.text.size() + 2;
        }
        if (step > limit) {
            SPDLOG_ERROR("The narration did not complete; going on with the next command.");
            return false;
        }
        if (game.shouldSetGameOver) runGameOverStep(game);
        advanceRevealOneStep(game, true);
        if (afterStep) afterStep(game);
    }
}

Session::Session(std::unique_ptr<Game> game) : game_(std::move(game)) {}

bool Session::runPendingGameOver() {
    if (!game_->shouldSetGameOver) return false;
    runGameOverStep(*game_);
    return true;
}

void Session::enterLine(const std::string& line) {
    // A state is kept only of a line entered with the narration told, as a replay enters it.
    const bool settled = game_->currentInputState == AWAITING_USER_INPUT && !game_->shouldSetGameOver;
    const std::size_t linesBefore = game_->enteredLines.size();
    enterLineInto(*game_, line);
    if (settled && game_->enteredLines.size() > linesBefore) snapshots_.afterLine(*game_);
    const OwnerRequest asked = game_->ownerRequest;
    if (asked == OwnerRequest::LEAVE) {
        game_->ownerRequest = OwnerRequest::NONE;
        leaveRequested_ = true;
        return;
    }
    if (auto replacement = answerOwnerRequest(*game_, &snapshots_)) {
        replaceGame(std::move(replacement),
                    asked == OwnerRequest::UNDO ? GameChange::UNDONE : GameChange::RESTARTED);
    }
}

void Session::advance(double seconds, bool spaceDown) {
    if (!(seconds > 0)) return;
    stepsOwed_ += seconds * REVEAL_STEPS_PER_SECOND;
    // A step's worth of time less a rounding error still counts as the step (the owed steps are
    // never negative, so the conversion rounds down).
    auto steps = static_cast<long long>(stepsOwed_ + 1e-6);
    stepsOwed_ = std::max(0.0, stepsOwed_ - static_cast<double>(steps));
    for (; steps > 0; --steps) {
        if (revealSettled(*game_, spaceDown)) {
            // The rest of the time only moves the counter on (which decides how much of the next
            // place's first line shows at once), as the frames of that time would have.
            const long long step = spaceDown ? REVEAL_STEP_SPACE : REVEAL_STEP;
            const long long counter = game_->textAnimFrameCounter + std::min(steps, 1LL << 30) * step;
            game_->textAnimFrameCounter = static_cast<int>(std::min<long long>(counter, REVEAL_COUNTER_MAX));
            return;
        }
        advanceRevealOneStep(*game_, spaceDown);
    }
}

bool Session::enterMovesNarrationOn(const std::string& typed) {
    if (game_->currentInputState == AWAITING_USER_INPUT || !typed.empty()) return false;
    revealOrMoveOn();
    return true;
}

void Session::revealOrMoveOn() {
    if (game_->currentInputState == AWAITING_USER_INPUT) return;
    ensureNarrationEntry(*game_);
    const auto& location = game_->currentLocation;
    const int whole = static_cast<int>(std::min<std::size_t>(
        location.narrativeInDynamicStrings[location.currentAnimatedStringIndex].text.size() *
            TEXT_ANIM_SLOW_FACTOR,
        REVEAL_COUNTER_MAX));
    if (game_->textAnimFrameCounter < whole) {
        game_->textAnimFrameCounter = whole;
        if (game_->narrationComplete()) game_->currentInputState = AWAITING_USER_INPUT;
    } else {
        advanceRevealOneStep(*game_, true);
    }
}

bool Session::finishNarration(const FrameObserver& afterStep) {
    return revealUntilAwaitingInput(*game_, afterStep);
}

void Session::playLine(const std::string& line, const FrameObserver& afterStep) {
    enterLine(line);
    advanceRevealOneStep(*game_, false);
    if (afterStep) afterStep(*game_);
    finishNarration(afterStep);
}

void Session::setFrontEnd(FrontEnd frontEnd) {
    frontEnd_ = frontEnd;
    game_->frontEnd = frontEnd;
}

void Session::replaceGame(std::unique_ptr<Game> game, GameChange why) {
    game_ = std::move(game);
    // The states kept of the game before undo stay true of its lines; another game has others.
    if (why != GameChange::UNDONE) snapshots_.clear();
    game_->frontEnd = frontEnd_;
    ++gameNumber_;
    lastChange_ = why;
    stepsOwed_ = 0;
}
