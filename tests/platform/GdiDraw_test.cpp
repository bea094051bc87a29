// Drawing state and shapes: DC state and its save stack, colours, origins, clipping, object
// selection rules, lines with their end-point rule, rectangles, fills, frames and surface DCs
// (those whose image is made on first use included).
#include "tests/platform/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <vector>

namespace {

// Checks GDI calls by what they leave behind: exact pixels, return values and DC state. Most tests
// draw through the dc of a GdiCanvas and then read single pixels with at() or gather the changed
// ones with Inked, while the surface DC tests draw into a QImage and read that directly. Pixels
// are 0xAARRGGBB but GDI colours are 0x00BBGGRR, so a fill with RGB(255, 0, 0) is compared with
// kRed. Objects that a test deletes are first selected out of their DC, because a selected object
// is not free to go.
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u;

// Compares the whole 32-bit value, so a pixel whose alpha alone changed counts as inked too. The
// background must therefore be the exact fill the canvas was made with. Points come out row by
// row, left to right within a row.
std::vector<QPoint> Inked(GdiCanvas& c, std::uint32_t background)
{
    std::vector<QPoint> out;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (c.at(x, y) != background)
                out.emplace_back(x, y);
    return out;
}

TEST(GdiDraw, ColoursKeepLow24BitsAndStateIsSavedAndRestored)
{
    GdiCanvas c(1, 1);
    // A colour has only three bytes of blue, green and red, so the top byte is expected to be
    // dropped: 0xFF123456 reads back as 0x00123456.
    SetTextColor(c.dc, 0xFF123456u);
    EXPECT_EQ(GetTextColor(c.dc), 0x00123456u);
    SetBkColor(c.dc, 0x01ABCDEFu);
    EXPECT_EQ(GetBkColor(c.dc), 0x00ABCDEFu);
    // SetBkMode answers the mode it replaces, which also shows that a new DC starts out OPAQUE. An
    // unknown mode such as 99 is refused with 0.
    EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(c.dc, 99), 0);

    // Level 1 is saved before the origin moves and level 2 after it, so the two restores below can
    // be told apart by text colour and by origin.
    const int level1 = SaveDC(c.dc);
    SetTextColor(c.dc, RGB(1, 1, 1));
    SetViewportOrgEx(c.dc, 5, 6, nullptr);
    const int level2 = SaveDC(c.dc);
    EXPECT_EQ(level2, level1 + 1);
    SetTextColor(c.dc, RGB(2, 2, 2));
    // A negative level counts back from the top of the stack, so -1 undoes just the latest save
    // and brings back RGB(1, 1, 1).
    ASSERT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetTextColor(c.dc), RGB(1, 1, 1));
    // A positive level names a save by the number SaveDC gave. The state returns to what it was at
    // that save, before the origin became (5, 6), which is why org.x is 0 again.
    ASSERT_TRUE(RestoreDC(c.dc, level1));
    EXPECT_EQ(GetTextColor(c.dc), 0x00123456u);
    POINT org{};
    GetViewportOrgEx(c.dc, &org);
    EXPECT_EQ(org.x, 0);
    EXPECT_FALSE(RestoreDC(c.dc, level1)); // that level is gone
    // Restoring level 1 also took it off the stack, so there is nothing left for a relative
    // restore to find.
    EXPECT_FALSE(RestoreDC(c.dc, -1));
}

