// A game's dice.
#include "game/Random.h"

#include <chrono>
#include <random>

namespace {

// PCG32's multiplier and the odd increment of the one stream the game uses.
constexpr std::uint64_t MULTIPLIER = 6364136223846793005ull;
constexpr std::uint64_t INCREMENT = 1442695040888963407ull;

}  // namespace

RandomSource::RandomSource() {
    std::random_device device;
    const auto clock =
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    reseed(static_cast<std::uint32_t>(device()) ^ clock);
}

void RandomSource::reseed(std::uint32_t seed) {
    seed_ = seed;
    // The generator's own seeding: one step from zero, the seed added, one step more.
    state_ = 0;
    next();
    state_ += seed;
    next();
}

std::uint32_t RandomSource::next() {
    const std::uint64_t old = state_;
    state_ = old * MULTIPLIER + INCREMENT;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
}

int RandomSource::randomInt(int a, int b) {
    const std::int64_t low = a < b ? a : b;
    const std::int64_t high = a < b ? b : a;
    const auto span = static_cast<std::uint64_t>(high - low) + 1;  // at most 2^32
    if (span > 0xFFFFFFFFull) return static_cast<int>(low + next());
    // Draws below the largest multiple of the span are taken, so that every value is equally
    // likely; the few above it are drawn again.
    const auto range = static_cast<std::uint32_t>(span);
    const std::uint32_t threshold = static_cast<std::uint32_t>(-range) % range;
    std::uint32_t draw = next();
    while (draw < threshold) draw = next();
    return static_cast<int>(low + draw % range);
}

bool RandomSource::randomChance(double p) {
    if (!(p > 0.0)) return false;  // NaN counts as never
    if (p >= 1.0) return true;
    // One draw, true when it falls in the lowest p of its 2^32 values. The product is exact in a
    // double for every p, so every build compares the same numbers.
    return static_cast<double>(next()) < p * 4294967296.0;
}
