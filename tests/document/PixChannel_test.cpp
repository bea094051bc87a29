/*
 * Exercises a map of 8-bit samples stored row by row: construction, copying, geometry, filling,
 * rectangle copies, streaming, growing and softening. Most tests start from Numbered, whose values
 * tell where a sample came from, run an operation, and compare the result as a whole through
 * Samples or place by place through At. Rectangles are half-open: right and bottom lie just
 * outside. The treatment of awkward rectangles depends on the operation: fills and copies clip,
 * Crop also swaps inverted edges, and the stream transfers refuse a rectangle that is empty or not
 * fully inside.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "document/PixChannel.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GMemStream.h"
#include "tests/document/ProgressFake.h"

namespace {

// A channel whose sample (x, y) is base + y * width + x (wrapping at 256).
PixChannel Numbered(int w, int h, int base = 1)
{
    PixChannel c(GSize(w, h));
    for (int i = 0; i < w * h; ++i)
        c.GetBits()[i] = static_cast<unsigned char>(base + i);
    return c;
}

// Returns a copy, so a snapshot taken before an operation keeps its values afterwards. Reading
// width times height bytes in one run relies on rows lying end to end without padding.
std::vector<unsigned char> Samples(const PixChannel& c)
{
    return std::vector<unsigned char>(c.GetBits(), c.GetBits() + c.GetWidth() * c.GetHeight());
}

// Returns int so that a failed check prints a number and not a character. Going through GetPixel
// means a place outside the channel gives 0.
int At(PixChannel& c, int x, int y)
{
    return c.GetPixel(GPoint(x, y));
}

} // namespace

TEST(PixChannel, ConstructionAndCopy)
{
    PixChannel one;
    EXPECT_EQ(one.GetSize(), GSize(1, 1));
    EXPECT_EQ(one.GetFormat(), 208);
    EXPECT_EQ(one.GetBitsPerPixel(), 8);

    PixChannel a = Numbered(5, 3);
    PixChannel b(a);
    EXPECT_EQ(b.GetSize(), GSize(5, 3));
    EXPECT_EQ(Samples(b), Samples(a));
    b.GetBits()[0] = 99;
    EXPECT_EQ(a.GetBits()[0], 1) << "a deep copy";

    // A constructor has no result to return, so an impossible size is reported by throwing, where
    // ResizeCanvas returns false.
    EXPECT_THROW(PixChannel(GSize(-1, 4)), GExNoMemory);
    // 70000 x 70000 is 4,900,000,000 samples. Cut to 32 bits that would pass for 605,032,704, so
    // the size has to be checked before it is narrowed.
    EXPECT_THROW(PixChannel(GSize(70000, 70000)), GExNoMemory); // beyond one memory block
}

TEST(PixChannel, AssignTakesSizeAndSamples)
{
    PixChannel a = Numbered(4, 2);
    // The target starts out larger, so Assign has to replace its size as well as its samples.
    PixChannel b(GSize(9, 9));
    ASSERT_TRUE(b.Assign(a));
    EXPECT_EQ(b.GetSize(), GSize(4, 2));
    EXPECT_EQ(Samples(b), Samples(a));
    // Assigning a channel to itself must keep the samples; releasing the old buffer before copying
    // from it would lose them.
    ASSERT_TRUE(b.Assign(b));
    EXPECT_EQ(Samples(b), Samples(a));
}

TEST(PixChannel, GetPixelOutsideIsZero)
{
    PixChannel c = Numbered(4, 3);
    EXPECT_EQ(At(c, 0, 0), 1);
    EXPECT_EQ(At(c, 3, 2), 12);
    // One place just past each edge. (4, 0) is the subtle one: 0 * 4 + 4 is a valid index holding
    // 5, so only a check on x itself gives 0.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{4, 0}, std::pair{0, -1}, std::pair{0, 3}})
        EXPECT_EQ(At(c, x, y), 0) << x << "," << y;
    // Through the channel interface the same override answers.
    PixMapChannel& any = c;
    EXPECT_EQ(any.GetPixel(GPoint(1, 1)), 6);
}

TEST(PixChannel, Bounds)
{
    PixChannel c(GSize(10, 10));
    c.Fill(0);
    // With no nonzero sample the answer is the empty rectangle at the origin, not an inverted one
    // left over from a search.
    EXPECT_EQ(c.GetBounds(), GRect(0, 0, 0, 0));
    c.GetBits()[4 * 10 + 3] = 7;
    EXPECT_EQ(c.GetBounds(), GRect(3, 4, 4, 5));
    c.GetBits()[9 * 10 + 0] = 1;
    // The union of (3, 4) and (0, 9): left drops to 0 and bottom rises to 9 + 1 = 10, while top
    // and right still come from the first sample.
    EXPECT_EQ(c.GetBounds(), GRect(0, 4, 4, 10));
    PixChannel one;
    one.GetBits()[0] = 7;
    EXPECT_EQ(one.GetBounds(), GRect(0, 0, 1, 1));
}

TEST(PixChannel, FlipsAndRotations)
{
    PixChannel c = Numbered(3, 2); // 1 2 3 / 4 5 6
    ASSERT_TRUE(c.FlipHorizontal());
    EXPECT_EQ(Samples(c), (std::vector<unsigned char>{3, 2, 1, 6, 5, 4}));
    ASSERT_TRUE(c.FlipVertical());
    // Both flips together amount to half a turn, so the samples come out in reverse order.
    EXPECT_EQ(Samples(c), (std::vector<unsigned char>{6, 5, 4, 3, 2, 1}));

    PixChannel ab(GSize(2, 1));
    ab.GetBits()[0] = 'a';
    ab.GetBits()[1] = 'b';
    ASSERT_TRUE(ab.Rotate90());
    EXPECT_EQ(ab.GetSize(), GSize(1, 2));
    // The turn is counter-clockwise: the right-hand sample 'b' ends up on top.
    EXPECT_EQ(Samples(ab), (std::vector<unsigned char>{'b', 'a'}));

    // new (x', y') = old (old width - 1 - y', x'), on a map larger than one tile.
    PixChannel big = Numbered(131, 70);
    // Rotate90 changes the channel in place, so the source of the expected values has to be copied
    // first.
    const PixChannel original(big);
    ASSERT_TRUE(big.Rotate90());
    ASSERT_EQ(big.GetSize(), GSize(70, 131));
    bool same = true;
    for (int y = 0; y < 131; ++y)
        for (int x = 0; x < 70; ++x)
            same = same && big.GetBits()[y * 70 + x] == original.GetBits()[x * 131 + (130 - y)];
    EXPECT_TRUE(same);
    // Three more quarter turns complete the circle, which must restore size and samples alike.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(big.Rotate90());
    EXPECT_EQ(Samples(big), Samples(original));
    ASSERT_TRUE(big.Rotate270());
    ASSERT_TRUE(big.Rotate90());
    EXPECT_EQ(Samples(big), Samples(original));
}

TEST(PixChannel, FillRectClampsToTheChannel)
{
    struct Case {
        GRect r;
        int filled;
    };
    // For a 4 x 3 channel, (-5, -5, 2, 2) clamps to (0, 0, 2, 2) and fills 4 samples. The inverted
    // (3, 0, 1, 3) fills none: FillRect doesn't swap edges here, unlike Crop.
    const std::vector<Case> cases = {
        {GRect(1, 1, 3, 2), 2}, {GRect(-5, -5, 2, 2), 4}, {GRect(3, 2, 100, 100), 1},
        {GRect(5, 0, 9, 3), 0},  {GRect(-9, -9, -1, -1), 0}, {GRect(3, 0, 1, 3), 0}, {GRect(-1, -1, 5, 5), 12},
    };
    for (const auto& c : cases) {
        PixChannel ch(GSize(4, 3));
        ch.Fill(0);
        ch.FillRect(c.r, 200);
        // Counting the filled samples and requiring 0 elsewhere catches both a short fill and a
        // stray write.
        int count = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                if (At(ch, x, y) == 200)
                    ++count;
                else
                    EXPECT_EQ(At(ch, x, y), 0);
        EXPECT_EQ(count, c.filled) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    }
}

TEST(PixChannel, Crop)
{
    PixChannel c = Numbered(6, 5);
    const auto all = Samples(c);
    EXPECT_TRUE(c.Crop(GRect(0, 0, 6, 5)));
    EXPECT_TRUE(c.Crop(GRect(-5, -5, 1000, 1000)));
    EXPECT_EQ(Samples(c), all);
    // Empty after clamping: refused, unchanged.
    EXPECT_FALSE(c.Crop(GRect(10, 10, 20, 20)));
    // Zero width is refused just like a rectangle that lies outside.
    EXPECT_FALSE(c.Crop(GRect(2, 2, 2, 4)));
    EXPECT_EQ(c.GetSize(), GSize(6, 5));
    // An inverted rectangle is normalised.
    ASSERT_TRUE(c.Crop(GRect(4, 3, 1, 1)));
    // (4, 3, 1, 1) becomes (1, 1, 4, 3), which is 3 x 2. Its first sample is 1 + 1 * 6 + 1 = 8,
    // and the next row starts 6 later at 14.
    EXPECT_EQ(c.GetSize(), GSize(3, 2));
    EXPECT_EQ(Samples(c), (std::vector<unsigned char>{8, 9, 10, 14, 15, 16}));
}

TEST(PixChannel, ResizeCanvasAnchors)
{
    struct Case {
        GSize to;
        int anchor;
        int ox, oy; // where the old (0, 0) lands
    };
    // The anchor counts down the columns: anchor / 3 picks the horizontal share of the size
    // difference and anchor % 3 the vertical one. Growing 4 x 4 to 8 x 8 with anchor 7 gives
    // column 2 and row 1, so the offset is (4, 2). Halves round toward zero: 4 to 9 gives 2, and 4
    // to 1 gives -1.
    const std::vector<Case> cases = {
        {GSize(8, 8), 0, 0, 0}, {GSize(8, 8), 4, 2, 2},   {GSize(8, 8), 8, 4, 4},  {GSize(8, 8), 7, 4, 2},
        {GSize(9, 7), 4, 2, 1}, {GSize(1, 1), 4, -1, -1}, {GSize(5, 5), 4, 0, 0}, {GSize(2, 3), 0, 0, 0},  {GSize(2, 3), 8, -2, -1},
        {GSize(7, 4), 2, 0, 0},
    };
    for (const auto& c : cases) {
        // The old samples run from 10 to 25, so the fill value 3 can't be mistaken for one of
        // them.
        PixChannel ch = Numbered(4, 4, 10);
        ASSERT_TRUE(ch.ResizeCanvas(c.to, c.anchor, 3));
        ASSERT_EQ(ch.GetSize(), c.to);
        for (int y = 0; y < c.to.cy; ++y)
            for (int x = 0; x < c.to.cx; ++x) {
                // Maps the new place back to the old one; a place that falls outside the old 4 x 4
                // must hold the fill.
                const int sx = x - c.ox, sy = y - c.oy;
                const int expected = (sx >= 0 && sy >= 0 && sx < 4 && sy < 4) ? 10 + sy * 4 + sx : 3;
                EXPECT_EQ(At(ch, x, y), expected) << "anchor " << c.anchor << " at " << x << "," << y;
            }
    }
    PixChannel ch = Numbered(2, 2);
    EXPECT_FALSE(ch.ResizeCanvas(GSize(-1, 5), 0, 0));
    EXPECT_EQ(ch.GetSize(), GSize(2, 2));
}

TEST(PixChannel, CopyRectClipsDestinationAndSource)
{
    const PixChannel src = Numbered(4, 4, 100);
    struct Case {
        GRect srcRect;
        GPoint pos;
        std::vector<unsigned char> expected; // the 3 x 3 destination, initially all 0
    };
    // The rectangle's own corner goes to pos, even when that corner lies outside the source, so
    // clipping doesn't shift the samples that remain. In the last case x moves by -99999 + 100000
    // = 1, which puts sample 100 from (0, 0) at (1, 2).
    const std::vector<Case> cases = {
        {GRect(1, 1, 3, 3), GPoint(0, 0), {105, 106, 0, 109, 110, 0, 0, 0, 0}},
        {GRect(0, 0, 4, 4), GPoint(1, 1), {0, 0, 0, 0, 100, 101, 0, 104, 105}},
        {GRect(0, 0, 2, 2), GPoint(-1, -1), {105, 0, 0, 0, 0, 0, 0, 0, 0}},
        {GRect(0, 0, 2, 2), GPoint(5, 0), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Source rectangles reaching outside the source copy only the samples that exist, each to
        // the place the copy rule gives it.
        {GRect(-1, -1, 2, 2), GPoint(0, 0), {0, 0, 0, 0, 100, 101, 0, 104, 105}},
        {GRect(3, 3, 9, 9), GPoint(1, 0), {0, 115, 0, 0, 0, 0, 0, 0, 0}},
        {GRect(-100000, 0, 100000, 1), GPoint(-99999, 2), {0, 0, 0, 0, 0, 0, 0, 100, 101}},
    };
    for (const auto& c : cases) {
        PixChannel dst(GSize(3, 3));
        dst.Fill(0);
        dst.CopyRect(src, c.srcRect, c.pos);
        EXPECT_EQ(Samples(dst), c.expected) << c.srcRect.left << "," << c.srcRect.top << " to " << c.pos.x << ","
                                            << c.pos.y;
    }
}

TEST(PixChannel, CopyRectWithinOneChannelActsOnAnUntouchedCopy)
{
    // The shifts cover both vertical directions and both horizontal ones. With dy = 1, a plain
    // top-to-bottom copy would read rows it had already overwritten. Some shifts also push part of
    // the rectangle over an edge, so overlap and clipping meet.
    for (auto [dx, dy] : {std::pair{1, 1}, std::pair{-1, -2}, std::pair{2, -1}, std::pair{-3, 2}, std::pair{0, 1}}) {
        PixChannel c = Numbered(7, 6);
        PixChannel expected(c);
        const PixChannel untouched(c);
        // Source and target are separate buffers here, so the order of copying can't affect the
        // expected result.
        expected.CopyRect(untouched, GRect(1, 1, 6, 5), GPoint(1 + dx, 1 + dy));
        c.CopyRect(c, GRect(1, 1, 6, 5), GPoint(1 + dx, 1 + dy));
        EXPECT_EQ(Samples(c), Samples(expected)) << dx << "," << dy;
    }
}

TEST(PixChannel, CopyAlphaRectReadsTheAlphaBytes)
{
    PixMapARGB32 map(GSize(3, 2));
    // The alpha bytes are 10 to 15 and the colour bytes are all larger, so reading the wrong byte
    // of a pixel shows at once.
    for (int i = 0; i < 6; ++i)
        map.GetBits()[i] = (static_cast<std::uint32_t>(10 + i) << 24) | 0x00ABCDEFu;
    PixMapARGB32SubPixChannel* alpha = map.GetChannel(3);
    ASSERT_NE(alpha, nullptr);
    PixChannel dst(GSize(4, 3));
    dst.Fill(0);
    dst.CopyAlphaRect(*alpha, GRect(1, 0, 3, 2), GPoint(2, 1));
    // Pixel (1, 0) has alpha 11 and lands at (2, 1), which is index 1 * 4 + 2 = 6.
    EXPECT_EQ(Samples(dst), (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 11, 12, 0, 0, 14, 15}));
    // A source rectangle reaching outside the map copies only what exists.
    dst.Fill(0);
    dst.CopyAlphaRect(*alpha, GRect(-1, -1, 5, 5), GPoint(0, 0));
    EXPECT_EQ(Samples(dst), (std::vector<unsigned char>{0, 0, 0, 0, 0, 10, 11, 12, 0, 13, 14, 15}));
}

TEST(PixChannel, WriteRectAndReadRect)
{
    PixChannel c = Numbered(5, 4);
    unsigned char buf[64] = {};
    GMemStream out(buf, sizeof buf);
    ASSERT_TRUE(c.WriteRect(out, GRect(1, 1, 4, 3)));
    // 3 x 2 samples and nothing else: WriteRect puts no header in front, so the reader must
    // already know the shape.
    EXPECT_EQ(out.Tell(), 6);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 6), (std::vector<unsigned char>{7, 8, 9, 12, 13, 14}));

    PixChannel d(GSize(5, 4));
    d.Fill(0);
    GMemStream in(buf, 6);
    // Only the shape has to match the written rectangle, not its position. The six bytes fill
    // columns 2 to 4 of rows 0 and 1.
    ASSERT_TRUE(d.ReadRect(in, GRect(2, 0, 5, 2)));
    EXPECT_EQ(At(d, 2, 0), 7);
    EXPECT_EQ(At(d, 4, 1), 14);
    EXPECT_EQ(At(d, 1, 0), 0);
}

TEST(PixChannel, RectTransfersRefuseRectanglesNotInside)
{
    // On a 5 x 4 channel: past the left, past the right, past the bottom, inverted, and empty.
    // None of them is clamped or normalised.
    const std::vector<GRect> outside = {GRect(-1, 0, 2, 2), GRect(0, 0, 6, 1), GRect(3, 3, 4, 5),
                                        GRect(4, 1, 2, 3), GRect(2, 2, 2, 3)};
    for (const auto& r : outside) {
        PixChannel c = Numbered(5, 4);
        const auto before = Samples(c);
        unsigned char buf[64];
        // 0xEE is 238 while the channel holds 1 to 20, so a ReadRect that stored even one byte
        // would change the samples.
        for (unsigned char& b : buf)
            b = 0xEE;
        GMemStream out(buf, sizeof buf);
        EXPECT_FALSE(c.WriteRect(out, r)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        // The refusal comes before the first byte moves, so the stream position is still 0.
        EXPECT_EQ(out.Tell(), 0);
        GMemStream in(buf, sizeof buf);
        EXPECT_FALSE(c.ReadRect(in, r));
        EXPECT_EQ(in.Tell(), 0);
        EXPECT_EQ(Samples(c), before);
    }
}

TEST(PixChannel, RectTransfersStopAtAShortStream)
{
    PixChannel c = Numbered(4, 4);
    unsigned char small[5] = {};
    GMemStream out(small, sizeof small);
    // Rows are 3 samples long: the first fits into 5 bytes, the second finds only 2 left.
    EXPECT_FALSE(c.WriteRect(out, GRect(0, 0, 3, 3)));
    unsigned char data[4] = {200, 201, 202, 203};
    GMemStream in(data, sizeof data);
    PixChannel d = Numbered(4, 4);
    // A failed ReadRect isn't rolled back, so after false the caller may hold a partly changed
    // channel.
    EXPECT_FALSE(d.ReadRect(in, GRect(0, 0, 3, 3)));
    // The first row arrived and stays.
    EXPECT_EQ(At(d, 0, 0), 200);
    EXPECT_EQ(At(d, 2, 0), 202);
}

TEST(PixChannel, StreamRoundTripKeepsTheChannelFormat)
{
    PixChannel c = Numbered(3, 2);
    unsigned char buf[64] = {};
    GMemStream out(buf, sizeof buf);
    ASSERT_TRUE(c.Write(out));
    // A 14-byte header and then one byte per sample.
    EXPECT_EQ(out.Tell(), 14 + 6);
    // Width and height take 4 bytes each, so the format begins at offset 8, low byte first.
    EXPECT_EQ(buf[8], 208);
    PixChannel back;
    GMemStream in(buf, 20);
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.GetSize(), GSize(3, 2));
    EXPECT_EQ(Samples(back), Samples(c));
}

TEST(PixChannel, SoftenAndGrowShrinkThroughTheChannel)
{
    PixChannel c(GSize(9, 9));
    c.Fill(0);
    c.GetBits()[4 * 9 + 4] = 255;
    // The fake is never handed to the channel, but it has to exist before GrowShrink runs in order
    // to record its progress.
    ProgressFake fake;
    ASSERT_TRUE(c.GrowShrink(1));
    EXPECT_EQ(c.GetBounds(), GRect(3, 3, 6, 6));
    EXPECT_EQ(fake.Percents(), ExpectedRowProgress(9));
    ASSERT_TRUE(c.GrowShrink(0));
    // 100 is out of range in either direction and leaves the samples alone; 99 is still accepted,
    // as OnePixelChannel shows.
    EXPECT_FALSE(c.GrowShrink(100));
    EXPECT_FALSE(c.GrowShrink(-100));
    EXPECT_EQ(c.GetBounds(), GRect(3, 3, 6, 6));

    // Emptied so that the checks below speak of Soften alone.
    fake.calls.clear();
    PixMapChannel& any = c;
    ASSERT_TRUE(any.Soften(2, false));
    EXPECT_TRUE(fake.calls.empty());
    // (4, 1) lies two rows above the grown 3 x 3 block, so a softening of 2 just reaches it, while
    // the centre loses some of its value to the zeros around the block.
    EXPECT_GT(At(c, 4, 1), 0);
    EXPECT_LT(At(c, 4, 4), 255);
    const auto soft = Samples(c);
    // 128 is refused, without samples changed or progress reported; 127 is accepted in
    // OnePixelChannel.
    EXPECT_FALSE(c.Soften(128, true));
    EXPECT_EQ(Samples(c), soft);
    EXPECT_TRUE(fake.calls.empty());

    // Shrink of a full channel: a border one sample wide is cleared.
    PixChannel full(GSize(5, 4));
    full.Fill(255);
    ASSERT_TRUE(full.GrowShrink(-1));
    EXPECT_EQ(Samples(full), (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0,
                                                         0, 0, 0, 0, 0}));
}

TEST(PixChannel, OnePixelChannel)
{
    PixChannel one;
    one.GetBits()[0] = 180;
    // Growing and softening work on copies, so one still holds 180 for the turns and flips below.
    PixChannel copy(one);
    ASSERT_TRUE(copy.GrowShrink(99));
    EXPECT_EQ(copy.GetBits()[0], 180);
    ASSERT_TRUE(copy.GrowShrink(-1));
    // The lone sample is its own border, so shrinking by 1 clears it, whereas growing has no
    // larger neighbour to take from.
    EXPECT_EQ(copy.GetBits()[0], 0);
    PixChannel soft(one);
    ASSERT_TRUE(soft.Soften(127, false));
    EXPECT_LT(soft.GetBits()[0], 180);
    ASSERT_TRUE(one.Rotate90());
    ASSERT_TRUE(one.FlipHorizontal());
    ASSERT_TRUE(one.FlipVertical());
    EXPECT_EQ(one.GetBits()[0], 180);
    EXPECT_EQ(one.GetSize(), GSize(1, 1));
}
