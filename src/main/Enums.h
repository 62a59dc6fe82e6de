// The commands the interpreter knows, the compass directions, and the input state of the screen.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

enum class PlayerCommand { INVENTORY = 0, LOOK, THINK, TALK, NORTH, SOUTH, EAST, WEST, RECALL, HELP };

// A command ID names a PlayerCommand by exact, case-sensitive equality with its name.
std::optional<PlayerCommand> playerCommandFromID(std::string_view id);

enum Direction { DIR_INVALID = -1, DIR_NORTH = 0, DIR_SOUTH = 1, DIR_WEST = 2, DIR_EAST = 3 };

// "NORTH", "SOUTH", "WEST" and "EAST" give their direction; any other JSON value gives DIR_INVALID.
NLOHMANN_JSON_SERIALIZE_ENUM(Direction, {
    {DIR_INVALID, nullptr},
    {DIR_NORTH, "NORTH"},
    {DIR_SOUTH, "SOUTH"},
    {DIR_WEST, "WEST"},
    {DIR_EAST, "EAST"},
})

enum InputState { DIALOGUE_IN_PROGRESS = 0, AWAITING_USER_INPUT = 1, INVALID_INPUT_STATE = 2 };
