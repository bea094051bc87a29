#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeEffect.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"

namespace {

using LW::Object;
using LW::Picture;

// 0xFFrrggbb with r = x, g = y and b = x + y: every pixel tells where it came from.
std::uint32_t PatternAtPictureObjects(int x, int y)
{
    return 0xFF000000u | (std::uint32_t(x) << 16) | (std::uint32_t(y) << 8) | std::uint32_t(x + y);
}

void FillPatternPictureObjects(PixMapARGB32& map)
{
    for (int y = 0; y < map.GetHeight(); ++y)
        for (int x = 0; x < map.GetWidth(); ++x) {
            GColor c;
            c.SetARGB(PatternAtPictureObjects(x, y));
            map.FillRect(GRect(x, y, x + 1, y + 1), c);
        }
}

std::uint32_t PixelAtPictureObjects(const LW::Layer& layer, int x, int y)
{
    return layer.GetPixMap()->GetPixelColor(GPoint(x, y)).ToARGB();
}

class PictureObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = std::make_unique<Picture>(GSize(100, 80));
        FillPatternPictureObjects(*picture->GetBackground()->GetPixMap());
    }
    // An object of the picture (inserted) at the position and size, filled with the pattern.
    Object* AddObject(const GPoint& pos, const GSize& size)
    {
        auto* obj = new Object(pos, size, picture.get());
        FillPatternPictureObjects(*obj->GetPixMap());
        EXPECT_TRUE(picture->InsertLayer(obj, -1));
        return obj;
    }

    ProgramStrings strings;
    std::unique_ptr<Picture> picture;
};

TEST_F(PictureObjectsTest, ObjectFromSelectionHoldsTheSelectedBackgroundWithSoftEdges)
{
    EXPECT_EQ(picture->NewObjectFromSelection(), nullptr);  // nothing selected

    Selection* sel = picture->GetSelection(false);
    sel->FillRect(GRect(10, 20, 16, 25), 255);
    sel->FillRect(GRect(10, 20, 16, 21), 128);  // a soft top row
    sel->FillRect(GRect(12, 22, 13, 23), 0);    // a hole
    ASSERT_TRUE(picture->HasSelection());

    std::unique_ptr<Object> obj(picture->NewObjectFromSelection());
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetRect(), GRect(10, 20, 16, 25));
    EXPECT_EQ(obj->GetPicture(), picture.get());
    EXPECT_EQ(picture->GetLayerCount(), 1);  // not inserted
    EXPECT_EQ(obj->GetName(), "Object 1");
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const std::uint32_t expectedAlpha = (x == 2 && y == 2) ? 0 : (y == 0 ? 128 : 255);
            EXPECT_EQ(PixelAtPictureObjects(*obj, x, y), (PatternAtPictureObjects(10 + x, 20 + y) & 0x00FFFFFFu) | (expectedAlpha << 24))
                << x << "," << y;
        }
}

TEST_F(PictureObjectsTest, ObjectFromTheBackgroundIsAWholeCopyAtTheOrigin)
{
    std::unique_ptr<Object> obj(picture->NewObjectFromLayer(0));
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetRect(), GRect(0, 0, 100, 80));
    EXPECT_EQ(obj->GetPicture(), picture.get());
    EXPECT_EQ(picture->GetLayerCount(), 1);
    EXPECT_NE(obj->GetPixMap(), picture->GetBackground()->GetPixMap());
    EXPECT_EQ(PixelAtPictureObjects(*obj, 0, 0), PatternAtPictureObjects(0, 0));
    EXPECT_EQ(PixelAtPictureObjects(*obj, 99, 79), PatternAtPictureObjects(99, 79));
    EXPECT_EQ(PixelAtPictureObjects(*obj, 37, 41), PatternAtPictureObjects(37, 41));
}

