// The command table.
#include "game/Commands.h"

#include "game/CommandInterpreter.h"

const std::array<CommandInfo, 10> PLAYER_COMMANDS{{
    {PlayerCommand::INVENTORY, "INVENTORY", &processInventory},
    {PlayerCommand::LOOK, "LOOK", &processLook},
    {PlayerCommand::THINK, "THINK", &processThink},
    {PlayerCommand::TALK, "TALK", &processTalk},
    {PlayerCommand::NORTH, "NORTH", &processMovementCommand},
    {PlayerCommand::SOUTH, "SOUTH", &processMovementCommand},
    {PlayerCommand::EAST, "EAST", &processMovementCommand},
    {PlayerCommand::WEST, "WEST", &processMovementCommand},
    {PlayerCommand::RECALL, "RECALL", &processRecall},
    {PlayerCommand::HELP, "HELP", &processHelp},
}};

std::optional<PlayerCommand> playerCommandFromID(std::string_view id) {
    for (const auto& info : PLAYER_COMMANDS) {
        if (info.name == id) return info.command;
    }
    return std::nullopt;
}

const CommandInfo& commandInfo(PlayerCommand command) {
    return PLAYER_COMMANDS[static_cast<std::size_t>(command)];
}
