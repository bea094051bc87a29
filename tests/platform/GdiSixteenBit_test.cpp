// The 16-bit screen switch: what reports 16 bits, which bitmaps hold 5-6-5 pixels, and that every
// way of drawing into them and reading them back sees only the bits 5-6-5 keeps.
#include "platform/win32/WinUser.h"
#include "tests/platform/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The colour a 5-6-5 pixel keeps of c.
constexpr COLORREF Truncated(COLORREF c) { return c & 0xF8FCF8u; }

// A handle GetObjectA does not accept gives 0, which matches none of the expected depths, so a
// bitmap that was not created fails the comparison.
int Depth(HBITMAP b)
{
    BITMAP bm{};
    return GetObjectA(b, sizeof bm, &bm) ? bm.bmBitsPixel : 0;
}

// The switch stays set until it is changed again, so TearDown puts it back for whichever test runs
// next. GoogleTest calls TearDown even when the ASSERT in SetUp fails.
class GdiSixteenBit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lwplatform::EnsureGuiApplication());
        lwplatform::SetSixteenBitScreenForTesting(true);
    }
    void TearDown() override { lwplatform::SetSixteenBitScreenForTesting(false); }
};

// A bitmap made compatible with the screen, selected into a memory DC.
struct ScreenLayer {
    // The bitmap takes its depth from the switch at this moment, so the switch must be set before
    // a layer is constructed. The screen DC serves only as the model and is released at once.
    ScreenLayer(int width, int height)
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
    }
    ~ScreenLayer()
    {
        // The DC's first bitmap goes back in before the deletes, because GDI does not delete a
        // bitmap that is still selected into a DC.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // A copy would hold the same handles, and the second destructor would free them again.
    ScreenLayer(const ScreenLayer&) = delete;
    ScreenLayer& operator=(const ScreenLayer&) = delete;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(GdiSixteenBit, TheScreenAndWhatIsMadeCompatibleWithItAreSixteenBitsDeep)
{
    // SetUp has already turned the switch on; it goes off again here so that one bitmap can be
    // made at 32 bits before the change.
    lwplatform::SetSixteenBitScreenForTesting(false);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    HBITMAP before = CreateCompatibleBitmap(screen, 3, 2);
    EXPECT_EQ(Depth(before), 32);

    lwplatform::SetSixteenBitScreenForTesting(true);
    // This is the DC fetched while the screen was 32 bits deep, so the depth must be looked up
    // when asked and not stored with the DC.
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
    HDC ic = CreateICA("display", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL), 16);
    DeleteDC(ic);
    EXPECT_EQ(Depth(before), 32); // bitmaps keep the depth they were made with

    HBITMAP layer = CreateCompatibleBitmap(screen, 3, 2);
    BITMAP bm{};
    ASSERT_TRUE(GetObjectA(layer, sizeof bm, &bm));
    EXPECT_EQ(bm.bmBitsPixel, 16);
    // Three pixels of two bytes make 6, already a multiple of the two bytes that bitmap rows are
    // aligned to, so there is no padding.
    EXPECT_EQ(bm.bmWidthBytes, 6);
    HBITMAP ofNull = CreateCompatibleBitmap(nullptr, 3, 2);
    EXPECT_EQ(Depth(ofNull), 16);
    ReleaseDC(nullptr, screen);

    // A memory DC is as deep as its bitmap: monochrome at first, then 16, or 32 with a section.
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 1);
    HGDIOBJ old = SelectObject(memory, layer);
    EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 16);
    // This has to come while layer is selected: a bitmap made compatible with a memory DC follows
    // the bitmap in it, and an untouched memory DC would give a monochrome one.
    HBITMAP second = CreateCompatibleBitmap(memory, 2, 2);
    EXPECT_EQ(Depth(second), 16);
    SelectObject(memory, old);
    {
        // The section states 32 bits in its own header, so the switch does not reach it, and a
        // bitmap made compatible with its DC is 32 bits deep as well.
        GdiCanvas section(2, 2);
        EXPECT_EQ(Depth(section.bitmap), 32);
        EXPECT_EQ(GetDeviceCaps(section.dc, BITSPIXEL), 32);
        HBITMAP fromSection = CreateCompatibleBitmap(section.dc, 2, 2);
        EXPECT_EQ(Depth(fromSection), 32);
        DeleteObject(fromSection);
    }
    DeleteDC(memory);
    // The deletes are expected to succeed, which needs layer to be out of the memory DC by now.
    for (HBITMAP b : {before, layer, ofNull, second})
        EXPECT_TRUE(DeleteObject(b));
}

