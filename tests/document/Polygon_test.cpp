#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "document/Selection.h"

namespace {

std::vector<unsigned char> SamplesPolygon(const Selection& s)
{
    const unsigned char* p = s.GetBits();
    return std::vector<unsigned char>(p, p + static_cast<size_t>(s.GetWidth()) * s.GetHeight());
}

// The scan-line fill as it is defined for points inside the mask: 16.16 edges, an active list
// bubble-sorted by x, a column walk toggling a flag at each crossing, rows advanced with edges
// leaving at ymax, growing by their slope and joining at ymin.
std::vector<unsigned char> ReferencePolygon(std::vector<unsigned char> mask, int w, int h, unsigned char mode,
                                            std::vector<GPoint> pts)
{
    if (mode == 0)
        std::fill(mask.begin(), mask.end(), 0);
    const unsigned char value = mode == 2 ? 0 : 255;
    if (!pts.empty())
        pts.push_back(pts.front());
    if (pts.size() < 2)
        return mask;
    struct E {
        int ymin, ymax, x, slope;
    };
    std::vector<E> edges;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const GPoint a = pts[i], b = pts[i + 1];
        if (a.y == b.y)
            continue;
        const GPoint lo = a.y < b.y ? a : b;
        edges.push_back(E{lo.y, std::max(a.y, b.y), lo.x << 16, ((b.x - a.x) << 16) / (b.y - a.y)});
    }
    int row = h;
    for (const E& e : edges)
        row = std::min(row, e.ymin);
    std::vector<E> active;
    auto sortActive = [&] {
        for (size_t i = 0; i < active.size(); ++i)
            for (size_t j = 0; j + 1 < active.size() - i; ++j)
                if (active[j].x > active[j + 1].x)
                    std::swap(active[j], active[j + 1]);
    };
    for (const E& e : edges)
        if (e.ymin == row)
            active.push_back(e);
    sortActive();
    while (!active.empty() && row < h) {
        bool on = false;
        for (int x = 0; x < w; ++x) {
            for (const E& e : active)
                if ((e.x >> 16) == x)
                    on = !on;
            if (on)
                mask[static_cast<size_t>(row) * w + x] = value;
        }
        ++row;
        for (size_t i = 0; i < active.size();) {
            if (active[i].ymax == row) {
                active[i] = active.back();
                active.pop_back();
            } else {
                ++i;
            }
        }
        for (E& e : active)
            e.x += e.slope;
        for (const E& e : edges)
            if (e.ymin == row)
                active.push_back(e);
        sortActive();
    }
    return mask;
}

TEST(Polygon, RandomPolygonsInsideTheMaskMatchTheScanLineFill)
{
    std::mt19937 gen(7);
    const int w = 73, h = 58;
    for (int round = 0; round < 60; ++round) {
        GVector<GPoint> pts(3 + gen() % 9);
        for (GPoint& p : pts)
            p = GPoint(static_cast<int>(gen() % w), static_cast<int>(gen() % h));
        const unsigned char mode = static_cast<unsigned char>(gen() % 3);
        std::vector<unsigned char> start(static_cast<size_t>(w) * h);
        for (auto& b : start)
            b = gen() % 2 ? 255 : 0;
        Selection sel(GSize(w, h));
        std::memcpy(sel.GetBits(), start.data(), start.size());
        sel.UpdateBounds();
        const GVector<GPoint> copy = pts;
        ASSERT_TRUE(sel.SelectPolygon(mode, pts));
        EXPECT_EQ(pts, copy) << "the caller's points are not changed";
        ASSERT_EQ(SamplesPolygon(sel), ReferencePolygon(start, w, h, mode, pts)) << "round " << round;
        ASSERT_EQ(GRect(sel.GetSelectionBounds()), sel.GetBounds());
    }
}

