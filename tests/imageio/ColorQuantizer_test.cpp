// Octree colour quantizer: exact palettes up to the limit, which node a reduction folds, the
// merging below 16 colours, palette bitmaps and the bitmaps it refuses.
#include "imageio/ColorQuantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Members stand in the byte order of a colour table entry, so Palette can fill one straight from
// four bytes. The ordering exists for std::set; the defaulted equality lets whole palettes be
// compared.
struct Bgra {
    unsigned b = 0, g = 0, r = 0, a = 0;
    bool operator<(const Bgra& o) const { return std::tie(b, g, r, a) < std::tie(o.b, o.g, o.r, o.a); }
    bool operator==(const Bgra& o) const = default;
};

// Writes v lowest byte first. It doesn't grow the buffer, so out must already hold at + 4 bytes.
void Put32(Bytes& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A packed bitmap: header, table, rows (padded) of the given index or B, G, R bytes.
Bytes MakeDib(int width, int height, int bitCount, const std::vector<std::uint32_t>& table,
              const std::vector<std::uint32_t>& pixels, std::uint32_t usedColours)
{
    // Each row is rounded up to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31)
    // / 32 * 4 = 12 bytes, 3 of them padding.
    const std::size_t stride = (static_cast<std::size_t>(bitCount) * width + 31) / 32 * 4;
    // The zero fill matters: header fields not set below stay 0, and the 4-bit and 1-bit cases OR
    // their pixels into the row bytes.
    Bytes out(40 + table.size() * 4 + stride * height, 0);
    Put32(out, 0, 40);
    Put32(out, 4, static_cast<std::uint32_t>(width));
    Put32(out, 8, static_cast<std::uint32_t>(height));
    out[12] = 1;
    out[14] = static_cast<std::uint8_t>(bitCount);
    Put32(out, 32, usedColours);
    for (std::size_t i = 0; i < table.size(); ++i)
        Put32(out, 40 + 4 * i, table[i]);
    std::uint8_t* rows = out.data() + 40 + table.size() * 4;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rows + stride * y;
        for (int x = 0; x < width; ++x) {
            // The pixels are read row after row without padding, so the vector must hold at least
            // width * height values.
            const std::uint32_t v = pixels[static_cast<std::size_t>(y) * width + x];
            switch (bitCount) {
            case 24:
                row[3 * x] = v & 255;
                row[3 * x + 1] = v >> 8 & 255;
                row[3 * x + 2] = v >> 16 & 255;
                break;
            case 8: row[x] = static_cast<std::uint8_t>(v); break;
            // The even pixel takes the high four bits, the odd one the low four.
            case 4: row[x / 2] |= static_cast<std::uint8_t>((x & 1) ? v : v << 4); break;
            // The leftmost pixel goes to the highest bit. An index above 1 would spill into its
            // neighbours' bits, so 1-bit callers must pass 0 or 1.
            default: row[x / 8] |= static_cast<std::uint8_t>(v << (7 - x % 8)); break;
            }
        }
    }
    return out;
}

// A 24-bit bitmap of one row holding the colours (0x00RRGGBB).
Bytes Row24(const std::vector<std::uint32_t>& colours)
{
    return MakeDib(static_cast<int>(colours.size()), 1, 24, {}, colours, 0);
}

// Reads the colour table back as a list in the quantizer's own order. The room, in entries, must
// be at least the number of entries the quantizer writes.
std::vector<Bgra> Palette(const ColorQuantizer& q, unsigned room = 512)
{
    Bytes buffer(4 * room, 0xEE);
    const unsigned n = q.GetColorTable(buffer.data());
    std::vector<Bgra> out;
    for (unsigned i = 0; i < n; ++i)
        out.push_back({buffer[4 * i], buffer[4 * i + 1], buffer[4 * i + 2], buffer[4 * i + 3]});
    return out;
}

TEST(ColorQuantizer, KeepsUpTo256ColoursExactly)
{
    std::vector<std::uint32_t> colours;
    // The blue byte 255 - i differs for every i, so all 256 colours are distinct and exactly fill
    // the limit.
    for (std::uint32_t i = 0; i < 256; ++i)
        colours.push_back((i * 37 & 255) << 16 | (i * 11 & 255) << 8 | (255 - i));
    ColorQuantizer q(256, 8);
    const Bytes dib = Row24(colours);
    ASSERT_TRUE(q.ProcessImage(dib.data(), dib.size()));
    EXPECT_EQ(q.GetLeafCount(), 256u);
    // Sets leave the order of the entries out of this check; only the colours themselves must
    // match.
    std::set<Bgra> expected, got;
    for (std::uint32_t c : colours)
        expected.insert({c & 255, c >> 8 & 255, c >> 16, 0});
    for (const Bgra& e : Palette(q))
        got.insert(e);
    EXPECT_EQ(got, expected);
}

