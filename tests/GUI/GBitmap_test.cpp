/*
 * Checks how GBitmap allocates, cuts, copies and turns its 32-bit pixels. Cutting tests start from
 * an 8 x 6 picture in which each pixel encodes its own position, so a wrong offset or row length
 * shows up as a wrong value. Sizes or rectangles that cannot give pixels must all end in the same
 * empty state, which one helper checks. Pixels are addressed as y * width + x with the top row
 * first, matching the negative height in the bitmap's header.
 */
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <cstdint>
#include <memory>

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "kit/GBitmap.h"

namespace {

// The pixel the picture fixture holds at (x, y): unique per position, alpha varying too.
std::uint32_t PatternAt(int x, int y)
{
    // The top byte is 0x40 + y, then come y, x and a constant. PatternAt(2, 1) is 0x4101025A.
    return (static_cast<std::uint32_t>(0x40 + y) << 24) | (static_cast<std::uint32_t>(y) << 16) |
           (static_cast<std::uint32_t>(x) << 8) | 0x5Au;
}

// An 8 x 6 picture whose background holds PatternAt.
std::unique_ptr<LW::Picture> PatternPicture()
{
    auto picture = std::make_unique<LW::Picture>(GSize(8, 6));
    PixMapARGB32* map = picture->GetLayer(0)->GetPixMap();
    // The pointer goes straight into the layer's own pixels, so writing here fills the picture
    // that is returned.
    std::uint32_t* bits = map->GetBits();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            bits[y * 8 + x] = PatternAt(x, y);
    return picture;
}

// An empty bitmap reports 0 x 0 whatever size was asked for, so GBitmap(0, 7) does not keep its
// height of 7. Callers can rely on the size, IsNull and the pixel pointer agreeing.
void ExpectEmpty(const GBitmap& b)
{
    EXPECT_EQ(b.GetSize(), GSize(0, 0));
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(b.GetPixels(), nullptr);
}

TEST(GBitmapTest, NewBitmapIsZeroedWithATopDownHeader)
{
    const GBitmap b(5, 3);
    ASSERT_EQ(b.GetSize(), GSize(5, 3));
    ASSERT_NE(b.GetPixels(), nullptr);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(b.GetPixels()[i], 0u);
    const BITMAPINFOHEADER& h = b.GetHeader();
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 5);
    // A negative height tells GDI that the first row in memory is the top one. With a positive
    // height, drawing would come out upside down.
    EXPECT_EQ(h.biHeight, -3);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biClrUsed, 0u);
}

TEST(GBitmapTest, NegativeAndOversizedSizesGiveAnEmptyBitmap)
{
    // Checking only the product of the sides would let some of these through: -2 * -2 is 4, and
    // 65536 * 65536 wraps to 0 in 32 bits. The last size, 32768 x 16384, is 536,870,912 pixels,
    // which at four bytes each is one byte more than INT_MAX.
    const struct {
        int w, h;
    } refused[] = {{-1, 5},      {5, -1},         {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MAX, 2},
                   {65536, 65536}, {100000, 100000}, {-2, -2},
                   // One pixel over the cap.
                   {32768, 16384}};
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.w << " x " << r.h);
        ExpectEmpty(GBitmap(r.w, r.h));
    }
    // Zero sides are a valid, empty size.
    ExpectEmpty(GBitmap(0, 7));
}

