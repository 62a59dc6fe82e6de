// The game's one random source: a Mersenne Twister seeded once per run (or with a fixed seed).
#pragma once

#include <cstdint>
#include <random>

std::mt19937& randomEngine();

// Reseeds the engine with a fixed number, so that a run can be repeated.
void seedRandom(std::uint32_t seed);

// An integer uniformly drawn from the inclusive range between a and b, given in either order.
int randomInt(int a, int b);

// True with probability p (0 to 1).
bool randomChance(double p);
