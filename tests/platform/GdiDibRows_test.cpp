// DIB rows into bitmaps and plain copies between bitmaps, pixel for pixel: every source format
// and orientation, partial bands, widths that differ, targets of each depth and layout, clipping,
// sources partly outside their bitmap and copies within one bitmap in every direction.
#include "tests/platform/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Deterministic bytes for DIB rows and pixels.
struct BytesGdiDibRows {
    std::uint32_t state;
    explicit BytesGdiDibRows(std::uint32_t seed) : state(seed) {}
    std::uint8_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    }
};

// A DIB in memory: header, colour table and rows as a file would hold them.
struct DibGdiDibRows {
    std::vector<std::uint8_t> block; // header and colours
    std::vector<std::uint8_t> rows;
    int width = 0, height = 0, bits = 0;
    bool topDown = false;
    std::size_t stride = 0;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(block.data()); }
    const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(block.data()); }

    DibGdiDibRows(int w, int h, int bitCount, bool topDownRows, std::uint32_t seed)
        : width(w), height(h), bits(bitCount), topDown(topDownRows)
    {
        BytesGdiDibRows random(seed);
        const int colours = bitCount <= 8 ? 1 << bitCount : 0;
        block.assign(sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(colours) + 16, 0);
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = w;
        header.biHeight = topDownRows ? -h : h;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bitCount);
        header.biCompression = BI_RGB;
        std::memcpy(block.data(), &header, sizeof header);
        for (std::size_t i = sizeof header; i < sizeof header + 4 * static_cast<std::size_t>(colours); ++i)
            block[i] = random.Next();
        stride = (static_cast<std::size_t>(w) * bitCount + 31) / 32 * 4;
        rows.resize(stride * static_cast<std::size_t>(h));
        for (auto& b : rows)
            b = random.Next();
    }

    // The colour of pixel (x, y), y counted from the top, as 0xAARRGGBB (32-bit rows keep their
    // fourth byte, every other format is opaque).
    std::uint32_t Pixel(int x, int y) const
    {
        const int memRow = topDown ? y : height - 1 - y;
        const std::uint8_t* r = rows.data() + stride * static_cast<std::size_t>(memRow);
        auto colour = [this](int index) {
            const std::uint8_t* q = block.data() + sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(index);
            return 0xFF000000u | (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0];
        };
        switch (bits) {
        case 1: return colour((r[x / 8] >> (7 - x % 8)) & 1);
        case 4: return colour((r[x / 2] >> (x % 2 ? 0 : 4)) & 15);
        case 8: return colour(r[x]);
        case 16: {
            const unsigned v = r[2 * x] | (r[2 * x + 1] << 8);
            return 0xFF000000u | (((v >> 10) & 31u) << 19) | (((v >> 5) & 31u) << 11) | ((v & 31u) << 3);
        }
        case 24: return 0xFF000000u | (std::uint32_t(r[3 * x + 2]) << 16) | (std::uint32_t(r[3 * x + 1]) << 8) | r[3 * x];
        default: {
            std::uint32_t v;
            std::memcpy(&v, r + 4 * x, 4);
            return v;
        }
        }
    }
};

enum class TargetGdiDibRows { Bitmap32, Mono, SectionTopDown, SectionBottomUp };

const char* NameGdiDibRows(TargetGdiDibRows t)
{
    switch (t) {
    case TargetGdiDibRows::Bitmap32: return "bitmap32";
    case TargetGdiDibRows::Mono: return "mono";
    case TargetGdiDibRows::SectionTopDown: return "section-top-down";
    default: return "section-bottom-up";
    }
}

// A bitmap of one kind, every pixel set to `fill` (black or white for a monochrome one).
HBITMAP MakeTargetGdiDibRows(TargetGdiDibRows kind, int w, int h, std::uint32_t fill)
{
    if (kind == TargetGdiDibRows::Bitmap32 || kind == TargetGdiDibRows::Mono) {
        const int bpp = kind == TargetGdiDibRows::Mono ? 1 : 32;
        HBITMAP b = CreateBitmap(w, h, 1, static_cast<UINT>(bpp), nullptr);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, fill);
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        EXPECT_EQ(SetDIBits(nullptr, b, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS), h);
        return b;
    }
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, kind == TargetGdiDibRows::SectionTopDown ? -h : h,
                                      1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < w * h; ++i)
        p[i] = fill;
    return b;
}