TEST(GdiDraw, LinesLeaveOutTheirEndPoint)
{
    struct Case {
        const char* name;
        POINT from, to;
        // Listed in drawing order, starting at `from` and without `to`. A line from a point to
        // itself therefore has no pixels.
        std::vector<QPoint> pixels;
    };
    const std::vector<Case> cases = {
        {"right", {1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"left", {5, 2}, {2, 2}, {{5, 2}, {4, 2}, {3, 2}}},
        {"down", {0, 0}, {0, 3}, {{0, 0}, {0, 1}, {0, 2}}},
        {"diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {"anti-diagonal up", {3, 3}, {0, 0}, {{3, 3}, {2, 2}, {1, 1}}},
        {"single point", {2, 2}, {2, 2}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GdiCanvas c(8, 8, kBlack);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        HGDIOBJ old = SelectObject(c.dc, pen);
        // LineTo starts at the current position, which MoveToEx has to set for each case.
        MoveToEx(c.dc, k.from.x, k.from.y, nullptr);
        ASSERT_TRUE(LineTo(c.dc, k.to.x, k.to.y));
        POINT cp{};
        GetCurrentPositionEx(c.dc, &cp);
        // The position moves to the end point although that pixel is not drawn. This lets a chain
        // of LineTo calls draw each joint once, as the start of the next line.
        EXPECT_EQ(cp.x, k.to.x);
        std::vector<QPoint> got = Inked(c, kBlack);
        std::vector<QPoint> want = k.pixels;
        // The wanted pixels follow the direction of the line while Inked scans by rows, so both
        // lists are put in row order before they are compared. The "left" case, for one, is listed
        // from x = 5 down to 3.
        auto less = [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); };
        std::sort(got.begin(), got.end(), less);
        std::sort(want.begin(), want.end(), less);
        EXPECT_EQ(got, want);
        SelectObject(c.dc, old);
        DeleteObject(pen);
    }
}

TEST(GdiDraw, XorPenDrawnTwiceRestores)
{
    GdiCanvas c(6, 1, 0xFF336699u);
    SelectObject(c.dc, GetStockObject(WHITE_PEN));
    // The white pen flips every colour bit: 0x336699 ^ 0xFFFFFF = 0xCC9966, and a second pass
    // gives 0x336699 back. Alpha is expected to stay 0xFF both times.
    SetROP2(c.dc, R2_XORPEN);
    for (int i = 0; i < 2; ++i) {
        MoveToEx(c.dc, 0, 0, nullptr);
        // The end x of 6 is one past the canvas, since the end point is left out; the line covers
        // columns 0 to 5, the full row.
        LineTo(c.dc, 6, 0);
        EXPECT_EQ(c.at(2, 0), i == 0 ? 0xFFCC9966u : 0xFF336699u);
    }
}

TEST(GdiDraw, RectangleOutlineFillAndNullPen)
{
    GdiCanvas c(6, 6, kBlack);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(c.dc, red);
    SelectObject(c.dc, GetStockObject(WHITE_PEN));
    // The box takes in pixels 1 to 4 on each axis. The pen draws columns and rows 1 and 4, which
    // leaves 2 and 3 for the brush.
    ASSERT_TRUE(Rectangle(c.dc, 1, 1, 5, 5));
    EXPECT_EQ(c.at(1, 1), kWhite);
    EXPECT_EQ(c.at(4, 4), kWhite); // right and bottom edges at right - 1, bottom - 1
    EXPECT_EQ(c.at(2, 2), kRed);
    EXPECT_EQ(c.at(3, 3), kRed);
    EXPECT_EQ(c.at(5, 5), kBlack);
    EXPECT_EQ(c.at(0, 0), kBlack);

    // With no pen the filled area loses its last column and row.
    GdiCanvas d(6, 6, kBlack);
    SelectObject(d.dc, red);
    SelectObject(d.dc, GetStockObject(NULL_PEN));
    Rectangle(d.dc, 1, 1, 5, 5);
    EXPECT_EQ(d.at(1, 1), kRed);
    EXPECT_EQ(d.at(3, 3), kRed);
    EXPECT_EQ(d.at(4, 4), kBlack);
    EXPECT_EQ(d.at(4, 1), kBlack);
    // The red brush is selected into both canvases, so both must let go of it before DeleteObject
    // is expected to succeed.
    SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(c.dc, oldBrush);
    EXPECT_TRUE(DeleteObject(red));
}

TEST(GdiDraw, EllipseAndPolygonStayInsideTheirBox)
{
    GdiCanvas c(20, 20, kBlack);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(c.dc, GetStockObject(WHITE_PEN));
    ASSERT_TRUE(Ellipse(c.dc, 4, 5, 14, 15));
    auto ink = Inked(c, kBlack);
    ASSERT_FALSE(ink.empty());
    for (QPoint p : ink) {
        EXPECT_GE(p.x(), 4);
        EXPECT_LT(p.x(), 14);
        EXPECT_GE(p.y(), 5);
        EXPECT_LT(p.y(), 15);
    }
    EXPECT_EQ(c.at(9, 10), kWhite);
    EXPECT_EQ(c.at(4, 5), kBlack); // the corners of the box are outside the ellipse
    // No antialiasing: only the two colours.
    for (QPoint p : ink)
        EXPECT_EQ(c.at(p.x(), p.y()), kWhite);

    GdiCanvas d(20, 20, kBlack);
    SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(d.dc, GetStockObject(NULL_PEN));
    // The slanted side is the line x + y = 14. Point (4, 4) sums to 8 and lies inside, (11, 11)
    // sums to 22 and lies outside.
    const POINT tri[3] = {{2, 2}, {12, 2}, {2, 12}};
    ASSERT_TRUE(Polygon(d.dc, tri, 3));
    EXPECT_EQ(d.at(4, 4), kWhite);
    EXPECT_EQ(d.at(11, 11), kBlack);
    for (QPoint p : Inked(d, kBlack)) {
        EXPECT_GE(p.x(), 2);
        EXPECT_LE(p.x(), 12);
        EXPECT_GE(p.y(), 2);
    }
}

TEST(GdiDraw, OriginsAndClipping)
{
    GdiCanvas c(10, 10, kBlack);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // Device point = logical point - window origin + viewport origin. Logical (1, 1) becomes 1 - 1
    // + 3 = 3 and 1 - 1 + 2 = 2, and the one-unit rectangle inks a single pixel.
    SetViewportOrgEx(c.dc, 3, 2, nullptr);
    SetWindowOrgEx(c.dc, 1, 1, nullptr);
    RECT r{1, 1, 2, 2}; // device (3, 2)
    FillRect(c.dc, &r, white);
    EXPECT_EQ(c.at(3, 2), kWhite);
    EXPECT_EQ(Inked(c, kBlack).size(), 1u);

    GdiCanvas d(10, 10, kBlack);
    EXPECT_EQ(IntersectClipRect(d.dc, 2, 2, 6, 6), SIMPLEREGION);
    // Cutting 2 x 2 pixels out of the middle of a 4 x 4 clip leaves a ring, which one rectangle
    // cannot describe, hence COMPLEXREGION. The bounding box stays 2 to 6, and the fill below inks
    // 16 - 4 = 12 pixels.
    EXPECT_EQ(ExcludeClipRect(d.dc, 3, 3, 5, 5), COMPLEXREGION);
    RECT box{};
    EXPECT_EQ(GetClipBox(d.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 6);
    RECT all{0, 0, 10, 10};
    FillRect(d.dc, &all, white);
    EXPECT_EQ(d.at(2, 2), kWhite);
    EXPECT_EQ(d.at(3, 3), kBlack); // excluded
    EXPECT_EQ(d.at(6, 6), kBlack); // outside
    EXPECT_EQ(Inked(d, kBlack).size(), 12u);
    // The pixel exists in the canvas, but a read outside the clip region is refused.
    EXPECT_EQ(GetPixel(d.dc, 3, 3), CLR_INVALID);

    // The clip region is in device units: a later origin change does not move it.
    SetViewportOrgEx(d.dc, 1, 0, nullptr);
    EXPECT_TRUE(PtVisible(d.dc, 1, 2));  // device (2, 2)
    EXPECT_FALSE(PtVisible(d.dc, 5, 2)); // device (6, 2)
    // GetClipRgn fills a region that already exists, so an empty one is made first. It answers 1
    // when the DC has a clip region and 0 when it has none, as after SelectClipRgn with null.
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(d.dc, got), 1);
    // The copy is in device units as well: (2, 2) is inside it even though the viewport origin is
    // now (1, 0).
    EXPECT_TRUE(PtInRegion(got, 2, 2));
    SelectClipRgn(d.dc, nullptr);
    EXPECT_EQ(GetClipRgn(d.dc, got), 0);
    DeleteObject(got);
}

TEST(GdiDraw, SelectionRulesForBitmapsAndObjects)
{
    // Everything the inner block creates is also deleted there, so the count at the end must equal
    // this one. An object added to the block without its delete makes the last check fail.
    const int before = lwplatform::GdiObjectCount();
    {
        HDC a = CreateCompatibleDC(nullptr);
        HDC b = CreateCompatibleDC(nullptr);
        // A fresh memory DC holds a monochrome bitmap, so compatible bitmaps are monochrome.
        HBITMAP mono = CreateCompatibleBitmap(a, 4, 4);
        BITMAP bm{};
        GetObjectA(mono, sizeof bm, &bm);
        EXPECT_EQ(bm.bmBitsPixel, 1);
        EXPECT_EQ(GetDeviceCaps(a, BITSPIXEL), 1);
        EXPECT_EQ(GetDeviceCaps(a, LOGPIXELSX), 96);

        HBITMAP colour = CreateBitmap(4, 4, 1, 32, nullptr);
        // `old` is the monochrome bitmap the DC was created with. It has to be selected back
        // before `colour` can be deleted.
        HGDIOBJ old = SelectObject(a, colour);
        EXPECT_EQ(GetObjectType(old), OBJ_BITMAP);
        // A bitmap can be in one DC at a time, so the second DC refuses it with null and keeps
        // what it had.
        EXPECT_EQ(SelectObject(b, colour), nullptr); // already selected into a
        EXPECT_FALSE(DeleteObject(colour));          // selected: stays alive
        EXPECT_EQ(GetDeviceCaps(a, BITSPIXEL), 32);
        SelectObject(a, old);
        EXPECT_TRUE(DeleteObject(colour));
        EXPECT_EQ(GetObjectType(colour), 0u);
        EXPECT_FALSE(DeleteObject(colour)); // a stale handle is refused
        EXPECT_TRUE(DeleteObject(mono));

        // Deleting a stock object reports success but does nothing, so the handle still names a
        // pen afterwards.
        EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))); // stock objects survive
        EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
        HPEN pen = CreatePen(PS_DASH, 3, 0xFF00FF00u);
        LOGPEN lp{};
        ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
        EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
        EXPECT_EQ(lp.lopnWidth.x, 3);
        EXPECT_EQ(lp.lopnColor, 0x0000FF00u);
        DeleteObject(pen);
        DeleteDC(a);
        DeleteDC(b);
    }
    EXPECT_EQ(lwplatform::GdiObjectCount(), before);
}

