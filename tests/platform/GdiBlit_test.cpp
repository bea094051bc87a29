// Blits: raster operations, source clipping, stretching, DIB transfers, alpha and transparent
// blits with their availability switches, and monochrome conversions.
#include "tests/platform/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Draws on tiny canvases whose pixels are set and read directly, so each result can be compared
// with a value worked out by hand or by a small formula in the test. Source and destination are
// mostly separate canvases, and what a blit does depends on state set on their DCs beforehand:
// selected brush, stretch mode, clip region, text and background colours. The switches for
// optional functions are not tied to a DC, so tests that turn one off turn it on again before they
// end.
struct RopCase {
    const char* name;
    DWORD rop;
    std::function<std::uint32_t(std::uint32_t p, std::uint32_t s, std::uint32_t d)> expected;
};

constexpr std::uint32_t kRgb = 0x00FFFFFFu;

// The two alphas, 0x80 and 0x40, differ from each other and from 0xFF, so the result shows which
// alpha rule an operation follows: SRCCOPY carries the source's, operations that mix in the
// destination keep the destination's, and the others give 0xFF. SRCAND, for example, yields
// 0xC3A55A & 0xF00FCC = 0xC00548 under alpha 0x40.
TEST(GdiBlit, RasterOperationsCombineExactPixels)
{
    const std::uint32_t S = 0x80C3A55Au, D = 0x40F00FCCu;
    const COLORREF brushColor = RGB(0x12, 0x34, 0x56);
    // The brush colour as a pixel: a COLORREF has red in its low byte, a pixel has blue there.
    const std::uint32_t P = 0xFF123456u;
    const auto keepD = [](std::uint32_t v, std::uint32_t d) { return (v & kRgb) | (d & 0xFF000000u); };
    const auto opaque = [](std::uint32_t v) { return (v & kRgb) | 0xFF000000u; };
    const std::vector<RopCase> cases = {
        {"SRCCOPY", SRCCOPY, [](auto, auto s, auto) { return s; }},
        {"SRCPAINT", SRCPAINT, [&](auto, auto s, auto d) { return keepD(s | d, d); }},
        {"SRCAND", SRCAND, [&](auto, auto s, auto d) { return keepD(s & d, d); }},
        {"SRCINVERT", SRCINVERT, [&](auto, auto s, auto d) { return keepD(s ^ d, d); }},
        {"SRCERASE", SRCERASE, [&](auto, auto s, auto d) { return keepD(s & ~d, d); }},
        {"NOTSRCCOPY", NOTSRCCOPY, [&](auto, auto s, auto) { return opaque(~s); }},
        {"MERGECOPY", MERGECOPY, [&](auto p, auto s, auto) { return opaque(p & s); }},
        {"PATCOPY", PATCOPY, [&](auto p, auto, auto) { return opaque(p); }},
        {"PATINVERT", PATINVERT, [&](auto p, auto, auto d) { return keepD(p ^ d, d); }},
        {"DSTINVERT", DSTINVERT, [&](auto, auto, auto d) { return keepD(~d, d); }},
        {"BLACKNESS", BLACKNESS, [](auto, auto, auto) { return 0xFF000000u; }},
        {"WHITENESS", WHITENESS, [](auto, auto, auto) { return 0xFFFFFFFFu; }},
    };
    for (const RopCase& c : cases) {
        SCOPED_TRACE(c.name);
        GdiCanvas src(1, 1, S), dst(1, 1, D);
        HBRUSH brush = CreateSolidBrush(brushColor);
        HGDIOBJ oldBrush = SelectObject(dst.dc, brush);
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
        EXPECT_EQ(dst.at(0, 0), c.expected(P, S, D)) << std::hex << dst.at(0, 0);
        // A brush must be out of the DC before it is deleted, so the old one goes back first.
        SelectObject(dst.dc, oldBrush);
        DeleteObject(brush);
    }
}

// PatBlt has no source DC, so an operation that needs source pixels fails and draws nothing. The
// PATCOPY rectangle starts at x = 1 and is 2 x 1, which leaves a black pixel on either side and
// the second row to show that its edges hold.
TEST(GdiBlit, PatBltRefusesSourceOperationsAndFillsWithBrush)
{
    GdiCanvas c(4, 2, 0xFF000000u);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(c.dc, brush);
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 4, 2, SRCCOPY));
    ASSERT_TRUE(PatBlt(c.dc, 1, 0, 2, 1, PATCOPY));
    EXPECT_EQ(c.at(0, 0), 0xFF000000u);
    EXPECT_EQ(c.at(1, 0), 0xFFFF0000u);
    EXPECT_EQ(c.at(2, 0), 0xFFFF0000u);
    EXPECT_EQ(c.at(3, 0), 0xFF000000u);
    EXPECT_EQ(c.at(1, 1), 0xFF000000u);
    SelectObject(c.dc, old);
    DeleteObject(brush);
}