// Every stored pixel of a bitmap, top row first.
std::vector<std::uint32_t> ReadGdiDibRows(HBITMAP b)
{
    BITMAP bm{};
    GetObjectA(b, sizeof bm, &bm);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight, 0x5A5A5A5Au);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), bm.bmWidth, -bm.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(GetDIBits(nullptr, b, 0, static_cast<UINT>(bm.bmHeight), out.data(), &info, DIB_RGB_COLORS), bm.bmHeight);
    return out;
}

std::uint32_t MonoGdiDibRows(std::uint32_t v)
{
    const int lum = ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF);
    return lum >= 384 ? 0xFFFFFFFFu : 0xFF000000u;
}

// Index of the first differing pixel, or -1.
long FirstDifferenceGdiDibRows(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

struct SetCaseGdiDibRows {
    int dibW, dibH, bmpW, bmpH;
    UINT start, lines;
};

} // namespace

// SetDIBits writes each given row where the DIB's orientation puts it, keeps the bitmap's width
// and height, leaves every other pixel as it was, stores what the target's depth holds, and
// answers the rows it wrote.
TEST(GdiDibRows, SetDIBitsWritesEveryFormatAndOrientationIntoEveryTarget)
{
    const SetCaseGdiDibRows bands[] = {
        {13, 7, 13, 7, 0, 7},   // whole picture
        {13, 7, 13, 7, 2, 3},   // a band in the middle
        {13, 7, 13, 7, 5, 40},  // a band running past the last row
        {21, 9, 13, 7, 0, 9},   // wider and taller than the bitmap
        {9, 5, 13, 7, 0, 5},    // narrower and shorter than the bitmap
        {33, 3, 33, 3, 1, 1},   // one row, a width that is not a multiple of 8 or 32 bits
    };
    const int formats[] = {1, 4, 8, 16, 24, 32};
    const TargetGdiDibRows targets[] = {TargetGdiDibRows::Bitmap32, TargetGdiDibRows::Mono,
                                        TargetGdiDibRows::SectionTopDown, TargetGdiDibRows::SectionBottomUp};
    std::uint32_t seed = 1;
    for (const SetCaseGdiDibRows& band : bands) {
        for (int bits : formats) {
            for (bool topDown : {false, true}) {
                for (TargetGdiDibRows kind : targets) {
                    SCOPED_TRACE(std::to_string(band.dibW) + "x" + std::to_string(band.dibH) + " into " +
                                 std::to_string(band.bmpW) + "x" + std::to_string(band.bmpH) + " rows " +
                                 std::to_string(band.start) + "+" + std::to_string(band.lines) + ", " +
                                 std::to_string(bits) + " bits, " + (topDown ? "top-down" : "bottom-up") + ", " +
                                 NameGdiDibRows(kind));
                    const DibGdiDibRows dib(band.dibW, band.dibH, bits, topDown, seed++);
                    const bool mono = kind == TargetGdiDibRows::Mono;
                    const std::uint32_t fill = mono ? 0xFFFFFFFFu : 0xFF123456u;
                    HBITMAP b = MakeTargetGdiDibRows(kind, band.bmpW, band.bmpH, fill);
                    ASSERT_NE(b, nullptr);
                    // The band's rows (scan lines from the bottom for a bottom-up DIB) are handed
                    // over as their own block, as a caller streaming rows does.
                    const UINT count = std::min<UINT>(band.lines, static_cast<UINT>(band.dibH) - band.start);
                    const std::uint8_t* first = dib.rows.data() + dib.stride * band.start;
                    const std::vector<std::uint8_t> given(first, first + dib.stride * count);
                    const int written = SetDIBits(nullptr, b, band.start, band.lines, given.data(), dib.Info(), DIB_RGB_COLORS);

                    std::vector<std::uint32_t> expected(static_cast<std::size_t>(band.bmpW) * band.bmpH, fill);
                    int rows = 0;
                    for (UINT scan = band.start; scan < band.start + count; ++scan) {
                        const int y = topDown ? static_cast<int>(scan) : band.dibH - 1 - static_cast<int>(scan);
                        if (y >= band.bmpH)
                            continue;
                        ++rows;
                        for (int x = 0; x < std::min(band.dibW, band.bmpW); ++x) {
                            const std::uint32_t v = dib.Pixel(x, y);
                            expected[static_cast<std::size_t>(y) * band.bmpW + x] = mono ? MonoGdiDibRows(v) : v;
                        }
                    }
                    EXPECT_EQ(written, rows);
                    EXPECT_EQ(FirstDifferenceGdiDibRows(ReadGdiDibRows(b), expected), -1);
                    DeleteObject(b);
                }
            }
        }
    }
}