TEST(GdiDraw, FillFrameInvertFocusAndEdge)
{
    GdiCanvas c(6, 6, kBlack);
    RECT r{1, 1, 5, 5};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    ASSERT_TRUE(FrameRect(c.dc, &r, white));
    EXPECT_EQ(c.at(1, 1), kWhite);
    EXPECT_EQ(c.at(4, 2), kWhite);
    EXPECT_EQ(c.at(2, 2), kBlack);
    // A frame one pixel thick around a 4 x 4 box inks 16 - 4 = 12 pixels.
    EXPECT_EQ(Inked(c, kBlack).size(), 12u);

    // Inversion and the focus frame undo themselves when drawn twice.
    GdiCanvas d(8, 8, 0xFF204060u);
    RECT f{1, 1, 7, 6};
    ASSERT_TRUE(DrawFocusRect(d.dc, &f));
    EXPECT_FALSE(Inked(d, 0xFF204060u).empty());
    DrawFocusRect(d.dc, &f);
    EXPECT_TRUE(Inked(d, 0xFF204060u).empty());
    InvertRect(d.dc, &f);
    // Each colour byte is subtracted from 0xFF: 20, 40, 60 become DF, BF, 9F. Alpha is masked off,
    // so this check says nothing about it.
    EXPECT_EQ(d.at(1, 1) & 0xFFFFFF, 0xDFBF9Fu);
    InvertRect(d.dc, &f);
    EXPECT_TRUE(Inked(d, 0xFF204060u).empty());

    // A system colour index + 1 works as a brush.
    GdiCanvas e(2, 2, kBlack);
    RECT all{0, 0, 2, 2};
    FillRect(e.dc, &all, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(5 + 1))); // COLOR_WINDOW
    EXPECT_NE(e.at(0, 0), kBlack);

    // A sunken edge: dark top-left, light bottom-right, and BF_ADJUST shrinks by two rings.
    GdiCanvas g(10, 10, kBlack);
    RECT er{0, 0, 10, 10};
    // The edge is two pixels thick on every side, so BF_ADJUST turns 0..10 into 2..8 in `er`
    // itself. BF_MIDDLE is not given, which is why the centre stays black.
    ASSERT_TRUE(DrawEdge(g.dc, &er, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    EXPECT_EQ(er.left, 2);
    EXPECT_EQ(er.bottom, 8);
    // Sums the three channels, so that the two sides are compared by brightness without tying the
    // test to particular system colours.
    auto lum = [](std::uint32_t v) { return ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF); };
    EXPECT_LT(lum(g.at(0, 5)), lum(g.at(9, 5)));
    EXPECT_EQ(g.at(5, 5), kBlack);
}