// Each case draws one full-precision colour by a different call into a fresh 16-bit layer, and
// GetPixel must return that colour without its low bits: three lost in red and blue, two in green.
// The last part checks what SetPixel returns and how inversion works on the kept bits.
TEST_F(GdiSixteenBit, EveryWayOfDrawingKeepsOnlyTheFiveSixFiveBits)
{
    struct Case {
        const char* name;
        std::function<void(HDC dc, COLORREF c)> draw; // paints pixel (1, 1) with c, at least
    };
    // Draws from a 32-bit canvas filled with c, so any source pixel a blit picks has the right
    // colour. A COLORREF has red in its low byte and a DIB pixel has blue there, so the channels
    // are swapped: RGB(0x17, 0x2B, 0xFF) is 0xFF2B17 as a COLORREF and 0xFF172BFF in the canvas.
    // The canvas lives only until blit returns.
    const auto fromCanvas = [](HDC dc, COLORREF c, const std::function<void(HDC, HDC)>& blit) {
        const std::uint32_t pixel = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        GdiCanvas source(4, 4, pixel);
        blit(dc, source.dc);
    };
    const std::vector<Case> cases = {
        {"SetPixel", [](HDC dc, COLORREF c) { SetPixel(dc, 1, 1, c); }},
        {"FillRect",
         [](HDC dc, COLORREF c) {
             HBRUSH b = CreateSolidBrush(c);
             const RECT r{0, 0, 4, 4};
             FillRect(dc, &r, b);
             DeleteObject(b);
         }},
        {"Rectangle",
         [](HDC dc, COLORREF c) {
             HBRUSH b = CreateSolidBrush(c);
             HGDIOBJ old = SelectObject(dc, b);
             // The outline runs along -1 and 4, outside the 4 x 4 bitmap, so only the brush
             // reaches the pixels.
             Rectangle(dc, -1, -1, 5, 5);
             SelectObject(dc, old);
             DeleteObject(b);
         }},
        {"opaque ExtTextOutA",
         [](HDC dc, COLORREF c) {
             SetBkColor(dc, c);
             const RECT r{0, 0, 4, 4};
             // With a count of 0 no glyphs are drawn; ETO_OPAQUE filling the rectangle with the
             // background colour is all that happens.
             ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
         }},
        {"BitBlt",
         [&](HDC dc, COLORREF c) {
             fromCanvas(dc, c, [](HDC d, HDC s) { BitBlt(d, 0, 0, 4, 4, s, 0, 0, SRCCOPY); });
         }},
        {"SRCPAINT onto black",
         [&](HDC dc, COLORREF c) {
             // SRCPAINT ORs the source into the destination, so only over black is the result the
             // source colour itself.
             PatBlt(dc, 0, 0, 4, 4, BLACKNESS);
             fromCanvas(dc, c, [](HDC d, HDC s) { BitBlt(d, 0, 0, 4, 4, s, 0, 0, SRCPAINT); });
         }},
        {"HALFTONE StretchBlt",
         [&](HDC dc, COLORREF c) {
             // HALFTONE averages source pixels. The source is one flat colour, so the average is
             // that colour and any difference comes from storing it.
             SetStretchBltMode(dc, HALFTONE);
             fromCanvas(dc, c, [](HDC d, HDC s) { StretchBlt(d, 0, 0, 4, 4, s, 0, 0, 2, 2, SRCCOPY); });
         }},
        {"AlphaBlend",
         [&](HDC dc, COLORREF c) {
             fromCanvas(dc, c, [](HDC d, HDC s) {
                 // Constant alpha 255 with no per-pixel alpha replaces the destination, so no
                 // blending error mixes with the 5-6-5 loss.
                 AlphaBlend(d, 0, 0, 4, 4, s, 0, 0, 4, 4, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0});
             });
         }},
        {"TransparentBlt",
         [&](HDC dc, COLORREF c) {
             // The key is none of the tested colours, so no pixel is left out.
             fromCanvas(dc, c, [](HDC d, HDC s) { TransparentBlt(d, 0, 0, 4, 4, s, 0, 0, 4, 4, RGB(1, 2, 3)); });
         }},
        {"SetDIBits",
         [](HDC dc, COLORREF c) {
             BITMAPINFO info{};
             // The negative height makes the rows top-down. The image size may stay 0 for BI_RGB.
             info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
             const std::vector<std::uint32_t> bits(16, (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
             // SetDIBits writes to a bitmap, not through a DC's drawing state, so the bitmap
             // selected into dc is looked up first.
             SetDIBits(dc, static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP)), 0, 4, bits.data(), &info,
                       DIB_RGB_COLORS);
         }},
    };
    // Expected results are (0xF8, 0, 0xF8), (0x10, 0x28, 0xF8), black and (0xF8, 0xFC, 0xF8). The
    // third colour has only bits that 5-6-5 drops, so it must vanish completely.
    const COLORREF colours[] = {RGB(255, 0, 255), RGB(0x17, 0x2B, 0xFF), RGB(0x07, 0x03, 0x07), RGB(255, 255, 255)};
    for (const Case& c : cases) {
        for (COLORREF colour : colours) {
            // A new layer for each colour keeps earlier pixels and DC settings, such as the
            // stretch mode or background colour, out of the next check.
            ScreenLayer layer(4, 4);
            c.draw(layer.dc, colour);
            EXPECT_EQ(GetPixel(layer.dc, 1, 1), Truncated(colour)) << c.name << " colour " << std::hex << colour;
        }
    }
    ScreenLayer layer(4, 4);
    EXPECT_EQ(SetPixel(layer.dc, 0, 0, RGB(255, 0, 255)), 0xF800F8u); // the colour really set
    EXPECT_EQ(GetPixel(layer.dc, 0, 0), 0xF800F8u);
    // Inverting flips the kept bits only: ~0xF81F is 0x07E0, full green.
    const RECT r{0, 0, 1, 1};
    InvertRect(layer.dc, &r);
    EXPECT_EQ(GetPixel(layer.dc, 0, 0), RGB(0, 0xFC, 0));
}

