// A game's random source: a Mersenne Twister with a known seed, so that a game can be repeated
// (the same seed and the same typed lines give the same fights).
#pragma once

#include <cstdint>
#include <random>

class RandomSource {
   public:
    // Seeded from the system's entropy; seed() tells which seed that was.
    RandomSource();
    explicit RandomSource(std::uint32_t seed) { reseed(seed); }

    void reseed(std::uint32_t seed) {
        seed_ = seed;
        engine_.seed(seed);
    }
    std::uint32_t seed() const { return seed_; }

    // An integer uniformly drawn from the inclusive range between a and b, given in either order.
    int randomInt(int a, int b);
    // True with probability p (0 to 1).
    bool randomChance(double p);

   private:
    std::uint32_t seed_ = 0;
    std::mt19937 engine_;
};
