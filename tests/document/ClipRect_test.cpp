/*
 * Pins the arithmetic and the stored form of a clip rectangle: what counts as empty, how two
 * rectangles unite, and how four edges travel through a memory stream. Emptiness depends on equal
 * edges, not on their order, and Unite builds on that rule, so inverted rectangles take part in a
 * union. The stream tests cover both a round trip and buffers too short for the 16 bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "document/ClipRect.h"
#include "libs/GCL/GMemStream.h"

namespace {
// One union: a is the receiver and b the argument. The roles are not interchangeable when both are
// empty, since the receiver then takes over the edges of b.
struct UniteCase {
    ClipRect a, b, expected;
};
} // namespace

TEST(ClipRect, DefaultIsAllZeroAndEmpty)
{
    ClipRect r;
    EXPECT_EQ(r, ClipRect(0, 0, 0, 0));
    EXPECT_TRUE(r.IsEmpty());
}

TEST(ClipRect, IsEmptyTestsEqualEdgesOnly)
{
    EXPECT_TRUE(ClipRect(5, 5, 5, 9).IsEmpty());
    EXPECT_TRUE(ClipRect(1, 3, 8, 3).IsEmpty());
    EXPECT_FALSE(ClipRect(10, 0, 5, 8).IsEmpty()); // inverted but not empty
    EXPECT_FALSE(ClipRect(0, 0, 1, 1).IsEmpty());
}

TEST(ClipRect, Unite)
{
    // In the last row the smallest left is 9 and the largest right is 5, so the horizontal pair
    // becomes 0, 0, while top 0 and bottom 8 are in order and stay.
    const std::vector<UniteCase> cases = {
        // Into an empty rectangle: a copy of the other, even an empty one.
        {{}, {5, 5, 5, 9}, {5, 5, 5, 9}},
        {{3, 3, 3, 3}, {5, 5, 10, 10}, {5, 5, 10, 10}},
        {{7, 1, 7, 20}, {}, {}},
        // An empty other leaves a non-empty rectangle as it is.
        {{0, 0, 10, 10}, {5, 5, 5, 9}, {0, 0, 10, 10}},
        // The bounding rectangle of two non-empty ones.
        {{0, 0, 10, 10}, {5, 5, 20, 30}, {0, 0, 20, 30}},
        {{-4, 2, 1, 3}, {10, -8, 11, 0}, {-4, -8, 11, 3}},
        // Inverted rectangles are not empty; an axis whose union comes out inverted becomes 0, 0.
        {{10, 0, 5, 8}, {9, 1, 3, 4}, {0, 0, 0, 8}},
    };
    for (const auto& c : cases) {
        // Unite changes its receiver, so a copy is used and the failure message can still print
        // the original.
        ClipRect r = c.a;
        r.Unite(c.b);
        EXPECT_EQ(r, c.expected) << c.a.left << "," << c.a.top << "," << c.a.right << "," << c.a.bottom
                                 << " with " << c.b.left << "," << c.b.top << "," << c.b.right << ","
                                 << c.b.bottom;
    }
}

TEST(ClipRect, ClearAndGRectConversion)
{
    ClipRect r(1, 2, 3, 4);
    const GRect g = r;
    EXPECT_EQ(g, GRect(1, 2, 3, 4));
    EXPECT_EQ(ClipRect(GRect(5, 6, 7, 8)), ClipRect(5, 6, 7, 8));
    r.Clear();
    EXPECT_EQ(r, ClipRect());
}

TEST(ClipRect, StreamFormIsBigEndian)
{
    // Four bytes longer than a rectangle needs, so the position check shows that writing stops
    // after 16.
    unsigned char buf[20] = {};
    GMemStream out(buf, 20);
    ASSERT_TRUE(ClipRect(1, 2, 3, -2).Write(out));
    EXPECT_EQ(out.Tell(), 16);
    const unsigned char expected[16] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 16), std::vector<unsigned char>(expected, expected + 16));

    GMemStream in(buf, 16);
    ClipRect back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back, ClipRect(1, 2, 3, -2));
}

TEST(ClipRect, ShortStreamFailsAndLeavesTheRectangle)
{
    unsigned char buf[16] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
    // No data, one whole edge, and one byte short of four edges. The nines must survive even where
    // some edges could have been read.
    for (int n : {0, 4, 15}) {
        GMemStream in(buf, n);
        ClipRect r(9, 9, 9, 9);
        EXPECT_FALSE(r.Read(in)) << n;
        EXPECT_EQ(r, ClipRect(9, 9, 9, 9)) << n;
    }
    // Ten bytes hold two edges and half of a third, so the write has to report failure.
    unsigned char small[10] = {};
    GMemStream out(small, 10);
    EXPECT_FALSE(ClipRect(1, 2, 3, 4).Write(out));
}
