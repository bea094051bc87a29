/*
 * Checks how a square 8-bit mask is read at a position in its scaled version. Enlarging blends
 * four neighbouring bytes, shrinking averages a box of them, and the last test covers boxes that
 * start past the mask's end.
 */
#include "document/SampleScaledMask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SampleScaledMask, ReadsAsTheScaleFactorSays)
{
    const std::uint8_t checker[] = {0, 255, 255, 0};
    const std::uint8_t full[] = {255, 255, 255, 255};
    const std::vector<std::uint8_t> ramp = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
    // The enlarged cases divide the position by the factor: x = 1 at 2.0 reads at 0.5, halfway
    // between 0 and 255, and 127.5 is truncated to 127.
    const struct {
        const char* what;
        const std::uint8_t* mask;
        int n;
        double scale;
        int x;
        int y;
        int expected;
    } cases[] = {
        {"factor 1 reads the byte", ramp.data(), 4, 1.0, 3, 2, 110},
        {"enlarged checker between two bytes", checker, 2, 2.0, 1, 0, 127},
        {"enlarged on a source pixel", checker, 2, 2.0, 2, 0, 255},
        {"enlarged past the last column stays on it", checker, 2, 2.0, 3, 1, 127},
        {"weights truncated apart: 113 + 56 + 56 + 28 of 256", full, 2, 3.0, 1, 1, 252},
        {"halved averages a 2 x 2 box", ramp.data(), 4, 0.5, 1, 1, (100 + 110 + 140 + 150) / 4},
        {"halved top-left box", ramp.data(), 4, 0.5, 0, 0, (0 + 10 + 40 + 50) / 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleScaledMask(c.x, c.y, c.scale, c.mask, c.n), c.expected) << c.what;
}

TEST(SampleScaledMask, AnEmptyBoxReadsTheLastByteOfItsRowOrColumn)
{
    // Side 7 at 0.3: column 2 gives the box 7..7, which holds no byte.
    std::vector<std::uint8_t> mask(49);
    // Each byte holds its own index, so a result tells which bytes were read: 48 is row 6, column
    // 6.
    for (int i = 0; i < 49; ++i)
        mask[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // Column 6 with the rows 0..2 of the first box row, and the reverse.
    EXPECT_EQ(SampleScaledMask(2, 0, 0.3, mask.data(), 7), (6 + 13 + 20) / 3);
    EXPECT_EQ(SampleScaledMask(0, 2, 0.3, mask.data(), 7), (42 + 43 + 44) / 3);
    EXPECT_EQ(SampleScaledMask(2, 2, 0.3, mask.data(), 7), 48);
}

} // namespace
