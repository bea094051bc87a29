// Blits that read from a window DC whose window reaches left of or above its top-level window:
// only the pixels the top-level window's image holds are read; the rest of the destination stays.
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#include "tests/platform/GdiTestSupport.h"
#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using GdiWindowSource = WindowSystemTest;

// Not a colour any blit here produces, so a pixel that still has it was not written.
constexpr std::uint32_t kUntouched = 0xFF123456u;
constexpr std::uint32_t kRedGdiWindowSource = 0xFFFF0000u;

// The same child window is read by each case. The scale passed to blit as k sets the size of the
// destination and maps its pixels back to source pixels.
struct ReadCase {
    const char* name;
    int scale; // destination size / source size
    std::uint32_t copied; // what a red source pixel becomes
    std::function<BOOL(HDC dst, HDC src, int w, int h, int k)> blit;
};

BLENDFUNCTION Opaque()
{
    return BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0};
}

// For each placement the top-level window is painted red and the child's DC is used as the source.
// Destination pixels whose source lies left of or above the top-level window must keep their
// filling, and the blit must still succeed.
TEST_F(GdiWindowSource, ChildReachingOutOfItsTopLevelReadsOnlyTheImage)
{
    // NOTSRCCOPY turns red into cyan, hence 0xFF00FFFF. The transparent cases use green as the
    // key, which the red source does not contain, so a pixel left alone means it was not read.
    const std::vector<ReadCase> cases = {
        {"BitBlt copy", 1, kRedGdiWindowSource, [](HDC d, HDC s, int w, int h, int) { return BitBlt(d, 0, 0, w, h, s, 0, 0, SRCCOPY); }},
        {"BitBlt inverted", 1, 0xFF00FFFFu,
         [](HDC d, HDC s, int w, int h, int) { return BitBlt(d, 0, 0, w, h, s, 0, 0, NOTSRCCOPY); }},
        {"StretchBlt same size", 1, kRedGdiWindowSource,
         [](HDC d, HDC s, int w, int h, int) { return StretchBlt(d, 0, 0, w, h, s, 0, 0, w, h, SRCCOPY); }},
        {"StretchBlt doubled", 2, kRedGdiWindowSource,
         [](HDC d, HDC s, int w, int h, int k) { return StretchBlt(d, 0, 0, w * k, h * k, s, 0, 0, w, h, SRCCOPY); }},
        {"TransparentBlt", 1, kRedGdiWindowSource,
         [](HDC d, HDC s, int w, int h, int) { return TransparentBlt(d, 0, 0, w, h, s, 0, 0, w, h, RGB(0, 255, 0)); }},
        {"TransparentBlt doubled", 2, kRedGdiWindowSource,
         [](HDC d, HDC s, int w, int h, int k) {
             return TransparentBlt(d, 0, 0, w * k, h * k, s, 0, 0, w, h, RGB(0, 255, 0));
         }},
        {"AlphaBlend", 1, kRedGdiWindowSource,
         [](HDC d, HDC s, int w, int h, int) { return AlphaBlend(d, 0, 0, w, h, s, 0, 0, w, h, Opaque()); }},
        {"AlphaBlend doubled", 2, kRedGdiWindowSource,
         [](HDC d, HDC s, int w, int h, int k) { return AlphaBlend(d, 0, 0, w * k, h * k, s, 0, 0, w, h, Opaque()); }},
    };
    struct Placement {
        int x, y;
    };
    // At {-3, 0} only columns 3 and 4 of the child lie over the image, and at {0, -1} its first
    // row is missing. At {-40, -40} nothing can be read.
    const std::vector<Placement> placements = {{-3, 0}, {0, -1}, {-2, -2}, {-40, -40}};
    const int childW = 5, childH = 4;
    for (const Placement& at : placements) {
        lwplatform::test::ResetWindowSystem();
        RegisterLogClass();
        // The 6 x 6 window is larger than the 5 x 4 child, and no placement moves the child right
        // or down, so only the left and top edges can cut it.
        HWND top = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 6, 6);
        HWND child = MakeChild(top, 1, at.x, at.y, childW, childH);
        ASSERT_TRUE(top && child);
        Pump();
        HDC topDC = GetDC(top);
        RECT all{0, 0, 6, 6};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        // Painted after Pump, so that drawing done by pending messages does not cover the red. The
        // window has no WS_CLIPCHILDREN, so the fill also covers the child's area.
        FillRect(topDC, &all, red);
        DeleteObject(red);
        ReleaseDC(top, topDC);
        HDC src = GetDC(child);
        ASSERT_TRUE(src);
        for (const ReadCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " child at " << at.x << "," << at.y);
            GdiCanvas dst(childW * c.scale, childH * c.scale, kUntouched);
            ASSERT_TRUE(c.blit(dst.dc, src, childW, childH, c.scale));
            for (int y = 0; y < dst.h; ++y)
                for (int x = 0; x < dst.w; ++x) {
                    // Dividing by the scale finds the source pixel. With the child at x = -3 and
                    // scale 2, destination columns 0 to 5 come from source columns 0 to 2 and are
                    // outside; column 6 comes from column 3, which is column 0 of the image.
                    const bool inImage = at.x + x / c.scale >= 0 && at.y + y / c.scale >= 0;
                    EXPECT_EQ(dst.at(x, y), inImage ? c.copied : kUntouched) << x << "," << y;
                }
        }
        EXPECT_EQ(GetPixel(src, 0, 0), at.x < 0 || at.y < 0 ? CLR_INVALID : RGB(255, 0, 0));
        // The far corner is at at.x + 4, at.y + 3 in the top-level window, so it can be read in
        // each placement but the last.
        EXPECT_EQ(GetPixel(src, childW - 1, childH - 1), at.x > -childW && at.y > -childH ? RGB(255, 0, 0) : CLR_INVALID);
        ReleaseDC(child, src);
    }
}

} // namespace
