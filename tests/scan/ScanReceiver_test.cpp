// The scanner client's receiver on blocks of every kind it converts without a display bitmap
// (24-bit samples, 8- and 4-bit colour indices): the picture equals what the window system's own
// decoding of the block gives through a display bitmap read back row by row, with only 24-bit
// samples taken red first. Widths around the vector loop's steps and tables shorter than the bit
// count allows; pages large enough to be converted in bands on several threads, which must give
// the same picture as one thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "document/PixChannelParallel.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "tests/scan/ScanTestSupport.h"

namespace {

struct ScanReceiverBlockShape {
    int width;
    int height;
    int bits;
    int colors; // biClrUsed
};

std::size_t ScanReceiverRowBytes(const ScanReceiverBlockShape& shape)
{
    return (static_cast<std::size_t>(shape.bits) * static_cast<std::size_t>(shape.width) + 31) / 32 * 4;
}

// A block laid out as the transfer makes it: the header, the table entries the header counts and
// the rows, every byte after the header from a fixed pseudo-random sequence (padding included).
HGLOBAL ScanReceiverBlock(const ScanReceiverBlockShape& shape, std::uint32_t seed)
{
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = shape.width;
    header.biHeight = shape.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(shape.bits);
    header.biCompression = BI_RGB;
    header.biClrUsed = static_cast<DWORD>(shape.colors);
    const int entries = PImport::DibColorCount(&header);
    const std::size_t size = 40 + 4 * static_cast<std::size_t>(entries) +
                             ScanReceiverRowBytes(shape) * static_cast<std::size_t>(shape.height);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    std::memcpy(base, &header, sizeof header);
    std::uint32_t state = seed;
    for (std::size_t i = 40; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        base[i] = static_cast<std::uint8_t>(state >> 24);
    }
    GlobalUnlock(block);
    return block;
}

// The picture the display bitmap gives: the block made a bitmap of the window's depth, read back
// as a bottom-up 32-bit DIB (so row y is the block's row y, the top row the source sent first),
// opaque; 24-bit samples are red, green, blue, so their first and third bytes change places.
std::vector<std::uint32_t> ScanReceiverThroughBitmap(HWND window, HGLOBAL block)
{
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(base);
    const int width = header->biWidth;
    const int height = header->biHeight;
    const bool rgb = header->biBitCount == 24;
    const std::uint8_t* bits = base + 40 + 4 * static_cast<std::size_t>(PImport::DibColorCount(header));
    HDC dc = GetDC(window);
    HBITMAP bitmap =
        CreateDIBitmap(dc, header, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS), height);
    DeleteObject(bitmap);
    ReleaseDC(window, dc);
    GlobalUnlock(block);
    for (std::uint32_t& v : pixels)
        v = rgb ? 0xff000000u | (v & 0x00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16) : 0xff000000u | v;
    return pixels;
}

std::vector<std::uint32_t> ScanReceiverPixels(LW::Picture& picture)
{
    const PixMapARGB32* map = picture.GetBackground()->GetPixMap();
    const std::uint32_t* bits = map->GetBits();
    return std::vector<std::uint32_t>(bits, bits + static_cast<std::size_t>(map->GetWidth()) * map->GetSize().cy);
}

// The receiver's picture of the block (which it frees); empty when it opened none.
std::vector<std::uint32_t> ScanReceiverReceive(scantest::TestHost& host, PImport& client, HGLOBAL block)
{
    host.pictures.clear();
    TMessage message{LW::kScannerImageMessage, reinterpret_cast<WPARAM>(block), 0, 0};
    client.OnImageReceived(message);
    if (host.pictures.size() != 1)
        return {};
    return ScanReceiverPixels(*host.pictures[0]);
}

class ScanReceiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(host.window, nullptr);
        host.client = &client;
    }
    void TearDown() override
    {
        host.client = nullptr;
        SetPixelThreadCount(0);
    }

    // The first pixel that differs between the receiver's picture and the display bitmap's, or
    // -1 when they are equal.
    long long FirstDifference(const ScanReceiverBlockShape& shape, std::uint32_t seed)
    {
        HGLOBAL block = ScanReceiverBlock(shape, seed);
        const std::vector<std::uint32_t> want = ScanReceiverThroughBitmap(host.window, block);
        const std::vector<std::uint32_t> got = ScanReceiverReceive(host, client, block);
        if (got.size() != want.size())
            return 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            if (got[i] != want[i])
                return static_cast<long long>(i);
        return -1;
    }

    scantest::TestHost host;
    PImport client;
};

TEST_F(ScanReceiverTest, PicturesEqualTheDisplayBitmapsForEveryConvertedKind)
{
    struct Kind {
        const char* name;
        int bits;
        int colors;
    };
    const Kind kinds[] = {
        {"rgb", 24, 0},
        {"grey", 8, 256},
        {"8-bit, table counted by the bit count", 8, 0},
        {"8-bit, short table", 8, 5},
        {"4-bit", 4, 16},
        {"4-bit, short table", 4, 3},
        {"4-bit, more entries counted than it can use", 4, 40},
    };
    // Widths on both sides of the vector loop's steps (four pixels, the last six left over).
    const int widths[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 33, 66, 101};
    for (const Kind& kind : kinds)
        for (int width : widths) {
            SCOPED_TRACE(std::string(kind.name) + ", width " + std::to_string(width));
            EXPECT_EQ(FirstDifference({width, 3, kind.bits, kind.colors}, static_cast<std::uint32_t>(width)), -1);
        }
}

// Pages of several bands: each thread count gives the display bitmap's picture, so the bands
// meet without a gap or an overlap.
TEST_F(ScanReceiverTest, BandsOnSeveralThreadsGiveTheSamePicture)
{
    const ScanReceiverBlockShape shapes[] = {
        {1203, 611, 24, 0},
        {997, 700, 8, 256},
        {1501, 433, 4, 16},
    };
    for (const ScanReceiverBlockShape& shape : shapes)
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(std::to_string(shape.bits) + " bits on " + std::to_string(threads) + " threads");
            SetPixelThreadCount(threads);
            EXPECT_EQ(FirstDifference(shape, 7u * static_cast<std::uint32_t>(threads)), -1);
        }
}

} // namespace