TEST(ColorQuantizer, The257thColourFoldsTheNewestDeepestNode)
{
    // Reds 0..255 pair up under 128 nodes of level 7 (they differ in the last bit only); blue 1
    // then joins the node of reds 0 and 1, so the newest level-7 node, that of reds 254 and 255,
    // is the one folded.
    std::vector<std::uint32_t> colours;
    for (std::uint32_t r = 0; r < 256; ++r)
        colours.push_back(r << 16);
    colours.push_back(1);
    ColorQuantizer q(256, 8);
    const Bytes dib = Row24(colours);
    ASSERT_TRUE(q.ProcessImage(dib.data(), dib.size()));
    // 257 distinct colours less the one leaf lost by folding a pair leaves 256.
    EXPECT_EQ(q.GetLeafCount(), 256u);
    const std::vector<Bgra> palette = Palette(q);
    ASSERT_EQ(palette.size(), 256u);
    std::set<Bgra> got(palette.begin(), palette.end());
    EXPECT_TRUE(got.count({1, 0, 0, 0}));
    // 253 surviving shows that the neighbouring pair 252 and 253 was left alone; blue 1 above
    // shows the same for the oldest node.
    EXPECT_TRUE(got.count({0, 0, 253, 0}));
    EXPECT_TRUE(got.count({0, 0, 254, 0})); // (254 + 255) / 2
    EXPECT_FALSE(got.count({0, 0, 255, 0}));
}

TEST(ColorQuantizer, FewerThan16ColoursMergeNeighbouringLeavesByCount)
{
    // Sixteen greys, grey i appearing i + 1 times; the walk meets them in ascending order.
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t i = 0; i < 16; ++i)
        for (std::uint32_t n = 0; n <= i; ++n)
            pixels.push_back((i * 17) * 0x010101u);
    ColorQuantizer q(8, 8);
    const Bytes dib = Row24(pixels);
    ASSERT_TRUE(q.ProcessImage(dib.data(), dib.size()));
    // The tree still holds all sixteen greys despite the limit of 8; the merging shows only in the
    // table read below.
    EXPECT_EQ(q.GetLeafCount(), 16u);
    const std::vector<Bgra> palette = Palette(q);
    ASSERT_EQ(palette.size(), 8u);
    for (unsigned k = 0; k < 8; ++k) {
        const unsigned a = 2 * k, b = 2 * k + 1;
        // The mean is weighted by pixel count and truncated. For k = 0, grey 0 once and grey 17
        // twice give 34 / 3 = 11, where a plain mean would give 8.
        const unsigned v = (a * 17 * (a + 1) + b * 17 * (b + 1)) / (a + 1 + b + 1);
        EXPECT_EQ(palette[k], (Bgra{v, v, v, 0})) << k;
    }
}