TEST(Polygon, TriangleCoversRowsFromTopVertexToTheRowBeforeTheBottom)
{
    Selection sel(GSize(40, 40));
    ASSERT_TRUE(sel.SelectPolygon(0, {GPoint(20, 5), GPoint(35, 30), GPoint(5, 30)}));
    // Both edges start on the apex column, so the apex row's span is empty; the rows below run
    // down to the one before the bottom vertex.
    EXPECT_EQ(sel.GetPixel(GPoint(20, 5)), 0);
    EXPECT_EQ(sel.GetPixel(GPoint(19, 6)), 255);
    EXPECT_EQ(sel.GetSelectionBounds().top, 6);
    EXPECT_EQ(sel.GetSelectionBounds().bottom, 30);
    // Spans include the left crossing and exclude the right one: the last row runs 5..34.
    EXPECT_EQ(sel.GetPixel(GPoint(5, 29)), 255);
    EXPECT_EQ(sel.GetPixel(GPoint(4, 29)), 0);
    EXPECT_EQ(sel.GetPixel(GPoint(34, 29)), 0);
}

TEST(Polygon, DegenerateInputSelectsNothing)
{
    Selection sel(GSize(10, 10));
    sel.SelectAll();
    EXPECT_TRUE(sel.SelectPolygon(1, {GPoint(3, 3)}));
    EXPECT_EQ(GRect(sel.GetSelectionBounds()), GRect(0, 0, 10, 10));
    EXPECT_TRUE(sel.SelectPolygon(0, {GPoint(3, 3)}));
    EXPECT_TRUE(sel.IsEmpty());
    EXPECT_TRUE(sel.SelectPolygon(0, {}));
    EXPECT_TRUE(sel.SelectPolygon(0, {GPoint(1, 1), GPoint(8, 1), GPoint(9, 1)}));
    EXPECT_TRUE(sel.IsEmpty());
}

// Points outside the mask: the fill equals the fill of the same polygon on a larger mask that
// holds every point, seen through a window of the mask's size.
TEST(Polygon, PointsOutsideTheMaskAreClipped)
{
    std::mt19937 gen(11);
    const int w = 31, h = 23, margin = 40;
    const int bw = w + 2 * margin, bh = h + 2 * margin;
    for (int round = 0; round < 40; ++round) {
        GVector<GPoint> pts(3 + gen() % 6);
        std::vector<GPoint> big(pts.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            big[i] = GPoint(static_cast<int>(gen() % bw), static_cast<int>(gen() % bh));
            pts[i] = GPoint(big[i].x - margin, big[i].y - margin);
        }
        const std::vector<unsigned char> ref =
            ReferencePolygon(std::vector<unsigned char>(static_cast<size_t>(bw) * bh), bw, bh, 0, big);
        Selection sel(GSize(w, h));
        ASSERT_TRUE(sel.SelectPolygon(0, pts));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(sel.GetPixel(GPoint(x, y)), ref[static_cast<size_t>(y + margin) * bw + x + margin])
                    << "round " << round << " at " << x << "," << y;
    }
}

TEST(Polygon, CoordinatesBeyond32767)
{
    Selection sel(GSize(40000, 4));
    ASSERT_TRUE(sel.SelectPolygon(0, {GPoint(39000, 0), GPoint(39010, 0), GPoint(39010, 3), GPoint(39000, 3)}));
    EXPECT_EQ(GRect(sel.GetSelectionBounds()), GRect(39000, 0, 39010, 3));

    // A long sloped edge far outside the 16.16 range still lands on the right columns.
    Selection tall(GSize(8, 8));
    ASSERT_TRUE(tall.SelectPolygon(0, {GPoint(-100000, -100000), GPoint(100004, -100000), GPoint(100004, 100000),
                                       GPoint(4, 4), GPoint(-100000, 100000)}));
    EXPECT_EQ(tall.GetPixel(GPoint(0, 0)), 255);
    EXPECT_EQ(tall.GetPixel(GPoint(7, 0)), 255);
}

} // namespace
