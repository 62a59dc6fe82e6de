// Command ID to PlayerCommand, through an explicit name table.
#include "main/Enums.h"

#include <array>
#include <utility>

// Compares the ID against the ten names in order, case-sensitively: "LOOK" gives
// PlayerCommand::LOOK, but "look" or "Look" gives nullopt.
std::optional<PlayerCommand> playerCommandFromID(std::string_view id) {
    static constexpr std::array<std::pair<std::string_view, PlayerCommand>, 10> names{{
        {"INVENTORY", PlayerCommand::INVENTORY},
        {"LOOK", PlayerCommand::LOOK},
        {"THINK", PlayerCommand::THINK},
        {"TALK", PlayerCommand::TALK},
        {"NORTH", PlayerCommand::NORTH},
        {"SOUTH", PlayerCommand::SOUTH},
        {"EAST", PlayerCommand::EAST},
        {"WEST", PlayerCommand::WEST},
        {"RECALL", PlayerCommand::RECALL},
        {"HELP", PlayerCommand::HELP},
    }};
    for (const auto& [name, command] : names) {
        if (name == id) return command;
    }
    // Any other ID gives no command, so callers must check the optional before using it.
    return std::nullopt;
}
