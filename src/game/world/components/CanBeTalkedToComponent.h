// A character's dialogue lines, its gifts by talk number (from 1) and how often it was spoken to.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CanBeTalkedToComponent {
    std::vector<std::string> dialogueLines;
    std::map<std::int32_t, std::string> giftGrantedAtDialogueIterationMap;
    std::int32_t currentNumberOfTimesSpokenTo = 0;
};
