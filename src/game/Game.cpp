// A game's state and its start-up.
#include "game/Game.h"

#include <spdlog/spdlog.h>

#include "content/ContentCheck.h"
#include "game/GlobalFlags.h"
#include "game/SaveFile.h"
#include "game/world/Factories.h"
#include "game/world/LocationManager.h"
#include "game/world/components/ActionLogComponent.h"
#include "game/world/components/InventoryComponent.h"

// The progress path stays empty, so a game given these files keeps no game in progress.
StoryFiles StoryFiles::inFolder(const std::filesystem::path& assetsDir) {
    return {
        assetsDir / "raw.json", assetsDir / "save.json", assetsDir / "fonts" / "Px437_IBM_EGA_9x8.ttf", {}};
}

EntryLog& Game::playerActionLog() {
    return registry.get<ActionLogComponent>(playerEntity).actionTextsLog;
}

const EntryLog& Game::playerActionLog() const {
    return registry.get<ActionLogComponent>(playerEntity).actionTextsLog;
}

// The returned copy is built while the history and lines are empty; PutBack's destructor runs
// after that, so this game gets both back, also when the copy throws.
std::unique_ptr<Game> Game::copyWithoutHistory() & {
    // The history and the lines are moved aside for the copy and back, also when it fails.
    struct PutBack {
        Game& game;
        EntryLog history;
        LineList lines;
        ~PutBack() {
            game.totalLog = std::move(history);
            game.enteredLines = std::move(lines);
        }
    } aside{*this, std::move(totalLog), std::move(enteredLines)};
    // Both are reset after the move, so the copy never depends on what a moved-from log or list
    // holds.
    totalLog = EntryLog();
    enteredLines = LineList();
    return std::unique_ptr<Game>(new Game(*this));
}

bool Game::narrationComplete() const {
    const auto& narration = currentLocation.narrativeInDynamicStrings;
    const auto index = currentLocation.currentAnimatedStringIndex;
    // Complete only at the last entry with all of its bytes revealed: for a last entry of 40
    // bytes, that takes textAnimFrameCounter of 400. An empty narration is never complete.
    return index < narration.size() && index + 1 == narration.size() &&
           revealedCharacters() >= static_cast<int>(narration[index].text.size());
}

// The story is set before the flags are read, because the flags come from story->globalFlags; the
// player is made only after the first move.
void initGame(Game& game) {
    spdlog::set_level(spdlog::level::trace);
    if (!game.story) game.story = loadStory(game.files.content);
    const Story& story = *game.story;
    initGlobalFlagsFromJSON(game);
    game.commandParser = std::make_unique<CommandParser>(story.vocabulary(), game.console);
    LocationManager::moveToLocation(game, START_LOCATION_ID);
    game.playerEntity = Factories::makePlayer(game.registry, story);
    auto& itemsInInventory = game.registry.get<InventoryComponent>(game.playerEntity).itemsInInventory;
    // A count of 3 makes three separate item entities; a count of zero or less makes none.
    for (const auto& [id, count] : story.initialInventoryLoadout) {
        for (int i = 0; i < count; ++i) {
            SPDLOG_DEBUG("Instantiating {} of the player inventory item \"{}\"", count, id);
            itemsInInventory.push_back(Factories::makeItem(game.registry, id, story));
        }
    }
    readSaveRecord(game);
    // A null record skips the check, and the problems found are only logged as warnings, so a
    // faulty endings record never stops start-up.
    if (!game.saveRecord.is_null()) {
        for (const Problem& problem : checkSaveRecord(game.saveRecord, story.endingChoices)) {
            SPDLOG_WARN("{}", formatProblem(game.files.save.string(), problem));
        }
    }
}
