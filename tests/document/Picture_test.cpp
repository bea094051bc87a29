#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PictureRegistry.h"
#include "document/Selection.h"

namespace {

using LW::Object;
using LW::Picture;

class PictureTest : public ::testing::Test {
protected:
    ProgramStrings strings;
};

// A picture whose objects above the background carry the given names, in stack order.
std::unique_ptr<Picture> PictureWithNames(const std::vector<std::string>& names)
{
    auto picture = std::make_unique<Picture>(GSize(8, 6));
    for (const std::string& n : names) {
        auto* obj = new Object(GPoint(0, 0), GSize(1, 1), picture.get());
        obj->SetName(n.c_str());
        EXPECT_TRUE(picture->InsertLayer(obj, -1));
    }
    return picture;
}

TEST_F(PictureTest, NewPictureHasOnlyItsNamedBackgroundAndAnEmptySelection)
{
    Picture picture(GSize(640, 480));
    ASSERT_EQ(picture.GetLayerCount(), 1);
    EXPECT_EQ(picture.GetBackground()->GetName(), "Achtergrond");
    EXPECT_EQ(picture.GetBackground()->GetPicture(), &picture);
    EXPECT_EQ(picture.GetBackground()->GetIndex(), 0);
    EXPECT_EQ(picture.GetSize(), GSize(640, 480));
    EXPECT_EQ(picture.GetBounds(), GRect(0, 0, 640, 480));
    EXPECT_FALSE(picture.IsModified());
    EXPECT_FALSE(picture.HasSelection());
    ASSERT_NE(picture.GetSelection(false), nullptr);
    EXPECT_EQ(picture.GetSelection(false)->GetSize(), GSize(640, 480));
    EXPECT_EQ(picture.GetSelection(true), nullptr);
    EXPECT_TRUE(picture.GetDirtyRect().IsEmpty());
}

TEST_F(PictureTest, LayerListIndexesAndInsertion)
{
    Picture picture(GSize(10, 10));
    auto* a = new Object(GPoint(0, 0), GSize(2, 2), nullptr);
    auto* b = new Object(GPoint(0, 0), GSize(2, 2), nullptr);
    auto* c = new Object(GPoint(0, 0), GSize(2, 2), nullptr);
    EXPECT_FALSE(picture.InsertLayer(nullptr, 1));
    EXPECT_TRUE(picture.InsertLayer(a, -1));  // appends
    EXPECT_TRUE(picture.InsertLayer(b, 99));  // appends
    EXPECT_TRUE(picture.InsertLayer(c, 1));   // just above the background
    EXPECT_EQ(picture.IndexOf(c), 1);
    EXPECT_EQ(picture.IndexOf(a), 2);
    EXPECT_EQ(picture.IndexOf(b), 3);
    EXPECT_EQ(a->GetPicture(), &picture);
    EXPECT_EQ(b->GetIndex(), 3);
    EXPECT_EQ(picture.IndexOf(nullptr), 0);
    Object stranger(GPoint(0, 0), GSize(1, 1), nullptr);
    EXPECT_EQ(picture.IndexOf(&stranger), -1);
    EXPECT_EQ(stranger.GetIndex(), -1);
    EXPECT_EQ(picture.GetLayer(-1), nullptr);
    EXPECT_EQ(picture.GetLayer(picture.GetLayerCount()), nullptr);
    EXPECT_EQ(picture.GetLayer(3), b);
}

TEST_F(PictureTest, MakeUniqueLayerNameFollowsTheLastNumberedLayerAndNeverRepeats)
{
    struct Case {
        std::vector<std::string> names;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "Object 1"},
        {{"Object 1"}, "Object 2"},
        {{"Object 1", "Object 5", "Object 2"}, "Object 3"},  // the last one in stack order
        {{"Object 1", "Object 3", "Object 2"}, "Object 4"},  // 3 is taken, so 4
        {{"Object 2", "Object 3", "Object 1"}, "Object 4"},  // 2 and 3 taken
        {{"Object 4", "Object x"}, "Object 5"},              // rest not a number: skipped
        {{"Object 4", "Object 2a"}, "Object 5"},
        {{"Object 4", "Object -1"}, "Object 5"},
        {{"Object 4", "Object "}, "Object 5"},
        {{"Object 4", "Object 7 Object 9"}, "Object 5"},     // prefix twice: skipped
        {{"Object 4", "Objects 9"}, "Object 5"},
        {{"Object 4", "My Object 9"}, "Object 5"},
        {{"Object 4", "object 9"}, "Object 5"},              // case matters
        {{"Object 007"}, "Object 8"},
        {{"Object 99999999999999999999"}, "Object 1"},       // not an int: skipped
        {{"Object 2147483646"}, "Object 2147483647"},
    };
    for (const Case& c : cases) {
        auto picture = PictureWithNames(c.names);
        EXPECT_EQ(std::string(picture->MakeUniqueLayerName("Object").c_str()), c.expected)
            << ::testing::PrintToString(c.names);
    }
}

TEST_F(PictureTest, RegistryFindsOnlyLivePictures)
{
    std::uint32_t id = 0;
    {
        Picture picture(GSize(3, 3));
        id = picture.GetId();
        EXPECT_NE(id, 0u);
        EXPECT_EQ(LW::PictureRegistry::Find(id), &picture);
        Picture other(GSize(3, 3));
        EXPECT_NE(other.GetId(), id);
    }
    EXPECT_EQ(LW::PictureRegistry::Find(id), nullptr);
    EXPECT_EQ(LW::PictureRegistry::Find(0), nullptr);
    // A later picture never takes the id of a destroyed one.
    Picture later(GSize(3, 3));
    EXPECT_NE(later.GetId(), id);
}

TEST_F(PictureTest, DirtyRegionUnitesAndClears)
{
    Picture picture(GSize(50, 50));
    picture.AddDirtyRect(GRect(1, 2, 3, 4));
    picture.AddDirtyRect(GRect(10, 10, 20, 30));
    EXPECT_EQ(GRect(picture.GetDirtyRect()), GRect(1, 2, 20, 30));
    picture.ClearDirtyRect();
    EXPECT_TRUE(picture.GetDirtyRect().IsEmpty());
}

} // namespace