// CreateDIBitmap with its rows: as deep as the DC given (32 bits without one, monochrome for a
// memory DC still holding its first bitmap), every pixel from the DIB, and pixels the DIB does
// not cover (fewer rows or a narrower DIB described by the colour information) black.
TEST(GdiDibRows, CreateDIBitmapFillsWhatTheRowsCoverAndBlackensTheRest)
{
    HDC fresh = CreateCompatibleDC(nullptr);
    GdiCanvas colourCanvas(2, 2);
    struct Case {
        const char* name;
        HDC dc;
        int depth;
        int dibW, dibH; // of the rows given; the bitmap is 11 x 6
    };
    const Case cases[] = {
        {"no DC, covered", nullptr, 32, 11, 6},
        {"no DC, wider", nullptr, 32, 15, 6},
        {"no DC, fewer rows", nullptr, 32, 11, 4},
        {"no DC, narrower", nullptr, 32, 7, 6},
        {"colour memory DC", colourCanvas.dc, 32, 11, 6},
        {"fresh memory DC", fresh, 1, 11, 6},
        {"fresh memory DC, fewer rows", fresh, 1, 11, 3},
    };
    std::uint32_t seed = 100;
    for (const Case& c : cases) {
        for (int bits : {1, 8, 24, 32}) {
            for (bool topDown : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bits) + " bits, " + (topDown ? "top-down" : "bottom-up"));
                const DibGdiDibRows dib(c.dibW, c.dibH, bits, topDown, seed++);
                BITMAPINFOHEADER header = *dib.Header();
                header.biWidth = 11;
                header.biHeight = topDown ? -6 : 6;
                HBITMAP b = CreateDIBitmap(c.dc, &header, CBM_INIT, dib.rows.data(), dib.Info(), DIB_RGB_COLORS);
                ASSERT_NE(b, nullptr);
                BITMAP bm{};
                ASSERT_EQ(GetObjectA(b, sizeof bm, &bm), static_cast<int>(sizeof bm));
                EXPECT_EQ(bm.bmBitsPixel, c.depth);
                EXPECT_EQ(bm.bmWidth, 11);
                EXPECT_EQ(bm.bmHeight, 6);
                std::vector<std::uint32_t> expected(11 * 6, 0xFF000000u);
                for (int y = 0; y < std::min(6, c.dibH); ++y)
                    for (int x = 0; x < std::min(11, c.dibW); ++x) {
                        // The DIB's own orientation places its rows in the bitmap.
                        const std::uint32_t v = dib.Pixel(x, y);
                        expected[static_cast<std::size_t>(y) * 11 + x] = c.depth == 1 ? MonoGdiDibRows(v) : v;
                    }
                EXPECT_EQ(FirstDifferenceGdiDibRows(ReadGdiDibRows(b), expected), -1);
                DeleteObject(b);
            }
        }
    }
    // Without CBM_INIT, or with a header that is not a DIB's, nothing is decoded.
    const DibGdiDibRows dib(4, 4, 24, false, 7);
    HBITMAP plain = CreateDIBitmap(nullptr, dib.Header(), 0, dib.rows.data(), dib.Info(), DIB_RGB_COLORS);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(FirstDifferenceGdiDibRows(ReadGdiDibRows(plain), std::vector<std::uint32_t>(16, 0xFF000000u)), -1);
    DeleteObject(plain);
    DibGdiDibRows bad(4, 4, 24, false, 8);
    reinterpret_cast<BITMAPINFOHEADER*>(bad.block.data())->biCompression = 77;
    EXPECT_EQ(CreateDIBitmap(nullptr, dib.Header(), CBM_INIT, bad.rows.data(), bad.Info(), DIB_RGB_COLORS), nullptr);
    DeleteDC(fresh);
}

