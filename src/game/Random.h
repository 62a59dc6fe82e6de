// A game's dice: a generator with a written algorithm (PCG32, the XSH-RR output of a 64-bit
// linear congruential generator) and our own mapping from its output to a range and to a chance,
// so that a seed gives the same game in every build, native or in the page, and a kept game
// replays identically whatever the compiler or the C++ library. Changing anything here changes
// the fights of a seed: raise DICE_VERSION, which the game in progress's fingerprint carries.
#pragma once

#include <cstdint>

// The version of the dice's algorithm and mapping. A kept game made with other dice is kept aside
// as one of another story, never replayed with different fights.
inline constexpr int DICE_VERSION = 2;

class RandomSource {
   public:
    // Seeded from the system's entropy; seed() tells which seed that was.
    RandomSource();
    explicit RandomSource(std::uint32_t seed) { reseed(seed); }

    // Starts the sequence of `seed` afresh.
    void reseed(std::uint32_t seed);
    std::uint32_t seed() const { return seed_; }

    // The next 32 bits of the sequence.
    std::uint32_t next();
    // An integer uniformly drawn from the inclusive range between a and b, given in either order.
    int randomInt(int a, int b);
    // True with probability p (0 to 1; values outside count as the nearer end).
    bool randomChance(double p);

   private:
    std::uint32_t seed_ = 0;
    std::uint64_t state_ = 0;
};
