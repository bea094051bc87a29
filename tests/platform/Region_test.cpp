// Regions: combination, queries, offsets, polygons and painting.
#include "tests/platform/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks GDI regions by working out which pixels belong to small shapes and asking the library the
// same question. One test combines two overlapping squares in each mode, others move, measure and
// hit-test rectangles, ellipses and a star, and the last paints through regions and reads the
// canvas back. Each test creates its own region handles and deletes them at the end, so no state
// passes between tests. Coordinates are half-open throughout: left and top belong to a region,
// right and bottom do not.
TEST(Region, CombineModes)
{
    struct Case {
        const char* name;
        int mode;
        int kind;
        std::vector<POINT> inside, outside;
    };
    // a = [0,4) x [0,4), b = [2,6) x [2,6)
    const std::vector<Case> cases = {
        {"and", RGN_AND, SIMPLEREGION, {{2, 2}, {3, 3}}, {{1, 1}, {4, 4}}},
        {"or", RGN_OR, COMPLEXREGION, {{0, 0}, {5, 5}, {3, 3}}, {{5, 0}, {0, 5}}},
        {"xor", RGN_XOR, COMPLEXREGION, {{0, 0}, {5, 5}}, {{2, 2}, {3, 3}}},
        {"diff", RGN_DIFF, COMPLEXREGION, {{0, 0}, {3, 1}}, {{2, 2}, {5, 5}}},
        {"copy", RGN_COPY, SIMPLEREGION, {{0, 0}, {3, 3}}, {{4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HRGN a = CreateRectRgn(0, 0, 4, 4);
        HRGN b = CreateRectRgn(2, 2, 6, 6);
        // CombineRgn writes into an existing region, so the destination must be a valid handle
        // beforehand; its empty shape is replaced.
        HRGN d = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind);
        for (POINT p : c.inside)
            EXPECT_TRUE(PtInRegion(d, p.x, p.y)) << p.x << "," << p.y;
        for (POINT p : c.outside)
            EXPECT_FALSE(PtInRegion(d, p.x, p.y)) << p.x << "," << p.y;
        // The destination may be one of the sources.
        EXPECT_EQ(CombineRgn(a, a, b, c.mode), c.kind);
        EXPECT_TRUE(EqualRgn(a, d));
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(d);
    }
    HRGN a = CreateRectRgn(0, 0, 2, 2);
    EXPECT_EQ(CombineRgn(a, a, nullptr, RGN_AND), ERROR);
    EXPECT_EQ(CombineRgn(a, a, a, 99), ERROR);
    // Subtracting a region from itself leaves no pixels. That is a successful result, distinct
    // from the ERROR given for a missing source or an unknown mode.
    EXPECT_EQ(CombineRgn(a, a, a, RGN_DIFF), NULLREGION);
    DeleteObject(a);
}

TEST(Region, BoxesOffsetsAndRectTests)
{
    HRGN r = CreateRectRgn(5, 6, 1, 2); // corners in either order
    RECT box{};
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 6);
    EXPECT_FALSE(PtInRegion(r, 5, 6)); // right and bottom edges excluded
    // The box (1,2)-(5,6) becomes (11,0)-(15,4). A rectangle starting at x = 15 therefore only
    // touches it, while one starting at (14,3) shares that pixel.
    EXPECT_EQ(OffsetRgn(r, 10, -2), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(r, 11, 0));
    RECT touching{15, 0, 20, 4};
    RECT overlapping{14, 3, 20, 9};
    EXPECT_FALSE(RectInRegion(r, &touching));
    EXPECT_TRUE(RectInRegion(r, &overlapping));
    HRGN empty = CreateRectRgn(3, 3, 3, 9);
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    DeleteObject(r);
    DeleteObject(empty);
}

TEST(Region, EllipsesAndPolygons)
{
    HRGN e = CreateEllipticRgn(0, 0, 10, 10);
    EXPECT_TRUE(PtInRegion(e, 5, 5));
    EXPECT_FALSE(PtInRegion(e, 0, 0));
    EXPECT_FALSE(PtInRegion(e, 9, 9));
    const POINT star[5] = {{0, 4}, {10, 4}, {2, 10}, {5, 0}, {8, 10}};
    HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE);
    // The outline crosses itself and goes round (5,6) twice in the same direction. Two is nonzero,
    // so winding fills the point; two is even, so alternate leaves it out.
    HRGN wind = CreatePolygonRgn(star, 5, WINDING);
    EXPECT_FALSE(PtInRegion(alt, 5, 6)); // the centre of a star is a hole with alternate filling
    EXPECT_TRUE(PtInRegion(wind, 5, 6));
    EXPECT_EQ(CreatePolygonRgn(star, 5, 7), nullptr);
    DeleteObject(e);
    DeleteObject(alt);
    DeleteObject(wind);
}

TEST(Region, FillAndFrameRegionPaintOnlyTheirPixels)
{
    GdiCanvas c(8, 8, 0xFF000000u);
    HRGN a = CreateRectRgn(1, 1, 3, 3);
    HRGN b = CreateRectRgn(4, 4, 7, 7);
    CombineRgn(a, a, b, RGN_OR);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    ASSERT_TRUE(FillRgn(c.dc, a, white));
    int count = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            count += c.at(x, y) == 0xFFFFFFFFu;
    // The squares do not overlap, so their areas simply add up: 2 x 2 and 3 x 3 pixels.
    EXPECT_EQ(count, 4 + 9);

    GdiCanvas d(8, 8, 0xFF000000u);
    // b covers pixels 4 to 6 both ways, so a frame one pixel thick leaves only (5,5) unpainted.
    ASSERT_TRUE(FrameRgn(d.dc, b, white, 1, 1));
    EXPECT_EQ(d.at(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(d.at(6, 5), 0xFFFFFFFFu);
    EXPECT_EQ(d.at(5, 5), 0xFF000000u); // the middle stays
    EXPECT_EQ(d.at(7, 7), 0xFF000000u);

    // A region selected as clip limits drawing; SelectObject answers its kind.
    GdiCanvas e(8, 8, 0xFF000000u);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(SelectObject(e.dc, b)), SIMPLEREGION);
    RECT all{0, 0, 8, 8};
    FillRect(e.dc, &all, white);
    EXPECT_EQ(e.at(3, 3), 0xFF000000u);
    EXPECT_EQ(e.at(5, 5), 0xFFFFFFFFu);
    DeleteObject(a);
    DeleteObject(b); // the DC keeps its own copy of the clip
    // Painting black after the region is deleted shows the clip still works: (5,5) was white and
    // must change.
    FillRect(e.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(e.at(5, 5), 0xFF000000u);
    EXPECT_EQ(e.at(3, 3), 0xFF000000u);
}

} // namespace
