/*
 * Runs the batch appliers on small generated pictures and checks the returned result, the new size
 * and selected pixels. In each test a BatchAction record is made and its fields or raw bytes are
 * set where the defaults do not serve. The record then goes with the picture to an applier, which
 * changes that picture in place. Pixels the tests compare come from NumberedPicture, whose colours
 * differ by position, so a moved pixel can be recognised; a second picture of the same size serves
 * as the untouched source.
 */
#include <gtest/gtest.h>

#include <memory>

#include "browser/BatchAction.h"
#include "document/Object.h"
#include "tests/browser/BatchTestSupport.h"

using namespace batchtest;

namespace {

// The shift leaves alpha above red and the cast to eight bits drops it: 0xFF332211 becomes 0xFF33,
// then 0x33.
std::uint8_t RedOf(std::uint32_t argb)
{
    return static_cast<std::uint8_t>(argb >> 16);
}

} // namespace

TEST(BatchAppliers, FlipsMirrorThePicture)
{
    for (bool vertical : {true, false}) {
        auto p = NumberedPicture(3, 2);
        const auto before = NumberedPicture(3, 2);
        const BatchAction a = BatchAction::Flip(vertical ? kBatchFlipVertical : kBatchFlipHorizontal);
        EXPECT_EQ(vertical ? BatchActionFlipVertical(*p, a) : BatchActionFlipHorizontal(*p, a), BatchApplyResult::Applied);
        // The source coordinate is mirrored on one axis and kept on the other. In this 3 by 2
        // picture the new (0, 0) must hold the old (0, 1) after a vertical flip and the old (2, 0)
        // after a horizontal one.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(PixelAt(*p, 0, x, y), PixelAt(*before, 0, vertical ? x : 2 - x, vertical ? 1 - y : y))
                    << vertical << " " << x << "," << y;
        // An applier given another type's record does nothing.
        EXPECT_EQ(BatchActionResize(*p, a), BatchApplyResult::Skipped);
    }
}

