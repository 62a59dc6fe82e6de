// The global flag that using an item sets, and the value it receives.
#pragma once
#include <string>

struct SetFlagOnUseComponent {
    std::string flagToSet;
    bool setToThisValue = false;
};
