// One-to-one transparent blits: every pixel but the key colour lands as a plain pixel-by-pixel
// copy would put it, on 32-bit and 16-bit screens, with the destination clipped.
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// In 5-6-5 both this and kNearKey are held as (248, 0, 248): 250 and 252 lose their low three
// bits, 3 and 2 their low two. On a 16-bit screen either key therefore hides both colours, while
// at 32 bits each hides only itself.
constexpr COLORREF kKey = RGB(250, 3, 250);
constexpr COLORREF kNearKey = RGB(252, 2, 252); // the key once a 16-bit pixel holds it
constexpr int kSrcW = 13, kSrcH = 7, kDstW = 16, kDstH = 10;

// Depth comes from the screen switch when the layer is constructed. The destructor must deselect
// the bitmap before deleting it.
struct Layer {
    Layer(int width, int height)
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
    }
    ~Layer()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

// Scatters both key colours among plain pixels, so rows break into short runs. In row 0 the key is
// at x = 0, 4, 8 and 12, and the near key at 5 and 10; where both conditions hold, as at x = 0,
// the key wins. Other pixels have blue between 188 and 200 and so match neither key, even in
// 5-6-5.
COLORREF SourceColour(int x, int y)
{
    if ((x * 3 + y) % 4 == 0)
        return kKey;
    if ((x + y) % 5 == 0)
        return kNearKey;
    return RGB(x * 19, y * 31, 200 - x);
}

void Fill(const Layer& l, int width, int height, COLORREF (*colour)(int, int))
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(l.dc, x, y, colour(x, y));
}

// The colour a pixel of a screen-compatible bitmap holds for c.
COLORREF AsHeld(COLORREF c)
{
    // The answer depends on the current switch: RGB(250, 3, 250) comes back unchanged at 32 bits
    // and as (248, 0, 248) at 16.
    Layer one(1, 1);
    SetPixel(one.dc, 0, 0, c);
    return GetPixel(one.dc, 0, 0);
}

struct RowCase {
    const char* name;
    int dx, dy, sx, sy, w, h;
    COLORREF key;
    RECT clip; // empty: none
};

// Draws the same blit twice, by TransparentBlt into dst and by GetPixel and SetPixel into ref,
// then compares the whole destinations.
TEST(GdiTransparentRows, OneToOneCopiesAsPixelByPixel)
{
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    // Offsets of -4 and -2 cut off the first columns and rows. Offsets 9 and 6 leave 7 of 13
    // columns and 4 of 7 rows inside the 16 x 10 destination.
    const std::vector<RowCase> cases = {
        {"key hits, whole source", 0, 0, 0, 0, kSrcW, kSrcH, kKey, {}},
        {"key misses", 2, 1, 0, 0, kSrcW, kSrcH, RGB(1, 2, 3), {}},
        {"near key as key", 1, 2, 0, 0, kSrcW, kSrcH, kNearKey, {}},
        {"destination off left and top", -4, -2, 0, 0, kSrcW, kSrcH, kKey, {}},
        {"destination off right and bottom", 9, 6, 0, 0, kSrcW, kSrcH, kKey, {}},
        {"clip region", 0, 0, 0, 0, kSrcW, kSrcH, kKey, {2, 1, 9, 5}},
        {"source offset", 5, 3, 3, 2, 9, 4, kKey, {}},
        {"one column", 7, 0, 6, 0, 1, kSrcH, kKey, {}},
    };
    for (const bool sixteen : {false, true}) {
        // Has to precede the layers, which take their depth from it.
        lwplatform::SetSixteenBitScreenForTesting(sixteen);
        for (const RowCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (sixteen ? ", 16-bit" : ", 32-bit"));
            Layer src(kSrcW, kSrcH), dst(kDstW, kDstH), ref(kDstW, kDstH);
            Fill(src, kSrcW, kSrcH, SourceColour);
            // Red steps by 10 and blue by 20, more than the 8 that 5-6-5 can tell apart, so each
            // background pixel stays distinct and a misplaced write shows.
            const auto background = [](int x, int y) { return RGB(x * 10, 40, y * 20); };
            Fill(dst, kDstW, kDstH, background);
            Fill(ref, kDstW, kDstH, background);
            const bool clipped = c.clip.right > c.clip.left;
            if (clipped) {
                HRGN region = CreateRectRgn(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
                // SelectClipRgn copies the region, so one region serves both DCs and can be
                // deleted straight after.
                SelectClipRgn(dst.dc, region);
                SelectClipRgn(ref.dc, region);
                DeleteObject(region);
            }
            ASSERT_TRUE(TransparentBlt(dst.dc, c.dx, c.dy, c.w, c.h, src.dc, c.sx, c.sy, c.w, c.h, c.key));
            // GetPixel returns colours as the bitmap holds them, so the key must be reduced in the
            // same way before comparing.
            const COLORREF key = AsHeld(c.key);
            int copied = 0;
            for (int j = 0; j < c.h; ++j)
                for (int i = 0; i < c.w; ++i) {
                    const COLORREF s = GetPixel(src.dc, c.sx + i, c.sy + j);
                    // SetPixel returns CLR_INVALID for a point outside the bitmap or the clip
                    // region, so copied counts only pixels that landed. The check that it is above
                    // 0 stops a case from passing with nothing drawn.
                    if (s != key && SetPixel(ref.dc, c.dx + i, c.dy + j, s) != CLR_INVALID)
                        ++copied;
                }
            EXPECT_GT(copied, 0);
            for (int y = 0; y < kDstH; ++y)
                for (int x = 0; x < kDstW; ++x)
                    EXPECT_EQ(GetPixel(dst.dc, x, y), GetPixel(ref.dc, x, y)) << x << "," << y;
        }
    }
    lwplatform::SetSixteenBitScreenForTesting(false);
}

} // namespace