TEST_F(PictureObjectsTest, ObjectFromAnObjectMovesTenPixelsTowardsTheCentreAndIsVisible)
{
    struct Case {
        GPoint at;
        GPoint expected;
    };
    // The picture is 100 x 80: half width 50, half height 40; a position equal to the half
    // counts as not past it.
    const Case cases[] = {
        {GPoint(60, 10), GPoint(50, 20)},
        {GPoint(50, 40), GPoint(60, 50)},
        {GPoint(51, 41), GPoint(41, 31)},
        {GPoint(-5, 90), GPoint(5, 80)},
    };
    for (const Case& c : cases) {
        Object* source = AddObject(c.at, GSize(7, 3));
        source->SetVisible(false);
        std::unique_ptr<Object> copy(picture->NewObjectFromLayer(source->GetIndex()));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetPosition(), c.expected) << c.at.x << "," << c.at.y;
        EXPECT_EQ(copy->GetSize(), GSize(7, 3));
        EXPECT_TRUE(copy->IsVisible());
        EXPECT_EQ(copy->GetName(), source->GetName());
        EXPECT_EQ(copy->GetPicture(), picture.get());
        // The deformation frame moved along with the object.
        GRect moved = source->GetDeformation().GetBounds();
        moved += GPoint(c.expected.x - c.at.x, c.expected.y - c.at.y);
        EXPECT_EQ(copy->GetDeformation().GetBounds(), moved);
        EXPECT_EQ(PixelAtPictureObjects(*copy, 6, 2), PatternAtPictureObjects(6, 2));
        EXPECT_EQ(source->GetPosition(), c.at);  // the source stays put
    }
    EXPECT_EQ(picture->NewObjectFromLayer(picture->GetLayerCount()), nullptr);
    EXPECT_EQ(picture->NewObjectFromLayer(-1), nullptr);
}

TEST_F(PictureObjectsTest, ShadowIsAPlacedSilhouetteOfTheSource)
{
    Object* source = AddObject(GPoint(20, 30), GSize(10, 6));
    source->SetName("Logo");
    source->SetMixOp(7);
    // Alpha: the left half opaque, the right half 40.
    source->GetPixMap()->FillRect(GRect(5, 0, 10, 6), GColor(1, 2, 3, 40));

    struct Case {
        int distance, angle;
        GPoint expected;
    };
    const Case cases[] = {
        {5, 0, GPoint(15, 30)},    // cos 0 = 1: to the left by the distance
        {5, 90, GPoint(20, 35)},   // sin 90 = 1: down
        {5, 180, GPoint(25, 30)},  // to the right
        {7, 45, GPoint(16, 34)},   // trunc(4.95) = 4 on both axes
        {0, 33, GPoint(20, 30)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Object> shadow(picture->CreateShadowObject(source, c.distance, c.angle, 35, 0x00336699, 0));
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->GetPosition(), c.expected) << c.distance << " at " << c.angle;
        EXPECT_EQ(shadow->GetSize(), GSize(10, 6));
        EXPECT_EQ(shadow->GetName(), "Logo (Schaduw)");
        EXPECT_EQ(shadow->GetMixOp(), 0);
        EXPECT_EQ(shadow->GetMixTransp(), 35);
        EXPECT_EQ(shadow->GetPicture(), picture.get());
        EXPECT_TRUE(shadow->IsVisible());
        // 0x00BBGGRR 0x336699 is red 0x99, green 0x66, blue 0x33.
        EXPECT_EQ(PixelAtPictureObjects(*shadow, 0, 0), 0xFF996633u);
        EXPECT_EQ(PixelAtPictureObjects(*shadow, 9, 5), 0x28996633u);
    }
    EXPECT_EQ(picture->GetLayerCount(), 2);
    EXPECT_EQ(source->GetMixOp(), 7);
}

TEST_F(PictureObjectsTest, SoftShadowGrowsByThreeQuartersOfTheSoftnessAndShiftsBack)
{
    Object* source = AddObject(GPoint(20, 30), GSize(10, 6));
    source->SetVisible(false);
    // softness 9: m = 6; distance 5 at angle 0: dx = -5 - 6, dy = 0 - 6.
    std::unique_ptr<Object> shadow(picture->CreateShadowObject(source, 5, 0, 0, 0, 9));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetRect(), GRect(9, 24, 9 + 22, 24 + 18));
    EXPECT_TRUE(shadow->IsVisible());
    // The new border starts transparent and the soften spreads the silhouette into it.
    EXPECT_LT(PixelAtPictureObjects(*shadow, 0, 0) >> 24, 255u);
}

TEST_F(PictureObjectsTest, ShadowRefusesANullSourceAndASofteningThatFails)
{
    Object* source = AddObject(GPoint(20, 30), GSize(10, 6));
    EXPECT_EQ(picture->CreateShadowObject(nullptr, 5, 0, 0, 0, 0), nullptr);
    // A negative softness cannot soften: no object placed for a border it does not have.
    EXPECT_EQ(picture->CreateShadowObject(source, 5, 0, 0, 0, -4), nullptr);
    EXPECT_EQ(picture->GetLayerCount(), 2);
}

} // namespace