TEST(GBitmapTest, CutFromPictureCopiesTheRectangle)
{
    const auto picture = PatternPicture();
    // Right and bottom are exclusive, so (2, 1, 5, 4) gives 3 x 3 pixels, the first of them taken
    // from (2, 1).
    const GBitmap b(picture.get(), GRect(2, 1, 5, 4));
    ASSERT_EQ(b.GetSize(), GSize(3, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(b.GetPixels()[y * 3 + x], PatternAt(2 + x, 1 + y)) << x << "," << y;

    const GBitmap whole(picture.get());
    ASSERT_EQ(whole.GetSize(), GSize(8, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(whole.GetPixels()[y * 8 + x], PatternAt(x, y));
}

TEST(GBitmapTest, RectanglesReachingPastTheLayerAreClipped)
{
    const auto picture = PatternPicture();
    // Clipping has to come before the width is computed: in the last case right minus left does
    // not fit in an int. The copy starts at the corner of the kept part, not at the corner that
    // was asked for.
    const struct {
        GRect asked;
        GRect kept; // the part on the 8 x 6 layer
    } cases[] = {
        {GRect(5, 4, 12, 10), GRect(5, 4, 8, 6)},       // over the bottom-right corner
        {GRect(-3, -2, 2, 2), GRect(0, 0, 2, 2)},       // over the top-left corner
        {GRect(-100, 3, 100, 4), GRect(0, 3, 8, 4)},    // wider than the layer
        {GRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), GRect(0, 0, 8, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked.left << "," << c.asked.top << "," << c.asked.right << ","
                                        << c.asked.bottom);
        const GBitmap b(picture.get(), c.asked);
        const GSize size = c.kept.Size();
        ASSERT_EQ(b.GetSize(), size);
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x)
                ASSERT_EQ(b.GetPixels()[y * size.cx + x], PatternAt(c.kept.left + x, c.kept.top + y));
    }
}

TEST(GBitmapTest, RectanglesWithNothingOnTheLayerGiveAnEmptyBitmap)
{
    const auto picture = PatternPicture();
    // Besides rectangles far outside, the list holds ones that only touch the layer's edge (right
    // edge at 0, left edge at 8), one with its sides reversed and one of zero width.
    for (const GRect& r : {GRect(20, 20, 30, 30), GRect(-10, -10, 0, 0), GRect(8, 0, 9, 6), GRect(0, 6, 8, 7),
                           GRect(5, 5, 2, 2), GRect(3, 3, 3, 5)}) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        ExpectEmpty(GBitmap(picture.get(), r));
    }
    ExpectEmpty(GBitmap(nullptr, GRect(0, 0, 2, 2)));
    // The cast gives the null its type, so that the constructor taking a picture alone is the one
    // chosen.
    ExpectEmpty(GBitmap(static_cast<const LW::Picture*>(nullptr)));
}

TEST(GBitmapTest, CopiesAreIndependent)
{
    const auto picture = PatternPicture();
    GBitmap original(picture.get(), GRect(0, 0, 4, 3));
    const GBitmap copy(original);
    const std::unique_ptr<GBitmap> clone(original.Clone());
    // Written after both copies were made. A copy that shared the pixels would show this value at
    // index 0 instead of PatternAt(0, 0).
    original.GetPixels()[0] = 0xDEADBEEF;
    for (const GBitmap* b : std::initializer_list<const GBitmap*>{&copy, clone.get()}) {
        ASSERT_EQ(b->GetSize(), GSize(4, 3));
        EXPECT_NE(b->GetPixels(), original.GetPixels());
        EXPECT_EQ(b->GetPixels()[0], PatternAt(0, 0));
        // Index 11 is the last pixel of the 4 x 3 block, (3, 2), so the copy is checked at both
        // ends.
        EXPECT_EQ(b->GetPixels()[11], PatternAt(3, 2));
        EXPECT_EQ(b->GetHeader().biHeight, -3);
    }
    const GBitmap empty(-1, 1);
    ExpectEmpty(GBitmap(empty));
}

TEST(GBitmapTest, RotatedCopyTurnsClockwise)
{
    GBitmap b(3, 2);
    for (int i = 0; i < 6; ++i)
        b.GetPixels()[i] = 0xFF000000u + static_cast<std::uint32_t>(i); // (x, y) holds y * 3 + x
    // The rows 0 1 2 and 3 4 5 become the rows 3 0, 4 1 and 5 2. The caller owns the returned
    // bitmap.
    const std::unique_ptr<GBitmap> r(b.RotatedCopy());
    ASSERT_EQ(r->GetSize(), GSize(2, 3));
    EXPECT_EQ(r->GetHeader().biWidth, 2);
    EXPECT_EQ(r->GetHeader().biHeight, -3);
    // The source's top-left pixel becomes the copy's top-right pixel.
    EXPECT_EQ(r->GetPixels()[1], b.GetPixels()[0]);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) // (x, y) -> (height - 1 - y, x)
            EXPECT_EQ(r->GetPixels()[x * 2 + (1 - y)], b.GetPixels()[y * 3 + x]) << x << "," << y;

    // Turning an empty bitmap still returns an object, itself empty, so callers need no null check
    // for this case.
    const std::unique_ptr<GBitmap> fromEmpty(GBitmap(0, 0).RotatedCopy());
    ExpectEmpty(*fromEmpty);
}

} // namespace
