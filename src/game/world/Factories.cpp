// Entity factories: the only code that attaches components.
#include "game/world/Factories.h"

#include <spdlog/spdlog.h>

#include "game/world/components/ActionLogComponent.h"
#include "game/world/components/CanBeTalkedToComponent.h"
#include "game/world/components/ExpGainerComponent.h"
#include "game/world/components/IDNameDescComponent.h"
#include "game/world/components/InventoryComponent.h"
#include "game/world/components/ItemRecordComponent.h"
#include "game/world/components/KillableComponent.h"
#include "game/world/components/SetFlagOnUseComponent.h"

// The player gets inventory, identity, action log and experience components but no
// KillableComponent. Its name and description stay empty; only the ID comes from the story.
world::Entity Factories::makePlayer(world::Registry& reg, const Story& story) {
    const world::Entity player = reg.create();
    reg.emplace<InventoryComponent>(player);
    // Holding this reference across later emplaces is fine, since the registry keeps each
    // component behind its own pointer.
    auto& ids = reg.emplace<IDNameDescComponent>(player);
    reg.emplace<ActionLogComponent>(player);
    reg.emplace<ExpGainerComponent>(player);
    ids.id = story.playerID;
    SPDLOG_DEBUG("Generated new player entity. ID={}", ids.id);
    return player;
}

world::Entity Factories::makeMonster(world::Registry& reg, const Story& story) {
    const world::Entity monster = reg.create();
    auto& killable = reg.emplace<KillableComponent>(monster);
    auto& ids = reg.emplace<IDNameDescComponent>(monster);
    ids.id = story.monsterID;
    // Without a monster record the monster has only its ID, with an empty name and description and
    // 0 experience granted on kill.
    if (story.monster) {
        ids.name = story.monster->name;
        ids.desc = story.monster->desc;
        killable.EXPGrantedOnKill = story.monster->exp;
    }
    SPDLOG_DEBUG("Generated new monster entity. ID={}", ids.id);
    return monster;
}

world::Entity Factories::makeItem(world::Registry& reg, const std::string& id, const Story& story) {
    const world::Entity item = reg.create();
    // The ID and an empty record slot are attached before the lookup, so even an unknown item
    // carries both.
    reg.emplace<IDNameDescComponent>(item).id = id;
    reg.emplace<ItemRecordComponent>(item);
    const StoryItem* record = story.item(id);
    // Returning here leaves the record pointer null and attaches no SetFlagOnUseComponent.
    if (record == nullptr) {
        SPDLOG_DEBUG("No item definition found in raw file. ID={}. Item created, but data may be missing.",
                     id);
        return item;
    }
    SPDLOG_DEBUG("Generated new item entity. ID={}", id);
    // The component is fetched again because the reference returned by the emplace above was not
    // kept.
    auto& ids = reg.get<IDNameDescComponent>(item);
    ids.name = record->name;
    ids.desc = record->desc;
    reg.get<ItemRecordComponent>(item).record = record;
    if (record->use) {
        // Only items whose record has a use rule carry a SetFlagOnUseComponent.
        auto& use = reg.emplace<SetFlagOnUseComponent>(item);
        use.flagToSet = record->use->flagID;
        use.setToThisValue = record->use->valueToSet;
    }
    return item;
}

void Factories::makeNPC(world::Registry& reg, const std::string& id, MapLocation& location,
                        const Story& story) {
    // All character records are scanned. An ID with no record creates nothing and logs nothing,
    // while each matching record creates a separate entity.
    for (const auto& character : story.characters) {
        if (character.id != id) continue;
        const world::Entity npc = reg.create();
        auto& ids = reg.emplace<IDNameDescComponent>(npc);
        ids.id = id;
        ids.name = character.name;
        ids.desc = character.desc;
        auto& talk = reg.emplace<CanBeTalkedToComponent>(npc);
        talk.dialogueLines = character.dialogue;
        if (character.gift) {
            const int talkNumber = character.gift->timesRequiredToTalk;
            const std::string& itemID = character.gift->itemID;
            // One gift per record, keyed by talk number. For example, timesRequiredToTalk 3 maps 3
            // to the gift's item ID.
            talk.giftGrantedAtDialogueIterationMap[talkNumber] = itemID;
            SPDLOG_DEBUG("This NPC grants the gift {} on the {}th/rd talk attempt", itemID, talkNumber);
        }
        // The location keeps only the entity handle; the NPC's components stay in the registry.
        location.NPCList.push_back(npc);
        SPDLOG_DEBUG("Generated new NPC entity. ID={}", id);
    }
}
