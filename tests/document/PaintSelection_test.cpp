/*
 * Runs selection brush strokes through painting, recording, undo and redo on a real Picture, using
 * its own line operation. Stroke plays the tool: segments change the selection at once through
 * Picture::PaintLine, and a PicOpPaintSelection then records the finished stroke as one step. That
 * operation takes its region and its first backup from the stroke record and the selection
 * snapshot, so both have to exist until it has run. The last tests check which coordinates the
 * segments use when an object layer is active.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "OpFakes.h"
#include "document/Action.h"
#include "document/Object.h"
#include "document/PicOpSelection.h"
#include "document/Picture.h"
#include "document/Selection.h"

namespace {

using LW::Picture;

// The selection brush's work as the tool does it: the press (a "new" stroke keeps a snapshot and
// clears the selection), the segments through Picture::PaintLine, then the recorded step, after
// which the snapshot is dropped and the stroke record emptied.
class PaintSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = std::make_unique<Picture>(GSize(200, 150));
        ASSERT_TRUE(picture->PushDefaultModalSession());
        LW::SetDrawLineOpMaker(nullptr);
    }

    // Needs at least one point, because points.front() is the press. With replace false no
    // snapshot is taken here; the first selection segment keeps one itself.
    void Stroke(SquareBrush* brush, bool replace, std::uint8_t lineType, const std::vector<GPoint>& points)
    {
        // The snapshot has to come before the clearing, or undo would bring back an empty
        // selection.
        if (replace) {
            ASSERT_TRUE(picture->SnapshotSelection());
            ASSERT_TRUE(picture->ClearSelectionDirect());
        }
        brush->ResetStroke();
        GPoint last = points.front();
        ASSERT_TRUE(picture->PaintLine(last, last, brush, lineType, 0));
        // The first round repeats the press point as a segment of no length, since last still
        // equals points.front().
        for (const GPoint& p : points) {
            ASSERT_TRUE(picture->PaintLine(last, p, brush, lineType, 0));
            last = p;
        }
        // The pixels are already painted, so the backup for undo cannot come from the current
        // selection and is taken from the snapshot.
        ASSERT_TRUE(picture->Do(new LW::PicOpAction(new LW::PicOpPaintSelection(
            picture.get(), picture->GetActiveIndex(), picture->GetBrushStroke(), brush, lineType))));
        picture->DropSelectionSnapshot();
        picture->GetBrushStroke().clear();
    }

    // Returns a copy of the selection's bytes, so later strokes and undo steps do not change it.
    std::vector<std::uint8_t> Samples() const
    {
        const Selection& s = *picture->GetSelection(false);
        return std::vector<std::uint8_t>(s.GetBits(), s.GetBits() + s.GetByteSize());
    }

    ProgramStrings strings;
    FakeShell shell;
    FakeEffectHost host;
    std::unique_ptr<Picture> picture;
};

TEST_F(PaintSelectionTest, NewStrokeElsewhereUndoesToTheWholeRectangleAndRedoesTheStroke)
{
    ASSERT_TRUE(picture->SelectRectangleDirect(0, GRect(10, 10, 60, 50), 0));
    const std::vector<std::uint8_t> rectangle = Samples();
    bool brushDeleted = false;
    auto* brush = new SquareBrush;
    brush->deleted = &brushDeleted;
    Stroke(brush, true, 2, {GPoint(120, 100), GPoint(160, 110)});
    // The tool deletes its brush when another template is picked; the history does not need it.
    delete brush;
    ASSERT_TRUE(brushDeleted);
    const std::vector<std::uint8_t> stroke = Samples();
    // The tip reaches 2 pixels to each side and right and bottom are exclusive: 120 - 2 = 118 and
    // 160 + 3 = 163, 100 - 2 = 98 and 110 + 3 = 113.
    EXPECT_EQ(GRect(picture->GetSelection(false)->GetSelectionBounds()), GRect(118, 98, 163, 113));
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(Samples(), rectangle);
    EXPECT_EQ(GRect(picture->GetSelection(false)->GetSelectionBounds()), GRect(10, 10, 60, 50));
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(Samples(), stroke);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(Samples(), rectangle);
}

TEST_F(PaintSelectionTest, AddingAndSubtractingStrokesUndoToTheSelectionBeforeThem)
{
    ASSERT_TRUE(picture->SelectRectangleDirect(0, GRect(10, 10, 60, 50), 0));
    const std::vector<std::uint8_t> rectangle = Samples();
    SquareBrush brush;
    // Starts inside the rectangle and runs past its right edge at 60, so the selection must grow.
    Stroke(&brush, false, 2, {GPoint(55, 45), GPoint(90, 45)});
    const std::vector<std::uint8_t> added = Samples();
    EXPECT_NE(added, rectangle);
    Stroke(&brush, false, 3, {GPoint(20, 20), GPoint(20, 40)});
    EXPECT_NE(Samples(), added);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(Samples(), added);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(Samples(), rectangle);
}

TEST_F(PaintSelectionTest, RegionIsFixedWhenMadeFromStrokeAndSnapshot)
{
    SquareBrush brush;
    BrushStroke stroke;
    stroke.push_back(BrushStrokePoint(GPoint(196, 5), true));
    stroke.push_back(BrushStrokePoint(GPoint(199, 8), false));
    LW::PicOpPaintSelection alone(picture.get(), 0, stroke, &brush, 2);
    // The tip's reach plus one pixel of margin: 196 - 2 - 1 = 193 and 5 - 2 - 1 = 2, with 8 + 3 +
    // 1 = 12 at the bottom. The right side would be 203 and is cut to the picture width of 200.
    EXPECT_EQ(GRect(alone.GetRect()), GRect(193, 2, 200, 12));  // within the picture
    EXPECT_FALSE(alone.FirstBackupFromSnapshot());
    ASSERT_TRUE(picture->SelectRectangleDirect(0, GRect(10, 10, 60, 50), 0));
    ASSERT_TRUE(picture->SnapshotSelection());
    LW::PicOpPaintSelection withSnapshot(picture.get(), 0, stroke, &brush, 2);
    // The union of the stroke region and the old selection (10, 10, 60, 50), because a new stroke
    // also clears what was selected before.
    EXPECT_EQ(GRect(withSnapshot.GetRect()), GRect(10, 2, 200, 50));
    EXPECT_TRUE(withSnapshot.FirstBackupFromSnapshot());
    picture->DropSelectionSnapshot();
    // Dropping the snapshot must not shrink the region, as undo still has to restore the whole old
    // selection.
    EXPECT_EQ(GRect(withSnapshot.GetRect()), GRect(10, 2, 200, 50));
    // Without a brush only the snapshot counts.
    EXPECT_TRUE(LW::PicOpPaintSelection(picture.get(), 0, stroke, nullptr, 2).GetRect().IsEmpty());
}

TEST_F(PaintSelectionTest, SelectionLinePaintsUnderThePointsWithAnObjectActive)
{
    auto* obj = new LW::Object(GPoint(100, 100), GSize(50, 30), picture.get());
    ASSERT_TRUE(picture->InsertLayer(obj, -1));
    ASSERT_TRUE(picture->SetActiveIndex(1));
    SquareBrush brush;
    ASSERT_TRUE(picture->PaintLine(GPoint(120, 110), GPoint(130, 110), &brush, 2, 0));
    const Selection& s = *picture->GetSelection(false);
    EXPECT_EQ(GRect(s.GetSelectionBounds()), GRect(118, 108, 133, 113));
    EXPECT_EQ(picture->GetSelection(false)->GetPixel(GPoint(125, 110)), 255);
    // (25, 10) is (125, 110) less the object's position, where the line would land if it were
    // moved into object coordinates.
    EXPECT_EQ(picture->GetSelection(false)->GetPixel(GPoint(25, 10)), 0);
}

TEST_F(PaintSelectionTest, PaintLinesGrowTheEffectMaskBoundsAndRenderTheirSegment)
{
    auto* obj = new LW::Object(GPoint(100, 100), GSize(50, 30), picture.get());
    ASSERT_TRUE(picture->InsertLayer(obj, -1));
    ASSERT_TRUE(picture->SetActiveIndex(1));
    FakeEffectLog log;
    ASSERT_TRUE(obj->AttachEffect(new FakeEffect(&log), 1));
    SquareBrush brush;
    // Picture (120, 110) is (20, 10) in the object; the tip reaches two pixels to each side.
    ASSERT_TRUE(picture->PaintLine(GPoint(120, 110), GPoint(124, 110), &brush, 0, 1));
    EXPECT_EQ(GRect(obj->GetMaskChannel(false)->GetSelectionBounds()), GRect(18, 8, 27, 13));
    ASSERT_FALSE(log.applyRects.empty());
    // The painted bounds (18, 8, 27, 13) widened by one pixel on each side.
    EXPECT_EQ(log.applyRects.back(), GRect(17, 7, 28, 14));  // the segment rectangle in the object
    EXPECT_FALSE(picture->HasSelection());
    // The effect points to the local log while the object lives on in the picture, so it is
    // detached before the log goes out of scope.
    obj->DetachEffect(false, false, true);
}

} // namespace
