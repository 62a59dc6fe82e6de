// The game's part of a frame.
#include "game/Play.h"

#include <spdlog/spdlog.h>

#include "game/Game.h"
#include "game/InputHandling.h"
#include "game/SaveFile.h"

namespace {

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

}  // namespace

bool stepGame(Game& game, const std::string* enteredLine) {
    if (game.shouldSetGameOver) {
        runGameOverStep(game);
        return true;
    }
    if (enteredLine != nullptr) processInput(game, *enteredLine);
    return false;
}

void advanceNarration(Game& game, bool spaceDown) {
    ensureNarrationEntry(game);
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    auto& index = game.currentLocation.currentAnimatedStringIndex;
    if (game.revealedCharacters() >= static_cast<int>(narration[index].text.size()) &&
        index + 1 < narration.size() && spaceDown) {
        ++index;
        game.textAnimFrameCounter = 0;
    }
    game.textAnimFrameCounter += spaceDown ? 11 : 5;
    if (game.narrationComplete()) game.currentInputState = AWAITING_USER_INPUT;
}
