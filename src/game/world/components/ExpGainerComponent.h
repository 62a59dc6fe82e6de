// Experience points gained by killing monsters.
#pragma once
#include <cstdint>

struct ExpGainerComponent {
    std::int32_t currentEXP = 0;
};
