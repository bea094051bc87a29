/*
 * Checks what picture operations back up, where they report their region and when they refuse to
 * run. The fixture supplies a 40 x 30 picture whose layer 1 is a 12 x 6 object. The backup tests
 * drive an operation by hand: SaveBackup into a temporary stream, Do, a seek to the start, then
 * RestoreBackup, with the captured picture state compared before and after. Other tests wrap an
 * operation in a PicOpAction, or just ask it for its target, region and flags.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "OpFakes.h"
#include "document/Action.h"
#include "document/Object.h"
#include "document/PicOpFamilies.h"
#include "document/PicOpLayer.h"
#include "document/PicOpPicture.h"
#include "document/PicOpSelection.h"
#include "document/Picture.h"
#include "libs/GCL/GTmpFileStream.h"

namespace {

using LW::Object;
using LW::Picture;

// A layer operation with a chosen region and backed-up parts; Execute inverts the region's
// colours in the shown map.
class RegionOp : public LW::BackupLayerPicOp {
public:
    // The region is in the layer's own coordinates: Execute cuts it against the map, and GetRect
    // reports it shifted by the layer's position.
    RegionOp(Picture* picture, int index, const GRect& region, bool sizeMayChange = false)
        : BackupLayerPicOp(picture, index), region(region), sizeMayChange(sizeMayChange)
    {
    }
    ClipRect GetOpRect() const override { return region; }
    bool SizeMayChange() const override { return sizeMayChange; }
    bool FirstBackupFromSnapshot() const override { return fromSnapshot; }
    bool Execute() override
    {
        LW::Layer* layer = GetOpLayer();
        if (!layer)
            return false;
        PixMapARGB32& map = *layer->GetPixMap();
        // Without the cut a region past the edge would write outside the map: (8, 4, 20, 20) on a
        // 12 x 6 layer becomes (8, 4, 12, 6).
        const GRect r = GRect::Intersect(map.GetRect(), region);
        // The mask leaves the alpha byte alone and changes every pixel it meets, so an incomplete
        // restore shows up in the comparison.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                map.GetBits()[std::size_t(y) * map.GetWidth() + x] ^= 0x00FFFFFFu;
        return true;
    }
    GRect region;
    bool sizeMayChange;
    bool fromSnapshot = false;
};

std::int64_t BytesOf(GTmpFileStream& stream)
{
    return LW::StreamFileSize(&stream);
}

class PicOpFamiliesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = std::make_unique<Picture>(GSize(40, 30));
        FillPattern(*picture->GetBackground(), 1);
        object = new Object(GPoint(10, 8), GSize(12, 6), picture.get());
        FillPattern(*object, 2);
        ASSERT_TRUE(picture->InsertLayer(object, -1));
        ASSERT_TRUE(picture->PushDefaultModalSession());
    }
    // Members are destroyed in reverse order, so the picture goes while the strings, shell and
    // host declared above it still exist.
    ProgramStrings strings;
    FakeShell shell;
    FakeEffectHost host;
    std::unique_ptr<Picture> picture;
    Object* object = nullptr;
};

TEST_F(PicOpFamiliesTest, LayerBackupWritesTheRegionOrTheWholeLayerWithItsSize)
{
    struct Case {
        GRect region;
        bool sizeMayChange;
        std::int64_t bytes;
    };
    // Four bytes a pixel: the third region keeps 4 x 2 pixels, 32 bytes. When the size may change
    // the region no longer matters: 8 bytes for the size and 288 for the whole layer.
    const Case cases[] = {
        {GRect(2, 1, 5, 4), false, 3 * 3 * 4},
        {GRect(), false, 0},                     // empty: not even a size
        {GRect(8, 4, 20, 20), false, 4 * 2 * 4}, // only the part inside the layer
        {GRect(2, 1, 5, 4), true, 8 + 12 * 6 * 4},
    };
    for (const Case& c : cases) {
        RegionOp op(picture.get(), 1, c.region, c.sizeMayChange);
        GTmpFileStream stream;
        ASSERT_TRUE(op.SaveBackup(stream));
        EXPECT_EQ(BytesOf(stream), c.bytes);
        const PictureState before = Capture(*picture);
        ASSERT_TRUE(op.Do());
        // Writing left the stream at its end; the restore has to start at the first byte.
        ASSERT_TRUE(stream.Seek(0, 0));
        ASSERT_TRUE(op.RestoreBackup(stream));
        EXPECT_TRUE(SameState(Capture(*picture), before));
    }
}

TEST_F(PicOpFamiliesTest, AnEmptyLayerWithAChangingSizeBacksUpOnlyItsSize)
{
    auto* empty = new Object(GPoint(0, 0), GSize(0, 0), picture.get());
    ASSERT_TRUE(picture->InsertLayer(empty, -1));
    RegionOp op(picture.get(), 2, GRect(0, 0, 5, 5), true);
    GTmpFileStream stream;
    ASSERT_TRUE(op.SaveBackup(stream));
    EXPECT_EQ(BytesOf(stream), 8);
    ASSERT_TRUE(stream.Seek(0, 0));
    EXPECT_TRUE(op.RestoreBackup(stream));
    EXPECT_EQ(empty->GetSize(), GSize(0, 0));
}

TEST_F(PicOpFamiliesTest, RegionStaysWhereTheLayerWasWhenTheOperationWasMade)
{
    // The layer's position (10, 8) is taken here, so (1, 1, 4, 3) stays at (11, 9, 14, 11) after
    // the move below.
    RegionOp op(picture.get(), 1, GRect(1, 1, 4, 3));
    object->SetPosition(GPoint(30, 20), true);
    EXPECT_EQ(GRect(op.GetRect()), GRect(11, 9, 14, 11));
    EXPECT_EQ(op.GetTarget(), LW::TargetLayer);
    EXPECT_EQ(op.GetLayerIndex(), 1);
    // The families that read the position when asked follow the layer.
    LW::PicOpChangeLayerMixOp property(picture.get(), 1, 0, 2);
    EXPECT_EQ(GRect(property.GetRect()), GRect(30, 20, 42, 26));
}

TEST_F(PicOpFamiliesTest, AnOperationMadeForAMissingLayerFailsWithoutHarm)
{
    // The layers are 0 and 1, so 2 is the first index past the end.
    for (int index : {-1, 2, 99}) {
        RegionOp op(picture.get(), index, GRect(0, 0, 4, 4));
        // With no layer there is no position to add, and the region comes back as given.
        EXPECT_EQ(GRect(op.GetRect()), GRect(0, 0, 4, 4));
        GTmpFileStream stream;
        EXPECT_FALSE(op.SaveBackup(stream));
        EXPECT_FALSE(op.RestoreBackup(stream));
        EXPECT_FALSE(picture->Do(new LW::PicOpAction(new RegionOp(picture.get(), index, GRect(0, 0, 4, 4)))));
    }
    EXPECT_FALSE(picture->CanUndo());
}

TEST_F(PicOpFamiliesTest, FirstBackupReadsTheSnapshotCopyOnlyOnce)
{
    ASSERT_TRUE(object->AttachEffect(new FakeEffect(), 0));
    object->ApplyEffect();  // the shown map now differs from the effect source
    // Covers the whole layer, so the stream holds the 72 pixels in map order and can be compared
    // with the map directly.
    RegionOp op(picture.get(), 1, GRect(0, 0, 12, 6));
    op.fromSnapshot = true;
    auto rows = [](GTmpFileStream& s) {
        std::vector<std::uint32_t> v(12 * 6);
        s.Seek(0, 0);
        s.Read(v.data(), static_cast<std::int32_t>(v.size() * 4));
        return v;
    };
    const PixMapARGB32& source = *object->GetPixMap(true);
    const PixMapARGB32& shown = *object->GetPixMap(false);
    GTmpFileStream first, second;
    // fromSnapshot stays true for both saves; the operation itself remembers that the first backup
    // has been made.
    ASSERT_TRUE(op.SaveBackup(first));
    ASSERT_TRUE(op.SaveBackup(second));
    EXPECT_EQ(rows(first), std::vector<std::uint32_t>(source.GetBits(), source.GetBits() + 72));
    EXPECT_EQ(rows(second), std::vector<std::uint32_t>(shown.GetBits(), shown.GetBits() + 72));
    object->DetachEffect(false, false, true);
}

TEST_F(PicOpFamiliesTest, EffectSessionPartsFollowTheFlagAndTheEffect)
{
    struct Case {
        EffectId id;
        std::uint8_t flag;
        bool pixels, argb, work, mask;
    };
    // Flag 0 gives pixels through the ARGB writer for either effect. Flag 1 gives the mask
    // channel, with the work map added for EffectIdPaint.
    const Case cases[] = {
        {EffectIdPaint, 0, true, true, false, false},
        {EffectIdPaint, 1, false, false, true, true},
        {5, 1, false, false, false, true},
        {5, 0, true, true, false, false},
    };
    for (const Case& c : cases) {
        const LW::PicOpFillGradient gradient(picture.get(), 1, c.id, c.flag, GPoint(), GPoint(), nullptr,
                                             GradientFillSettings());
        const LW::EffectSessionBackupLayerPicOp* op = &gradient;
        EXPECT_EQ(op->BacksUpPixels(), c.pixels);
        EXPECT_EQ(op->UsesARGBWriter(), c.argb);
        EXPECT_EQ(op->BacksUpWorkMap(), c.work);
        EXPECT_EQ(op->BacksUpMaskChannel(), c.mask);
    }
}

TEST_F(PicOpFamiliesTest, SelectionChangesMarkNothingDirtyAndLineSegmentsCannotBeRecorded)
{
    picture->ClearDirtyRect();
    LW::PicOpAllSelection all(picture.get());
    ASSERT_TRUE(all.Do());
    EXPECT_TRUE(picture->GetDirtyRect().IsEmpty());
    SquareBrush brush;
    auto* line = new LW::PicOpDrawLine(picture.get(), 0, GPoint(3, 3), GPoint(9, 3), &brush, 0);
    // The action refuses before anything is painted, so the brush is still unused when Do is
    // called directly below.
    LW::PicOpAction action(line);
    EXPECT_FALSE(action.Toggle());
    EXPECT_TRUE(brush.painted.empty());
    // Run directly it paints and marks its segment dirty.
    ASSERT_TRUE(line->Do());
    EXPECT_EQ(brush.painted.size(), 1u);
    // The right and bottom edges lie 4 past the end point (9, 3); left and top lie on the
    // picture's edge.
    EXPECT_EQ(GRect(picture->GetDirtyRect()), GRect(0, 0, 13, 7));
}

TEST_F(PicOpFamiliesTest, WholePictureFamilyReportsTheBoundsAndAChangingSize)
{
    LW::PicOpCropPicture crop(picture.get(), GRect(1, 1, 5, 5));
    EXPECT_EQ(crop.GetTarget(), LW::TargetPicture);
    EXPECT_EQ(GRect(crop.GetRect()), GRect(0, 0, 40, 30));
    EXPECT_TRUE(crop.SizeMayChange());
    EXPECT_FALSE(crop.IsCalcReversible());
    LW::PicOpAction action(new LW::PicOpCropPicture(picture.get(), GRect(1, 1, 5, 5)));
    EXPECT_TRUE(action.ChangesPictureSize());
    // The fill tool keeps the picture's size.
    EXPECT_FALSE(LW::PicOpFloodFill(picture.get(), 1, 0, GPoint(), MagicWandTolerance(), 0, 0).SizeMayChange());
}

} // namespace
