// The command vocabulary: which typed words and phrases select which command ID.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "util/Console.h"

// One command of the story's vocabulary: its ID, the words that select it, and its record as
// compact JSON (for the listing).
struct CommandWords {
    std::string id;
    std::vector<std::string> textTriggers;
    std::string recordText;
};

class CommandParser {
   public:
    // Builds the vocabulary from the story's commands, in order (a later command with the same ID
    // replaces the earlier one's words), and prints its listing on `console`.
    CommandParser(const std::vector<CommandWords>& commands, Console console);

    // The command ID whose triggers hold `inputString` exactly, or "". With a trigger shared by
    // several IDs, the ID that sorts first wins.
    std::string getCommandString(std::string inputString) const;

    std::map<std::string, std::vector<std::string>> idToCommandStrings;

   private:
    void initData(const std::vector<CommandWords>& commands, Console& console);
};
