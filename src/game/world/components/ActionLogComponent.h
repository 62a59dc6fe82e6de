// Echoes and replies produced for the player since the last move.
#pragma once
#include <vector>

#include "util/DynamicString.h"

struct ActionLogComponent {
    std::vector<DynamicString> actionTextsLog;
};
