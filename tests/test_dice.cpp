// The dice: the same seed gives the same draws in every build, ranges and chances hold their
// bounds.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "game/Random.h"

// The draws of a seed are pinned: a kept game replays only while they stay the same. These values
// come from the written algorithm (PCG32 XSH-RR, seeded as below), worked out apart from this code;
// a change to the dice must raise DICE_VERSION and these values with it.
TEST(Dice, ASeedGivesTheWrittenSequence) {
    RandomSource dice(7);
    const std::vector<std::uint32_t> expected{1273465047u, 4201302492u, 1760530922u, 3811196712u};
    for (const std::uint32_t value : expected) EXPECT_EQ(dice.next(), value);

    RandomSource attacks(42);
    const std::vector<int> counts{3, 3, 1, 1, 1, 2, 1, 3, 3, 1};
    for (const int count : counts) EXPECT_EQ(attacks.randomInt(1, 3), count);

    RandomSource rolls(0);
    const std::vector<int> percent{37, 51, 2, 8, 24, 7};
    for (const int roll : percent) EXPECT_EQ(rolls.randomInt(100, 0), roll);  // bounds in either order
    EXPECT_EQ(DICE_VERSION, 2);
}

TEST(Dice, ReseedingStartsTheSequenceAgain) {
    RandomSource dice(99);
    const std::uint32_t first = dice.next();
    dice.next();
    dice.reseed(99);
    EXPECT_EQ(dice.next(), first);
    EXPECT_EQ(dice.seed(), 99u);
}

TEST(Dice, RangesKeepTheirBounds) {
    struct Case {
        int a, b;
    };
    const Case cases[] = {{1, 3}, {3, 1}, {5, 5}, {-10, 10}, {INT_MIN, INT_MAX}, {0, 100}};
    RandomSource dice(3);
    for (const Case& c : cases) {
        const int low = std::min(c.a, c.b);
        const int high = std::max(c.a, c.b);
        for (int i = 0; i < 2000; ++i) {
            const int value = dice.randomInt(c.a, c.b);
            ASSERT_GE(value, low) << c.a << ".." << c.b;
            ASSERT_LE(value, high) << c.a << ".." << c.b;
        }
    }
    // Every value of a small range comes up.
    std::vector<int> seen(3, 0);
    for (int i = 0; i < 300; ++i) ++seen[static_cast<std::size_t>(dice.randomInt(1, 3) - 1)];
    for (const int count : seen) EXPECT_GT(count, 50);
}

TEST(Dice, ChancesAtAndBeyondTheirEnds) {
    RandomSource dice(11);
    int halves = 0;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(dice.randomChance(0.0));
        EXPECT_FALSE(dice.randomChance(-1.0));
        EXPECT_TRUE(dice.randomChance(1.0));
        EXPECT_TRUE(dice.randomChance(2.0));
        halves += dice.randomChance(0.5) ? 1 : 0;
    }
    EXPECT_GT(halves, 420);
    EXPECT_LT(halves, 580);
}