TEST(ColorQuantizer, SmallPalettes)
{
    struct Case {
        unsigned requested;
        std::vector<std::uint32_t> pixels;
        std::vector<Bgra> palette;
    };
    // In turn: a repeated colour gives one entry; two colours average to 255 / 2 = 127; one black
    // and three whites give 765 / 4 = 191; two colours under a limit of 4 stay unmerged.
    const Case cases[] = {
        {256, {0x102030, 0x102030}, {{0x30, 0x20, 0x10, 0}}},
        {1, {0x000000, 0xFFFFFF}, {{127, 127, 127, 0}}},
        {1, {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {{191, 191, 191, 0}}},
        {4, {0x00FF00, 0x0000FF}, {{255, 0, 0, 0}, {0, 255, 0, 0}}}, // walk order: blue (child 1) first
    };
    for (const Case& c : cases) {
        ColorQuantizer q(c.requested, 8);
        const Bytes dib = Row24(c.pixels);
        ASSERT_TRUE(q.ProcessImage(dib.data(), dib.size()));
        EXPECT_EQ(Palette(q), c.palette) << c.requested;
    }
}

TEST(ColorQuantizer, PaletteBitmapsTakeTheTableAndItsAlpha)
{
    // Entries are 0xAARRGGBB, which Put32 stores as B, G, R, A: the first becomes 30 20 10 80.
    const std::vector<std::uint32_t> table = {0x80102030u, 0x40FFEEDDu};
    struct Case {
        int bitCount;
        std::uint32_t used;
    };
    for (const Case c : {Case{1, 2}, Case{4, 2}, Case{8, 2}}) {
        // Index 5 lies past the two-entry table and adds nothing (1-bit rows cannot hold it).
        std::vector<std::uint32_t> pixels = {0, 1, 1, c.bitCount == 1 ? 1u : 5u, 1};
        ColorQuantizer q(256, 8);
        // The five pixels are given twice, once for each of the two rows. The odd width leaves the
        // last 4-bit byte half used.
        const Bytes dib = MakeDib(5, 2, c.bitCount, table, [&] {
            std::vector<std::uint32_t> both = pixels;
            both.insert(both.end(), pixels.begin(), pixels.end());
            return both;
        }(), c.used);
        ASSERT_TRUE(q.ProcessImage(dib.data(), dib.size())) << c.bitCount;
        const std::vector<Bgra> palette = Palette(q);
        // A third entry would mean that index 5 had been counted.
        ASSERT_EQ(palette.size(), 2u);
        EXPECT_EQ(palette[0], (Bgra{0x30, 0x20, 0x10, 0x80}));
        EXPECT_EQ(palette[1], (Bgra{0xDD, 0xEE, 0xFF, 0x40}));
    }
}

TEST(ColorQuantizer, RefusesOtherDepthsAndShortBitmaps)
{
    ColorQuantizer q(256, 8);
    // Two pixels take 8 bytes a row at 24 bits (6 padded) and at 32 bits alike, so after the depth
    // is patched the length still fits and only the depth can be the reason to refuse.
    Bytes dib32 = MakeDib(2, 2, 24, {}, {1, 2, 3, 4}, 0);
    dib32[14] = 32;
    EXPECT_FALSE(q.ProcessImage(dib32.data(), dib32.size()));
    EXPECT_EQ(q.GetLeafCount(), 0u);
    EXPECT_TRUE(Palette(q).empty());

    const Bytes dib = MakeDib(3, 3, 24, {}, std::vector<std::uint32_t>(9, 7), 0);
    // The file is 40 + 3 * 12 = 76 bytes and the one cut off is row padding, so even the last row
    // must be there with its padding.
    EXPECT_FALSE(q.ProcessImage(dib.data(), dib.size() - 1));
    const Bytes indexed = MakeDib(2, 1, 8, std::vector<std::uint32_t>(200, 1), {0, 1}, 200);
    // The length stops before the last of the 200 table entries, so the table itself is cut short.
    EXPECT_FALSE(q.ProcessImage(indexed.data(), 40 + 4 * 199));
    // One byte less than the 40-byte header.
    EXPECT_FALSE(q.ProcessImage(dib.data(), 39));
    EXPECT_EQ(q.GetLeafCount(), 0u);
}

TEST(ColorQuantizer, LeafCountStaysWithinTheLimitOnManyColours)
{
    std::vector<std::uint32_t> colours;
    std::uint32_t state = 7;
    for (int i = 0; i < 20000; ++i) {
        // A fixed seed gives the same colours on every run. The shift drops the low bits, the
        // least random of such a generator, and leaves a 24-bit colour.
        state = state * 1664525u + 1013904223u;
        colours.push_back(state >> 8);
    }
    ColorQuantizer q(256, 8);
    const Bytes dib = MakeDib(200, 100, 24, {}, colours, 0);
    ASSERT_TRUE(q.ProcessImage(dib.data(), dib.size()));
    // Only an upper bound is checked, since folding a node with several children removes several
    // leaves at once and may land below 256.
    EXPECT_LE(q.GetLeafCount(), 256u);
    // The lower bound catches a reduction that folds far more than it needs to.
    EXPECT_GT(q.GetLeafCount(), 16u);
    // At this limit the table has one entry per leaf, unlike the limit of 8 above, where 16 leaves
    // gave 8 entries.
    EXPECT_EQ(Palette(q).size(), q.GetLeafCount());
}

} // namespace
