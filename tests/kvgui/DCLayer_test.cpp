// Memory-DC layers and placement drawing, checked pixel by pixel against references written from
// the drawing rules on generated pictures.
#include "kvgui/Skin/KVBlendBytes.h"
#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVSkinExtent.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>


#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Draws generated pictures into memory bitmaps through the tiling, nine-part, layer and blend
// functions and compares the outcome with colour functions written beside each test. Surface
// serves as source and as destination; Pattern and Skin colour the source so that a wrong tile
// offset or a misplaced corner shows up as a wrong colour. Cases that depend on a platform switch
// set the switch first, then construct a CKVGUIUtils, and only then draw. PlacementTest puts the
// switches back after each test. The last test leaves GDI out and holds each byte-blend path
// against the float formula.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kBack = RGB(1, 2, 3);

// A 32-bit top-down DIB section selected into a memory DC.
class Surface {
public:
    Surface(int width, int height, COLORREF fill = kBack) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        // 40 is the size in bytes of BITMAPINFOHEADER, which tells GDI the version of the header.
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        // The negative height puts row 0 at the top. With 32 bits per pixel the rows carry no
        // padding either, so pixel (x, y) is simply m_bits[y * m_width + x].
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        Fill([&](int, int) { return fill; });
    }
    ~Surface()
    {
        // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the
        // DC first gets its original bitmap back, then the section is freed, then the DC.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Writes straight into the section's memory without any GDI drawing, so a source picture does
    // not depend on the functions under test.
    void Fill(const std::function<COLORREF(int, int)>& colour)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const COLORREF c = colour(x, y);
                // A COLORREF keeps red in its lowest byte, a 32-bit DIB pixel keeps blue there, so
                // the channels are swapped by hand: RGB(1, 2, 3) is 0x00030201 as a COLORREF and
                // is stored as 0xFF010203.
                m_bits[y * m_width + x] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            }
    }
    COLORREF At(int x, int y) const
    {
        const std::uint32_t p = m_bits[y * m_width + x];
        // Undoes the swap made in Fill and drops the top byte, so whatever a drawing leaves in
        // that byte cannot cause a mismatch.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // The first pixel that differs from the reference, as text; empty when all agree.
    std::string Mismatch(const std::function<COLORREF(int, int)>& expected) const
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) != expected(x, y))
                    return "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return {};
    }
    HDC dc() const { return m_dc; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    // The bitmap the DC was created with, kept only so that the destructor can select it back.
    HGDIOBJ m_old = nullptr;
    // Points into memory owned by m_bitmap and is valid only until that bitmap is deleted.
    std::uint32_t* m_bits = nullptr;
};

// A colour unique to each source pixel.
COLORREF Pattern(int x, int y)
{
    // Red carries the column and green the row. The bytes do not wrap up to x = 35 (255) and y =
    // 26 (254), which is ample for the sources used here.
    return RGB(10 + x * 7, 20 + y * 9, 100);
}

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lwplatform::EnsureGuiApplication()); }
    // Runs even when an ASSERT leaves the test body early, so a switch turned by one test cannot
    // change the paths taken by the next.
    void TearDown() override
    {
        lwplatform::SetOptionalFunctionAvailable("AlphaBlend", true);
        lwplatform::SetOptionalFunctionAvailable("TransparentBlt", true);
        lwplatform::SetVersionInfoForTesting(nullptr);
        lwplatform::SetSixteenBitScreenForTesting(false);
    }
};

