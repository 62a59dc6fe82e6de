// The game's part of a frame.
#include "game/Play.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "game/Game.h"
#include "game/InputHandling.h"
#include "game/SaveFile.h"

namespace {

// The reveal needs a narration entry at its index; content that leaves none gets an empty one.
void ensureNarrationEntry(Game& game) {
    auto& location = game.currentLocation;
    auto& narration = location.narrativeInDynamicStrings;
    // With no entry, one empty entry is added, so the clamp below never goes below index zero.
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
    // A pending game over takes the frame; a line entered in it is not processed.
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
    // A held space moves on only once the current entry is whole and another follows; the counter
    // restarts for the new entry.
    if (game.revealedCharacters() >= static_cast<int>(narration[index].text.size()) &&
        index + 1 < narration.size() && spaceDown) {
        ++index;
        game.textAnimFrameCounter = 0;
    }
    // The counter grows by 11 per frame with space held, by 5 without.
    game.textAnimFrameCounter += spaceDown ? 11 : 5;
    if (game.narrationComplete()) game.currentInputState = AWAITING_USER_INPUT;
}

std::vector<const DynamicString*> entriesAfterHistory(const Game& game) {
    std::vector<const DynamicString*> entries;
    const auto& narration = game.currentLocation.narrativeInDynamicStrings;
    // Clamped, so an index past the end shows every narration entry.
    const auto index = std::min(game.currentLocation.currentAnimatedStringIndex, narration.size());
    for (std::size_t i = 0; i < index; ++i) entries.push_back(&narration[i]);
    // The entry being revealed counts only once it is whole.
    if (index < narration.size() &&
        game.revealedCharacters() >= static_cast<int>(narration[index].text.size())) {
        entries.push_back(&narration[index]);
    }
    // The action log shows only once input is awaited, after the narration.
    if (game.currentInputState == AWAITING_USER_INPUT) {
        for (const auto& entry : game.playerActionLog()) entries.push_back(&entry);
    }
    return entries;
}

std::vector<DynamicString> screenEntries(const Game& game) {
    // Copies, so the result outlives later changes to the game.
    std::vector<DynamicString> entries(game.totalLog.begin(), game.totalLog.end());
    for (const DynamicString* entry : entriesAfterHistory(game)) entries.push_back(*entry);
    return entries;
}