namespace {

struct BlitCaseGdiDibRows {
    const char* name;
    int x, y, w, h, sx, sy;
    bool clip; // a clip region on the destination
};

// What a plain copy leaves: destination pixels whose source pixel lies inside the source bitmap
// (and inside the destination's clip) take it; every other pixel stays.
std::vector<std::uint32_t> ExpectedCopyGdiDibRows(const std::vector<std::uint32_t>& src, int sw, int sh,
                                                  std::vector<std::uint32_t> dst, int dw, int dh,
                                                  const BlitCaseGdiDibRows& c, const RECT& clip)
{
    for (int j = 0; j < c.h; ++j)
        for (int i = 0; i < c.w; ++i) {
            const int dx = c.x + i, dy = c.y + j, sx = c.sx + i, sy = c.sy + j;
            if (dx < 0 || dy < 0 || dx >= dw || dy >= dh || sx < 0 || sy < 0 || sx >= sw || sy >= sh)
                continue;
            if (c.clip && (dx < clip.left || dx >= clip.right || dy < clip.top || dy >= clip.bottom))
                continue;
            dst[static_cast<std::size_t>(dy) * dw + dx] = src[static_cast<std::size_t>(sy) * sw + sx];
        }
    return dst;
}

} // namespace

// BitBlt SRCCOPY between two bitmaps of every layout (and between two monochrome ones), with the
// source partly outside its bitmap, the destination partly outside or clipped, and both at once.
TEST(GdiDibRows, PlainCopiesBetweenBitmapsMatchPixelForPixel)
{
    const BlitCaseGdiDibRows cases[] = {
        {"whole", 0, 0, 17, 9, 0, 0, false},
        {"inner part", 3, 2, 8, 5, 6, 1, false},
        {"source past its right and bottom", 2, 1, 15, 9, 9, 4, false},
        {"source before its left and top", 0, 0, 10, 6, -4, -3, false},
        {"destination before its left and top", -5, -2, 12, 8, 0, 0, false},
        {"destination past its right and bottom", 12, 6, 10, 10, 0, 0, false},
        {"clipped", 0, 0, 17, 9, 0, 0, true},
        {"clipped, shifted and outside", -3, 2, 19, 9, 4, -1, true},
    };
    const RECT clip{4, 2, 13, 7};
    const TargetGdiDibRows layouts[] = {TargetGdiDibRows::Bitmap32, TargetGdiDibRows::SectionTopDown,
                                        TargetGdiDibRows::SectionBottomUp};
    std::uint32_t seed = 500;
    auto run = [&](TargetGdiDibRows from, TargetGdiDibRows to) {
        for (const BlitCaseGdiDibRows& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + NameGdiDibRows(from) + " to " + NameGdiDibRows(to));
            const bool mono = from == TargetGdiDibRows::Mono;
            // The source 17 x 9 with its own pixels, the destination 15 x 8 with others.
            HBITMAP s = MakeTargetGdiDibRows(from, 17, 9, 0xFF000000u);
            HBITMAP d = MakeTargetGdiDibRows(to, 15, 8, mono ? 0xFF000000u : 0xFF0000FFu);
            const DibGdiDibRows pattern(17, 9, 32, true, seed++);
            ASSERT_EQ(SetDIBits(nullptr, s, 0, 9, pattern.rows.data(), pattern.Info(), DIB_RGB_COLORS), 9);
            const DibGdiDibRows other(15, 8, mono ? 24 : 32, true, seed++);
            ASSERT_EQ(SetDIBits(nullptr, d, 0, 8, other.rows.data(), other.Info(), DIB_RGB_COLORS), 8);
            const std::vector<std::uint32_t> srcBefore = ReadGdiDibRows(s), dstBefore = ReadGdiDibRows(d);
            HDC sdc = CreateCompatibleDC(nullptr), ddc = CreateCompatibleDC(nullptr);
            HGDIOBJ oldS = SelectObject(sdc, s), oldD = SelectObject(ddc, d);
            if (c.clip) {
                HRGN r = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
                SelectClipRgn(ddc, r);
                DeleteObject(r);
            }
            EXPECT_TRUE(BitBlt(ddc, c.x, c.y, c.w, c.h, sdc, c.sx, c.sy, SRCCOPY));
            EXPECT_EQ(FirstDifferenceGdiDibRows(ReadGdiDibRows(d), ExpectedCopyGdiDibRows(srcBefore, 17, 9, dstBefore, 15, 8, c, clip)), -1);
            EXPECT_EQ(FirstDifferenceGdiDibRows(ReadGdiDibRows(s), srcBefore), -1) << "the source is only read";
            SelectObject(sdc, oldS);
            SelectObject(ddc, oldD);
            DeleteDC(sdc);
            DeleteDC(ddc);
            DeleteObject(s);
            DeleteObject(d);
        }
    };
    for (TargetGdiDibRows from : layouts)
        for (TargetGdiDibRows to : layouts)
            run(from, to);
    run(TargetGdiDibRows::Mono, TargetGdiDibRows::Mono);
}

