// The command vocabulary, read once from the content file.
#include "util/CommandParser.h"

#include <iostream>

CommandParser::CommandParser(nlohmann::json& parsedJSON) : parsedJSON(&parsedJSON) { initData(); }

void CommandParser::initData() {
    const nlohmann::json commandArray = parsedJSON->at("commands").at("commandArray");
    std::size_t position = 0;
    for (const auto& element : commandArray) {
        std::cout << "key: " << position++ << ", value:" << element.dump() << "\n";
        const std::string commandID = element.at("id").get<std::string>();
        std::vector<std::string> triggers;
        for (const auto& trigger : element.at("textTriggers")) triggers.push_back(trigger.get<std::string>());
        idToCommandStrings[commandID] = std::move(triggers);
    }
    std::cout << "Command strings loaded.\n";
    for (const auto& [id, triggers] : idToCommandStrings) {
        std::string joined;
        for (const auto& trigger : triggers) joined += " " + trigger;
        std::cout << "[" << id << "] = " << joined << "; ";
    }
    std::cout.flush();
}

std::string CommandParser::getCommandString(std::string inputString) const {
    for (const auto& [id, triggers] : idToCommandStrings) {
        for (const auto& trigger : triggers) {
            if (trigger == inputString) return id;
        }
    }
    return "";
}