TEST_F(PlacementTest, TiledPartsRepeatClipAndKeepTheRest)
{
    struct Case {
        DWORD kind;
        RECT dest;
        std::function<COLORREF(int, int)> expected;
    };
    const RECT inside{2, 3, 27, 18}; // 25 x 15 at (2, 3)
    // Right and bottom are exclusive, as in GDI: columns 2 to 26 and rows 3 to 17 are inside.
    auto in = [&](int x, int y) { return x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom; };
    // Tiles are counted from the destination's corner, not from the surface's: pixel (12, 13) is
    // 10 columns and 10 rows into the part and shows Pattern(0, 0) again. With TILEX alone only
    // one row of tiles is drawn, so rows 13 to 17 keep the background. NOSTRETCH and SPARE both
    // give one unscaled copy here.
    const Case cases[] = {
        {KVDIB_IMG_TILEX | KVDIB_IMG_TILEY, inside,
         [&](int x, int y) { return in(x, y) ? Pattern((x - 2) % 10, (y - 3) % 10) : kBack; }},
        {KVDIB_IMG_TILEX, inside,
         [&](int x, int y) { return in(x, y) && y - 3 < 10 ? Pattern((x - 2) % 10, y - 3) : kBack; }},
        {KVDIB_IMG_NOSTRETCH, inside,
         [&](int x, int y) { return in(x, y) && x - 2 < 10 && y - 3 < 10 ? Pattern(x - 2, y - 3) : kBack; }},
        {KVDIB_IMG_SPARE, inside,
         [&](int x, int y) { return in(x, y) && x - 2 < 10 && y - 3 < 10 ? Pattern(x - 2, y - 3) : kBack; }},
        // A destination smaller than the source shows the source's top-left corner.
        {KVDIB_IMG_NOSTRETCH, RECT{0, 0, 4, 3},
         [&](int x, int y) { return x < 4 && y < 3 ? Pattern(x, y) : kBack; }},
    };
    Surface source(10, 10);
    source.Fill(Pattern);
    for (const Case& c : cases) {
        // A new destination for each case, since the pixels expected to stay untouched are
        // recognised by kBack.
        Surface dest(30, 20);
        EXPECT_TRUE(DrawTiledPart(dest.dc(), c.dest, source.dc(), RECT{0, 0, 10, 10}, c.kind, SRCCOPY));
        EXPECT_EQ(dest.Mismatch(c.expected), "") << "kind " << c.kind;
    }
    Surface dest(30, 20);
    // Nothing to draw answers false: first a destination of zero width, then a source rectangle
    // that begins at column 20 of a 10-pixel bitmap.
    EXPECT_FALSE(DrawTiledPart(dest.dc(), RECT{0, 0, 0, 5}, source.dc(), RECT{0, 0, 10, 10}, 0, SRCCOPY));
    EXPECT_FALSE(DrawTiledPart(dest.dc(), RECT{0, 0, 5, 5}, source.dc(), RECT{20, 0, 30, 10}, 0, SRCCOPY));
}

TEST_F(PlacementTest, HugePartsFromSkinsStayBoundedAndEqualAnUnclippedDrawing)
{
    Surface source(10, 10);
    source.Fill(Pattern);
    Surface dest(40, 30);
    // Tiles counted from the part's own origin far to the left and above the surface.
    const RECT part{-100003, -100005, 100000, 100000};
    // The source rectangle claims 100000 pixels each way while the bitmap has 10. The expected
    // repeat of 10 holds only if the rectangle is cut to the bitmap before tiling. It also shows
    // that the tile bits win over STRETCH when both are given.
    EXPECT_TRUE(DrawTiledPart(dest.dc(), part, source.dc(), RECT{0, 0, 100000, 100000},
                              KVDIB_IMG_TILEX | KVDIB_IMG_TILEY | KVDIB_IMG_STRETCH, SRCCOPY));
    // Pixel (0, 0) lies 100003 columns and 100005 rows into the part, so it shows Pattern(3, 5).
    EXPECT_EQ(dest.Mismatch([&](int x, int y) { return Pattern((x + 100003) % 10, (y + 100005) % 10); }), "");
    // A stretched, untiled part scales only the clipped source.
    Surface flat(4, 4, RGB(9, 90, 200));
    Surface target(40, 30);
    // With a source of one colour each sampled pixel looks the same, so this checks that the whole
    // visible surface is covered, not which source pixel lands where.
    EXPECT_TRUE(DrawTiledPart(target.dc(), RECT{0, 0, 1 << 20, 1 << 20}, flat.dc(), RECT{0, 0, 1 << 20, 1 << 20},
                              KVDIB_IMG_STRETCH, SRCCOPY));
    EXPECT_EQ(target.Mismatch([](int, int) { return RGB(9, 90, 200); }), "");
}

