/*
 * Compares NonZeroBounds with a plain reference that inspects one sample at a time. The widths lie
 * around multiples of eight, and the samples are either packed or the fourth byte of each pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "document/BasePixMap.h"

namespace {

// The bounds taken sample by sample, as the definition says.
GRect Reference(const std::vector<unsigned char>& bytes, const GSize& size, int step, int offset)
{
    // The minimums start too high and the maximums at -1, so maxX stays negative when no sample is
    // set and the result is the empty rectangle. Right and bottom are exclusive: a lone sample at
    // (3, 2) gives (3, 2, 4, 3).
    int minX = size.cx, minY = size.cy, maxX = -1, maxY = -1;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            if (bytes[(std::size_t(y) * size.cx + x) * step + offset]) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    return maxX < 0 ? GRect() : GRect(minX, minY, maxX + 1, maxY + 1);
}

TEST(NonZeroBoundsTest, MatchesTheSampleBySampleBoundsAroundWordEdges)
{
    std::uint32_t state = 7;
    for (int width : {1, 7, 8, 9, 16, 21, 64, 67}) {
        for (int step : {1, 4}) {
            for (int trial = 0; trial < 20; ++trial) {
                const GSize size(width, 5);
                std::vector<unsigned char> bytes(std::size_t(width) * 5 * step, 0);
                // A few single samples, the rest zero (the other bytes of a pixel are noise).
                for (int k = 0; k < trial % 4; ++k) {
                    state = state * 1664525u + 1013904223u;
                    const int x = int(state >> 8) % width, y = int(state >> 20) % 5;
                    // The value runs from 1 to 128, so a chosen sample is never zero by accident.
                    bytes[(std::size_t(y) * width + x) * step + (step == 4 ? 3 : 0)] = 1 + (state & 0x7F);
                }
                if (step == 4)
                    for (std::size_t i = 0; i < bytes.size(); i += 4)
                        bytes[i] = 0xAB;
                const int offset = step == 4 ? 3 : 0;
                // Trials divisible by four set no samples and cover the empty result.
                EXPECT_EQ(NonZeroBounds(bytes.data(), size, step, offset), Reference(bytes, size, step, offset))
                    << "width " << width << " step " << step << " trial " << trial;
            }
        }
    }
}

} // namespace
