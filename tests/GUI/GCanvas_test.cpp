/*
 * Checks that GCanvas, and a GBitmap used as a VCL graphic, put exactly the right pixels into a
 * device context. Most tests make a small surface filled with a known colour, draw through a
 * canvas that borrows its DC, then compare the surface's memory with the expected value, inside
 * and outside the target. Refused transfers must return false and leave the surface as it was. The
 * text tests have their own fixture because they need a GUI application for fonts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "libs/GCL/GString.h"
#include "kit/ColorVCL.h"
#include "kit/GBitmap.h"
#include "kit/GCanvas.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinGdi.h"
#include "tests/support/OutsideTools.h"

namespace {

// A memory DC drawing into a 32-bit top-down DIB section whose pixels the test reads directly.
class Surface {
public:
    // The order matters: the DC comes first, then the DIB section, which is selected into the DC
    // so that drawing lands in its memory. SelectObject returns the bitmap it replaced, which is
    // kept for the destructor.
    Surface(int width, int height, std::uint32_t fill) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // Negative for a top-down layout, which lets At find a pixel at y * width + x.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<std::uint32_t*>(bits);
        m_old = SelectObject(m_dc, m_bitmap);
        for (int i = 0; i < width * height; ++i)
            m_bits[i] = fill;
    }
    ~Surface()
    {
        // The old bitmap goes back first because GDI does not delete a bitmap while it is selected
        // into a DC.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // A copy would hold the same handles, and both destructors would delete them.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    bool Ok() const { return m_dc && m_bitmap && m_bits; }
    HDC Dc() const { return m_dc; }
    std::uint32_t At(int x, int y) const
    {
        // GDI may hold drawing calls back in a batch. Without the flush, a direct read of the
        // memory could miss the latest drawing.
        GdiFlush();
        return m_bits[y * m_width + x];
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    // Points into the DIB section's memory, so it is valid only as long as m_bitmap exists.
    std::uint32_t* m_bits = nullptr;
};

// The four bytes all differ and the alpha is neither 0 nor 0xFF, so a stray write to any single
// channel is noticed.
constexpr std::uint32_t kBackground = 0x11223344;

TEST(GCanvasTest, FillRectFillsExactlyTheRectangleAndFreesItsBrush)
{
    Surface s(12, 8, kBackground);
    ASSERT_TRUE(s.Ok());
    GCanvas canvas(s.Dc());
    // Counted after the surface and the canvas exist, so that the comparison covers only what
    // FillRect creates. A brush left behind would raise the count by one.
    const int objects = lwplatform::GdiObjectCount();
    ASSERT_TRUE(canvas.FillRect(GRect(2, 3, 6, 5), GColor(0x10, 0x20, 0x30, 0x40)));
    EXPECT_EQ(lwplatform::GdiObjectCount(), objects);
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            // Right and bottom are exclusive: (2, 3, 6, 5) fills 4 x 2 pixels, and column 6 and
            // row 5 keep the background.
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            // Fills are opaque whatever the colour's alpha.
            ASSERT_EQ(s.At(x, y), inside ? 0xFF102030u : kBackground) << x << "," << y;
        }
}

TEST(GCanvasTest, DrawBitmapCoversExactlyItsSizeAtThePoint)
{
    Surface s(24, 22, kBackground);
    ASSERT_TRUE(s.Ok());
    GBitmap b(16, 16);
    // Each pixel holds its own position below an alpha of 0x80, for example 0x80000203 at (3, 2).
    // A shifted, flipped or blended copy would not match.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            b.GetPixels()[y * 16 + x] = 0x80000000u | static_cast<std::uint32_t>(y << 8 | x);
    GCanvas canvas(s.Dc());
    ASSERT_TRUE(canvas.DrawBitmap(GPoint(4, 2), b));
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const bool inside = x >= 4 && x < 20 && y >= 2 && y < 18;
            // A copy carries the pixels over unchanged, alpha included.
            const std::uint32_t want = inside ? b.GetPixels()[(y - 2) * 16 + (x - 4)] : kBackground;
            ASSERT_EQ(s.At(x, y), want) << x << "," << y;
        }
}

TEST(GCanvasTest, StretchBitsStretchesTheSourceRectangle)
{
    Surface s(10, 10, kBackground);
    ASSERT_TRUE(s.Ok());
    // A 3 x 2 block; the source rectangle takes its right 2 x 2 part.
    const std::uint32_t block[] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
    GCanvas canvas(s.Dc());
    // The 2 x 2 source part is doubled to 4 x 4, so each source pixel covers a 2 x 2 square.
    ASSERT_TRUE(canvas.StretchBits(GRect(1, 1, 5, 5), GRect(1, 0, 3, 2), block, GSize(3, 2)));
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            std::uint32_t want = kBackground;
            // The + 1 skips the block's left column. Target (3, 1) takes index 0 * 3 + 1 + 1 = 2,
            // which is 0xFF000003, and target (1, 4) takes index 1 * 3 + 1 + 0 = 4, which is
            // 0xFF000005.
            if (x >= 1 && x < 5 && y >= 1 && y < 5)
                want = block[((y - 1) / 2) * 3 + 1 + (x - 1) / 2];
            ASSERT_EQ(s.At(x, y), want) << x << "," << y;
        }
}

TEST(GCanvasTest, PixelBlockRoundTripsThroughTheDeviceContext)
{
    const int w = 37, h = 19;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
    // A fixed starting value makes the noise the same on every run. The unsigned arithmetic wraps
    // by definition, and the result varies all four bytes, alpha included.
    std::uint32_t v = 0x12345678;
    for (auto& p : pixels) {
        v = v * 1664525u + 1013904223u;
        p = v;
    }
    Surface s(w, h, 0);
    ASSERT_TRUE(s.Ok());
    GCanvas canvas(s.Dc());
    // Source and target have the same size, so no scaling takes place and every bit must arrive
    // unchanged. The odd width of 37 would expose a wrong row length.
    ASSERT_TRUE(canvas.StretchBits(GRect(0, 0, w, h), GRect(0, 0, w, h), pixels.data(), GSize(w, h)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(s.At(x, y), pixels[static_cast<std::size_t>(y * w + x)]) << x << "," << y;
}

TEST(GCanvasTest, TransfersWithoutPixelsOrSurfaceDrawNothing)
{
    Surface s(4, 4, kBackground);
    ASSERT_TRUE(s.Ok());
    const std::uint32_t one = 0xFFFFFFFF;
    GCanvas canvas(s.Dc());
    EXPECT_FALSE(canvas.StretchBits(GRect(0, 0, 4, 4), GRect(0, 0, 1, 1), nullptr, GSize(1, 1)));
    // The pointer is valid here, so it is the block's size that has to cause the refusal.
    EXPECT_FALSE(canvas.StretchBits(GRect(0, 0, 4, 4), GRect(0, 0, 1, 1), &one, GSize(0, 1)));
    EXPECT_FALSE(canvas.StretchBits(GRect(0, 0, 4, 4), GRect(0, 0, 1, 1), &one, GSize(-1, -1)));
    EXPECT_FALSE(canvas.DrawBitmap(GPoint(0, 0), GBitmap(-5, 5)));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(s.At(x, y), kBackground);

    // With no DC behind it, the canvas answers with false, 0 or an empty rectangle. DrawText
    // returns nothing, so for it the test only requires that the call comes back.
    GCanvas detached(nullptr);
    EXPECT_FALSE(detached.StretchBits(GRect(0, 0, 1, 1), GRect(0, 0, 1, 1), &one, GSize(1, 1)));
    EXPECT_FALSE(detached.FillRect(GRect(0, 0, 1, 1), GColor(1, 2, 3, 4)));
    EXPECT_EQ(detached.GetTextWidth(GString("abc")), 0);
    EXPECT_EQ(detached.GetClipBox(), GRect());
    detached.DrawText(GString("abc"), GPoint(0, 0), GColor(1, 2, 3, 4));
}

TEST(GCanvasTest, ClipBoxFollowsTheDeviceContext)
{
    Surface s(20, 10, kBackground);
    ASSERT_TRUE(s.Ok());
    GCanvas canvas(s.Dc());
    EXPECT_EQ(canvas.GetClipBox(), GRect(0, 0, 20, 10));
    // The clip is set on the DC directly, not through the canvas. The canvas must therefore ask
    // the DC each time and not remember an earlier box.
    IntersectClipRect(s.Dc(), 2, 3, 8, 9);
    EXPECT_EQ(canvas.GetClipBox(), GRect(2, 3, 8, 9));
    // Drawing respects the clip.
    ASSERT_TRUE(canvas.FillRect(GRect(0, 0, 20, 10), GColor(0xFF, 0, 0, 0xFF)));
    // One pixel outside the clip, its first pixel, and one on its exclusive right edge. The fill
    // still reports success although most of it was cut off.
    EXPECT_EQ(s.At(1, 1), kBackground);
    EXPECT_EQ(s.At(2, 3), 0xFFFF0000u);
    EXPECT_EQ(s.At(8, 3), kBackground);
}

TEST(GCanvasTest, HandleIsBorrowedAndCanBeRePointed)
{
    Surface a(4, 4, kBackground);
    Surface b(4, 4, kBackground);
    ASSERT_TRUE(a.Ok() && b.Ok());
    {
        // The inner scope destroys the canvas before the checks that follow, which is how the test
        // shows that the destructor leaves the DC alone.
        GCanvas canvas(a.Dc());
        canvas.SetHandle(b.Dc());
        EXPECT_EQ(canvas.GetHandle(), b.Dc());
        ASSERT_TRUE(canvas.FillRect(GRect(0, 0, 1, 1), GColor(0, 0xFF, 0, 0xFF)));
    }
    EXPECT_EQ(a.At(0, 0), kBackground);
    EXPECT_EQ(b.At(0, 0), 0xFF00FF00u);
    // The canvas is gone; the DC it used still works.
    const RECT r{1, 1, 2, 2};
    // This is the Win32 FillRect called on the DC itself, with no canvas involved.
    EXPECT_NE(FillRect(b.Dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(b.At(1, 1), 0xFF000000u);
}

// A GBitmap drawn as a VCL graphic lands in the canvas's pixels, stretched onto the rectangle.
TEST(GBitmapGraphicTest, DrawsOneToOneAndStretched)
{
    GBitmap b(3, 2);
    for (int i = 0; i < 6; ++i)
        b.GetPixels()[i] = 0xFF000010u + static_cast<std::uint32_t>(i);
    // Used through the base class, as VCL code would use it.
    TGraphic& graphic = b;
    EXPECT_EQ(graphic.Width(), 3);
    EXPECT_EQ(graphic.Height(), 2);
    EXPECT_FALSE(graphic.Empty());
    // The size cannot be changed through the graphic.
    graphic.SetWidth(10);
    graphic.SetHeight(10);
    EXPECT_EQ(b.GetSize(), GSize(3, 2));

    Surface s(12, 10, kBackground);
    ASSERT_TRUE(s.Ok());
    TCanvas canvas;
    canvas.SetHandle(s.Dc());
    canvas.Draw(1, 0, &b);
    // The target is 6 x 4 for a 3 x 2 bitmap. It starts at row 3, below the first drawing in rows
    // 0 and 1, so the two areas never overlap.
    canvas.StretchDraw(TRect(2, 3, 8, 7), &b); // twice as wide and high
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            std::uint32_t want = kBackground;
            if (x >= 1 && x < 4 && y >= 0 && y < 2)
                want = b.GetPixels()[y * 3 + (x - 1)];
            // Halving the offset finds the source pixel: (4, 5) takes index (2 / 2) * 3 + 2 / 2 =
            // 4, which is 0xFF000014.
            if (x >= 2 && x < 8 && y >= 3 && y < 7)
                want = b.GetPixels()[((y - 3) / 2) * 3 + (x - 2) / 2];
            ASSERT_EQ(s.At(x, y), want) << x << "," << y;
        }

    // A bitmap that could not be made is empty and draws nothing.
    GBitmap refused(-1, -1);
    EXPECT_TRUE(refused.Empty());
    // Both routes are tried, the graphic's own Draw and the canvas's StretchDraw. Both targets
    // cover the whole surface, so (11, 9), which the earlier drawings left alone, would show
    // anything drawn.
    refused.Draw(&canvas, TRect(0, 0, 12, 10));
    canvas.StretchDraw(TRect(0, 0, 12, 10), &refused);
    EXPECT_EQ(s.At(11, 9), kBackground);
    // Lets go of the borrowed DC before the canvas is destroyed. The surface, which owns the DC,
    // is destroyed after it.
    canvas.SetHandle(nullptr);
}

// Puts the font requirement in SetUp, so that it is checked before the body of each text test and
// the pixel tests above run without it.
class GCanvasTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(lwplatform::EnsureGuiApplication(), "a GUI application for fonts");
    }
};

TEST_F(GCanvasTextTest, TextIsDrawnTransparentlyInsideItsExtent)
{
    Surface s(60, 30, 0xFFFFFFFF);
    ASSERT_TRUE(s.Ok());
    GCanvas canvas(s.Dc());
    const int wide = canvas.GetTextWidth(GString("WWW"));
    const int narrow = canvas.GetTextWidth(GString("W"));
    EXPECT_GT(narrow, 0);
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(canvas.GetTextWidth(GString("")), 0);

    SIZE extent{};
    // Measured through GDI directly, so the box the glyph must stay in does not depend on
    // GCanvas's own measuring.
    ASSERT_TRUE(GetTextExtentPoint32A(s.Dc(), "W", 1, &extent));
    // Red with alpha: the alpha byte must not spoil the text colour.
    canvas.DrawText(GString("W"), GPoint(5, 4), ColorVCL(0xFF, 0, 0, 0x80));
    int changed = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const std::uint32_t p = s.At(x, y);
            if (p == 0xFFFFFFFFu)
                continue;
            ++changed;
            // Only glyph pixels change (no background box), all inside the text's box from the point.
            EXPECT_TRUE(x >= 5 && x < 5 + extent.cx && y >= 4 && y < 4 + extent.cy) << x << "," << y;
            // Red on white: red stays full, green and blue drop together.
            EXPECT_EQ((p >> 16) & 0xFF, 0xFFu) << x << "," << y;
            // Pixels on the glyph's edge blend red with white: at half coverage about 0xFF8080.
            // Green and blue stay equal only when the edge is smoothed in plain shades, without
            // separate values per colour channel.
            EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF) << x << "," << y;
        }
    // Without this, text that drew nothing would pass the loop above, since untouched pixels are
    // skipped.
    EXPECT_GT(changed, 3);
}

} // namespace