// A stretched part is smoothed on a destination that smooths, unless it is stretched over more
// than the screens show: that one is stretched pixel for pixel (the smooth stretch would be made
// whole before the clipping), and its visible pixels are the source's own colours. The stretch
// mode of the destination is left as it was.
TEST_F(PlacementTest, APartStretchedBeyondTheScreenIsNotSmoothed)
{
    Surface source(2, 1);
    source.Fill([](int x, int) { return x == 0 ? RGB(0, 0, 0) : RGB(255, 255, 255); });
    // The wider case is derived from the limit the library itself reports, so it stays beyond the
    // limit on any screen setup.
    const SIZE limit = SkinExtentLimit();
    const struct {
        const char* what;
        int width;
        bool smoothed;
    } cases[] = {{"within the screen", 60, true}, {"beyond the screen", limit.cx + 40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Surface dest(60, 4);
        SetStretchBltMode(dest.dc(), HALFTONE);
        // The middle of the stretch (where the two source pixels meet) lies in view.
        const int left = 30 - c.width / 2;
        // At width 60 left is 0 and the part just fills the surface. At the larger width left is
        // negative, but the seam still falls near column 30, so both colours remain in view.
        EXPECT_TRUE(DrawTiledPart(dest.dc(), RECT{left, 0, left + c.width, 4}, source.dc(), RECT{0, 0, 2, 1},
                                  KVDIB_IMG_STRETCH, SRCCOPY));
        int between = 0, black = 0, white = 0;
        for (int x = 0; x < 60; ++x) {
            const COLORREF p = dest.At(x, 2);
            black += p == RGB(0, 0, 0) ? 1 : 0;
            white += p == RGB(255, 255, 255) ? 1 : 0;
            between += p != RGB(0, 0, 0) && p != RGB(255, 255, 255) ? 1 : 0;
        }
        // Both pure colours must appear; otherwise a drawing that showed only one end of the
        // stretch would pass the unsmoothed case with no grey pixels at all.
        EXPECT_GT(black, 0);
        EXPECT_GT(white, 0);
        EXPECT_EQ(between > 0, c.smoothed) << between << " pixels between black and white";
        EXPECT_EQ(GetStretchBltMode(dest.dc()), HALFTONE);
    }
}

// A 12 x 12 skin: borders of 3, each region its own colour, the inner 6 x 6 a unique pattern.
COLORREF Skin(int x, int y)
{
    // Columns 0 to 2, 3 to 8 and 9 to 11 become regions 0, 1 and 2; rows are split the same way.
    const int column = x < 3 ? 0 : (x < 9 ? 1 : 2);
    const int row = y < 3 ? 0 : (y < 9 ? 1 : 2);
    if (column == 1 && row == 1)
        return Pattern(x, y);
    // Red and green name the region, and blue numbers the pixel within the skin, from 7 to 150
    // without wrapping, so a shift by a single pixel inside a border is noticed.
    return RGB(40 * column + 5, 40 * row + 5, 7 + x + y * 12);
}

BitmapPlacement SkinPlacement()
{
    BitmapPlacement p;
    // Init runs before the fields are set, so nothing it writes can undo the values below.
    p.Init();
    p.source = RECT{0, 0, 12, 12};
    p.borders = RECT{3, 3, 3, 3};
    // Each edge repeats only along its own length: the sides downwards, top and bottom across.
    // Their depth equals the border of 3 and needs no tiling.
    p.left = p.right = KVDIB_IMG_TILEY;
    p.top = p.bottom = KVDIB_IMG_TILEX;
    p.center = KVDIB_IMG_TILEX | KVDIB_IMG_TILEY;
    return p;
}

// The nine-part drawing of SkinPlacement into (0, 0, w, h): corners unscaled, edges and centre tiled.
COLORREF NinePartReference(int x, int y, int w, int h)
{
    // Turns a destination coordinate into a source coordinate. The first 3 map to themselves, the
    // last 3 to 9..11, and those between cycle through 3..8. For size 31: v = 2 gives 2, v = 27
    // gives 3 + 24 % 6 = 3, v = 28 gives 12 - 3 = 9, and v = 30 gives 11.
    auto axis = [](int v, int size) { return v < 3 ? v : (v >= size - 3 ? 12 - (size - v) : 3 + (v - 3) % 6); };
    return Skin(axis(x, w), axis(y, h));
}

TEST_F(PlacementTest, NinePartDrawingMatchesTheReference)
{
    Surface source(12, 12);
    source.Fill(Skin);
    Surface dest(31, 23);
    EXPECT_TRUE(DrawImagePlacement(dest.dc(), RECT{0, 0, 31, 23}, source.dc(), SkinPlacement()));
    EXPECT_EQ(dest.Mismatch([](int x, int y) { return NinePartReference(x, y, 31, 23); }), "");

    // A case changes a fresh SkinPlacement in one respect and describes the whole surface
    // afterwards, so side effects outside the changed region are caught as well.
    struct Case {
        const char* what;
        std::function<void(BitmapPlacement&)> change;
        std::function<COLORREF(int, int)> expected;
    };
    // The destination without its borders of 3: 31 - 3 = 28 and 23 - 3 = 20, both exclusive.
    auto centre = [](int x, int y) { return x >= 3 && x < 28 && y >= 3 && y < 20; };
    // Edges of kind 0 still match the plain reference, because the centre tiles both ways and an
    // edge only 3 deep has no room for a second tile across its depth. Without borders the repeat
    // grows from the inner 6 pixels to the full 12 of the skin.
    const Case cases[] = {
        {"a centre colour fills the centre",
         [](BitmapPlacement& p) { p.centerColor = RGB(0, 200, 0); },
         [&](int x, int y) { return centre(x, y) ? RGB(0, 200, 0) : NinePartReference(x, y, 31, 23); }},
        {"a spare centre stays untouched even with a colour",
         [](BitmapPlacement& p) { p.center = KVDIB_IMG_SPARE; p.centerColor = RGB(0, 200, 0); },
         [&](int x, int y) { return centre(x, y) ? kBack : NinePartReference(x, y, 31, 23); }},
        {"a spare edge is skipped",
         [](BitmapPlacement& p) { p.top = KVDIB_IMG_SPARE; },
         [&](int x, int y) { return y < 3 && x >= 3 && x < 28 ? kBack : NinePartReference(x, y, 31, 23); }},
        {"edges of kind 0 take the centre's kind",
         [](BitmapPlacement& p) { p.left = p.right = p.top = p.bottom = 0; },
         [&](int x, int y) { return NinePartReference(x, y, 31, 23); }},
        {"no borders: the centre rule covers everything",
         [](BitmapPlacement& p) { p.borders = RECT{0, 0, 0, 0}; },
         [&](int x, int y) { return Skin(x % 12, y % 12); }},
    };
    for (const Case& c : cases) {
        BitmapPlacement p = SkinPlacement();
        c.change(p);
        Surface d(31, 23);
        EXPECT_TRUE(DrawImagePlacement(d.dc(), RECT{0, 0, 31, 23}, source.dc(), p));
        EXPECT_EQ(d.Mismatch(c.expected), "") << c.what;
    }
    BitmapPlacement empty = SkinPlacement();
    // Left equals right, so the source has no width; the drawing must answer false and leave the
    // destination alone.
    empty.source = RECT{5, 5, 5, 9};
    Surface d(31, 23);
    EXPECT_FALSE(DrawImagePlacement(d.dc(), RECT{0, 0, 31, 23}, source.dc(), empty));
    EXPECT_EQ(d.Mismatch([](int, int) { return kBack; }), "");
}

TEST_F(PlacementTest, InnerPiecesKeepTheirSizeAtTheirProportionalPlace)
{
    // Source 10 wide, middle columns 4..6: in a 30-wide part it lands at (30 - 2) * 4 / 8 = 14.
    Surface source(10, 1);
    source.Fill([](int x, int) { return x >= 4 && x < 6 ? RGB(200, 0, 0) : RGB(0, 0, 200); });
    Surface dest(30, 1);
    // The two middle columns stay two wide. The 4 source columns on either side are each stretched
    // over 14, filling 0 to 13 and 16 to 29.
    EXPECT_TRUE(DrawPartAroundMiddle(dest.dc(), RECT{0, 0, 30, 1}, source.dc(), RECT{0, 0, 10, 1}, RECT{4, 0, 6, 1},
                                     KVDIB_IMG_STRETCH, SRCCOPY));
    EXPECT_EQ(dest.Mismatch([](int x, int) { return x >= 14 && x < 16 ? RGB(200, 0, 0) : RGB(0, 0, 200); }), "");

    // Inner rectangles that touch the borders shorten them: by one pixel at source.left + border,
    // to 0 (never negative) at the source's edge.
    Surface skin(12, 12);
    skin.Fill(Skin);
    struct Case {
        RECT inner;
        int leftBorder;
    };
    // With source.left 0 and a border of 3, inner.left 3 touches the border and cuts it to 2,
    // while inner.left 0 leaves nothing of it.
    const Case cases[] = {{RECT{3, 4, 8, 8}, 2}, {RECT{0, 4, 8, 8}, 0}};
    for (const Case& c : cases) {
        BitmapPlacement p = SkinPlacement();
        p.inner = c.inner;
        // Leaving out the centre and all edges keeps the background everywhere but in the corners,
        // so the width of a corner can be read off directly.
        p.center = KVDIB_IMG_SPARE;
        p.left = p.top = p.right = p.bottom = KVDIB_IMG_SPARE;
        Surface d(20, 20);
        // Row 19 is the last of the 20 and shows source row 11, because the bottom border keeps
        // its 3 rows in both cases.
        EXPECT_TRUE(DrawNinePart(d.dc(), RECT{0, 0, 20, 20}, skin.dc(), p));
        // The bottom-left corner is leftBorder x 3.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(d.At(x, 19), x < c.leftBorder ? Skin(x, 11) : kBack) << "x " << x << " inner.left " << c.inner.left;
    }
}

TEST_F(PlacementTest, TransparentPlacementsLeaveTheKeyOutOnBothPaths)
{
    Surface source(12, 12);
    source.Fill([](int x, int y) { return (x + y) % 3 == 0 ? kMagenta : Skin(x, y); });
    // The reference of the keyed source: a pixel is left out where its skin pixel is magenta.
    auto keyed = [&](int x, int y) {
        // The same mapping as in NinePartReference, needed here for the coordinates themselves:
        // whether a pixel is left out depends on its place in the source. Destination (28, 0) maps
        // to source (9, 0), whose sum 9 is divisible by 3, so the background stays.
        auto axis = [](int v, int size) { return v < 3 ? v : (v >= size - 3 ? 12 - (size - v) : 3 + (v - 3) % 6); };
        const int sx = axis(x, 31);
        const int sy = axis(y, 23);
        return (sx + sy) % 3 == 0 ? kBack : NinePartReference(x, y, 31, 23);
    };
    BitmapPlacement p = SkinPlacement();
    p.flags = KVDIB_IMG_FLAG_TRANSPARENT;
    std::string results[2];
    for (int win4 = 0; win4 < 2; ++win4) {
        OSVERSIONINFOA version{};
        // Version 4.0 selects the masked blit and 5.1 the transparent one. The version must be in
        // place before CKVGUIUtils is constructed, and IsWin4xPlatform is checked before drawing
        // so that a case cannot pass on the wrong path.
        version.dwMajorVersion = win4 ? 4 : 5;
        version.dwMinorVersion = win4 ? 0 : 1;
        lwplatform::SetVersionInfoForTesting(&version);
        CKVGUIUtils library;
        ASSERT_EQ(IsWin4xPlatform(), win4 == 1);
        Surface dest(31, 23);
        EXPECT_TRUE(DrawImagePlacement(dest.dc(), RECT{0, 0, 31, 23}, source.dc(), p));
        results[win4] = dest.Mismatch(keyed);
        EXPECT_EQ(results[win4], "") << (win4 ? "masked blit" : "transparent blit");
        // One key pixel and one ordinary pixel are read back, since a drawing that altered the
        // source for its masking would spoil the next one made from it.
        EXPECT_EQ(source.At(0, 0), kMagenta) << "the source is restored";
        EXPECT_EQ(source.At(1, 0), Skin(1, 0));
    }
    lwplatform::SetVersionInfoForTesting(nullptr);
    // With the version override gone and TransparentBlt unavailable, a keyed placement is expected
    // to fail rather than fall back to the masked blit.
    lwplatform::SetOptionalFunctionAvailable("TransparentBlt", false);
    CKVGUIUtils library;
    Surface dest(31, 23);
    EXPECT_FALSE(DrawImagePlacement(dest.dc(), RECT{0, 0, 31, 23}, source.dc(), p));
}

TEST_F(PlacementTest, LayersBlendOnBothPaths)
{
    Surface screen(16, 8, RGB(200, 100, 0));
    const RECT r{0, 0, 16, 8};
    struct Case {
        bool alphaBlend;
        BYTE otherAlpha;
        BYTE thisAlpha;
        int expectedRed; // -1: unchanged
    };
    // Black is laid over red 200, so alpha 128 leaves 200 * 127 / 255, about 100, and alpha 255
    // leaves 0. A target whose own alpha is 0 is still overwritten by an opaque layer (second
    // case) but stays unchanged under a half-transparent one (last two).
    const Case cases[] = {
        {true, 255, 255, 0},  {false, 255, 0, 0},   {true, 128, 255, 100},
        {false, 128, 255, 100}, {true, 128, 0, -1}, {false, 128, 0, -1},
    };
    for (const Case& c : cases) {
        // The switch is set before CKVGUIUtils is constructed, so the case runs with the function
        // present or absent as the table says.
        lwplatform::SetOptionalFunctionAvailable("AlphaBlend", c.alphaBlend);
        CKVGUIUtils library;
        CKVDCLayer target(screen.dc(), r, c.thisAlpha);
        CKVDCLayer other(screen.dc(), r, c.otherAlpha);
        Surface black(16, 8, RGB(0, 0, 0));
        BitBlt(other.GetHDC(), 0, 0, 16, 8, black.dc(), 0, 0, SRCCOPY);
        target.BlendFrom(other);
        const COLORREF got = GetPixel(target.GetHDC(), 5, 5);
        const int red = c.expectedRed < 0 ? 200 : c.expectedRed;
        // One step of tolerance, as the two paths may round differently.
        EXPECT_NEAR(GetRValue(got), red, 1) << "AlphaBlend " << c.alphaBlend << " alpha " << int(c.otherAlpha);
    }
    lwplatform::SetOptionalFunctionAvailable("AlphaBlend", true);
    CKVGUIUtils library;
    // A smaller layer placed inside at its offset, its magenta left out.
    CKVDCLayer target(screen.dc(), r, BYTE{255});
    CKVDCLayer inner(screen.dc(), RECT{0, 0, 4, 4}, false);
    Surface mark(4, 4);
    mark.Fill([](int x, int) { return x == 0 ? kMagenta : RGB(0, 0, 0); });
    BitBlt(inner.GetHDC(), 0, 0, 4, 4, mark.dc(), 0, 0, SRCCOPY);
    inner.SetAlpha(128);
    // The 4 x 4 layer now covers columns 8 to 11 and rows 2 to 5 of the target. Its column 0 is
    // magenta, so (8, 2) keeps the target's colour, (9, 2) is half black, and (7, 2) lies outside.
    inner.SetOffset(8, 2);
    EXPECT_TRUE(target.BlendFrom(inner));
    EXPECT_EQ(GetPixel(target.GetHDC(), 8, 2), RGB(200, 100, 0));
    EXPECT_NEAR(GetRValue(GetPixel(target.GetHDC(), 9, 2)), 100, 1);
    EXPECT_EQ(GetPixel(target.GetHDC(), 7, 2), RGB(200, 100, 0));
    // The target is 16 wide, so an offset of 16 leaves no common pixel and the blend answers
    // false.
    inner.SetOffset(16, 0);
    EXPECT_FALSE(target.BlendFrom(inner));

    // A layer made without a DC counts as valid yet has no DC of its own, and blitting it must
    // leave the screen's pixels as they were.
    CKVDCLayer none(nullptr, r, false);
    EXPECT_TRUE(none.IsValid());
    EXPECT_EQ(none.GetHDC(), nullptr);
    none.BlitRect(screen.dc(), r);
    EXPECT_EQ(screen.At(3, 3), RGB(200, 100, 0));
    // The copy has to carry the pixels along; (0, 0) was not touched by the blend above and still
    // has the screen's colour.
    CKVDCLayer copy(target);
    EXPECT_EQ(GetPixel(copy.GetHDC(), 0, 0), RGB(200, 100, 0));
    EXPECT_TRUE(copy.Release());
    EXPECT_FALSE(copy.IsValid());
}

TEST_F(PlacementTest, BlendingByteByByteTakesOnlyThirtyTwoBitLayers)
{
    const RECT r{0, 0, 15, 7}; // 105 pixels: bytes blended sixteen at a time and the rest one by one
    // Both formulas stay within 0 to 255 over the 15 x 7 area, so no channel wraps and
    // neighbouring pixels differ.
    const auto under = [](int x, int y) { return RGB(200 - 9 * x, 100 + 13 * y, 7 * x * y % 256); };
    const auto over = [](int x, int y) { return RGB(11 * x, 255 - 17 * y, (x * 37 + y * 5) % 256); };
    struct Case {
        bool alphaBlend;
        bool sixteenBit;
        bool blended;
    };
    const Case cases[] = {
        {false, false, true},
        {false, true, false}, // 5-6-5 layers: the target stays as it was
        {true, true, true},
    };
    for (const Case& c : cases) {
        lwplatform::SetOptionalFunctionAvailable("AlphaBlend", c.alphaBlend);
        // The 16-bit switch is needed only while the screen DC is fetched and the layers are made
        // from it; it is turned off again before any pixel is written.
        lwplatform::SetSixteenBitScreenForTesting(c.sixteenBit);
        CKVGUIUtils library;
        HDC screen = GetDC(nullptr);
        CKVDCLayer target(screen, r, false);
        CKVDCLayer other(screen, r, false);
        ReleaseDC(nullptr, screen);
        lwplatform::SetSixteenBitScreenForTesting(false);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 15; ++x) {
                SetPixel(target.GetHDC(), x, y, under(x, y));
                SetPixel(other.GetHDC(), x, y, over(x, y));
            }
        // The starting pixels are read back instead of being taken from under(), because a 5-6-5
        // layer stores a rounded colour.
        std::vector<COLORREF> before;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 15; ++x)
                before.push_back(GetPixel(target.GetHDC(), x, y));
        other.SetAlpha(128);
        const std::string what = "AlphaBlend " + std::to_string(c.alphaBlend) + " 16-bit " + std::to_string(c.sixteenBit);
        EXPECT_EQ(target.BlendFrom(other), c.blended) << what;
        const float a = 128 / 255.0f;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 15; ++x) {
                const COLORREF was = before[static_cast<std::size_t>(y * 15 + x)];
                const COLORREF got = GetPixel(target.GetHDC(), x, y);
                if (!c.blended) {
                    ASSERT_EQ(got, was) << what << " at " << x << "," << y;
                    continue;
                }
                const COLORREF top = GetPixel(other.GetHDC(), x, y);
                // Red, green and blue in turn. The in-memory path must equal the float formula
                // with its fraction cut off: at (14, 0) red 154 over 74 gives about 114.16, stored
                // as 114. The AlphaBlend case runs on 16-bit layers, where five-bit channels move
                // in steps of about 8, hence the tolerance.
                for (int shift : {0, 8, 16}) {
                    const int s = static_cast<int>((top >> shift) & 0xFF), t = static_cast<int>((was >> shift) & 0xFF);
                    const int g = static_cast<int>((got >> shift) & 0xFF);
                    if (c.alphaBlend)
                        ASSERT_NEAR(g, (s + t) / 2, 8) << what << " at " << x << "," << y; // 5-6-5 steps
                    else
                        ASSERT_EQ(g, static_cast<BYTE>(a * s + (1.0f - a) * t)) << what << " at " << x << "," << y;
                }
            }
    }
}