TEST(BatchAppliers, RotateByZeroChangesNothingAndByNinetyTurnsClockwise)
{
    // The sides differ so that a quarter turn shows in the size: 6 by 4 becomes 4 by 6. A square
    // picture would pass the size check without turning.
    auto p = NumberedPicture(6, 4);
    BatchAction a = BatchAction::Rotate();
    EXPECT_EQ(BatchActionRotate(*p, a), BatchApplyResult::Applied);
    const auto same = NumberedPicture(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(PixelAt(*p, 0, x, y), PixelAt(*same, 0, x, y));
    a.SetField(BatchField::Angle, 90);
    EXPECT_EQ(BatchActionRotate(*p, a), BatchApplyResult::Applied);
    EXPECT_EQ(p->GetSize(), GSize(4, 6));
}

TEST(BatchAppliers, PageSizePlacesTheOldPictureOnOpaquePaper)
{
    // Placement counts down the columns: the quotient by 3 picks the column and the remainder the
    // row. Placement 5 gives 5 / 3 = 1, so left is 2, and 5 % 3 = 2, so top is 2.
    for (std::uint32_t placement = 0; placement <= 8; ++placement) {
        auto p = NumberedPicture(2, 2);
        BatchAction a = BatchAction::PageSize();
        a.SetField(BatchField::KeepAspect, 0);
        a.SetField(BatchField::WidthPixels, 6);
        a.SetField(BatchField::HeightPixels, 4);
        a.SetField(BatchField::Placement, placement);
        // Red is the low byte here but the third byte in a pixel, so 0x00112233 must come back as
        // 0xFF332211, with full alpha added.
        a.SetField(BatchField::PaperColor, 0x00112233); // 0x00BBGGRR
        ASSERT_EQ(BatchActionPageSize(*p, a), BatchApplyResult::Applied);
        ASSERT_EQ(p->GetSize(), GSize(6, 4));
        const int left = static_cast<int>(placement / 3) * 2; // 0, 2 or 4 of the free 4 columns
        const int top = static_cast<int>(placement % 3);      // 0, 1 or 2 of the free 2 rows
        EXPECT_EQ(PixelAt(*p, 0, left, top), 0xFF000000u) << placement; // old (0, 0)
        EXPECT_EQ(PixelAt(*p, 0, left + 1, top + 1), 0xFF010102u) << placement;
        // Picks a column the old picture cannot cover: with left 0 it fills columns 0 and 1, so
        // column 5 is paper; with left 2 or 4 column 0 is free. Row 0 then works for every top.
        const int paperX = left == 0 ? 5 : 0;
        EXPECT_EQ(PixelAt(*p, 0, paperX, 0), 0xFF332211u) << placement;
    }
    // Without a size the picture keeps its own.
    auto p = NumberedPicture(5, 3);
    EXPECT_EQ(BatchActionPageSize(*p, BatchAction::PageSize()), BatchApplyResult::Applied);
    EXPECT_EQ(p->GetSize(), GSize(5, 3));
}

TEST(BatchAppliers, ResizeWithEachInterpolation)
{
    for (std::uint32_t interpolation = 0; interpolation <= 2; ++interpolation) {
        auto p = NumberedPicture(8, 6);
        BatchAction a = BatchAction::Resize();
        a.SetField(BatchField::PercentMode, 1);
        // Just the width gets a percentage. The expected height of 3 comes from the old 6 at the
        // same 50 percent, so the record's other defaults must let the height follow the width.
        a.SetField(BatchField::WidthPercent, 50);
        a.SetField(BatchField::Interpolation, interpolation);
        EXPECT_EQ(BatchActionResize(*p, a), BatchApplyResult::Applied) << interpolation;
        EXPECT_EQ(p->GetSize(), GSize(4, 3)) << interpolation;
    }
}

TEST(BatchAppliers, EffectRunsOnEveryLayerWithItsBlendAndTransparency)
{
    ProgramStrings strings;
    BatchTestFactory factory;
    BatchAction a = EffectAction(kTwoNumbers); // red := 200
    auto p = NumberedPicture(4, 4);
    ASSERT_TRUE(p->InsertLayer(new LW::Object(GPoint(1, 1), GSize(2, 2), p.get()), -1));
    ASSERT_TRUE(p->InsertLayer(new LW::Object(GPoint(0, 0), GSize(2, 2), p.get()), -1));
    for (int i = 1; i <= 2; ++i)
        p->GetLayer(i)->GetPixMap()->Fill(GColor(10, 20, 30, 255));
    // Layer 1 carries an effect already and so refuses the batch's: a fresh instance serves layer 2.
    ASSERT_TRUE(p->GetLayer(1)->AttachEffect(new BatchFakeEffect(kNoEntries), 0));

    const std::uint32_t refusing = PixelAt(*p, 1, 0, 0);
    // Guards the later comparison: if this pixel had red 200 already, an unchanged layer could not
    // be told from a processed one.
    ASSERT_NE(RedOf(refusing), 200);
    GString status;
    EXPECT_EQ(BatchActionEffect(*p, a, [&](const GString& s) { status = s; }), BatchApplyResult::Applied);
    EXPECT_EQ(status, GString("Test effect 241..."));
    EXPECT_EQ(RedOf(PixelAt(*p, 0, 3, 3)), 200);
    // The mask removes red. Green 3 and blue 6 are what the numbered picture had at (3, 3), so the
    // effect may change red alone.
    EXPECT_EQ(PixelAt(*p, 0, 3, 3) & 0xFF00FFFFu, 0xFF000306u);
    EXPECT_EQ(PixelAt(*p, 1, 0, 0), refusing) << "the refusing layer stays";
    EXPECT_EQ(RedOf(PixelAt(*p, 2, 0, 0)), 200);
    // The applied effect must end up in the pixels and not stay attached to the layer.
    EXPECT_EQ(p->GetLayer(0)->GetEffect(), nullptr);
    EXPECT_EQ(p->GetLayer(2)->GetEffect(), nullptr);

    // Half transparency mixes the result with the source; the blend byte is taken too.
    BatchAction half = EffectAction(kTwoNumbers);
    half.SetByte(BatchField::MixTransp, 50);
    half.SetByte(BatchField::MixOp, 0);
    auto q = NumberedPicture(4, 4);
    q->GetLayer(0)->GetPixMap()->Fill(GColor(0, 0, 0, 255));
    EXPECT_EQ(BatchActionEffect(*q, half, {}), BatchApplyResult::Applied);
    // The source red is 0 and the effect's is 200, so an even mix lies near 100. The bounds leave
    // room for rounding in the blend.
    const int red = RedOf(PixelAt(*q, 0, 1, 1));
    EXPECT_GT(red, 80);
    EXPECT_LT(red, 120);

    // An unknown effect and a record the effect refuses leave the picture as it was.
    auto r = NumberedPicture(2, 2);
    const BatchAction empty = EffectAction(kNoEntries);
    // The record is edited as raw bytes because byte 8 selects the effect. The rest stays as built
    // for kNoEntries, so FromBytes still accepts it and the failure comes from the applier.
    std::vector<std::uint8_t> bytes(empty.Bytes(), empty.Bytes() + empty.Length());
    bytes[8] = 0xEE;
    const BatchAction unknown = *BatchAction::FromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(BatchActionEffect(*r, unknown, {}), BatchApplyResult::UnknownEffect);
    bytes[8] = kTwoNumbers; // the effect's record has two entries; the stored one none
    const BatchAction refused = *BatchAction::FromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(BatchActionEffect(*r, refused, {}), BatchApplyResult::RefusedRecord);
    // One picture went through both failures, so this pixel shows that neither of them wrote to
    // it.
    EXPECT_EQ(PixelAt(*r, 0, 1, 1), 0xFF010102u);
}
