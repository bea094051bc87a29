/*
 * Checks how Picture::PaintLine turns one brush segment into a line operation and into points of
 * the brush stroke. The fixture installs a maker that writes its arguments to a LineOpLog and
 * returns a FakeLineOp, so the tests see what was requested, run and deleted without painting
 * anything. The brush's reset flag links the pieces: the test sets it, PaintLine turns it into the
 * restart mark of a point, and FakeLineOp::Do clears it as a placed dab would.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "document/BrushStroke.h"
#include "document/Object.h"
#include "document/PicOp.h"
#include "document/PicOpLayer.h"
#include "document/Picture.h"

namespace {

using LW::Object;
using LW::Picture;

// A brush that knows only whether it placed a dab since its stroke was reset.
class DabBrush : public LW::BrushBase {
public:
    void BeginStroke() override { reset = true; }
    void ResetStroke() override { reset = true; }
    bool IsStrokeReset() const override { return reset; }
    GRect GetSegmentRect(const GPoint& from, const GPoint& to, LW::Effect*) override
    {
        return GRect(from, to).Normalized();
    }
    int GetTipWidth() const override { return 1; }
    int GetTipHeight() const override { return 1; }
    bool PaintSegment(LW::Layer&, int, int, int, int, int, bool) override { return true; }
    // Starts true, as no dab has been placed yet; in this code only FakeLineOp::Do clears it.
    bool reset = true;
};

// What the fake line operations were made with and what became of them.
struct LineOpLog {
    int made = 0;
    int done = 0;
    int deleted = 0;
    LW::Picture* picture = nullptr;
    // The start values -99 and 99 are ones the tests never pass, so a field the maker did not fill
    // stands out.
    int layerIndex = -99;
    std::uint8_t mode = 99;
    std::uint8_t lineType = 99;
    GPoint from, to;
    LW::BrushBase* brush = nullptr;
    bool fail = false;  // the next operations fail
};

// Stands in for the brush-segment line operation: Do places a dab with the brush.
class FakeLineOp : public LW::PicOp {
public:
    FakeLineOp(Picture* picture, LineOpLog& log, DabBrush* brush) : PicOp(picture), log(log), brush(brush) {}
    // Counting deletions shows that PaintLine disposes of the operation it had made, after success
    // and after failure.
    ~FakeLineOp() override { ++log.deleted; }
    bool IsCalcReversible() const override { return false; }
    LW::OperationTarget GetTarget() const override { return LW::TargetLayer; }
    ClipRect GetRect() const override { return ClipRect(); }
    bool Do() override
    {
        ++log.done;
        // The failed run is already counted in done. Returning here leaves the brush reset, as no
        // dab was placed.
        if (log.fail)
            return false;
        // Null when PaintLine was given no brush or one that is not a DabBrush, because the maker
        // uses dynamic_cast.
        if (brush)
            brush->reset = false;
        return true;
    }
    bool Undo() override { return false; }
    bool SaveBackup(GTmpFileStream&) override { return false; }
    bool RestoreBackup(GTmpFileStream&) override { return false; }
    LineOpLog& log;
    DabBrush* brush;
};

class PaintLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The maker is global and the lambda captures this fixture, so TearDown has to put the
        // previous one back before the fixture is destroyed.
        previousMaker = LW::SetDrawLineOpMaker([this](Picture* p, int index, std::uint8_t mode, const GPoint& from,
                                                      const GPoint& to, LW::BrushBase* brush, std::uint8_t lineType) {
            ++ops.made;
            ops.picture = p;
            ops.layerIndex = index;
            ops.mode = mode;
            ops.from = from;
            ops.to = to;
            ops.brush = brush;
            ops.lineType = lineType;
            return new FakeLineOp(p, ops, dynamic_cast<DabBrush*>(brush));
        });
        picture = std::make_unique<Picture>(GSize(40, 30));
        ASSERT_TRUE(picture->PushDefaultModalSession());
    }
    void TearDown() override
    {
        picture.reset();
        LW::SetDrawLineOpMaker(previousMaker);
    }
    // Writes the stroke as text, with "r" for a restart point: (7, 3) with restart becomes "7,3r".
    std::vector<std::string> Points() const
    {
        std::vector<std::string> out;
        for (const BrushStrokePoint& p : picture->GetBrushStroke())
            out.push_back(std::to_string(p.pos.x) + "," + std::to_string(p.pos.y) + (p.restart ? "r" : ""));
        return out;
    }

    ProgramStrings strings;
    FakeShell shell;
    FakeEffectHost host;
    LineOpLog ops;
    DabBrush brush;
    std::unique_ptr<Picture> picture;
    LW::DrawLineOpMaker previousMaker;
};

TEST_F(PaintLineTest, EffectSessionBlocksOnlyPaintLinesOnALayerNotInPaintMode)
{
    struct Case {
        bool session;
        std::uint8_t paintMode;
        std::uint8_t lineType;
        bool painted;
    };
    const Case cases[] = {
        {false, 0, 0, true}, {false, 0, 1, true}, {false, 0, 2, true},
        {true, 0, 0, false}, {true, 0, 1, false},  // the paint tools wait for paint mode
        {true, 0, 2, true},  {true, 0, 3, true},   // the selection brush always works
        {true, 1, 0, true},  {true, 1, 1, true},
    };
    for (const Case& c : cases) {
        // The brush is not reset between cases, so after the first painted one its flag is false.
        // The two points expected below therefore come from the stroke being empty, not from the
        // brush.
        picture->GetBrushStroke().clear();
        picture->GetBackground()->SetEffectPaintMode(c.paintMode);
        host.sessionActive = c.session;
        const int madeBefore = ops.made;
        EXPECT_EQ(picture->PaintLine(GPoint(1, 2), GPoint(5, 6), &brush, c.lineType, 1), c.painted)
            << "session " << c.session << " paint mode " << int(c.paintMode) << " type " << int(c.lineType);
        // A blocked line must not even ask the maker for an operation.
        EXPECT_EQ(ops.made - madeBefore, c.painted ? 1 : 0);
        EXPECT_EQ(picture->GetBrushStroke().size(), c.painted ? 2u : 0u);
    }
}

TEST_F(PaintLineTest, OperationGetsThePictureActiveLayerPointsBrushAndTypesAndRunsOnceUnrecorded)
{
    ASSERT_TRUE(picture->InsertLayer(new Object(GPoint(0, 0), GSize(4, 4), nullptr), -1));
    ASSERT_TRUE(picture->InsertLayer(new Object(GPoint(0, 0), GSize(4, 4), nullptr), -1));
    // Index 1 is neither the background nor the last of the three layers, so a fixed choice of
    // layer would show.
    ASSERT_TRUE(picture->SetActiveIndex(1));
    // The end point lies outside the picture and must reach the operation unclipped. Line type 1
    // and mode 0 differ, so swapped arguments would show.
    ASSERT_TRUE(picture->PaintLine(GPoint(3, 4), GPoint(-2, 9), &brush, 1, 0));
    EXPECT_EQ(ops.picture, picture.get());
    EXPECT_EQ(ops.layerIndex, 1);
    EXPECT_EQ(ops.from, GPoint(3, 4));
    EXPECT_EQ(ops.to, GPoint(-2, 9));
    EXPECT_EQ(ops.brush, &brush);
    EXPECT_EQ(ops.lineType, 1);
    EXPECT_EQ(ops.mode, 0);
    EXPECT_EQ(ops.done, 1);
    EXPECT_EQ(ops.deleted, 1);
    // A single segment leaves no undo step; the stroke is recorded as a whole later, as
    // PicOpPaintSelection does for selection strokes.
    EXPECT_FALSE(picture->CanUndo());
    EXPECT_EQ(picture->GetStepCount(), 0);
    EXPECT_FALSE(picture->IsModified());
}

TEST_F(PaintLineTest, SelectionLinesPaintTheBackgroundWhateverObjectIsActive)
{
    ASSERT_TRUE(picture->InsertLayer(new Object(GPoint(10, 10), GSize(4, 4), nullptr), -1));
    ASSERT_TRUE(picture->SetActiveIndex(1));
    for (std::uint8_t lineType : {0, 1, 2, 3}) {
        picture->GetBrushStroke().clear();
        // Without this, a snapshot kept for one selection line type would still be there in the
        // next case.
        picture->DropSelectionSnapshot();
        ASSERT_TRUE(picture->PaintLine(GPoint(1, 1), GPoint(2, 2), &brush, lineType, 0));
        const bool selectionLine = lineType >= 2;
        EXPECT_EQ(ops.layerIndex, selectionLine ? 0 : 1) << int(lineType);
        // A selection stroke keeps the selection from before its first segment.
        EXPECT_EQ(picture->GetSelection(true) != nullptr, selectionLine) << int(lineType);
    }
}

TEST_F(PaintLineTest, FirstSegmentOfAStrokeAppendsBothEndsThenOnlyTheEnd)
{
    brush.ResetStroke();
    ASSERT_TRUE(picture->PaintLine(GPoint(1, 1), GPoint(2, 2), &brush, 0, 1));
    // Do has cleared the flag by now, so the "r" on 2,2 shows that PaintLine reads the brush state
    // before running the operation.
    EXPECT_EQ(Points(), (std::vector<std::string>{"1,1r", "2,2r"}));  // no dab before this one
    ASSERT_TRUE(picture->PaintLine(GPoint(2, 2), GPoint(3, 3), &brush, 0, 1));
    EXPECT_EQ(Points(), (std::vector<std::string>{"1,1r", "2,2r", "3,3"}));
    // The tool resets the brush's stroke state within the stroke (a new dab run).
    brush.ResetStroke();
    ASSERT_TRUE(picture->PaintLine(GPoint(3, 3), GPoint(7, 3), &brush, 0, 1));
    // The stroke is not empty, so the reset marks the new end point as a restart but does not add
    // the start point again.
    EXPECT_EQ(Points(), (std::vector<std::string>{"1,1r", "2,2r", "3,3", "7,3r"}));
}

TEST_F(PaintLineTest, FailuresAppendNothing)
{
    ops.fail = true;
    EXPECT_FALSE(picture->PaintLine(GPoint(1, 1), GPoint(2, 2), &brush, 0, 1));
    EXPECT_EQ(ops.deleted, 1);
    ops.fail = false;
    // The fake operation would succeed without a brush, so this refusal has to come from PaintLine
    // itself.
    EXPECT_FALSE(picture->PaintLine(GPoint(1, 1), GPoint(2, 2), nullptr, 2, 0));
    EXPECT_TRUE(picture->GetBrushStroke().empty());

    // Without an installed maker the picture's own line operation paints through the brush.
    LW::DrawLineOpMaker installed = LW::SetDrawLineOpMaker(nullptr);
    // This operation is never run; it only shows which type is made when no maker is installed.
    std::unique_ptr<LW::PicOp> own(LW::MakeDrawLineOp(picture.get(), 0, 9, GPoint(1, 1), GPoint(2, 2), &brush, 0));
    EXPECT_NE(dynamic_cast<LW::PicOpDrawLine*>(own.get()), nullptr);
    EXPECT_TRUE(picture->PaintLine(GPoint(1, 1), GPoint(2, 2), &brush, 0, 1));
    EXPECT_EQ(picture->GetBrushStroke().size(), 2u);
    picture->GetBrushStroke().clear();
    // The failure switch below works only through the fake operation, so the maker has to be back
    // first.
    LW::SetDrawLineOpMaker(installed);

    // A failed segment in the middle of a stroke leaves the points before it alone.
    ASSERT_TRUE(picture->PaintLine(GPoint(1, 1), GPoint(2, 2), &brush, 0, 1));
    ops.fail = true;
    EXPECT_FALSE(picture->PaintLine(GPoint(2, 2), GPoint(9, 9), &brush, 0, 1));
    // The point 2,2 carries a restart mark because the brush is still reset: the failed Do
    // returned before clearing the flag, and DabBrush::PaintSegment leaves it alone.
    EXPECT_EQ(Points(), (std::vector<std::string>{"1,1r", "2,2r"}));
}

} // namespace