TEST(GdiDraw, PatternAndHatchBrushesFollowTheBrushOrigin)
{
    // 2 x 2 checker pattern: white at (0, 0) and (1, 1).
    HBITMAP pattern = CreateBitmap(2, 2, 1, 32, nullptr);
    {
        // Only two of the four pixels are written; the black ones rely on a bitmap created without
        // bits starting out black. The pattern is selected out again before the brush is made from
        // it.
        HDC p = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(p, pattern);
        SetPixel(p, 0, 0, RGB(255, 255, 255));
        SetPixel(p, 1, 1, RGB(255, 255, 255));
        SelectObject(p, old);
        DeleteDC(p);
    }
    HBRUSH brush = CreatePatternBrush(pattern);
    DeleteObject(pattern); // the brush keeps its own copy
    RECT r{0, 0, 4, 2};
    GdiCanvas a(4, 2);
    FillRect(a.dc, &r, brush);
    EXPECT_EQ(a.at(0, 0), kWhite);
    EXPECT_EQ(a.at(1, 0), kBlack);
    EXPECT_EQ(a.at(2, 0), kWhite);
    EXPECT_EQ(a.at(1, 1), kWhite);
    GdiCanvas b(4, 2);
    // The tile now starts at x = 1, so column x of the canvas shows pattern column (x - 1) mod 2.
    // Column 0 shows pattern column 1, which is black in row 0, and column 1 shows the white one.
    SetBrushOrgEx(b.dc, 1, 0, nullptr);
    FillRect(b.dc, &r, brush);
    EXPECT_EQ(b.at(0, 0), kBlack);
    EXPECT_EQ(b.at(1, 0), kWhite);
    DeleteObject(brush);

    // A hatch shows the background colour in its gaps unless the mode is transparent.
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(255, 0, 0));
    RECT h8{0, 0, 8, 8};
    GdiCanvas c(8, 8);
    SetBkColor(c.dc, RGB(0, 0, 255));
    FillRect(c.dc, &h8, hatch);
    // The hatch repeats every 8 rows and its line is expected in row 7, so row 3 is a gap in both
    // canvases.
    EXPECT_EQ(c.at(3, 7), kRed);
    EXPECT_EQ(c.at(3, 3), 0xFF0000FFu);
    GdiCanvas d(8, 8);
    SetBkMode(d.dc, TRANSPARENT);
    FillRect(d.dc, &h8, hatch);
    EXPECT_EQ(d.at(3, 7), kRed);
    EXPECT_EQ(d.at(3, 3), kBlack);
    DeleteObject(hatch);
}

