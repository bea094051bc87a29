// Scaling through a 64-bit product with halves rounded away from zero, and -1 for a zero divisor
// or a result beyond 32 bits.
#include "platform/win32/WinSystem.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFailsWithMinusOne)
{
    struct Case {
        int number, numerator, denominator, result;
    };
    const Case cases[] = {
        {-12, 600, 72, -100},
        {12, 96, 72, 16},
        {1, 1, 2, 1},     // a half rounds up
        {-1, 1, 2, -1},   // and down below zero
        {1, -1, 2, -1},
        {-1, -1, 2, 1},
        {3, 1, 4, 1},
        {1, 1, 3, 0},
        {5, 1, -2, -3},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // the product needs 64 bits
        {7, 3, 0, -1},                          // zero divisor
        {INT_MAX, 2, 1, -1},                    // overflow
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MIN, -1, 1, -1},                   // 2^31 leaves the range
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

} // namespace
