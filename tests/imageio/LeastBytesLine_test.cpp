// The least bytes a run-length Targa and PCX need for their pictures, at the line: a 4096 x 4096
// picture may be left unfilled by 8,388,608 pixels (half of it), so a file of half the least bytes
// gets its picture and one a byte shorter is refused before it is made. A figure made looser (or
// tighter) fails one of the two.
#include "tests/imageio/FillLine.h"
#include "tests/imageio/DeclaredSizeFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using declared::Bytes;
using declared::Le16;

// A run-length grey Targa of side x side whose file is `total` bytes: runs of 128 pixels (a header
// byte and a value), the last packet cut where the file ends.
Bytes TgaOfLeastBytesLine(unsigned side, std::size_t total)
{
    Bytes b = {0, 0, 11};
    b.insert(b.end(), 9, 0);
    Le16(b, side);
    Le16(b, side);
    b.push_back(8);
    b.push_back(0x20);
    while (b.size() < total)
        b.push_back(b.size() % 2 == 0 ? 0xFF : 0x40);
    return b;
}

// An 8-bit PCX of side x side (one plane) whose file is `total` bytes: the header, runs of 256 bytes
// (a run byte of 192 and a value) and the palette at the end.
Bytes PcxOfLeastBytesLine(unsigned side, std::size_t total)
{
    Bytes b = {10, 5, 1, 8};
    for (unsigned v : {0u, 0u, side - 1, side - 1, 72u, 72u})
        Le16(b, v);
    b.resize(65, 0);
    b.push_back(1);
    Le16(b, side);
    Le16(b, 1);
    b.resize(128, 0);
    const std::size_t palette = 1 + 768;
    while (b.size() + palette < total)
        b.push_back(b.size() % 2 == 0 ? 0xC0 : 0x40);
    b.push_back(0x0C);
    for (int k = 0; k < 256; ++k)
        b.insert(b.end(), 3, static_cast<std::uint8_t>(k));
    return b;
}

} // namespace

// Targa: two bytes for 128 pixels, 262,144 for 4096 x 4096; PCX: two bytes for 256, 131,072.
TEST(LeastBytesLine, RunLengthTargaAndPcxAtTheirFigures)
{
    pnmoracle::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* name;
        Bytes bytes;
        bool made;
    };
    const Case cases[] = {
        {"inside.tga", TgaOfLeastBytesLine(4096, 131072), true},
        {"outside.tga", TgaOfLeastBytesLine(4096, 131071), false},
        {"inside.pcx", PcxOfLeastBytesLine(4096, 65536), true},
        {"outside.pcx", PcxOfLeastBytesLine(4096, 65535), false},
    };
    const std::uint64_t pictureBytes = std::uint64_t{4096} * 4096 * 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fillline::FillOpen opened = fillline::OpenFill(dir, c.name, c.bytes);
        if (c.made) {
            EXPECT_GE(opened.pixelPeak, pictureBytes);
            continue;
        }
        EXPECT_EQ(opened.result, LoaderSrv::Failed);
        EXPECT_EQ(opened.status, ImgReadWriteError);
        EXPECT_LT(opened.pixelPeak, std::uint64_t{1} << 20);
    }
}