TEST_F(GdiSixteenBit, BitsComeAndGoAsTwoBytesAPixel)
{
    ScreenLayer layer(3, 2);
    SetPixel(layer.dc, 0, 0, RGB(255, 0, 255));
    SetPixel(layer.dc, 1, 0, RGB(0, 255, 0));
    SetPixel(layer.dc, 2, 1, RGB(0x10, 0x20, 0x30));
    // With no buffer the call returns the size needed: 2 rows of 3 pixels at 2 bytes, 12 in all.
    EXPECT_EQ(GetBitmapBits(layer.bitmap, 0, nullptr), 12);
    // The 0xAA filling shows up any byte the call fails to write.
    std::vector<BYTE> bits(12, 0xAA);
    ASSERT_EQ(GetBitmapBits(layer.bitmap, 12, bits.data()), 12);
    // Little-endian 5-6-5 words: magenta 0xF81F, green 0x07E0, (0x10, 0x20, 0x30) 0x1106.
    const std::vector<BYTE> expected = {0x1F, 0xF8, 0xE0, 0x07, 0, 0, 0, 0, 0, 0, 0x06, 0x11};
    // The zeros are the last pixel of the first row and the first two of the second, which were
    // not drawn and are expected to be black.
    EXPECT_EQ(bits, expected);

    const std::vector<BYTE> words = {0xFF, 0xFF, 0x00, 0xF8, 0x1F, 0x00, 0x20, 0x00};
    // Eight bytes are four pixels. A row takes 6 bytes, so they fill the first row and run on into
    // pixel (0, 1). Its word 0x0020 is the lowest green bit, which reads back as 4.
    EXPECT_EQ(SetBitmapBits(layer.bitmap, static_cast<DWORD>(words.size()), words.data()), 8);
    EXPECT_EQ(GetPixel(layer.dc, 0, 0), RGB(0xF8, 0xFC, 0xF8));
    EXPECT_EQ(GetPixel(layer.dc, 1, 0), RGB(0xF8, 0, 0));
    EXPECT_EQ(GetPixel(layer.dc, 2, 0), RGB(0, 0, 0xF8));
    EXPECT_EQ(GetPixel(layer.dc, 0, 1), RGB(0, 4, 0));
    EXPECT_EQ(GetPixel(layer.dc, 1, 1), RGB(0, 0, 0)); // past the words given: unchanged

    // As a DIB: the query describes 5-6-5 with masks; 16 bits with or without masks, or 24.
    std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD), 0);
    // The buffer is larger than a BITMAPINFO, which declares a single colour entry, because a
    // BI_BITFIELDS header is followed by three DWORD masks.
    auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // No bit buffer and a bit count of 0 ask GetDIBits to describe the bitmap in the header
    // instead of copying pixels.
    ASSERT_EQ(GetDIBits(layer.dc, layer.bitmap, 0, 0, nullptr, info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info->bmiHeader.biBitCount, 16);
    EXPECT_EQ(info->bmiHeader.biCompression, static_cast<DWORD>(BI_BITFIELDS));
    // Each row has 6 bytes of pixels and is padded to 8, so two rows take 16.
    EXPECT_EQ(info->bmiHeader.biSizeImage, 16u); // rows padded to 4 bytes
    // At 24 bits a row is 9 bytes padded to 12, so two rows need 24, more than the 16-bit reads
    // use.
    std::vector<BYTE> rows(24, 0xAA); // room for the 24-bit rows read last
    // A negative height asks for the top row first, so the rows come in the same order as the
    // words set above.
    info->bmiHeader.biHeight = -2;
    ASSERT_EQ(GetDIBits(layer.dc, layer.bitmap, 0, 2, rows.data(), info, DIB_RGB_COLORS), 2);
    DWORD masks[3]{};
    std::memcpy(masks, info->bmiColors, sizeof masks);
    EXPECT_EQ(masks[0], 0xF800u);
    EXPECT_EQ(masks[1], 0x07E0u);
    EXPECT_EQ(masks[2], 0x001Fu);
    EXPECT_EQ(std::vector<BYTE>(rows.begin(), rows.begin() + 6), std::vector<BYTE>(words.begin(), words.begin() + 6));
    // This byte is padding after the three pixels of the row; it must be written as 0 and not keep
    // the 0xAA.
    EXPECT_EQ(rows[6], 0);
    info->bmiHeader.biCompression = BI_RGB; // 5-5-5: red 0x7C00
    ASSERT_EQ(GetDIBits(layer.dc, layer.bitmap, 0, 2, rows.data(), info, DIB_RGB_COLORS), 2);
    // Bytes 2 and 3 are pixel (1, 0), pure red. In 5-5-5 its five red bits sit at bits 10 to 14,
    // which gives 0x7C00 where 5-6-5 has 0xF800.
    EXPECT_EQ(rows[2] | (rows[3] << 8), 0x7C00);
    info->bmiHeader.biBitCount = 24;
    ASSERT_EQ(GetDIBits(layer.dc, layer.bitmap, 0, 2, rows.data(), info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(rows[0], 0xF8); // blue of (0xF8, 0xFC, 0xF8)
    EXPECT_EQ(rows[1], 0xFC);
}

TEST_F(GdiSixteenBit, KeyAndBackgroundColoursMatchThePixelsAsTheSourceHoldsThem)
{
    ScreenLayer source(4, 1);
    // Odd columns are magenta and even ones blue. The layer holds them as (0xF8, 0, 0xF8) and (0,
    // 0, 0xF8), so a key of RGB(255, 0, 255) matches only if it loses the same bits before the
    // comparison.
    for (int x = 0; x < 4; ++x)
        SetPixel(source.dc, x, 0, x % 2 ? RGB(255, 0, 255) : RGB(0, 0, 255));
    GdiCanvas dest(4, 1, 0xFF102030u);
    ASSERT_TRUE(TransparentBlt(dest.dc, 0, 0, 4, 1, source.dc, 0, 0, 4, 1, RGB(255, 0, 255)));
    // The blue pixel is copied with the reduced value the source holds, not the 255 it was drawn
    // with.
    EXPECT_EQ(dest.at(0, 0), 0xFF0000F8u);
    // The magenta pixel matched the key, so the canvas keeps its filling.
    EXPECT_EQ(dest.at(1, 0), 0xFF102030u);

    // Colour to monochrome: pixels equal to the source's background colour become white.
    HDC maskDC = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(maskDC, mask);
    // The background colour that counts is the one of the DC read from, so it is set on source and
    // not on maskDC. It too must be reduced to 5-6-5 to equal the stored magenta.
    SetBkColor(source.dc, RGB(255, 0, 255));
    BitBlt(maskDC, 0, 0, 4, 1, source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(maskDC, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(maskDC, 1, 0), RGB(255, 255, 255));
    SelectObject(maskDC, old);
    DeleteObject(mask);
    DeleteDC(maskDC);
}

} // namespace