// Solid fills store several pixels a step: every width and start (the step's rest included)
// covers exactly its rectangle, and a clip of two pieces exactly those pieces.
TEST(GdiDraw, SolidFillsCoverExactlyTheirRectangle)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    for (int left = 0; left < 4; ++left) {
        // Four starts times eleven widths vary both the alignment of the first pixel and the count
        // left over after the last full step. The furthest right edge is 3 + 11 = 14 on a canvas
        // 17 wide, and rows 0 and 2 stay unfilled, so writing too far in any direction shows up.
        for (int width = 1; width <= 11; ++width) {
            GdiCanvas c(17, 3);
            const RECT r{left, 1, left + width, 2};
            FillRect(c.dc, &r, red);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const bool inside = y == 1 && x >= left && x < left + width;
                    ASSERT_EQ(c.at(x, y), inside ? kRed : kBlack) << "left " << left << " width " << width << " at " << x << "," << y;
                }
        }
    }
    GdiCanvas d(16, 2);
    HRGN clip = CreateRectRgn(1, 0, 6, 2);
    // The second piece lies in row 1 alone, so row 0 has one span to fill and row 1 has two, with
    // columns 6 to 8 left black between them.
    HRGN second = CreateRectRgn(9, 1, 16, 2);
    CombineRgn(clip, clip, second, RGN_OR);
    // The DC takes a copy of the region, so `clip` stays the test's own and is deleted below.
    SelectClipRgn(d.dc, clip);
    const RECT all{0, 0, 16, 2};
    FillRect(d.dc, &all, red);
    for (int y = 0; y < d.h; ++y)
        for (int x = 0; x < d.w; ++x) {
            const bool inside = (x >= 1 && x < 6) || (y == 1 && x >= 9);
            ASSERT_EQ(d.at(x, y), inside ? kRed : kBlack) << x << "," << y;
        }
    DeleteObject(second);
    DeleteObject(clip);
    DeleteObject(red);
}

