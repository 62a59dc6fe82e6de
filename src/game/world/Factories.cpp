// Entity factories: the only code that attaches components.
#include "game/world/Factories.h"

#include <spdlog/spdlog.h>

#include "game/world/components/ActionLogComponent.h"
#include "game/world/components/CanBeTalkedToComponent.h"
#include "game/world/components/ExpGainerComponent.h"
#include "game/world/components/IDNameDescComponent.h"
#include "game/world/components/InventoryComponent.h"
#include "game/world/components/JSONNodeComponent.h"
#include "game/world/components/KillableComponent.h"
#include "game/world/components/SetFlagOnUseComponent.h"

using nlohmann::json;

world::Entity Factories::makePlayer(world::Registry& reg, const json& dataRoot) {
    const world::Entity player = reg.create();
    reg.emplace<InventoryComponent>(player);
    auto& ids = reg.emplace<IDNameDescComponent>(player);
    reg.emplace<ActionLogComponent>(player);
    reg.emplace<ExpGainerComponent>(player);
    ids.id = dataRoot.at("entityIDs").at("PLAYER").get<std::string>();
    SPDLOG_DEBUG("Generated new player entity. ID={}", ids.id);
    return player;
}

world::Entity Factories::makeMonster(world::Registry& reg, const json& dataRoot) {
    const world::Entity monster = reg.create();
    auto& killable = reg.emplace<KillableComponent>(monster);
    auto& ids = reg.emplace<IDNameDescComponent>(monster);
    ids.id = dataRoot.at("entityIDs").at("MONSTER_GENERIC").get<std::string>();
    const json record = dataRoot.at("monsters").at("monsterArray").at(0);
    ids.name = record.at("name").get<std::string>();
    ids.desc = record.at("desc").get<std::string>();
    killable.EXPGrantedOnKill = record.at("exp").get<int>();
    SPDLOG_DEBUG("Generated new monster entity. ID={}", ids.id);
    return monster;
}

world::Entity Factories::makeItem(world::Registry& reg, const std::string& id, const json& dataRoot) {
    const world::Entity item = reg.create();
    reg.emplace<IDNameDescComponent>(item).id = id;
    reg.emplace<JSONNodeComponent>(item);
    for (const auto& element : dataRoot.at("items").at("itemsArray")) {
        if (element.at("id") != json(id)) continue;
        SPDLOG_DEBUG("Generated new item entity. ID={}", id);
        auto& ids = reg.get<IDNameDescComponent>(item);
        ids.name = element.at("name").get<std::string>();
        ids.desc = element.at("desc").get<std::string>();
        reg.get<JSONNodeComponent>(item).dataNode = &element;
        if (element.contains("setGlobalFlagOnUse")) {
            auto& use = reg.emplace<SetFlagOnUseComponent>(item);
            use.flagToSet = element.at("setGlobalFlagOnUse").at("flagID").get<std::string>();
            use.setToThisValue = element.at("setGlobalFlagOnUse").at("valueToSet").get<bool>();
        }
        return item;
    }
    SPDLOG_DEBUG("No item definition found in raw file. ID={}. Item created, but data may be missing.", id);
    return item;
}

void Factories::makeNPC(world::Registry& reg, const std::string& id, MapLocation& location,
                        const json& dataRoot) {
    for (const auto& element : dataRoot.at("npcs").at("npcArray")) {
        if (element.at("id") != json(id)) continue;
        const world::Entity npc = reg.create();
        auto& ids = reg.emplace<IDNameDescComponent>(npc);
        ids.id = id;
        ids.name = element.at("name").get<std::string>();
        ids.desc = element.at("desc").get<std::string>();
        auto& talk = reg.emplace<CanBeTalkedToComponent>(npc);
        for (const auto& line : element.at("dialogue")) talk.dialogueLines.push_back(line.get<std::string>());
        if (element.contains("grant_dialogue_gift")) {
            const json& gift = element.at("grant_dialogue_gift");
            const int talkNumber = gift.at("timesRequiredToTalk").get<int>();
            const std::string itemID = gift.at("item_id").get<std::string>();
            talk.giftGrantedAtDialogueIterationMap[talkNumber] = itemID;
            SPDLOG_DEBUG("This NPC grants the gift {} on the {}th/rd talk attempt", itemID, talkNumber);
        }
        location.NPCList.push_back(npc);
        SPDLOG_DEBUG("Generated new NPC entity. ID={}", id);
    }
}
