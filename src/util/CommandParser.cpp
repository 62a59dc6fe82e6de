// The command vocabulary, read once from the content file.
#include "util/CommandParser.h"

CommandParser::CommandParser(nlohmann::json& parsedJSON, Console console) : parsedJSON(&parsedJSON) {
    initData(console);
}

void CommandParser::initData(Console& console) {
    const nlohmann::json commandArray = parsedJSON->at("commands").at("commandArray");
    std::size_t position = 0;
    for (const auto& element : commandArray) {
        console << "key: " << std::to_string(position++) << ", value:" << element.dump() << "\n";
        const std::string commandID = element.at("id").get<std::string>();
        std::vector<std::string> triggers;
        for (const auto& trigger : element.at("textTriggers")) triggers.push_back(trigger.get<std::string>());
        idToCommandStrings[commandID] = std::move(triggers);
    }
    console << "Command strings loaded.\n";
    for (const auto& [id, triggers] : idToCommandStrings) {
        std::string joined;
        for (const auto& trigger : triggers) joined += " " + trigger;
        console << "[" << id << "] = " << joined << "; ";
    }
    console.flush();
}

std::string CommandParser::getCommandString(std::string inputString) const {
    for (const auto& [id, triggers] : idToCommandStrings) {
        for (const auto& trigger : triggers) {
            if (trigger == inputString) return id;
        }
    }
    return "";
}