TEST(GdiDraw, SurfaceDCDrawsAtOriginInsideItsClip)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(kBlack);
    // The clip region is relative to the origin: 0..4 placed at (2, 3) covers image columns 2 to 5
    // and rows 3 to 6, 16 pixels in all. GetClipBox answers in the DC's own coordinates, so its
    // right side is 4, not 6.
    HDC dc = lwplatform::CreateSurfaceDC(&image, POINT{2, 3}, QRegion(0, 0, 4, 4));
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(lwplatform::ImageOfDC(dc), &image);
    RECT all{-5, -5, 20, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    int inked = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (image.pixel(x, y) == kWhite) {
                ++inked;
                EXPECT_TRUE(x >= 2 && x < 6 && y >= 3 && y < 7) << x << "," << y;
            }
    EXPECT_EQ(inked, 16);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(SelectObject(dc, CreateBitmap(1, 1, 1, 32, nullptr)), nullptr); // no bitmaps in a surface DC
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(lwplatform::CreateSurfaceDC(nullptr, POINT{0, 0}, QRegion()), nullptr);
}

// A surface DC whose image is made on first use: questions and text measurement leave it unmade,
// the first drawing makes it once; a DC with no area to draw on (a hidden window's) draws nothing
// without it, and a read from it makes it.
TEST(GdiDraw, ALazySurfaceDCMakesItsImageOnlyForPixels)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(kBlack);
    int made = 0;
    // The maker captures `made` and `image` by reference, so both must outlive the DC. Counting
    // its calls shows which GDI functions really need pixels.
    HDC dc = lwplatform::CreateLazySurfaceDC([&] { ++made; return &image; }, POINT{2, 3}, QRegion(0, 0, 4, 4));
    ASSERT_NE(dc, nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "Brush", 5, &extent));
    EXPECT_GT(extent.cx, 0);
    TEXTMETRICA metrics{};
    EXPECT_TRUE(GetTextMetricsA(dc, &metrics));
    // DT_CALCRECT only measures and writes the size into the rectangle, so DrawTextA needs no
    // image here.
    RECT calc{0, 0, 40, 0};
    EXPECT_GT(DrawTextA(dc, "two words", -1, &calc, DT_CALCRECT | DT_WORDBREAK), 0);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_DC));
    HBITMAP bitmap = CreateBitmap(1, 1, 1, 32, nullptr);
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr); // still no bitmaps in a surface DC
    DeleteObject(bitmap);
    EXPECT_EQ(made, 0);

    RECT all{-5, -5, 20, 20};
    EXPECT_NE(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
    EXPECT_EQ(made, 1);
    int inked = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (image.pixel(x, y) == kWhite) {
                ++inked;
                EXPECT_TRUE(x >= 2 && x < 6 && y >= 3 && y < 7) << x << "," << y;
            }
    EXPECT_EQ(inked, 16);
    // Logical (0, 0) is image pixel (2, 3). This red pixel stays in the image and is what the copy
    // from the hidden DC finds further down.
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
    EXPECT_EQ(image.pixel(2, 3), kRed);
    EXPECT_EQ(lwplatform::ImageOfDC(dc), &image);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(DeleteDC(dc));

    int hiddenMade = 0;
    // An empty region means there is nowhere to draw. The fill still reports success and GetPixel
    // is refused by the clip, both without calling the maker.
    HDC hidden = lwplatform::CreateLazySurfaceDC([&] { ++hiddenMade; return &image; }, POINT{0, 0}, QRegion());
    ASSERT_NE(hidden, nullptr);
    EXPECT_NE(FillRect(hidden, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(GetPixel(hidden, 3, 3), CLR_INVALID);
    RECT box{};
    EXPECT_EQ(GetClipBox(hidden, &box), NULLREGION);
    EXPECT_EQ(hiddenMade, 0);
    GdiCanvas copy(2, 2, kBlack);
    // As the source of a copy the DC is not held back by its empty clip, so the image has to be
    // made now. Its origin is (0, 0), so the copy starts at image pixel (2, 3), the red one, and
    // (3, 4) gives the white at (1, 1).
    EXPECT_TRUE(BitBlt(copy.dc, 0, 0, 2, 2, hidden, 2, 3, SRCCOPY));
    EXPECT_EQ(hiddenMade, 1);
    EXPECT_EQ(copy.at(0, 0), kRed);
    EXPECT_EQ(copy.at(1, 1), kWhite);
    EXPECT_TRUE(DeleteDC(hidden));

    // A maker that gives no image leaves a DC that draws and reads nothing.
    int noneMade = 0;
    HDC none = lwplatform::CreateLazySurfaceDC([&]() -> QImage* { ++noneMade; return nullptr; }, POINT{0, 0},
                                               QRegion(0, 0, 4, 4));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(SetPixel(none, 1, 1, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(GetPixel(none, 1, 1), CLR_INVALID);
    EXPECT_EQ(lwplatform::ImageOfDC(none), nullptr);
    // Three calls needed the image, yet the maker ran once: a null result is remembered and not
    // asked for again.
    EXPECT_EQ(noneMade, 1);
    EXPECT_TRUE(DeleteDC(none));
    EXPECT_EQ(lwplatform::CreateLazySurfaceDC(nullptr, POINT{0, 0}, QRegion()), nullptr);
}

} // namespace
