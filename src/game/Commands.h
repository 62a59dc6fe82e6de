// The commands the engine knows: one table of each command's name (the ID a story's vocabulary
// uses) and its handler. The vocabulary, the interpreter and the content check all read it.
// Also the compass directions.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

class Game;

enum class PlayerCommand { INVENTORY = 0, LOOK, THINK, TALK, NORTH, SOUTH, EAST, WEST, RECALL, HELP };

// Runs a command: the game, the command ID as the vocabulary stores it, and the trimmed,
// lower-cased rest of the typed line.
using CommandHandler = void (*)(Game& game, const std::string& commandID, const std::string& argument);

struct CommandInfo {
    PlayerCommand command;
    std::string_view name;
    CommandHandler handler;
    // Whether the command runs the current location's own entry for it
    // ("location-specific-commands"), so that such an entry can ever answer.
    bool offeredToLocation;
};

// Every command, in the order of the PlayerCommand enumeration.
extern const std::array<CommandInfo, 10> PLAYER_COMMANDS;

// A command ID names a PlayerCommand by exact, case-sensitive equality with its name.
std::optional<PlayerCommand> playerCommandFromID(std::string_view id);

// The table entry of a command.
const CommandInfo& commandInfo(PlayerCommand command);

// The engine's own commands, answered in every story before its vocabulary, unless the story's
// vocabulary uses their word for something else (then the story's meaning holds).
struct MetaCommandInfo {
    std::string_view word;   // the typed word (the whole line, trimmed)
    std::string_view usage;  // its line in help
};
inline constexpr std::string_view UNDO_WORD = "undo";
inline constexpr std::string_view RESTART_WORD = "restart";
inline constexpr std::array<MetaCommandInfo, 2> META_COMMANDS{{
    {UNDO_WORD, "Take back the last thing you typed; again to go further back."},
    {RESTART_WORD,
     "Start again from the beginning (asks first; the endings you have reached stay recorded)."},
}};

enum Direction { DIR_INVALID = -1, DIR_NORTH = 0, DIR_SOUTH = 1, DIR_WEST = 2, DIR_EAST = 3 };

// The direction a command ID names: "NORTH", "SOUTH", "WEST" and "EAST"; any other gives DIR_INVALID.
Direction directionFromName(std::string_view name);

// "NORTH", "SOUTH", "WEST" and "EAST" give their direction; any other JSON value gives DIR_INVALID.
NLOHMANN_JSON_SERIALIZE_ENUM(Direction, {
                                            {DIR_INVALID, nullptr},
                                            {DIR_NORTH, "NORTH"},
                                            {DIR_SOUTH, "SOUTH"},
                                            {DIR_WEST, "WEST"},
                                            {DIR_EAST, "EAST"},
                                        })
