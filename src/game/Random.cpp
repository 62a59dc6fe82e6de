// A game's random source.
#include "game/Random.h"

#include <algorithm>
#include <chrono>

RandomSource::RandomSource() {
    std::random_device device;
    const auto clock =
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    reseed(static_cast<std::uint32_t>(device()) ^ clock);
}

int RandomSource::randomInt(int a, int b) {
    std::uniform_int_distribution<int> distribution(std::min(a, b), std::max(a, b));
    return distribution(engine_);
}

bool RandomSource::randomChance(double p) {
    std::bernoulli_distribution distribution(std::clamp(p, 0.0, 1.0));
    return distribution(engine_);
}
