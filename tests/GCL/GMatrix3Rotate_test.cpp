/*
 * Checks that turns by a multiple of a quarter give matrix entries of exactly 0, 1 or -1, so
 * whole-pixel points stay whole, while other angles keep the plain cosine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "libs/GCL/GMatrix3.h"
#include "libs/GCL/GeoP2D.h"

namespace {

TEST(GMatrix3RotateTest, QuarterAndHalfTurnsUseExactEntries)
{
    const double pi = std::numbers::pi;
    struct Case {
        double angle;
        double c, s;
    };
    const Case cases[] = {{pi / 2, 0, 1}, {-pi / 2, 0, -1}, {pi, -1, 0}, {-pi, -1, 0},
                          {3 * pi / 2, 0, -1}, {2 * pi, 1, 0}, {5 * pi / 2, 0, 1}, {0, 1, 0}};
    for (const Case& c : cases) {
        GMatrix3 m;
        m.Rotate(c.angle);
        EXPECT_EQ(m.m[0], c.c) << c.angle;
        EXPECT_EQ(m.m[1], -c.s) << c.angle;
        EXPECT_EQ(m.m[3], c.s) << c.angle;
        EXPECT_EQ(m.m[4], c.c) << c.angle;
    }
    // A whole-pixel point turned about a whole-pixel centre and back lands where it was.
    GMatrix3 there;
    // (10, 7) moves to (-40, -23), turns to (23, -40) and ends at (53, 10), compared without a
    // tolerance.
    there.Translate(-50, -30);
    there.Rotate(pi / 2);
    there.Translate(30, 50);
    const P2D p = there.Transform(P2D(10, 7));
    EXPECT_EQ(p.x, 30 - (7 - 30));
    EXPECT_EQ(p.y, 50 + (10 - 50));
    // Other angles are not rounded.
    GMatrix3 slight;
    slight.Rotate(pi / 2 + 1e-6);
    EXPECT_EQ(slight.m[0], std::cos(pi / 2 + 1e-6));
}

} // namespace
