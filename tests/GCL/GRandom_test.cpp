/*
 * Checks that a number from GRandom follows from seed, bound and index alone, whatever was asked
 * before. Fixed sequences pin the exact results, so any change in the arithmetic that alters them
 * fails here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "libs/GCL/GRandom.h"

namespace {

std::vector<std::uint32_t> Sequence(const GRandom& r, std::uint32_t bound, std::uint32_t count)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < count; ++i)
        out.push_back(r.Next(bound, i));
    return out;
}

TEST(GRandomTest, KnownSequences)
{
    EXPECT_EQ(Sequence(GRandom(1), 100, 8), (std::vector<std::uint32_t>{34, 33, 45, 40, 52, 51, 87, 99}));
    EXPECT_EQ(Sequence(GRandom(12345), 100, 8), (std::vector<std::uint32_t>{90, 85, 97, 40, 80, 59, 91, 59}));
    EXPECT_EQ(Sequence(GRandom(12345), 256, 4), (std::vector<std::uint32_t>{150, 5, 89, 52}));
}

TEST(GRandomTest, NumberDependsOnlyOnSeedIndexAndBound)
{
    const GRandom a(987654321);
    const GRandom b(987654321);
    // Asked in another order, from another object: the same numbers.
    std::vector<std::uint32_t> forward, backward(64);
    for (std::uint32_t i = 0; i < 64; ++i)
        forward.push_back(a.Next(1000, i * 7919u));
    // The condition tests i and then lowers it, so the body runs from 63 down to 0 without an
    // unsigned i wrapping inside it.
    for (std::uint32_t i = 64; i-- > 0;)
        backward[i] = b.Next(1000, i * 7919u);
    EXPECT_EQ(forward, backward);
    for (std::uint32_t i = 0; i < 64; ++i)
        EXPECT_LT(forward[i], 1000u);
    // Large indexes (the signed step of the hash) stay reproducible as well.
    EXPECT_EQ(a.Next(1u << 31, 0xFFFFFFFFu), b.Next(1u << 31, 0xFFFFFFFFu));
    EXPECT_EQ(a.Next(1u << 31, 0x80000000u), b.Next(1u << 31, 0x80000000u));
}

TEST(GRandomTest, ZeroSeedOnlyReplacedByConstructor)
{
    // The constructor swaps a zero seed for one from 1 to 2147483646, while SetSeed below stores
    // zero as it is.
    const GRandom fromZero(0);
    EXPECT_NE(fromZero.GetSeed(), 0u);
    EXPECT_LT(fromZero.GetSeed(), 2147483647u);

    GRandom r(12345);
    r.SetSeed(0);
    EXPECT_EQ(r.GetSeed(), 0u);
    r.SetSeed(1);
    EXPECT_EQ(Sequence(r, 100, 3), (std::vector<std::uint32_t>{34, 33, 45}));
}

TEST(GRandomTest, ZeroBoundGivesZero)
{
    EXPECT_EQ(GRandom(1).Next(0, 5), 0u);
    // Zero is the only number below a bound of 1; a bound of 0 has none below it and gives zero
    // too.
    EXPECT_EQ(GRandom(1).Next(1, 5), 0u);
}

} // namespace
