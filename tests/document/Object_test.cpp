/*
 * Tests what Object adds to a layer: its default names and its soft border. The border tests
 * rebuild the expected colours and alpha separately and compare them with the grown map, and the
 * refused calls are checked against a copy taken beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "FakeEffect.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixChannelSoften.h"
#include "document/PixMapARGB32.h"

namespace {

using LW::Object;
using LW::Picture;

class ObjectTest : public ::testing::Test {
protected:
    ProgramStrings strings;
};

TEST_F(ObjectTest, NamesAreNumberedInTheOwnerAndPlainWithoutOne)
{
    Picture picture(GSize(20, 20));
    auto* first = new Object(GPoint(0, 0), GSize(2, 2), &picture);
    EXPECT_EQ(first->GetName(), "Object 1");
    EXPECT_EQ(first->GetKind(), 1);
    // The first object must be in the picture before the second is constructed, because the number
    // is chosen in the constructor from what the owner holds.
    picture.InsertLayer(first, -1);
    auto* second = new Object(GPoint(0, 0), GSize(2, 2), &picture);
    EXPECT_EQ(second->GetName(), "Object 2");
    picture.InsertLayer(second, -1);

    Object loose(GPoint(0, 0), GSize(2, 2), nullptr);
    EXPECT_EQ(loose.GetName(), "Object");

    std::unique_ptr<Object> clone(second->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), "Object 2");
    EXPECT_EQ(clone->GetPicture(), nullptr);
}

TEST_F(ObjectTest, SoftBorderWidthTruncates)
{
    // The width is three quarters of the radius, cut towards zero: 127 gives 95.25 and so 95, and
    // -5 gives -3. In the last pair, three times the radius is 6000000000, which no longer fits a
    // 32-bit int.
    const int cases[][2] = {{0, 0}, {1, 0}, {2, 1}, {4, 3}, {8, 6}, {127, 95}, {-5, -3}, {2000000000, 1500000000}};
    for (const auto& c : cases)
        EXPECT_EQ(Object::GetSoftBorder(c[0]), c[1]) << c[0];
}

TEST_F(ObjectTest, SoftBorderGrowsWithEdgeColoursAndSoftensTheAlpha)
{
    // A 10 x 10 object whose edge pixels are told apart by colour.
    Object obj(GPoint(5, 5), GSize(10, 10), nullptr);
    std::uint32_t* bits = obj.GetPixMap()->GetBits();
    // Red holds x and green holds y, so a colour tells which pixel it came from: (9, 4) is
    // 0x090440.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            bits[y * 10 + x] = 0xFF000000u | static_cast<std::uint32_t>(x << 16 | y << 8 | 0x40);
    PixMapARGB32 old(*obj.GetPixMap());

    ASSERT_TRUE(obj.AddSoftBorder(8));
    // Radius 8 gives a border of 6 on each side, so 10 + 2 * 6 = 22. The old pixel (3, 7) is then
    // found at (9, 13).
    ASSERT_EQ(obj.GetSize(), GSize(22, 22));
    EXPECT_EQ(obj.GetPosition(), GPoint(5, 5));
    const std::uint32_t* out = obj.GetPixMap()->GetBits();
    // Both helpers drop the alpha byte, because softening changes it while the colours must be
    // exact copies.
    auto colour = [&](int x, int y) { return out[y * 22 + x] & 0x00FFFFFFu; };
    auto oldColour = [&](int x, int y) { return old.GetBits()[y * 10 + x] & 0x00FFFFFFu; };
    // Sides take the nearest edge pixel, corners the nearest corner pixel.
    EXPECT_EQ(colour(0, 10), oldColour(0, 4));
    EXPECT_EQ(colour(21, 10), oldColour(9, 4));
    EXPECT_EQ(colour(10, 0), oldColour(4, 0));
    EXPECT_EQ(colour(10, 21), oldColour(4, 9));
    EXPECT_EQ(colour(0, 0), oldColour(0, 0));
    EXPECT_EQ(colour(21, 0), oldColour(9, 0));
    EXPECT_EQ(colour(0, 21), oldColour(0, 9));
    EXPECT_EQ(colour(21, 21), oldColour(9, 9));
    // Content colours stay where they were.
    EXPECT_EQ(colour(9, 13), oldColour(3, 7));

    // The alpha channel is the soften of radius 8 of opaque content in a transparent border.
    std::vector<unsigned char> alpha(22 * 22, 0);
    for (int y = 6; y < 16; ++y)
        for (int x = 6; x < 16; ++x)
            alpha[y * 22 + x] = 255;
    ASSERT_TRUE(SoftenChannelSamples(8, false, alpha.data(), GSize(22, 22), 1, 0));
    for (int i = 0; i < 22 * 22; ++i)
        ASSERT_EQ(out[i] >> 24, alpha[static_cast<std::size_t>(i)]) << i;
    // The outermost row already shows a little, but less than the middle of the object, so the
    // edge fades outwards.
    EXPECT_GT(out[0 * 22 + 10] >> 24, 0u);
    EXPECT_LT(out[0 * 22 + 10] >> 24, out[10 * 22 + 10] >> 24);
}

TEST_F(ObjectTest, SoftBorderOfRadiusOneOnlySoftens)
{
    Object obj(GPoint(0, 0), GSize(6, 4), nullptr);
    obj.GetPixMap()->FillRect(GRect(0, 0, 6, 4), GColor(10, 20, 30, 255));
    ASSERT_TRUE(obj.AddSoftBorder(1));
    // For radius 1 the border width is 0, so the map keeps its size and only the alpha at the edge
    // drops. The colour 0x0A141E is still (10, 20, 30).
    EXPECT_EQ(obj.GetSize(), GSize(6, 4));
    EXPECT_LT(obj.GetPixMap()->GetBits()[0] >> 24, 255u);
    EXPECT_EQ(obj.GetPixMap()->GetBits()[0] & 0x00FFFFFFu, 0x000A141Eu);
}

TEST_F(ObjectTest, RefusedSoftBordersLeaveTheObjectUnchanged)
{
    Object obj(GPoint(0, 0), GSize(5, 5), nullptr);
    obj.GetPixMap()->FillRect(GRect(0, 0, 5, 5), GColor(1, 2, 3, 255));
    // Kept as the reference for all the calls on this object, which is why even the accepted
    // radius 0 may change nothing.
    PixMapARGB32 before(*obj.GetPixMap());
    auto same = [&] {
        return obj.GetSize() == before.GetSize() &&
               std::memcmp(obj.GetPixMap()->GetBytes(), before.GetBytes(), static_cast<std::size_t>(before.GetByteSize())) == 0;
    };
    EXPECT_TRUE(obj.AddSoftBorder(0));
    EXPECT_TRUE(same());
    EXPECT_FALSE(obj.AddSoftBorder(-4));
    EXPECT_TRUE(same());
    // The soften refuses radii above its limit: nothing may be grown or painted before that.
    EXPECT_FALSE(obj.AddSoftBorder(kMaxSoftenRadius + 1));
    EXPECT_TRUE(same());
    // A canvas too large for a memory block.
    Object wide(GPoint(0, 0), GSize(2, 1), nullptr);
    // The border would be 1500000000 on each side, making the width 3000000002, beyond a 32-bit
    // int. The call has to fail before the object is resized.
    EXPECT_FALSE(wide.AddSoftBorder(2000000000));
    EXPECT_EQ(wide.GetSize(), GSize(2, 1));
}

} // namespace
