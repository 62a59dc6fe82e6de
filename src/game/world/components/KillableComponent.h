// Something that can be killed, and what killing it is worth.
#pragma once
#include <cstdint>

struct KillableComponent {
    std::int32_t EXPGrantedOnKill = 0;
};
