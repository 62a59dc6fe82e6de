// The command table.
#include "game/Commands.h"

#include "game/CommandInterpreter.h"

// The rows must stay in the order of the PlayerCommand enumeration, because commandInfo picks a
// row by the enumerator's value; the four compass commands share one handler, which is told apart
// by the command ID it is given.
const std::array<CommandInfo, 10> PLAYER_COMMANDS{{
    {PlayerCommand::INVENTORY, "INVENTORY", &processInventory, true},
    {PlayerCommand::LOOK, "LOOK", &processLook, true},
    {PlayerCommand::THINK, "THINK", &processThink, true},
    {PlayerCommand::TALK, "TALK", &processTalk, true},
    {PlayerCommand::NORTH, "NORTH", &processMovementCommand, false},
    {PlayerCommand::SOUTH, "SOUTH", &processMovementCommand, false},
    {PlayerCommand::EAST, "EAST", &processMovementCommand, false},
    {PlayerCommand::WEST, "WEST", &processMovementCommand, false},
    {PlayerCommand::RECALL, "RECALL", &processRecall, true},
    {PlayerCommand::HELP, "HELP", &processHelp, false},
}};

// A plain scan over the ten names: "NORTH" finds its command, while "north" finds none and gives
// nullopt.
std::optional<PlayerCommand> playerCommandFromID(std::string_view id) {
    for (const auto& info : PLAYER_COMMANDS) {
        if (info.name == id) return info.command;
    }
    return std::nullopt;
}

const CommandInfo& commandInfo(PlayerCommand command) {
    // The enumerator's value is the index: LOOK is 1, so it gets the second row.
    return PLAYER_COMMANDS[static_cast<std::size_t>(command)];
}

// The spellings match the table's names, so a movement command's ID maps straight to its
// direction.
Direction directionFromName(std::string_view name) {
    if (name == "NORTH") return DIR_NORTH;
    if (name == "SOUTH") return DIR_SOUTH;
    if (name == "WEST") return DIR_WEST;
    if (name == "EAST") return DIR_EAST;
    return DIR_INVALID;
}
