// The command vocabulary: which typed words and phrases select which command ID.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "util/Console.h"

class CommandParser {
   public:
    // Builds the vocabulary from "commands"/"commandArray" of `parsedJSON` and prints its listing
    // on `console`. The document must outlive this object.
    CommandParser(nlohmann::json& parsedJSON, Console console);

    // The command ID whose triggers hold `inputString` exactly, or "". With a trigger shared by
    // several IDs, the ID that sorts first wins.
    std::string getCommandString(std::string inputString) const;

    nlohmann::json* parsedJSON;
    std::map<std::string, std::vector<std::string>> idToCommandStrings;

   private:
    void initData(Console& console);
};
