// The command vocabulary, built once from the story's commands.
#include "util/CommandParser.h"

CommandParser::CommandParser(const std::vector<CommandWords>& commands, Console console) {
    initData(commands, console);
}

void CommandParser::initData(const std::vector<CommandWords>& commands, Console& console) {
    // The listing numbers the records in input order, and assigning into the map lets a later
    // record with the same ID replace the earlier one's triggers.
    std::size_t position = 0;
    for (const auto& command : commands) {
        console << "key: " << std::to_string(position++) << ", value:" << command.recordText << "\n";
        idToCommandStrings[command.id] = command.textTriggers;
    }
    console << "Command strings loaded.\n";
    // The second listing follows the map's order, sorted by ID, and puts a space before each
    // trigger.
    for (const auto& [id, triggers] : idToCommandStrings) {
        std::string joined;
        for (const auto& trigger : triggers) joined += " " + trigger;
        console << "[" << id << "] = " << joined << "; ";
    }
    console.flush();
}

std::string CommandParser::getCommandString(std::string inputString) const {
    // The comparison is exact and case-sensitive, and the IDs are walked in sorted order, so the
    // first ID holding the trigger wins.
    for (const auto& [id, triggers] : idToCommandStrings) {
        for (const auto& trigger : triggers) {
            if (trigger == inputString) return id;
        }
    }
    return "";
}
