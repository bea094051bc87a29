// A bitmap's pixel rows reached in place: they are the bytes GetBitmapBits gives, top row first
// whatever the bitmap's row order, and what is written through them is what the bitmap holds.
#include "tests/platform/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills three kinds of 32-bit bitmap with a pattern through SetBitmapBits, reads them by walking
// from the returned top row in steps, then writes one pixel the same way and looks for it in what
// GetBitmapBits returns. The sign of the step carries the row order, so one address formula serves
// both orders. A second test passes bitmaps and handles that must yield no rows, and checks that
// the caller's step is left alone.
constexpr int kWidthGdiBitmapRows = 5;
constexpr int kHeightGdiBitmapRows = 3;

// The largest sum, 4 x 0x2F1B07 + 2 x 0x0C3355 = 0xD4D2C6, stays within 24 bits, so the alpha byte
// is 0xFF throughout and no two pixels are equal.
std::uint32_t PatternGdiBitmapRows(int x, int y)
{
    return 0xFF000000u | static_cast<std::uint32_t>(x * 0x2F1B07 + y * 0x0C3355);
}

} // namespace

TEST(GdiBitmapRows, RowsAreTheBitmapsBytesTopRowFirst)
{
    HDC screen = GetDC(nullptr);
    HBITMAP compatible = CreateCompatibleBitmap(screen, kWidthGdiBitmapRows, kHeightGdiBitmapRows);
    ReleaseDC(nullptr, screen);
    GdiCanvas topDown(kWidthGdiBitmapRows, kHeightGdiBitmapRows, 0xFF000000u, false);
    GdiCanvas bottomUp(kWidthGdiBitmapRows, kHeightGdiBitmapRows, 0xFF000000u, true);
    struct Case {
        const char* what;
        HBITMAP bitmap;
        std::ptrdiff_t step;
    };
    // Signed, because the bottom-up case needs its negative: 20 bytes forward per row, or 20 back.
    const std::ptrdiff_t rowBytes = kWidthGdiBitmapRows * 4;
    const Case cases[] = {
        {"compatible", compatible, rowBytes},
        {"top-down section", topDown.bitmap, rowBytes},
        {"bottom-up section", bottomUp.bitmap, -rowBytes},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint32_t> written = [] {
            std::vector<std::uint32_t> v;
            for (int y = 0; y < kHeightGdiBitmapRows; ++y)
                for (int x = 0; x < kWidthGdiBitmapRows; ++x)
                    v.push_back(PatternGdiBitmapRows(x, y));
            return v;
        }();
        ASSERT_EQ(SetBitmapBits(c.bitmap, static_cast<DWORD>(written.size() * 4), written.data()),
                  static_cast<LONG>(written.size() * 4))
            << c.what;
        std::ptrdiff_t step = 0;
        BYTE* top = lwplatform::BitmapPixelRows(c.bitmap, &step);
        ASSERT_NE(top, nullptr) << c.what;
        EXPECT_EQ(step, c.step) << c.what;
        // Read in place: the rows GetBitmapBits copies out.
        for (int y = 0; y < kHeightGdiBitmapRows; ++y)
            EXPECT_EQ(std::memcmp(top + y * step, written.data() + y * kWidthGdiBitmapRows, static_cast<std::size_t>(rowBytes)),
                      0)
                << c.what << " row " << y;
        // Written in place: the bitmap holds it, at the same pixel.
        const std::uint32_t mark = 0xFF123456u;
        // Pixel (3, 2) lies 2 x 20 + 12 = 52 bytes after the top row's start, or 28 before it when
        // the step is -20; in the copied-out array it is index 13 either way.
        std::memcpy(top + 2 * step + 3 * 4, &mark, 4);
        std::vector<std::uint32_t> read(written.size());
        ASSERT_EQ(GetBitmapBits(c.bitmap, static_cast<LONG>(read.size() * 4), read.data()), static_cast<LONG>(read.size() * 4));
        std::vector<std::uint32_t> expected = written;
        expected[2 * kWidthGdiBitmapRows + 3] = mark;
        EXPECT_EQ(read, expected) << c.what;
    }
    DeleteObject(compatible);
}

TEST(GdiBitmapRows, OnlyThirtyTwoBitBitmapsOfTheirOwnGiveRows)
{
    HBITMAP mono = CreateBitmap(8, 2, 1, 1, nullptr);
    // The switch must be on only while the compatible bitmap is made: left on, it would outlive
    // this test.
    lwplatform::SetSixteenBitScreenForTesting(true);
    HDC screen = GetDC(nullptr);
    HBITMAP sixteen = CreateCompatibleBitmap(screen, 4, 2);
    ReleaseDC(nullptr, screen);
    lwplatform::SetSixteenBitScreenForTesting(false);
    HDC memory = CreateCompatibleDC(nullptr);
    // A new memory DC comes with the stock bitmap selected; it belongs to the system, so the
    // cleanup leaves it out.
    auto* stock = static_cast<HBITMAP>(GetCurrentObject(memory, OBJ_BITMAP));
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    struct Case {
        const char* what;
        HBITMAP bitmap;
    };
    const Case cases[] = {
        {"monochrome", mono},
        {"5-6-5", sixteen},
        {"stock", stock},
        {"no handle", nullptr},
        {"a pen", reinterpret_cast<HBITMAP>(pen)},
    };
    for (const Case& c : cases) {
        // An arbitrary non-zero start value, so a refusal that wrote even 0 to the step would
        // show.
        std::ptrdiff_t step = 7;
        EXPECT_EQ(lwplatform::BitmapPixelRows(c.bitmap, &step), nullptr) << c.what;
        EXPECT_EQ(step, 7) << c.what;
    }
    DeleteObject(pen);
    DeleteDC(memory);
    DeleteObject(sixteen);
    DeleteObject(mono);
}