TEST_F(PlacementTest, PicturesDrawThroughThePlacementDrawing)
{
    CKV_DIB dib;
    // At 24 bits a pixel takes three bytes, stored blue, green, red. Each row is addressed through
    // RowPointer, so the test need not know about row padding or the order of rows in memory.
    ASSERT_TRUE(dib.Create(12, 12, 24, 0));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            BYTE* p = dib.RowPointer(y) + x * 3;
            const COLORREF c = Skin(x, y);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    Surface dest(31, 23);
    BitmapPlacement p = SkinPlacement();
    const RECT whole{0, 0, 31, 23};
    EXPECT_TRUE(dib.DrawPlaced(dest.dc(), &whole, &p));
    // The same reference as for a DC source, so a picture drawn upside down or with red and blue
    // exchanged would fail.
    EXPECT_EQ(dest.Mismatch([](int x, int y) { return NinePartReference(x, y, 31, 23); }), "");
}

} // namespace

// Every path of the in-memory blend gives the plain float formula's bytes, for lengths that leave
// tails after the wide steps and for the alphas at both ends and between.
TEST(LayerBlendBytes, EveryPathGivesThePlainFormulasBytes)
{
    std::vector<std::uint8_t> source(1000), start(1000);
    // A fixed seed makes the bytes the same in each run, so a failure can be repeated. The bytes
    // come from the upper half of the state, as the low bits of such a generator repeat quickly.
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < source.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        source[i] = static_cast<std::uint8_t>(state >> 24);
        start[i] = static_cast<std::uint8_t>(state >> 16);
    }
    // The extremes of both sides next to each other.
    source[0] = 255, start[0] = 255, source[1] = 0, start[1] = 255, source[2] = 255, start[2] = 0;
    const KVBlendPath paths[] = {KVBlendPath::Plain, KVBlendPath::Sse2, KVBlendPath::Avx2, KVBlendPath::Avx512, KVBlendPath::Best};
    // Alpha 0 and 255 give weights of exactly 0 and 1, where the target must stay as it was or
    // become the source.
    for (const int alpha : {0, 1, 77, 128, 200, 254, 255}) {
        const float a = alpha / 255.0f;
        // 3 is shorter than a 16-byte step, 16 and 64 can come out even, and 111 = 64 + 32 + 15
        // leaves a tail at steps of 16, 32 or 64 bytes.
        for (const std::size_t n : {std::size_t{3}, std::size_t{16}, std::size_t{47}, std::size_t{64}, std::size_t{111}, std::size_t{1000}}) {
            std::vector<std::uint8_t> expected(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(n));
            for (std::size_t i = 0; i < n; ++i) {
                const float value = a * static_cast<float>(source[i]) + (1.0f - a) * static_cast<float>(start[i]);
                // The cast cuts the fraction instead of rounding, so a path that rounds to nearest
                // would be one too high for about half the values.
                expected[i] = static_cast<std::uint8_t>(value);
            }
            for (const KVBlendPath path : paths) {
                // The blend works in place, so each path starts from its own copy of the target.
                std::vector<std::uint8_t> target(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(n));
                KVBlendBytes(target.data(), source.data(), n, a, path);
                EXPECT_EQ(target, expected) << "alpha " << alpha << ", " << n << " bytes, path " << static_cast<int>(path);
            }
        }
    }
}
