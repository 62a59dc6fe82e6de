// The shared random source.
#include "main/Random.h"

#include <algorithm>
#include <chrono>

std::mt19937& randomEngine() {
    // Built once, on the first call. It is seeded from random_device together with the steady
    // clock's count, so each run differs unless seedRandom is called.
    static std::mt19937 engine = [] {
        std::random_device device;
        std::seed_seq seeds{static_cast<std::uint32_t>(device()),
                            static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
        return std::mt19937(seeds);
    }();
    return engine;
}

void seedRandom(std::uint32_t seed) { randomEngine().seed(seed); }

int randomInt(int a, int b) {
    // The bounds are ordered first, so randomInt(5, 1) draws from 1 to 5, both ends included.
    std::uniform_int_distribution<int> distribution(std::min(a, b), std::max(a, b));
    return distribution(randomEngine());
}

bool randomChance(double p) {
    // p is clamped to 0..1, the range bernoulli_distribution requires. For example, 1.5 acts as 1
    // and always returns true.
    std::bernoulli_distribution distribution(std::clamp(p, 0.0, 1.0));
    return distribution(randomEngine());
}