TEST(GdiBlit, DibSectionSharesMemoryWithDrawing)
{
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        GdiCanvas c(3, 2, 0xFF000000u, bottomUp);
        // Writes through the pointer are seen by the DC ...
        c.bits[0] = 0xFF112233u;
        // The first pixel in memory is the left end of the bottom row when the height is positive,
        // so with two rows it appears at y = 1.
        const int firstRowY = bottomUp ? 1 : 0;
        EXPECT_EQ(GetPixel(c.dc, 0, firstRowY), RGB(0x11, 0x22, 0x33));
        // ... and drawing lands in the memory, rows ordered by the sign of the height.
        ASSERT_NE(SetPixel(c.dc, 2, 0, RGB(1, 2, 3)), CLR_INVALID);
        // Pixel (2, 0) is in the second row of memory for bottom-up: 1 x 3 + 2 = 5.
        const int index = bottomUp ? (1 * 3 + 2) : 2;
        EXPECT_EQ(c.bits[index], 0xFF010203u);
        // The read-back image is upright either way.
        QImage img = lwplatform::ImageOfBitmap(c.bitmap);
        EXPECT_EQ(img.pixel(2, 0), 0xFF010203u);
        // Copies of the picture and painting through Qt keep the memory shared.
        HBRUSH pattern = CreatePatternBrush(c.bitmap);
        SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
        SelectObject(c.dc, GetStockObject(NULL_PEN));
        Ellipse(c.dc, 0, 0, 3, 2);
        SetPixel(c.dc, 2, 0, RGB(4, 5, 6));
        EXPECT_EQ(c.bits[index], 0xFF040506u);
        DeleteObject(pattern);
        BITMAP bm{};
        ASSERT_EQ(GetObjectA(c.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmBits, c.bits);
        EXPECT_EQ(bm.bmBitsPixel, 32);
        EXPECT_EQ(bm.bmWidthBytes, 12);
        // With no buffer, GetObjectA answers the size it would need; for a section that is the
        // larger DIBSECTION, though a plain BITMAP is accepted as well.
        EXPECT_EQ(GetObjectA(c.bitmap, 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));
        DIBSECTION ds{};
        ASSERT_EQ(GetObjectA(c.bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
        // The header keeps the sign of the height, which is how a caller learns the row order.
        EXPECT_EQ(ds.dsBmih.biHeight, bottomUp ? 2 : -2);
        EXPECT_EQ(ds.dsBm.bmBits, c.bits);
    }
}

// Destination (x, y) takes source (x - 1, y - 1) in the first copy, so column 0 and row 0 have no
// source and stay black, as does column 3 beyond the 3 x 3 rectangle. The call still succeeds.
TEST(GdiBlit, SourceOutsideItsBitmapLeavesDestinationAndClipLimits)
{
    GdiCanvas src(2, 2, 0xFF00FF00u), dst(4, 4, 0xFF000000u);
    // Source rectangle from (-1, -1): only its lower-right 2 x 2 exists.
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 3, 3, src.dc, -1, -1, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_EQ(dst.at(x, y), inside ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
        }
    // Clip to one pixel: only it changes, for plain copies and other operations alike.
    GdiCanvas dst2(4, 4, 0xFF000000u);
    IntersectClipRect(dst2.dc, 3, 3, 4, 4);
    BitBlt(dst2.dc, 0, 0, 4, 4, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst2.at(1, 1), 0xFF000000u);
    // WHITENESS needs no source, so it can fill the one pixel inside the clip, (3, 3), which the 2
    // x 2 source above did not reach.
    PatBlt(dst2.dc, 0, 0, 4, 4, WHITENESS);
    EXPECT_EQ(dst2.at(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(dst2.at(2, 3), 0xFF000000u);
}

// The pixels 1 2 3 4 must become 1 1 2 3. Copying left to right in place would read pixels already
// overwritten and give 1 1 1 1, so the source has to be read as it was before the copy.
TEST(GdiBlit, OverlappingCopyWithinOneBitmap)
{
    GdiCanvas c(4, 1, 0);
    for (int x = 0; x < 4; ++x)
        c.at(x, 0) = 0xFF000000u | static_cast<std::uint32_t>(x + 1);
    ASSERT_TRUE(BitBlt(c.dc, 1, 0, 3, 1, c.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(c.at(0, 0) & 0xFF, 1u);
    EXPECT_EQ(c.at(1, 0) & 0xFF, 1u);
    EXPECT_EQ(c.at(2, 0) & 0xFF, 2u);
    EXPECT_EQ(c.at(3, 0) & 0xFF, 3u);
}

TEST(GdiBlit, StretchNearestEnlargesShrinksAndMirrors)
{
    GdiCanvas src(2, 2);
    src.at(0, 0) = 0xFF000001u;
    src.at(1, 0) = 0xFF000002u;
    src.at(0, 1) = 0xFF000003u;
    src.at(1, 1) = 0xFF000004u;
    GdiCanvas big(4, 4);
    SetStretchBltMode(big.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(big.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    // Each source pixel becomes a 2 x 2 block: (3, 2) gives 1 + 1 + 2 = 4, the source's
    // lower-right pixel.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(big.at(x, y) & 0xFF, static_cast<std::uint32_t>(1 + x / 2 + 2 * (y / 2))) << x << "," << y;

    GdiCanvas small(1, 1);
    ASSERT_TRUE(StretchBlt(small.dc, 0, 0, 1, 1, big.dc, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(small.at(0, 0) & 0xFF, 1u);

    // A negative source width mirrors horizontally.
    GdiCanvas mirrored(2, 2);
    // The source starts at the edge past the last column, x = 2, and runs left, so destination
    // column 0 takes source column 1 and column 1 takes column 0.
    ASSERT_TRUE(StretchBlt(mirrored.dc, 0, 0, 2, 2, src.dc, 2, 0, -2, 2, SRCCOPY));
    EXPECT_EQ(mirrored.at(0, 0) & 0xFF, 2u);
    EXPECT_EQ(mirrored.at(1, 0) & 0xFF, 1u);
    EXPECT_EQ(mirrored.at(0, 1) & 0xFF, 4u);
}

TEST(GdiBlit, HalftoneStretchAveragesNeighbours)
{
    GdiCanvas src(2, 1);
    src.at(0, 0) = 0xFF000000u;
    src.at(1, 0) = 0xFFFFFFFFu;
    GdiCanvas dst(1, 1);
    SetStretchBltMode(dst.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
    // Picking one neighbour would give 0x00 or 0xFF, and an even mix about 0x7F. The wide bounds
    // demand mixing without fixing the exact filter.
    const std::uint32_t g = dst.at(0, 0) & 0xFF;
    EXPECT_GT(g, 0x40u);
    EXPECT_LT(g, 0xC0u);
}

TEST(GdiBlit, StretchDIBitsConvertsPalettedAnd24BitSourcesFromLowerLeft)
{
    // 2 x 2, 8 bits, bottom-up: memory row 0 is the bottom row. Rows padded to 4 bytes.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[4];
    } info8{};
    info8.h = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 4, 0};
    // RGBQUAD stores blue first, so {0, 0, 255} is red.
    info8.colors[0] = {0, 0, 255, 0}; // red
    info8.colors[1] = {0, 255, 0, 0}; // green
    info8.colors[2] = {255, 0, 0, 0}; // blue
    info8.colors[3] = {255, 255, 255, 0};
    const BYTE bits8[8] = {0, 1, 0, 0, 2, 3, 0, 0};
    GdiCanvas c(2, 2);
    // The return value is the number of source rows used, not a plain success flag.
    ASSERT_EQ(StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits8, reinterpret_cast<BITMAPINFO*>(&info8),
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    EXPECT_EQ(c.at(0, 0), 0xFF0000FFu); // top row: blue, white
    EXPECT_EQ(c.at(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(c.at(0, 1), 0xFFFF0000u); // bottom row: red, green
    EXPECT_EQ(c.at(1, 1), 0xFF00FF00u);

    // ySrc of a bottom-up DIB counts from the bottom: (0, 0) size 1 x 1 is the lower-left pixel.
    GdiCanvas one(1, 1);
    StretchDIBits(one.dc, 0, 0, 1, 1, 0, 0, 1, 1, bits8, reinterpret_cast<BITMAPINFO*>(&info8), DIB_RGB_COLORS,
                  SRCCOPY);
    EXPECT_EQ(one.at(0, 0), 0xFFFF0000u);

    // 24 bits, top-down, 1 x 2 (rows padded to 4 bytes).
    BITMAPINFO info24{};
    // The negative height makes the first four bytes the top row. Each pixel is stored blue,
    // green, red, so 0x10 0x20 0x30 reads back as 0xFF302010.
    info24.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const BYTE bits24[8] = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
    GdiCanvas d(1, 2);
    ASSERT_EQ(SetDIBitsToDevice(d.dc, 0, 0, 1, 2, 0, 0, 0, 2, bits24, &info24, DIB_RGB_COLORS), 2);
    EXPECT_EQ(d.at(0, 0), 0xFF302010u);
    EXPECT_EQ(d.at(0, 1), 0xFF605040u);
}

// Skin pictures come in every depth a BMP may hold: 16-bit pixels (5-5-5 or with masks) and
// 32-bit pixels whose masks order the channels otherwise than ours.
TEST(GdiBlit, MaskedDibsDrawTheirChannels)
{
    // With a 40-byte header and BI_BITFIELDS, the three masks follow the header where a palette
    // would otherwise start.
    struct MaskedInfo {
        BITMAPINFOHEADER h;
        DWORD masks[3];
    };
    struct Case {
        const char* name;
        WORD bitCount;
        DWORD compression;
        DWORD masks[3];
        std::vector<BYTE> bits; // one row of two pixels, padded to 4 bytes
        std::uint32_t left, right;
    };
    // Narrow channels are shifted up and their low bits stay zero: a full 5-bit 31 becomes 31 x 8
    // = 0xF8 and a full 6-bit 63 becomes 63 x 4 = 0xFC, not 0xFF. Pixels are little-endian, so the
    // bytes 0x00 0x7C are 0x7C00.
    const Case cases[] = {
        // 5-5-5: 0x7C00 full red, 0x03FF green 31 + blue 31.
        {"5-5-5", 16, BI_RGB, {}, {0x00, 0x7C, 0xFF, 0x03}, 0xFFF80000u, 0xFF00F8F8u},
        // 5-6-5 masks: 0xF800 full red, 0x07E0 full green.
        {"5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0xE0, 0x07}, 0xFFF80000u, 0xFF00FC00u},
        // Red in the low byte, blue in the third.
        {"32-bit swapped", 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, {0x11, 0x22, 0x33, 0x00, 0xAA, 0xBB, 0xCC, 0x00},
         0xFF112233u, 0xFFAABBCCu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaskedInfo info{};
        info.h = {sizeof(BITMAPINFOHEADER), 2, -1, 1, c.bitCount, c.compression, 0, 0, 0, 0, 0};
        std::copy(std::begin(c.masks), std::end(c.masks), info.masks);
        const auto* bmi = reinterpret_cast<const BITMAPINFO*>(&info);

        GdiCanvas a(2, 1);
        ASSERT_EQ(StretchDIBits(a.dc, 0, 0, 2, 1, 0, 0, 2, 1, c.bits.data(), bmi, DIB_RGB_COLORS, SRCCOPY), 1);
        EXPECT_EQ(a.at(0, 0), c.left);
        EXPECT_EQ(a.at(1, 0), c.right);

        GdiCanvas b(2, 1);
        ASSERT_EQ(SetDIBitsToDevice(b.dc, 0, 0, 2, 1, 0, 0, 0, 1, c.bits.data(), bmi, DIB_RGB_COLORS), 1);
        EXPECT_EQ(b.at(1, 0), c.right);

        // SetDIBits writes into the bitmap rather than drawing through the DC, so the same layouts
        // are tried on this route too.
        GdiCanvas d(2, 1, 0);
        ASSERT_EQ(SetDIBits(d.dc, d.bitmap, 0, 1, c.bits.data(), bmi, DIB_RGB_COLORS), 1);
        EXPECT_EQ(d.at(0, 0), c.left);

        // A section's memory is our own layout: other layouts are drawn, never shared.
        void* p = nullptr;
        EXPECT_EQ(CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &p, nullptr, 0), nullptr);
    }
}

// The device name matches in lower case, while a printer driver name or no name gives no context.
TEST(GdiBlit, DisplayInformationContextAnswersTheScreensCapabilities)
{
    HDC ic = CreateICA("display", nullptr, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 96);
    HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
    // An information context has nothing to draw on, so it takes no bitmap; b is therefore not
    // held by it and can be deleted at once.
    EXPECT_EQ(SelectObject(ic, b), nullptr);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_TRUE(DeleteDC(ic));
    EXPECT_EQ(CreateICA("WINSPOOL", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateICA(nullptr, nullptr, nullptr, nullptr), nullptr);
}

// The headers have in turn a zero width, a zero height, 7 bits per pixel, run-length data, a
// 12-byte header size, and dimensions whose byte count overflows 32 bits. Both drawing from them
// and making a section must fail.
TEST(GdiBlit, DibHeadersThatLieAreRefused)
{
    GdiCanvas c(2, 2);
    const BYTE bits[16] = {};
    BITMAPINFO info{};
    const std::vector<BITMAPINFOHEADER> bad = {
        {sizeof(BITMAPINFOHEADER), 0, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0},
        {sizeof(BITMAPINFOHEADER), 2, 0, 1, 32, BI_RGB, 0, 0, 0, 0, 0},
        {sizeof(BITMAPINFOHEADER), 2, 2, 1, 7, BI_RGB, 0, 0, 0, 0, 0},
        {sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RLE8, 0, 0, 0, 0, 0},
        {12, 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0},
        {sizeof(BITMAPINFOHEADER), 0x7FFFFFFF, 0x7FFFFFFF, 1, 32, BI_RGB, 0, 0, 0, 0, 0},
    };
    for (const auto& h : bad) {
        info.bmiHeader = h;
        EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 0);
        // Starts non-null so that the check below proves a failed call clears the pointer.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0), nullptr);
        EXPECT_EQ(p, nullptr);
    }
}

TEST(GdiBlit, GetDIBitsAndSetDIBitsRoundTrip)
{
    GdiCanvas c(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            c.at(x, y) = 0xFF000000u | static_cast<std::uint32_t>((y * 3 + x) * 0x010203);
    BITMAPINFO info{};
    // The size has to be set before the call. With the bit count still 0 and no buffer, GetDIBits
    // only fills in the header to describe the bitmap.
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_NE(GetDIBits(c.dc, c.bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.bmiHeader.biWidth, 3);
    EXPECT_EQ(info.bmiHeader.biHeight, 2);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);

    // 24 bits bottom-up: rows of 9 bytes padded to 12, bottom row first.
    info.bmiHeader.biBitCount = 24;
    // Two rows of 12 bytes, prefilled with 0xEE so that padding left unwritten would show at byte
    // 9.
    std::vector<BYTE> out(24, 0xEE);
    ASSERT_EQ(GetDIBits(c.dc, c.bitmap, 0, 2, out.data(), &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(out[0], static_cast<BYTE>(3 * 3)); // bottom row, first pixel: blue byte of 0x090603 * ...
    EXPECT_EQ(out[9], 0);                        // padding cleared
    // Written back into a fresh bitmap, the picture comes out the same.
    GdiCanvas d(3, 2, 0);
    // 24-bit data carries no alpha and d starts at 0, so equality with c also shows that SetDIBits
    // makes the pixels opaque.
    ASSERT_EQ(SetDIBits(d.dc, d.bitmap, 0, 2, out.data(), &info, DIB_RGB_COLORS), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(d.at(x, y), c.at(x, y)) << x << "," << y;
}

// The per-byte blend fallback reads and writes the bitmap's bytes directly.
TEST(GdiBlit, BitmapBitsReadAndWriteTheBitmapsOwnLayout)
{
    HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
    const std::uint32_t pixels[4] = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u};
    EXPECT_EQ(SetBitmapBits(b, sizeof pixels, pixels), static_cast<LONG>(sizeof pixels));
    std::uint32_t back[4] = {};
    // A null buffer asks for the full size: 2 x 2 pixels of 4 bytes.
    EXPECT_EQ(GetBitmapBits(b, 0, nullptr), 16);
    EXPECT_EQ(GetBitmapBits(b, sizeof back, back), 16);
    EXPECT_EQ(std::memcmp(back, pixels, sizeof back), 0);
    EXPECT_EQ(lwplatform::ImageOfBitmap(b).pixel(0, 1), 0x99AABBCCu);
    // A short buffer: only the bytes given change, and only those are read back.
    const std::uint32_t one = 0xFF000000u;
    EXPECT_EQ(SetBitmapBits(b, 4, &one), 4);
    // The second value is a guard: a read of 4 bytes must not touch it.
    std::uint32_t first[2] = {0, 0xDEADBEEFu};
    EXPECT_EQ(GetBitmapBits(b, 4, first), 4);
    EXPECT_EQ(first[0], 0xFF000000u);
    EXPECT_EQ(first[1], 0xDEADBEEFu);
    DeleteObject(b);

    // Monochrome rows are padded to 16 bits.
    HBITMAP m = CreateBitmap(3, 2, 1, 1, nullptr);
    // The highest bit is the leftmost pixel and a set bit is white: 0xA0 is 101, giving white,
    // black, white, and 0x40 is 010, with only the middle pixel white. The second byte of each row
    // is padding.
    const BYTE rows[4] = {0xA0, 0, 0x40, 0};
    EXPECT_EQ(SetBitmapBits(m, sizeof rows, rows), 4);
    QImage img = lwplatform::ImageOfBitmap(m);
    EXPECT_EQ(img.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(img.pixel(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(1, 1), 0xFFFFFFFFu);
    BYTE out[4] = {};
    EXPECT_EQ(GetBitmapBits(m, sizeof out, out), 4);
    EXPECT_EQ(std::memcmp(out, rows, 4), 0);
    DeleteObject(m);
}

// Three cases: the source's own alpha, a constant alpha, and both multiplied together. In the
// first the colours are already multiplied by alpha and are added as they are, so red is 0x60 +
// 100 = 196 = 0xC4.
TEST(GdiBlit, AlphaBlendPremultipliedAndConstantAlpha)
{
    GdiCanvas src(1, 1, 0x80604020u); // premultiplied: alpha 128
    GdiCanvas dst(1, 1, 0xFFC8C8C8u);
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, perPixel));
    // Each channel: src + dst x (255 - 128) / 255, rounded: 200 x 127 / 255 = 99.6 -> 100.
    EXPECT_EQ(dst.at(0, 0), 0xFFC4A484u);

    GdiCanvas dst2(1, 1, 0xFF000000u);
    GdiCanvas opaque(1, 1, 0xFFFFFFFFu);
    // With the last field 0 the source's alpha is ignored and the constant 128 alone weighs it:
    // 255 x 128 / 255 = 128 = 0x80 over black.
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(AlphaBlend(dst2.dc, 0, 0, 1, 1, opaque.dc, 0, 0, 1, 1, half));
    EXPECT_EQ(dst2.at(0, 0) & 0xFFFFFF, 0x808080u);

    // Both: per-pixel alpha scaled by the constant: 255 x 128 / 255 + 200 x (255 - 128) / 255.
    GdiCanvas dst3(1, 1, 0xFFC8C8C8u);
    GdiCanvas white(1, 1, 0xFFFFFFFFu);
    BLENDFUNCTION both{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst3.dc, 0, 0, 1, 1, white.dc, 0, 0, 1, 1, both));
    EXPECT_EQ(dst3.at(0, 0) & 0xFF, 228u);
}

// Every byte of a constant-alpha blend follows the rounding rule, wherever it lies in a row (rows
// are blended several pixels at a time, the rest one by one) and at a clipped destination.
TEST(GdiBlit, ConstantAlphaBlendRoundsEveryByte)
{
    // The two products are rounded separately and then added, alpha byte included. For s = 159 and
    // a = 77, (12243 + 127) / 255 gives 48. Rounding the sum once could differ by one, and the cap
    // keeps a sum above 255 out of the next channel's bits.
    const auto expected = [](std::uint32_t s, std::uint32_t d, unsigned a) {
        std::uint32_t out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            const unsigned v = (((s >> sh) & 0xFF) * a + 127) / 255 + (((d >> sh) & 0xFF) * (255 - a) + 127) / 255;
            out |= std::min(v, 255u) << sh;
        }
        return out;
    };
    const auto source = [](int x, int y) { return 0x9Fu * (x + 1) * 0x01010101u ^ (y * 0x3D1C5B07u); };
    const auto dest = [](int x, int y) { return (x * 0x2F4E6D8Cu) ^ (y * 0x11223344u) ^ 0xFF00FF00u; };
    // At 0 the formula gives back the destination and at 255 the source; the values next to them
    // and in between exercise the rounding.
    for (unsigned alpha : {0u, 1u, 77u, 128u, 254u, 255u}) {
        GdiCanvas src(13, 3);
        GdiCanvas dst(15, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 13; ++x)
                src.at(x, y) = source(x, y);
            for (int x = 0; x < 15; ++x)
                dst.at(x, y) = dest(x, y);
        }
        // The blend covers columns 1 to 13, but the clip ends before 12, leaving 11 pixels a row.
        // That is no multiple of 4 or 8, so both grouped and single pixels occur.
        const RECT clip{0, 0, 12, 3};
        HRGN region = CreateRectRgnIndirect(&clip);
        SelectClipRgn(dst.dc, region);
        // SelectClipRgn works on a copy, so the region may go before the blend.
        DeleteObject(region);
        ASSERT_TRUE(AlphaBlend(dst.dc, 1, 0, 13, 3, src.dc, 0, 0, 13, 3, BLENDFUNCTION{AC_SRC_OVER, 0, BYTE(alpha), 0}));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 15; ++x) {
                // Column x takes source column x - 1, since the blend starts at 1; column 0 and
                // columns 12 to 14 must keep their bytes.
                const bool blended = x >= 1 && x < 12;
                ASSERT_EQ(dst.at(x, y), blended ? expected(source(x - 1, y), dest(x, y), alpha) : dest(x, y))
                    << "alpha " << alpha << " at " << x << "," << y;
            }
    }
}

TEST(GdiBlit, AlphaBlendRefusesBadRectanglesAndHonoursSwitch)
{
    GdiCanvas src(2, 2, 0xFFFFFFFFu), dst(2, 2, 0xFF000000u);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, 0};
    // From (1, 1) a 2 x 2 source would end at 3 in a bitmap of size 2. BitBlt skips such missing
    // pixels, but AlphaBlend refuses the whole call.
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 1, 1, 2, 2, bf)); // source outside
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -2, 2, src.dc, 0, 0, 2, 2, bf));
    BLENDFUNCTION badOp{1, 0, 255, 0};
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, badOp));
    EXPECT_EQ(dst.at(0, 0), 0xFF000000u);

    EXPECT_NE(GetDeviceCaps(dst.dc, SHADEBLENDCAPS), 0);
    // Turning the function off must show in three places: the availability query, the call itself,
    // and the device capability, which falls to 0.
    lwplatform::SetOptionalFunctionAvailable("AlphaBlend", false);
    EXPECT_FALSE(lwplatform::IsOptionalFunctionAvailable("AlphaBlend"));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, bf));
    EXPECT_EQ(GetDeviceCaps(dst.dc, SHADEBLENDCAPS), 0);
    EXPECT_EQ(dst.at(0, 0), 0xFF000000u);
    lwplatform::SetOptionalFunctionAvailable("AlphaBlend", true);
    EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, bf));
    EXPECT_EQ(dst.at(1, 1), 0xFFFFFFFFu);
}

// The key is compared without alpha: RGB(255, 0, 255) matches the opaque magenta pixel, whose
// place keeps the destination's blue.
TEST(GdiBlit, TransparentBltSkipsKeyColourAndHonoursSwitch)
{
    GdiCanvas src(2, 1), dst(2, 1, 0xFF0000FFu);
    src.at(0, 0) = 0xFFFF00FFu; // magenta key
    src.at(1, 0) = 0xFF00FF00u;
    lwplatform::SetOptionalFunctionAvailable("TransparentBlt", false);
    EXPECT_FALSE(TransparentBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dst.at(1, 0), 0xFF0000FFu);
    lwplatform::SetOptionalFunctionAvailable("TransparentBlt", true);
    ASSERT_TRUE(TransparentBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dst.at(0, 0), 0xFF0000FFu);
    EXPECT_EQ(dst.at(1, 0), 0xFF00FF00u);
    EXPECT_FALSE(TransparentBlt(dst.dc, 0, 0, 2, 1, src.dc, 1, 0, 2, 1, 0)); // source outside
}

// The masked copy callers use when TransparentBlt is missing: colour -> mono through the source
// background colour, mono -> colour through the destination's text and background colours.
TEST(GdiBlit, MonochromeMaskFallbackGivesTransparentCopy)
{
    GdiCanvas src(2, 1), dst(2, 1, 0xFF0000FFu);
    src.at(0, 0) = 0xFFFF00FFu;
    src.at(1, 0) = 0xFF00FF00u;
    HDC maskDC = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDC, mask);
    // Going from colour to mono, pixels equal to the source DC's background colour turn white and
    // the rest black, so the key must be set here before the copy.
    SetBkColor(src.dc, RGB(255, 0, 255));
    ASSERT_TRUE(BitBlt(maskDC, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(maskDC, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(maskDC, 1, 0), RGB(0, 0, 0));
    // Source: key pixels to black (mask white -> src AND NOT mask via SRCERASE-like step).
    SetBkColor(src.dc, RGB(0, 0, 0));
    SetTextColor(src.dc, RGB(255, 255, 255));
    BitBlt(src.dc, 0, 0, 2, 1, maskDC, 0, 0, SRCAND); // mono white -> bk (black), black -> text (white)
    EXPECT_EQ(src.at(0, 0) & 0xFFFFFF, 0u);
    // The colours are reversed for the destination: mask white becomes white and keeps pixel 0,
    // mask black becomes black and clears pixel 1.
    SetBkColor(dst.dc, RGB(255, 255, 255));
    SetTextColor(dst.dc, RGB(0, 0, 0));
    BitBlt(dst.dc, 0, 0, 2, 1, maskDC, 0, 0, SRCAND);
    // Pixel 0 is 0x000000 | 0x0000FF, the old blue; pixel 1 is 0x00FF00 | 0x000000, the source's
    // green.
    BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, SRCPAINT);
    EXPECT_EQ(dst.at(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(dst.at(1, 0) & 0xFFFFFF, 0x00FF00u);
    SelectObject(maskDC, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDC);
}

} // namespace

namespace {

TEST(GdiBlit, DibSizesDescribeHeaderPaletteAndRows)
{
    struct Case {
        const char* name;
        BITMAPINFOHEADER h;
        bool ok;
        // Byte counts: header covers the header with any masks or palette, image the pixel rows.
        // Refused cases hold 0 here and are not compared.
        std::size_t header, image;
    };
    // A palette entry takes 4 bytes and a colour count of 0 means the full palette, so 8 bits need
    // 256 x 4 = 1024. Rows round up to 4 bytes: 33 one-bit pixels take 5 bytes, stored as 8. Masks
    // end at byte 52, so a 44-byte header still gives 52, while one of 108 already contains them.
    // The lowest height has no positive counterpart in 32 bits.
    const Case cases[] = {
        {"8-bit full palette", {40, 3, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0}, true, 40 + 1024, 8},
        {"8-bit 16 colours", {40, 3, -2, 1, 8, BI_RGB, 0, 0, 0, 16, 0}, true, 40 + 64, 8},
        {"24-bit padded rows", {40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, true, 40, 24},
        {"32-bit masks", {40, 2, 2, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0}, true, 52, 16},
        {"1-bit", {40, 33, 1, 1, 1, BI_RGB, 0, 0, 0, 0, 0}, true, 48, 8},
        {"16-bit 5-5-5", {40, 3, 2, 1, 16, BI_RGB, 0, 0, 0, 0, 0}, true, 40, 16},
        {"16-bit masks", {40, 2, 2, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0}, true, 52, 8},
        {"masks past a short longer header", {44, 2, 2, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0}, true, 52, 8},
        {"masks inside a long header", {108, 2, 2, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0}, true, 108, 16},
        {"run-length", {40, 2, 2, 1, 8, BI_RLE8, 0, 0, 0, 0, 0}, false, 0, 0},
        {"too wide", {40, 0x7FFFFFFF, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, false, 0, 0},
        {"lying header size", {0x7FFFFFFF, 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, false, 0, 0},
        {"lowest height", {40, 2, INT32_MIN, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t header = 0, image = 0;
        EXPECT_EQ(lwplatform::DibSizes(&c.h, DIB_RGB_COLORS, &header, &image), c.ok);
        if (c.ok) {
            EXPECT_EQ(header, c.header);
            EXPECT_EQ(image, c.image);
        }
    }
}

TEST(GdiBlit, HugeOrDegenerateBlitRectanglesAreHarmless)
{
    GdiCanvas src(2, 2, 0xFF00FF00u), dst(4, 4, 0xFF000000u);
    // Only the 2 x 2 pixels that exist in the source are copied, however large the rectangle.
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.at(1, 1), 0xFF00FF00u);
    EXPECT_EQ(dst.at(2, 2), 0xFF000000u);
    SetStretchBltMode(dst.dc, HALFTONE);
    // Only 4 x 4 pixels of this can be seen; the whole stretched picture at 4 bytes a pixel would
    // take 160 GB.
    EXPECT_TRUE(StretchBlt(dst.dc, -100000, -100000, 200000, 200000, src.dc, 0, 0, 2, 2, SRCCOPY));
    // Negating this width to mirror the picture would overflow an int.
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, INT32_MIN, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    // INT32_MAX + 4 does not fit in 32 bits either. The source lies wholly outside its bitmap,
    // which still counts as success, whereas a missing DC below is a failure.
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, INT32_MIN, INT32_MAX, SRCCOPY));
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 4, 4, src.dc, 0, 0, SRCCOPY));
}

} // namespace
