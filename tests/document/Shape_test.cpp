/*
 * Checks that a default Shape sits at (0, 0), that ShapeRect returns the position and size it was
 * given, and that it can be owned through Shape.
 */
#include <gtest/gtest.h>

#include <memory>

#include "document/Shape.h"

namespace {

TEST(Shape, PositionAndSize)
{
    const Shape s;
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    const ShapeRect r(GPoint(3, 4), GSize(10, 20));
    EXPECT_EQ(r.GetPosition(), GPoint(3, 4));
    EXPECT_EQ(r.GetSize(), GSize(10, 20));
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.height, 20);
    // Deleted through the base.
    std::unique_ptr<Shape> owned = std::make_unique<ShapeRect>(GPoint(-1, -2), GSize(0, 0));
    EXPECT_EQ(owned->y, -2);
}

} // namespace
