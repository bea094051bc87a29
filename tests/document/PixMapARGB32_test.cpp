/*
 * Exercises a map of 32-bit pixels, with alpha in the top byte, and the view that GetChannel(3)
 * gives onto those alpha bytes. Tests usually build a map whose pixels name their own place, run
 * an operation, and compare pixel by pixel through At or bit for bit through SameBits. The view
 * works on the map's own memory, so a change through either one shows in the other, and it has to
 * be fetched again after the map's size changes. Refused operations return false and leave the map
 * as it was, except that a rectangle read cut short may have stored some rows. Constructors throw
 * instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "document/PixChannel.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GStream.h"

namespace {

// Distinct for x and y below 4096; a larger y would run into the alpha byte. Tag(2, 1) is
// 0xFF001002.
std::uint32_t Tag(int x, int y)
{
    return 0xFF000000u | static_cast<std::uint32_t>(y) << 12 | static_cast<std::uint32_t>(x);
}

// A map whose pixel (x, y) holds a value naming its place: 0xFF000000 | y << 12 | x.
PixMapARGB32 NumberedPixMapARGB32(int w, int h)
{
    PixMapARGB32 map{GSize(w, h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map.GetBits()[y * w + x] = Tag(x, y);
    return map;
}

// Indexes the raw pixels without a range check, so callers must stay inside the map. It also
// avoids GetPixelColor, which has a test of its own.
std::uint32_t At(const PixMapARGB32& map, int x, int y)
{
    return map.GetBits()[y * map.GetWidth() + x];
}

// The size is compared first, so memcmp runs only when both buffers have the same length. The cast
// comes before the multiplication so that the byte count is worked out in the wider type.
bool SameBits(const PixMapARGB32& a, const PixMapARGB32& b)
{
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetBits(), b.GetBits(), static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 4) == 0;
}

// The 65536-byte buffer leaves room for 16380 pixels after the 14-byte header, and Tell gives the
// length that was really used. EXPECT stands here because the ASSERT macros can't be used in a
// function that returns a value.
std::vector<unsigned char> Written(const PixMap& map)
{
    std::vector<unsigned char> buffer(1 << 16);
    GMemStream stream(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    EXPECT_TRUE(map.Write(stream));
    buffer.resize(static_cast<std::size_t>(stream.Tell()));
    return buffer;
}

TEST(PixMapStream, WriteGivesTheDocumentedBytes)
{
    PixMapARGB32 map = NumberedPixMapARGB32(3, 2);
    const std::vector<unsigned char> bytes = Written(map);
    ASSERT_EQ(bytes.size(), 14u + 24u);
    // Width 3 and height 2 are stored high byte first, but the format 0x20 = 32 and the byte count
    // 0x18 = 24 low byte first.
    const unsigned char header[14] = {0, 0, 0, 3, 0, 0, 0, 2, 0x20, 0, 0x18, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes.data(), header, 14));
    // The pixels follow exactly as they lie in memory, with no reordering of bytes.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 14, map.GetBits(), 24));
}

TEST(PixMapStream, ReadRestoresSizeAndPixels)
{
    PixMapARGB32 map = NumberedPixMapARGB32(5, 4);
    std::vector<unsigned char> bytes = Written(map);
    PixMapARGB32 back{GSize(1, 1)};
    GMemStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_TRUE(back.Read(stream));
    EXPECT_TRUE(SameBits(back, map));

    // An empty map is a valid record: a header with byte count 0 and no data. Reading it must
    // shrink the target to 0 x 0, not fail.
    PixMapARGB32 empty{GSize(0, 0)};
    bytes = Written(empty);
    GMemStream emptyStream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_TRUE(back.Read(emptyStream));
    EXPECT_EQ(back.GetSize(), GSize(0, 0));
}

// Builds a stream record with the given header fields and data length.
std::vector<unsigned char> Record(std::int32_t w, std::int32_t h, std::uint16_t format, std::uint32_t count,
                                  std::size_t dataBytes)
{
    // The fields are written without checks, so a record can contradict itself.
    std::vector<unsigned char> r;
    // Emits the high byte first, the order the size fields use: 3 becomes 0, 0, 0, 3.
    auto be32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            r.push_back(static_cast<unsigned char>(v >> s));
    };
    be32(static_cast<std::uint32_t>(w));
    be32(static_cast<std::uint32_t>(h));
    // The format goes low byte first, so 208 becomes 0xD0, 0.
    r.push_back(static_cast<unsigned char>(format));
    r.push_back(static_cast<unsigned char>(format >> 8));
    // The byte count is low byte first as well, unlike width and height.
    for (int s = 0; s < 32; s += 8)
        r.push_back(static_cast<unsigned char>(count >> s));
    // The data length is chosen apart from count, which lets a record promise 16 bytes and carry
    // 15.
    r.insert(r.end(), dataBytes, 0xAB);
    return r;
}

// Takes the bytes by value, so shortening them leaves the caller's record whole.
std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, std::size_t n)
{
    bytes.resize(n);
    return bytes;
}

TEST(PixMapStream, ReadRefusesLyingRecordsAndLeavesTheMapAsItWas)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // For 2 x 2 pixels of 32 bits only a count of 16 is right, so 12 and 20 both fail even though
    // the data matches the count. 65536 x 65536 x 4 is 2^34, whose low 32 bits are 0; computed in
    // 32 bits, it would agree with the stored count of 0.
    const Case cases[] = {
        {"channel format", Record(2, 2, 208, 16, 16)},
        {"unknown format", Record(2, 2, 7, 16, 16)},
        {"negative width", Record(-2, 2, 32, 16, 16)},
        {"negative height", Record(2, -2, 32, 16, 16)},
        {"count below size", Record(2, 2, 32, 12, 12)},
        {"count above size", Record(2, 2, 32, 20, 20)},
        {"count wrapping 32 bits", Record(65536, 65536, 32, 0, 0)},
        {"huge size", Record(0x7FFFFFFF, 0x7FFFFFFF, 32, 0xFFFFFFFC, 16)},
        {"byte count beyond 64 bits", Record(0x3F000004, 0x1F000004, 32, 0, 16)},
        {"data cut short", Record(2, 2, 32, 16, 15)},
        {"header cut short", Cut(Record(2, 2, 32, 16, 16), 11)},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        PixMapARGB32 map = NumberedPixMapARGB32(3, 3);
        // Taken before Read, so the last check can show that a refused record doesn't cost the map
        // its view.
        PixMapARGB32SubPixChannel* view = map.GetChannel(3);
        const PixMapARGB32 before(map);
        std::vector<unsigned char> bytes = c.bytes;
        GMemStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        EXPECT_FALSE(map.Read(stream)) << c.what;
        EXPECT_TRUE(SameBits(map, before)) << c.what;
        EXPECT_EQ(map.GetChannel(3), view) << c.what;
    }
}

TEST(PixMapGeometry, Rotate90TurnsCounterClockwise)
{
    PixMapARGB32 map = NumberedPixMapARGB32(3, 2);
    ASSERT_TRUE(map.Rotate90());
    ASSERT_EQ(map.GetSize(), GSize(2, 3));
    // Counter-clockwise: the old right-hand column becomes the top row.
    EXPECT_EQ(At(map, 0, 0), Tag(2, 0));  // old top-right
    // New (x, y) comes from old (width - 1 - y, x), where 3 is the old width.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(At(map, x, y), Tag(3 - 1 - y, x));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(map.Rotate90());
    EXPECT_TRUE(SameBits(map, NumberedPixMapARGB32(3, 2)));

    PixMapARGB32 other = NumberedPixMapARGB32(3, 2);
    ASSERT_TRUE(other.Rotate270());
    ASSERT_EQ(other.GetSize(), GSize(2, 3));
    // The opposite turn: the old left-hand column becomes the top row, read from the bottom up.
    EXPECT_EQ(At(other, 0, 0), Tag(0, 1));  // old bottom-left

    PixMapARGB32 big = NumberedPixMapARGB32(131, 70);  // larger than one tile
    ASSERT_TRUE(big.Rotate90());
    // ASSERT stops at the first wrong pixel, where EXPECT could print thousands of failures.
    for (int y = 0; y < 131; ++y)
        for (int x = 0; x < 70; ++x)
            ASSERT_EQ(At(big, x, y), Tag(130 - y, x));
}

TEST(PixMapGeometry, FlipsAndRotate180)
{
    PixMapARGB32 map = NumberedPixMapARGB32(3, 3);
    map.FlipHorizontal();
    EXPECT_EQ(At(map, 0, 1), Tag(2, 1));
    // With an odd width the middle column is its own mirror image and stays put.
    EXPECT_EQ(At(map, 1, 1), Tag(1, 1));
    PixMapARGB32 tall = NumberedPixMapARGB32(4, 3);
    tall.FlipVertical();
    EXPECT_EQ(At(tall, 3, 0), Tag(3, 2));
    // The same for the middle row of an odd height.
    EXPECT_EQ(At(tall, 3, 1), Tag(3, 1));
    PixMapARGB32 turned = NumberedPixMapARGB32(4, 3);
    ASSERT_TRUE(turned.Rotate180());
    // Half a turn swaps opposite corners and keeps the size.
    EXPECT_EQ(At(turned, 0, 0), Tag(3, 2));
    EXPECT_EQ(At(turned, 3, 2), Tag(0, 0));
}

TEST(PixMapGeometry, CropClampsNormalisesAndRefusesNothing)
{
    PixMapARGB32 map = NumberedPixMapARGB32(100, 50);
    ASSERT_TRUE(map.Crop(GRect(-5, -5, 1000, 1000)));
    EXPECT_TRUE(SameBits(map, NumberedPixMapARGB32(100, 50)));
    ASSERT_TRUE(map.Crop(GRect(10, 10, 20, 15)));
    // Right and bottom are exclusive: 20 - 10 by 15 - 10. The last pixel kept is therefore the old
    // (19, 14).
    ASSERT_EQ(map.GetSize(), GSize(10, 5));
    EXPECT_EQ(At(map, 0, 0), Tag(10, 10));
    EXPECT_EQ(At(map, 9, 4), Tag(19, 14));

    PixMapARGB32 inverted = NumberedPixMapARGB32(30, 30);
    ASSERT_TRUE(inverted.Crop(GRect(20, 15, 10, 10)));  // taken as (10, 10, 20, 15)
    ASSERT_EQ(inverted.GetSize(), GSize(10, 5));
    EXPECT_EQ(At(inverted, 0, 0), Tag(10, 10));

    // Zero width, wholly to the right, and wholly above and to the left: nothing remains after
    // clamping, so Crop returns false.
    for (const GRect& r : {GRect(5, 5, 5, 9), GRect(200, 0, 300, 10), GRect(-9, -9, -1, -1)}) {
        PixMapARGB32 same = NumberedPixMapARGB32(30, 30);
        EXPECT_FALSE(same.Crop(r));
        EXPECT_TRUE(SameBits(same, NumberedPixMapARGB32(30, 30)));
    }
}

TEST(PixMapGeometry, ResizeCanvasPlacesByAnchor)
{
    struct Case {
        int fromW, fromH, toW, toH, anchor, ox, oy;
    };
    // The anchor is column * 3 + row. Anchor 2 is the left column and bottom row, so 4 x 4 in 8 x
    // 8 lands at (0, 4). Centring 8 in 5 gives -3 / 2 = -1, rounded toward zero. For the 0 x 0
    // target the loops below have no pixels to visit, so only the size is checked.
    const Case cases[] = {
        {4, 4, 8, 8, 4, 2, 2},    {4, 4, 8, 8, 7, 4, 2},  {8, 8, 5, 5, 4, -1, -1}, {4, 4, 8, 8, 0, 0, 0},
        {4, 4, 8, 8, 2, 0, 4},    {4, 4, 8, 8, 8, 4, 4},  {4, 4, 9, 7, 4, 2, 1},   {8, 8, 5, 5, 8, -3, -3},
        {1, 1, 1, 1, 4, 0, 0},    {3, 2, 0, 0, 4, -1, -1},
    };
    // Alpha 40 differs from the 0xFF of the numbered pixels, so fill and old content can't be
    // confused.
    const GColor fill(10, 20, 30, 40);
    for (const auto& c : cases) {
        PixMapARGB32 map = NumberedPixMapARGB32(c.fromW, c.fromH);
        ASSERT_TRUE(map.ResizeCanvas(GSize(c.toW, c.toH), static_cast<signed char>(c.anchor), fill));
        ASSERT_EQ(map.GetSize(), GSize(c.toW, c.toH));
        for (int y = 0; y < c.toH; ++y)
            for (int x = 0; x < c.toW; ++x) {
                const int sx = x - c.ox, sy = y - c.oy;
                const bool inside = sx >= 0 && sy >= 0 && sx < c.fromW && sy < c.fromH;
                // The fill must appear exactly as ToARGB gives it, without the exchange of red and
                // blue that Fill makes.
                ASSERT_EQ(At(map, x, y), inside ? Tag(sx, sy) : fill.ToARGB())
                    << "anchor " << c.anchor << " at " << x << "," << y;
            }
    }
}

TEST(PixMapCopy, OverlappingCopyWithinOneMapMatchesCopyFromUntouchedMap)
{
    struct Case {
        GRect src;
        GPoint pos;
    };
    // Moves down and up, sideways within the same rows in both directions, by a single row, with
    // clipping, and with an empty rectangle. Each direction of overlap needs its own copying
    // order, or pixels are overwritten before they are read.
    const Case cases[] = {
        {GRect(0, 0, 10, 10), GPoint(2, 3)},  {GRect(2, 3, 12, 13), GPoint(0, 0)},
        {GRect(0, 5, 16, 9), GPoint(3, 5)},   {GRect(3, 5, 16, 9), GPoint(0, 5)},
        {GRect(-4, -4, 8, 8), GPoint(5, -2)}, {GRect(0, 0, 16, 16), GPoint(0, 1)},
        {GRect(0, 1, 16, 16), GPoint(0, 0)},  {GRect(4, 4, 4, 9), GPoint(0, 0)},
    };
    for (const auto& c : cases) {
        PixMapARGB32 self = NumberedPixMapARGB32(16, 16);
        const PixMapARGB32 untouched = NumberedPixMapARGB32(16, 16);
        // A third equal map, so the expected copy has separate source and target and overlap plays
        // no part in it.
        PixMapARGB32 expected = NumberedPixMapARGB32(16, 16);
        self.CopyRect(self, c.src, c.pos);
        expected.CopyRect(untouched, c.src, c.pos);
        EXPECT_TRUE(SameBits(self, expected)) << c.src.left << "," << c.src.top << " to " << c.pos.x << "," << c.pos.y;
    }
}

TEST(PixMapCopy, CopyRectClipsSourceAndDestination)
{
    PixMapARGB32 dst{GSize(6, 6)};
    dst.Fill(GColor(0, 0, 0, 0));
    const PixMapARGB32 src = NumberedPixMapARGB32(4, 4);
    dst.CopyRect(src, GRect(-2, -2, 3, 3), GPoint(4, 4));  // clipped to (0,0,3,3), lands at (4,4)
    // The source rectangle is clipped first, and the corner of what remains goes to pos, so (0, 0)
    // lands at (4, 4). PixChannel's CopyRect counts from the unclipped corner instead; the same
    // arguments would put that sample at (6, 6).
    EXPECT_EQ(At(dst, 4, 4), Tag(0, 0));
    EXPECT_EQ(At(dst, 5, 5), Tag(1, 1));
    EXPECT_EQ(At(dst, 3, 3), 0u);
    dst.CopyRect(src, GRect(0, 0, 4, 4), GPoint(-3, -3));
    // pos -3 skips three rows and columns, so only source (3, 3) reaches the map.
    EXPECT_EQ(At(dst, 0, 0), Tag(3, 3));
    dst.CopyRect(src, GRect(0, 0, 4, 4), GPoint(2147483647, 0));  // far outside: nothing, no wrap
    EXPECT_EQ(At(dst, 1, 1), 0u);

    PixMapARGB32 assigned{GSize(1, 1)};
    ASSERT_TRUE(assigned.Assign(&src));
    EXPECT_TRUE(SameBits(assigned, src));
    // Assign takes a pointer, and null is answered with false.
    EXPECT_FALSE(assigned.Assign(nullptr));
}

TEST(PixMapFill, FillRectClampsAndFillExchangesRedAndBlue)
{
    PixMapARGB32 map{GSize(4, 3)};
    // The oversized rectangle is clamped to the map, which also sets the pixels to 0 for the next
    // check.
    map.FillRect(GRect(-5, -5, 100, 100), GColor(0, 0, 0, 0));
    map.FillRect(GRect(3, 2, 1, 1), GColor(0x11, 0x22, 0x33, 0x44));  // inverted: normalised
    // (3, 2, 1, 1) is taken as (1, 1, 3, 2), which covers pixels (1, 1) and (2, 1).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(map, x, y), (x >= 1 && x < 3 && y == 1) ? 0x44112233u : 0u);
    map.Fill(GColor(0x11, 0x22, 0x33, 0x44));
    // The colour that FillRect stored as 0x44112233 comes out of Fill with its red and blue bytes
    // exchanged, so the two calls can't replace one another unless red equals blue.
    EXPECT_EQ(At(map, 0, 0), 0x44332211u);
    EXPECT_EQ(At(map, 3, 2), 0x44332211u);
    map.Fill(GColor(0x80, 0x80, 0x80, 0xFF));  // grey is not affected
    EXPECT_EQ(At(map, 2, 2), 0xFF808080u);
}

TEST(PixMapQueries, PixelColorAverageAndHistogram)
{
    PixMapARGB32 map{GSize(2, 2)};
    map.GetBits()[0] = 0x80102030;
    map.GetBits()[1] = 0xFF304050;
    map.GetBits()[2] = 0x00000000;
    map.GetBits()[3] = 0x01FFFFFF;
    EXPECT_EQ(map.GetPixelColor(GPoint(1, 0)).ToARGB(), 0xFF304050u);
    // Outside the map the answer is opaque black, not a zero pixel.
    EXPECT_EQ(map.GetPixelColor(GPoint(2, 0)).ToARGB(), 0xFF000000u);
    EXPECT_EQ(map.GetPixelColor(GPoint(0, -1)).ToARGB(), 0xFF000000u);
    EXPECT_EQ(map.GetAlpha(GPoint(0, 0)), 0x80);
    // Red is (0x10 + 0x30) / 2 = 0x20. Alpha takes no part: the result is opaque, and pixels
    // aren't weighted by their alpha.
    EXPECT_EQ(map.AverageColor(GRect(0, 0, 2, 1)).ToARGB(), 0xFF203040u);
    EXPECT_EQ(map.AverageColor(GRect(-5, -5, 10, 10)).ToARGB(), 0xFF4F575Fu);  // 319/4, 351/4, 383/4
    EXPECT_EQ(map.AverageColor(GRect(5, 5, 9, 9)).ToARGB(), 0xFF000000u);
    EXPECT_EQ(map.AverageColor(GRect(2, 0, 0, 2)).ToARGB(), 0xFF000000u);  // inverted holds nothing
    // Three runs of 256 counters: red at 0, green at 256, blue at 512. The array is left unset on
    // purpose of the check below: CalcHistogram has to clear it itself for the total to come out
    // right.
    int hist[768];
    map.CalcHistogram(hist);
    EXPECT_EQ(hist[0x10], 1);
    EXPECT_EQ(hist[0], 1);
    EXPECT_EQ(hist[255], 1);
    EXPECT_EQ(hist[256 + 0x40], 1);
    EXPECT_EQ(hist[512 + 0x50], 1);
    int total = 0;
    for (int v : hist)
        total += v;
    // Four pixels counted once in each of the three runs.
    EXPECT_EQ(total, 12);
}

TEST(PixMapQueries, AverageColorSumsDoNotOverflow)
{
    // 4096 x 4096 white pixels: each channel sums to 255 x 2^24, beyond 32 bits.
    PixMapARGB32 map{GSize(4096, 4096)};
    // Each sum is 255 x 16,777,216 = 4,278,190,080, above the signed 32-bit limit of
    // 2,147,483,647. White reads the same with red and blue exchanged, so Fill's byte order
    // doesn't matter here.
    map.Fill(GColor(255, 255, 255, 255));
    EXPECT_EQ(map.AverageColor(map.GetRect()).ToARGB(), 0xFFFFFFFFu);
}

TEST(PixMapTone, AutoContrastAndAutoLevels)
{
    // 100 pixels: red 50..149 spread, green fixed 100, blue 20..119: t = 2.
    PixMapARGB32 map{GSize(10, 10)};
    for (int i = 0; i < 100; ++i)
        map.GetBits()[i] = 0x7F000000u | std::uint32_t(50 + i) << 16 | 100u << 8 | std::uint32_t(20 + i);
    // Copied before AutoContrast changes map, so both operations start from the same pixels.
    PixMapARGB32 levels(map);
    ASSERT_TRUE(map.AutoContrast());
    // Thresholds: red 51..148, green 100..100, blue 21..118: lo 21, hi 148, f = 65536 / 127 = 516.
    auto stretch = [](int v, int lo, int f) { return std::min(255, std::max(0, ((v - lo) * f) >> 8)); };
    // One range serves all three channels. Red 50 gives (29 * 516) >> 8 = 58, red 149 gives 258
    // and is clamped to 255, and blue 20 falls below lo and becomes 0. Alpha must stay 0x7F.
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t p = map.GetBits()[i];
        ASSERT_EQ(p >> 24, 0x7Fu);
        ASSERT_EQ(int((p >> 16) & 0xFF), stretch(50 + i, 21, 516));
        ASSERT_EQ(int((p >> 8) & 0xFF), stretch(100, 21, 516));
        ASSERT_EQ(int(p & 0xFF), stretch(20 + i, 21, 516));
    }
    // Here each channel gets its own range: red 51 to 148 and blue 21 to 118 both span 97, so f =
    // 65536 / 97 = 675. Red 100 becomes (49 * 675) >> 8 = 129.
    ASSERT_TRUE(levels.AutoLevels());
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t p = levels.GetBits()[i];
        ASSERT_EQ(int((p >> 16) & 0xFF), stretch(50 + i, 51, 65536 / 97));
        ASSERT_EQ(int((p >> 8) & 0xFF), 100);  // range 0: f = 256, low = 0
        ASSERT_EQ(int(p & 0xFF), stretch(20 + i, 21, 65536 / 97));
    }
    // Fewer than 50 pixels: t = 0, so low 0 and high 255 leave every byte as it is.
    PixMapARGB32 small = NumberedPixMapARGB32(7, 7);
    ASSERT_TRUE(small.AutoLevels());
    // With the full range f = 65536 / 255 = 257, and (v * 257) >> 8 is v again for 0 to 255.
    EXPECT_TRUE(SameBits(small, NumberedPixMapARGB32(7, 7)));
}

TEST(PixMapStream, WriteRectAndReadRectMoveRowsOfRectanglesInside)
{
    PixMapARGB32 map = NumberedPixMapARGB32(6, 5);
    std::vector<unsigned char> buffer(1024);
    GMemStream out(buffer.data(), 1024);
    ASSERT_TRUE(map.WriteRect(out, GRect(1, 2, 4, 4)));
    EXPECT_EQ(out.Tell(), 3 * 2 * 4);
    // Right edge 7 is beyond the width of 6. The rectangle is refused, not clamped, because a
    // shortened transfer would no longer match the layout the other side expects.
    EXPECT_FALSE(map.WriteRect(out, GRect(4, 0, 7, 1)));
    EXPECT_FALSE(map.WriteRect(out, GRect(-1, 0, 2, 1)));
    PixMapARGB32 back{GSize(6, 5)};
    back.Fill(GColor(0, 0, 0, 0));
    GMemStream in(buffer.data(), 3 * 2 * 4);
    ASSERT_TRUE(back.ReadRect(in, GRect(1, 2, 4, 4)));
    EXPECT_EQ(At(back, 1, 2), Tag(1, 2));
    EXPECT_EQ(At(back, 3, 3), Tag(3, 3));
    EXPECT_EQ(At(back, 0, 2), 0u);
    // 17 bytes hold one row of 12 and 5 bytes of the next, so ReadRect fails in the second row.
    GMemStream shortIn(buffer.data(), 3 * 4 + 5);
    EXPECT_FALSE(back.ReadRect(shortIn, GRect(1, 2, 4, 4)));
    EXPECT_FALSE(back.ReadRect(shortIn, GRect(0, 0, 7, 1)));
    // A stream without room fails on the first row.
    unsigned char tiny[3];
    // A single pixel needs 4 bytes.
    GMemStream full(tiny, 3);
    EXPECT_FALSE(map.WriteRect(full, GRect(0, 0, 1, 1)));
}

TEST(PixMapAlphaView, GetChannelGivesOneViewOfTheAlphaBytes)
{
    PixMapARGB32 map{GSize(10, 10)};
    // Alpha starts at 0 so that the view has empty bounds, while the colour bytes are nonzero and
    // must not count.
    map.Fill(GColor(1, 2, 3, 0));
    EXPECT_EQ(map.GetChannel(0), nullptr);
    EXPECT_EQ(map.GetChannel(2), nullptr);
    PixMapARGB32SubPixChannel* view = map.GetChannel(3);
    ASSERT_NE(view, nullptr);
    // Asking again returns the same object, and the test doesn't delete it.
    EXPECT_EQ(map.GetChannel(3), view);
    EXPECT_EQ(view->GetSize(), GSize(10, 10));
    EXPECT_EQ(view->GetBounds(), GRect(0, 0, 0, 0));
    // Written through the map and found through the view, because both use the same memory. The
    // pixels (4, 3) and (2, 6) span (2, 3, 5, 7).
    map.GetBits()[3 * 10 + 4] |= 0x7F000000;
    map.GetBits()[6 * 10 + 2] |= 0x01000000;
    EXPECT_EQ(view->GetBounds(), GRect(2, 3, 5, 7));
    // The view's GetPixel gives 0 although the alpha there is 0x7F; read the value with the map's
    // GetAlpha.
    EXPECT_EQ(view->GetPixel(GPoint(4, 3)), 0);
    view->Scale(128);
    // Half of 127, rounded down to 63.
    EXPECT_EQ(map.GetAlpha(GPoint(4, 3)), 0x3F);
    EXPECT_EQ(map.GetBits()[3 * 10 + 4] & 0xFFFFFF, map.GetBits()[0] & 0xFFFFFF);  // colour untouched
}

TEST(PixMapAlphaView, SoftenMatchesTheSameSamplesInAChannelMap)
{
    // A fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 rng(2);
    PixMapARGB32 map{GSize(23, 17)};
    PixChannel channel{GSize(23, 17)};
    for (int i = 0; i < 23 * 17; ++i) {
        const std::uint32_t p = rng();
        map.GetBits()[i] = p;
        // The channel gets the same samples packed one byte apart; in the map they lie 4 bytes
        // apart.
        channel.GetBits()[i] = static_cast<unsigned char>(p >> 24);
    }
    const PixMapARGB32 before(map);
    // A softening of 0 succeeds and changes nothing.
    ASSERT_TRUE(map.GetChannel(3)->Soften(0, false));
    EXPECT_TRUE(SameBits(map, before));
    ASSERT_TRUE(map.GetChannel(3)->Soften(4, false));
    ASSERT_TRUE(channel.Soften(4, false));
    for (int i = 0; i < 23 * 17; ++i) {
        // Equal results show that the spacing of the samples doesn't affect the softening; the
        // next check shows that the colour bytes are left alone.
        ASSERT_EQ(map.GetBits()[i] >> 24, channel.GetBits()[i]) << i;
        ASSERT_EQ(map.GetBits()[i] & 0xFFFFFF, before.GetBits()[i] & 0xFFFFFF) << i;
    }
}

TEST(PixMapAlphaView, CopyRectWritesOnlyTheChannelBytesAndClips)
{
    PixMapARGB32 map = NumberedPixMapARGB32(6, 5);
    PixChannel channel{GSize(4, 4)};
    for (int i = 0; i < 16; ++i)
        channel.GetBits()[i] = static_cast<unsigned char>(10 + i);
    PixMapARGB32SubPixChannel* view = map.GetChannel(3);
    // Source clipped to (0, 0, 3, 3) and placed at (4, 3): only (4..5, 3..4) land inside.
    view->CopyRect(channel, GRect(-1, -1, 3, 3), GPoint(4, 3));
    // As with the map's CopyRect, the clipped corner goes to pos: channel (0, 0), which is 10,
    // lands at (4, 3), and (5, 4) gets 10 + 4 + 1 = 15. Elsewhere alpha stays 0xFF.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 4 && y >= 3;
            const std::uint32_t alpha = inside ? std::uint32_t(10 + (y - 3) * 4 + (x - 4)) : 0xFF;
            EXPECT_EQ(At(map, x, y), (Tag(x, y) & 0xFFFFFF) | alpha << 24) << x << "," << y;
        }

    // View to view within one map, overlapping: the same as copying from an untouched map.
    for (const GPoint pos : {GPoint(1, 0), GPoint(-1, 0), GPoint(0, 1), GPoint(2, -1)}) {
        // Three equal maps with alpha 0 to 41, so a misplaced sample is recognisable. Only self
        // copies within its own memory, where the order of rows and samples matters.
        PixMapARGB32 self{GSize(7, 6)}, untouched{GSize(7, 6)}, expected{GSize(7, 6)};
        for (int i = 0; i < 42; ++i)
            self.GetBits()[i] = untouched.GetBits()[i] = expected.GetBits()[i] = std::uint32_t(i) << 24 | 0x123456;
        self.GetChannel(3)->CopyRect(*self.GetChannel(3), GRect(0, 0, 6, 5), pos);
        expected.GetChannel(3)->CopyRect(*untouched.GetChannel(3), GRect(0, 0, 6, 5), pos);
        EXPECT_TRUE(SameBits(self, expected)) << pos.x << "," << pos.y;
    }
}

TEST(PixMapAlphaView, EverySizeChangeDropsTheView)
{
    struct Case {
        const char* what;
        std::function<bool(PixMapARGB32&)> change;
    };
    const Case cases[] = {
        {"SetSize", [](PixMapARGB32& m) { return m.SetSize(GSize(5, 7)); }},
        {"Resample", [](PixMapARGB32& m) { return m.Resample(GSize(3, 2), 1, nullptr); }},
        {"Crop", [](PixMapARGB32& m) { return m.Crop(GRect(1, 1, 4, 3)); }},
        {"Rotate90", [](PixMapARGB32& m) { return m.Rotate90(); }},
        {"Rotate270", [](PixMapARGB32& m) { return m.Rotate270(); }},
        {"ResizeCanvas", [](PixMapARGB32& m) { return m.ResizeCanvas(GSize(9, 9), 4, GColor()); }},
        {"ResizeCanvas same size", [](PixMapARGB32& m) { return m.ResizeCanvas(GSize(6, 4), 4, GColor()); }},
        {"Read",
         [](PixMapARGB32& m) {
             std::vector<unsigned char> bytes = Written(NumberedPixMapARGB32(2, 8));
             GMemStream s(bytes.data(), static_cast<std::int32_t>(bytes.size()));
             return m.Read(s);
         }},
        {"Assign", [](PixMapARGB32& m) {
             PixMapARGB32 other = NumberedPixMapARGB32(1, 2);
             return m.Assign(&other);
         }},
    };
    for (const auto& c : cases) {
        PixMapARGB32 map = NumberedPixMapARGB32(6, 4);
        // Creates a view for 6 x 4 first; without it there would be no old view for the change to
        // leave behind.
        map.GetChannel(3);
        ASSERT_TRUE(c.change(map)) << c.what;
        // A view made now must describe the new size.
        PixMapARGB32SubPixChannel* view = map.GetChannel(3);
        ASSERT_NE(view, nullptr);
        // A leftover view would still report 6 x 4. Code that keeps the pointer across such a
        // change must call GetChannel again.
        EXPECT_EQ(view->GetSize(), map.GetSize()) << c.what;
    }
}

TEST(PixMapSize, SetSizeRefusesSizesNoBlockCanHold)
{
    PixMapARGB32 map = NumberedPixMapARGB32(3, 3);
    const PixMapARGB32 before(map);
    EXPECT_FALSE(map.SetSize(GSize(-1, 5)));
    // 50000 x 50000 x 4 is 10,000,000,000 bytes, more than 32 bits can count.
    EXPECT_FALSE(map.SetSize(GSize(50000, 50000)));
    EXPECT_FALSE(map.Resample(GSize(50000, 50000), 1, nullptr));
    // Resample needs at least one pixel each way, although an empty map can be constructed and
    // read.
    EXPECT_FALSE(map.Resample(GSize(0, 5), 1, nullptr));
    EXPECT_FALSE(map.ResizeCanvas(GSize(-3, 3), 0, GColor()));
    // Checked once after the whole series, since none of the refused calls may touch size or
    // pixels.
    EXPECT_TRUE(SameBits(map, before));
    EXPECT_TRUE(map.SetSize(GSize(3, 3)));
    EXPECT_TRUE(SameBits(map, before));  // an equal size keeps the pixels
    EXPECT_THROW(PixMapARGB32(GSize(-1, 1)), GExNoMemory);
    // 40000 x 40000 x 4 is 6,400,000,000 bytes. The same kind of size that makes SetSize return
    // false makes a constructor throw.
    EXPECT_THROW(PixMapARGB32(GSize(40000, 40000)), GExNoMemory);
}

TEST(PixMapSize, OnePixelMapsSurviveEveryOperation)
{
    PixMapARGB32 map{GSize(1, 1)};
    map.GetBits()[0] = 0x12345678;
    EXPECT_TRUE(map.Rotate90());
    EXPECT_TRUE(map.FlipHorizontal());
    EXPECT_TRUE(map.FlipVertical());
    EXPECT_TRUE(map.Crop(GRect(0, 0, 1, 1)));
    EXPECT_EQ(map.GetBits()[0], 0x12345678u);
    EXPECT_TRUE(map.Resample(GSize(1, 1), 2, nullptr));
    EXPECT_EQ(map.GetBits()[0], 0x12345678u);
    EXPECT_TRUE(map.Resample(GSize(3, 2), 2, nullptr));
    // With a single source pixel there is nothing to blend, so enlarging repeats its exact value,
    // alpha included.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(map.GetBits()[i], 0x12345678u);
    // AverageColor keeps the colour but replaces alpha 0x12 with 0xFF.
    EXPECT_EQ(map.AverageColor(GRect(0, 0, 1, 1)).ToARGB(), 0xFF345678u);
}

TEST(NonZeroBounds, FindsTheSmallestRectangle)
{
    unsigned char one[1] = {7};
    EXPECT_EQ(NonZeroBounds(one, GSize(1, 1), 1, 0), GRect(0, 0, 1, 1));
    std::vector<unsigned char> bytes(10 * 10, 0);
    EXPECT_EQ(NonZeroBounds(bytes.data(), GSize(10, 10), 1, 0), GRect(0, 0, 0, 0));
    bytes[0] = 1;
    // A hit at the origin must differ from the empty answer: (0, 0, 1, 1), not (0, 0, 0, 0).
    EXPECT_EQ(NonZeroBounds(bytes.data(), GSize(10, 10), 1, 0), GRect(0, 0, 1, 1));
    bytes[0] = 0;
    bytes[4 * 10 + 3] = 9;
    EXPECT_EQ(NonZeroBounds(bytes.data(), GSize(10, 10), 1, 0), GRect(3, 4, 4, 5));
    bytes[8 * 10 + 1] = 9;
    bytes[2 * 10 + 9] = 9;
    // The union of (3, 4), (1, 8) and (9, 2). Left, top, right and bottom don't come from one
    // sample, so each edge has to be tracked separately.
    EXPECT_EQ(NonZeroBounds(bytes.data(), GSize(10, 10), 1, 0), GRect(1, 2, 10, 9));
    // Step 4, offset 2: only every fourth byte counts.
    std::vector<unsigned char> wide(3 * 2 * 4, 0xFF);
    // The counted bytes are cleared while their neighbours stay 0xFF, so looking at a wrong offset
    // would report the full 3 x 2 area.
    for (std::size_t i = 2; i < wide.size(); i += 4)
        wide[i] = 0;
    // Pixel (1, 1) is number 1 * 3 + 1 = 4, and its counted byte sits at 4 * 4 + 2 = 18.
    wide[(1 * 3 + 1) * 4 + 2] = 5;
    EXPECT_EQ(NonZeroBounds(wide.data(), GSize(3, 2), 4, 2), GRect(1, 1, 2, 2));
}

}  // namespace
