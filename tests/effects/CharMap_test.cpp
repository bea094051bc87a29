// The grey bitmaps of the painterly effect: every bit depth and both run-length forms read as
// stated, lying headers refused with an empty map, short files zero-filled, writes bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "effects/CharMap.h"
#include "libs/GCL/GMemStream.h"
#include "tests/effects/FxDataTestSupport.h"
#include "tests/imageio/PNMOracle.h"

namespace {

using fxtest::Bmp;
using fxtest::Bytes;

std::vector<std::uint8_t> Values(const CharMap& map)
{
    return std::vector<std::uint8_t>(map.GetBits(), map.GetBits() + map.GetWidth() * map.GetHeight());
}

bool Read(const Bytes& file, CharMap& map)
{
    GMemStream stream(file.data(), static_cast<std::int32_t>(file.size()));
    return map.ReadBmp(stream);
}

Bmp Make(int w, int h, int depth, Bytes data, std::uint32_t compression = 0, int palette = 0)
{
    Bmp b;
    b.width = w;
    b.height = h;
    b.depth = depth;
    b.data = std::move(data);
    b.compression = compression;
    b.paletteEntries = palette;
    return b;
}

TEST(CharMapTest, EveryDepthGivesItsGreyValuesWithTheFileRowsBottomUp)
{
    struct Case {
        const char* what;
        Bmp bmp;
        int w, h;
        std::vector<std::uint8_t> expected; // rows top-down
    };
    const Case cases[] = {
        // 8 bits: the palette index is the grey value; rows padded to 4 bytes.
        {"8 bit", Make(3, 2, 8, {10, 20, 30, 0, 40, 50, 60, 0}, 0, 256), 3, 2, {40, 50, 60, 10, 20, 30}},
        // No palette: the data starts right after the headers.
        {"8 bit without palette", Make(2, 1, 8, {7, 9, 0, 0}), 2, 1, {7, 9}},
        {"4 bit", Make(3, 1, 4, {0x12, 0x30, 0, 0}, 0, 16), 3, 1, {1, 2, 3}},
        {"1 bit", Make(10, 1, 1, {0xB0, 0x40, 0, 0}, 0, 2), 10, 1, {1, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
        // (sum of the three 5-bit fields) x 8 / 3.
        {"16 bit", Make(3, 1, 16, {0xFF, 0x7F, 0x1F, 0x00, 0x21, 0x04, 0, 0}), 3, 1, {248, 82, 8}},
        {"24 bit", Make(2, 1, 24, {10, 20, 31, 255, 255, 255, 0, 0}), 2, 1, {20, 255}},
        // The fourth byte of a 32-bit pixel is not looked at.
        {"32 bit", Make(2, 1, 32, {3, 3, 3, 200, 90, 0, 0, 77}), 2, 1, {3, 30}},
        // Run-length, 8 bits: a literal of three with its pad byte, a run, end of line; a delta
        // of (1, 1) skips the second file row; a run; end of bitmap.
        {"run-length 8 bit",
         Make(4, 3, 8, {0, 3, 5, 6, 8, 0, 1, 9, 0, 0, 0, 2, 1, 1, 2, 4, 0, 1}, 1, 256), 4, 3,
         {0, 4, 4, 0, 0, 0, 0, 0, 5, 6, 8, 9}},
        // Run-length, 4 bits: a run alternates its two nibbles; a literal of three nibbles takes
        // two bytes (no pad).
        {"run-length 4 bit", Make(6, 1, 4, {3, 0xAB, 0, 3, 0x12, 0x30, 0, 1}, 2, 16), 6, 1, {10, 11, 10, 1, 2, 3}},
        // Run-length at 1 bit: a run goes through the byte's eight bits.
        {"run-length 1 bit", Make(9, 1, 1, {9, 0xA0, 0, 1}, 1, 2), 9, 1, {1, 0, 1, 0, 0, 0, 0, 0, 1}},
        // Runs past the row and deltas past the map are dropped, and nothing beyond it written.
        {"run-length beyond the map", Make(2, 2, 8, {255, 7, 0, 2, 200, 200, 3, 1, 0, 1}, 1), 2, 2, {0, 0, 7, 7}},
        // A file that ends early leaves the rows it does not hold at 0.
        {"short file", Make(2, 3, 8, {1, 2, 0, 0, 3}), 2, 3, {0, 0, 3, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        CharMap map;
        ASSERT_TRUE(Read(c.bmp.Build(), map)) << c.what;
        EXPECT_EQ(map.GetWidth(), c.w) << c.what;
        EXPECT_EQ(map.GetHeight(), c.h) << c.what;
        EXPECT_EQ(Values(map), c.expected) << c.what;
    }
}

TEST(CharMapTest, HeadersThatLieGiveAnEmptyMap)
{
    struct Case {
        const char* what;
        Bmp bmp;
    };
    const auto with = [](auto change) {
        Bmp b = Make(2, 2, 8, Bytes(8, 1));
        change(b);
        return b;
    };
    const Case cases[] = {
        {"header size 12", with([](Bmp& b) { b.headerSize = 12; })},
        {"header size 124", with([](Bmp& b) { b.headerSize = 124; })},
        {"width 0", with([](Bmp& b) { b.width = 0; })},
        {"height 0", with([](Bmp& b) { b.height = 0; })},
        {"negative width", with([](Bmp& b) { b.width = -2; })},
        {"negative height", with([](Bmp& b) { b.height = -2; })},
        {"two planes", with([](Bmp& b) { b.planes = 2; })},
        {"depth 2", with([](Bmp& b) { b.depth = 2; })},
        {"depth 0", with([](Bmp& b) { b.depth = 0; })},
        {"depth 64", with([](Bmp& b) { b.depth = 64; })},
        {"257 used colours", with([](Bmp& b) { b.usedColours = 257; })},
        {"257 palette entries", with([](Bmp& b) { b.paletteEntries = 257; })},
        // The data would start inside the headers (the palette skip would go backwards).
        {"data offset 50", with([](Bmp& b) { b.dataOffset = 50; })},
        {"data offset 0", with([](Bmp& b) { b.dataOffset = 0; })},
        {"data offset beyond 32 bits", with([](Bmp& b) { b.dataOffset = 0xFFFFFFFFll; })},
        // Beyond the readers' size cap, whatever the file holds.
        {"65536 x 65536", with([](Bmp& b) { b.width = b.height = 65536; })},
        {"2^31-1 x 2", with([](Bmp& b) { b.width = 0x7FFFFFFF; })},
    };
    for (const Case& c : cases) {
        CharMap map;
        EXPECT_FALSE(Read(c.bmp.Build(), map)) << c.what;
        EXPECT_TRUE(map.IsEmpty()) << c.what;
        EXPECT_EQ(map.GetHeight(), 0) << c.what;
    }
    Bytes signature = Make(1, 1, 8, Bytes(4, 0)).Build();
    signature[1] = 'X';
    CharMap map;
    EXPECT_FALSE(Read(signature, map));
    // 58 bytes are needed: the headers and the four bytes after them.
    Bytes tooShort = Make(1, 1, 24, Bytes(4, 9)).Build();
    tooShort.resize(57);
    EXPECT_FALSE(Read(tooShort, map));
    tooShort.push_back(9);
    EXPECT_TRUE(Read(tooShort, map));
}

TEST(CharMapTest, TheDataStartsFourBytesAPaletteEntryAfterTheHeaders)
{
    // An offset of 52 counts as no palette ((52 - 54) / 4 truncates to 0); an offset that is not
    // on an entry boundary still takes whole entries.
    Bmp b = Make(2, 1, 8, {5, 6, 0, 0});
    b.dataOffset = 52;
    CharMap map;
    ASSERT_TRUE(Read(b.Build(), map));
    EXPECT_EQ(Values(map), (std::vector<std::uint8_t>{5, 6}));
    Bmp gap = Make(2, 1, 8, {1, 1, 1, 1, 8, 9, 0, 0});
    gap.dataOffset = 54 + 5; // one entry (4 bytes) is skipped, not five bytes
    ASSERT_TRUE(Read(gap.Build(), map));
    EXPECT_EQ(Values(map), (std::vector<std::uint8_t>{8, 9}));
}

TEST(CharMapTest, NamesWithoutFolderAreLookedUpInTheirKindsFolder)
{
    const GFileName base("C:\\prog\\fx\\");
    EXPECT_EQ(CharMap::Resolve("a.bmp", CharMap::Brush, base), GString("C:\\prog\\fx\\pnr_brushes\\a.bmp"));
    EXPECT_EQ(CharMap::Resolve("a.bmp", CharMap::Paper, base), GString("C:\\prog\\fx\\pnr_paper\\a.bmp"));
    EXPECT_EQ(CharMap::Resolve("a.bmp", 2, base), GString("a.bmp"));
    EXPECT_EQ(CharMap::Resolve("D:\\x\\a.bmp", CharMap::Brush, base), GString("D:\\x\\a.bmp"));
    EXPECT_EQ(CharMap::Resolve("sub/a.bmp", CharMap::Paper, base), GString("sub/a.bmp"));
}

TEST(CharMapTest, FilesAreReadByNameAndTheNameIsKept)
{
    fxtest::Folder folder;
    folder.Write("fx/pnr_paper/p.bmp", fxtest::GreyBmp(2, 2, {1, 2, 3, 4}));
    const CharMap paper("p.bmp", CharMap::Paper, folder.Windows() + "fx\\");
    EXPECT_EQ(paper.GetName(), GString("p.bmp"));
    ASSERT_EQ(paper.GetWidth(), 2);
    EXPECT_EQ(paper.At(1, 1), 4);
    const CharMap copy(paper);
    EXPECT_EQ(Values(copy), Values(paper));
    EXPECT_EQ(copy.GetName(), GString("p.bmp"));
    // Missing files and folders give empty maps.
    EXPECT_TRUE(CharMap("none.bmp", CharMap::Brush, folder.Windows() + "fx\\").IsEmpty());
    EXPECT_TRUE(CharMap(folder.Windows() + "fx", CharMap::Brush, GFileName()).IsEmpty());
}

TEST(CharMapTest, APipeNamedAsABitmapIsNotOpened)
{
    // A preset from elsewhere may name anything; a pipe would block the reader for good.
    fxtest::Folder folder;
    folder.Write("fx/pnr_brushes/keep.txt", Bytes{});
    ASSERT_EQ(mkfifo(folder.Host("fx/pnr_brushes/pipe.bmp").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    const CharMap map("pipe.bmp", CharMap::Brush, folder.Windows() + "fx\\");
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(CharMapTest, TrueColourFilesOfAnotherWriterReadAsTheMeanOfTheirBytes)
{
    PNMORACLE_REQUIRE("/usr/bin/convert");
    fxtest::Folder folder;
    constexpr int w = 7, h = 5; // rows of 21 bytes: padded to 24
    Bytes ppm;
    const std::string head = "P6\n7 5\n255\n";
    ppm.assign(head.begin(), head.end());
    for (int i = 0; i < w * h * 3; ++i)
        ppm.push_back(static_cast<std::uint8_t>(i * 37 % 256));
    folder.Write("in.ppm", ppm);
    ASSERT_EQ(pnmoracle::RunTool({"/usr/bin/convert", folder.Host("in.ppm"), "-type", "TrueColor",
                                  "BMP3:" + folder.Host("out.bmp")}),
              0);
    CharMap map;
    ASSERT_TRUE(map.LoadBmp(folder.Windows() + "out.bmp"));
    ASSERT_EQ(map.GetWidth(), w);
    ASSERT_EQ(map.GetHeight(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = ppm.data() + head.size() + (y * w + x) * 3;
            EXPECT_EQ(map.At(x, y), (p[0] + p[1] + p[2]) / 3) << x << "," << y;
        }
}

} // namespace