// A copy within one bitmap reads the source as it was before the copy, in every direction of
// overlap and without overlap, in each layout; also with one DC selected on both sides.
TEST(GdiDibRows, CopiesWithinOneBitmapReadTheSourceAsItWas)
{
    const BlitCaseGdiDibRows cases[] = {
        {"right", 3, 0, 12, 9, 0, 0, false},    {"left", 0, 0, 12, 9, 3, 0, false},
        {"down", 0, 2, 17, 6, 0, 0, false},     {"up", 0, 0, 17, 6, 0, 2, false},
        {"down right", 2, 1, 10, 6, 0, 0, false}, {"up left", 0, 0, 10, 6, 2, 1, false},
        {"down left", 0, 3, 12, 5, 1, 0, false}, {"up right", 1, 0, 12, 5, 0, 3, false},
        {"in place", 2, 2, 8, 5, 2, 2, false},  {"apart", 9, 5, 6, 4, 0, 0, false},
        {"apart in rows", 0, 5, 17, 4, 0, 0, false}, {"clipped overlap", 2, 1, 15, 8, 0, 0, true},
    };
    const RECT clip{3, 2, 11, 6};
    std::uint32_t seed = 900;
    for (TargetGdiDibRows kind : {TargetGdiDibRows::Bitmap32, TargetGdiDibRows::SectionTopDown,
                                  TargetGdiDibRows::SectionBottomUp, TargetGdiDibRows::Mono}) {
        for (const BlitCaseGdiDibRows& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + NameGdiDibRows(kind));
            HBITMAP b = MakeTargetGdiDibRows(kind, 17, 9, 0xFF000000u);
            const DibGdiDibRows pattern(17, 9, 24, false, seed++);
            ASSERT_EQ(SetDIBits(nullptr, b, 0, 9, pattern.rows.data(), pattern.Info(), DIB_RGB_COLORS), 9);
            const std::vector<std::uint32_t> before = ReadGdiDibRows(b);
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, b);
            if (c.clip) {
                HRGN r = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
                SelectClipRgn(dc, r);
                DeleteObject(r);
            }
            EXPECT_TRUE(BitBlt(dc, c.x, c.y, c.w, c.h, dc, c.sx, c.sy, SRCCOPY));
            EXPECT_EQ(FirstDifferenceGdiDibRows(ReadGdiDibRows(b), ExpectedCopyGdiDibRows(before, 17, 9, before, 17, 9, c, clip)), -1);
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(b);
        }
    }
}
