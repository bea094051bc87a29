// The selection brush on a real picture: what a stroke does to the selection in each combine mode
// and with each button, and that undo and redo of the recorded step give back the selection from
// before and after the stroke exactly; strokes outside the picture, over an active object, in
// straight lines pressed on an object, and after the brush was replaced.
#include "tests/tools/BrushToolsSupport.h"

#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcImage.h"
#include "tools/PaintToolModeDlg.h"
#include "tools/SelPaintToolMode.h"

namespace {

class SelPaintToolTest : public BrushToolTest {
protected:
    void SetUp() override
    {
        BrushToolTest::SetUp();
        tool = std::make_unique<SelPaintToolMode>();
        tool->SetBrush(SizedBrush(6));
    }
    void TearDown() override
    {
        tool.reset();
        BrushToolTest::TearDown();
    }
    std::unique_ptr<SelPaintToolMode> tool;
};

TEST_F(SelPaintToolTest, EveryCombineModeAndButtonUndoesAndRedoesToTheSelectionsExactly)
{
    const struct {
        std::uint8_t combine;
        int button;
        // What the stroke leaves under it and in the rectangle selected before, away from it.
        int underStroke;
        int rectangleAway;
    } cases[] = {
        {0, ToolButtonLeft, 255, 0},    // new: the rectangle goes, the stroke is selected
        {0, ToolButtonRight, 0, 255},   // new with the right button: no clearing, removes
        {1, ToolButtonLeft, 255, 255},  // add
        {1, ToolButtonRight, 0, 255},   // the right button removes whatever the mode
        {2, ToolButtonLeft, 0, 255},    // subtract
        {2, ToolButtonRight, 0, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.combine) + " button " + std::to_string(c.button));
        NewPicture();
        // A rectangle, and the stroke crossing its left part and going on outside it.
        ASSERT_TRUE(picture->SelectRectangle(0, GRect(20, 20, 120, 100), 0));
        tool->GetPanel()->SetSelMode(c.combine);
        const std::vector<unsigned char> before = SelectionBytesBrushTools(*picture);
        const int steps = picture->GetStepCount();
        Drag(*tool, GPoint(30, 60), GPoint(30, 140), c.button);
        EXPECT_EQ(picture->GetStepCount(), steps + 1);
        EXPECT_EQ(SelectedAtBrushTools(*picture, 30, 60), c.underStroke);
        EXPECT_EQ(SelectedAtBrushTools(*picture, 30, 130), c.underStroke == 255 ? 255 : 0);
        EXPECT_EQ(SelectedAtBrushTools(*picture, 100, 60), c.rectangleAway);
        EXPECT_EQ(picture->GetSelection(true), nullptr) << "the snapshot is dropped";
        const std::vector<unsigned char> after = SelectionBytesBrushTools(*picture);
        ASSERT_TRUE(picture->Undo());
        EXPECT_EQ(SelectionBytesBrushTools(*picture), before);
        ASSERT_TRUE(picture->Redo());
        EXPECT_EQ(SelectionBytesBrushTools(*picture), after);
        ASSERT_TRUE(picture->Undo());
        EXPECT_EQ(SelectionBytesBrushTools(*picture), before);
    }
}

TEST_F(SelPaintToolTest, SubtractingRemovesWhilePaintingAlready)
{
    const struct {
        std::uint8_t combine;
        int button;
        std::uint8_t held;
    } cases[] = {{2, ToolButtonLeft, kBrushToolsHeldLeft}, {0, ToolButtonRight, kBrushToolsHeldRight}, {1, ToolButtonRight, kBrushToolsHeldRight}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.combine) + " button " + std::to_string(c.button));
        NewPicture();
        ASSERT_TRUE(picture->SelectAll());
        tool->GetPanel()->SetSelMode(c.combine);
        tool->MouseDown(&frame, GPoint(50, 50), GPoint(50, 50), 0, c.button);
        tool->MouseMove(&frame, GPoint(90, 50), GPoint(90, 50), c.held);
        EXPECT_EQ(SelectedAtBrushTools(*picture, 70, 50), 0) << "removed while the button is held";
        EXPECT_EQ(SelectedAtBrushTools(*picture, 70, 100), 255);
        tool->MouseUp(&frame, GPoint(90, 50), GPoint(90, 50), 0, c.button);
        EXPECT_EQ(SelectedAtBrushTools(*picture, 70, 50), 0);
        EXPECT_EQ(SelectedAtBrushTools(*picture, 70, 100), 255);
    }
}

TEST_F(SelPaintToolTest, AStrokeOutsideThePictureRecordsNoStepAndKeepsTheSelection)
{
    ASSERT_TRUE(picture->SelectRectangle(0, GRect(20, 20, 120, 100), 0));
    const std::vector<unsigned char> before = SelectionBytesBrushTools(*picture);
    const int steps = picture->GetStepCount();
    for (const bool lines : {false, true}) {
        tool->GetPanel()->GetStyleBox()->SetItemIndex(lines ? 1 : 0, false);
        Drag(*tool, GPoint(-200, -100), GPoint(-100, -100));
        EXPECT_EQ(picture->GetStepCount(), steps) << lines;
        // A "new" stroke cleared the selection at its press: with nothing recorded it comes back.
        EXPECT_EQ(SelectionBytesBrushTools(*picture), before) << lines;
        EXPECT_EQ(picture->GetSelection(true), nullptr);
        EXPECT_TRUE(picture->GetBrushStroke().empty());
    }
}

TEST_F(SelPaintToolTest, WithAnActiveObjectAPressShowsNotAllowedAndPaintsNothing)
{
    LW::Object* object = AddObject(GPoint(40, 40), GSize(40, 40));
    ASSERT_TRUE(picture->SelectRectangle(0, GRect(100, 100, 150, 150), 0));
    const std::vector<unsigned char> before = SelectionBytesBrushTools(*picture);
    const int steps = picture->GetStepCount();
    tool->MouseDown(&frame, GPoint(50, 50), GPoint(50, 50), 0, ToolButtonLeft);
    EXPECT_EQ(picture->GetActiveObject(), object);
    EXPECT_FALSE(tool->IsPressed());
    EXPECT_EQ(frame.cursor, -7);
    tool->MouseMove(&frame, GPoint(10, 10), GPoint(10, 10), kBrushToolsHeldLeft);
    EXPECT_EQ(frame.cursor, -7);
    tool->MouseUp(&frame, GPoint(10, 10), GPoint(10, 10), 0, ToolButtonLeft);
    EXPECT_EQ(SelectionBytesBrushTools(*picture), before);
    EXPECT_EQ(picture->GetStepCount(), steps);
}

TEST_F(SelPaintToolTest, ALinePressedOnAnObjectPaintsTheSelectionUnderThePointer)
{
    LW::Object* object = AddObject(GPoint(90, 90), GSize(20, 20));
    tool->GetPanel()->GetStyleBox()->SetItemIndex(1, false);
    const int steps = picture->GetStepCount();
    tool->MouseDown(&frame, GPoint(100, 100), GPoint(100, 100), 0, ToolButtonLeft);
    EXPECT_EQ(picture->GetActiveObject(), object);
    EXPECT_TRUE(tool->IsPressed()) << "a line goes on over an object";
    tool->MouseMove(&frame, GPoint(150, 100), GPoint(150, 100), kBrushToolsHeldLeft);
    EXPECT_EQ(SelectedAtBrushTools(*picture, 125, 100), 0) << "nothing before the release";
    tool->MouseUp(&frame, GPoint(150, 100), GPoint(150, 100), 0, ToolButtonLeft);
    EXPECT_EQ(picture->GetStepCount(), steps + 1);
    EXPECT_EQ(SelectedAtBrushTools(*picture, 100, 100), 255);
    EXPECT_EQ(SelectedAtBrushTools(*picture, 125, 100), 255);
    EXPECT_EQ(SelectedAtBrushTools(*picture, 125, 130), 0);
}

TEST_F(SelPaintToolTest, UndoAndRedoAfterTheBrushWasReplacedReadNoFreedBrush)
{
    Drag(*tool, GPoint(30, 30), GPoint(90, 30));
    const std::vector<unsigned char> after = SelectionBytesBrushTools(*picture);
    // Another template: the tool deletes the brush the stroke was painted with.
    tool->GetPanel()->GetTemplateBox()->SetItemIndex(3, true);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(SelectedAtBrushTools(*picture, 60, 30), 0);
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(SelectionBytesBrushTools(*picture), after);
}

TEST_F(SelPaintToolTest, ThePanelListsTheCombineButtonsFirst)
{
    const GcComponentVector& controls = tool->GetPanel()->GetControls();
    ASSERT_EQ(controls.size(), 12u);
    SelPaintToolModeDlg* panel = tool->GetPanel();
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(dynamic_cast<GcButton*>(controls[static_cast<std::size_t>(i)]), nullptr) << i;
    EXPECT_NE(dynamic_cast<GcImage*>(controls[3]), nullptr);
    panel->SetSelMode(1);
    EXPECT_EQ(panel->GetSelMode(), 1);
    EXPECT_EQ(controls[4], panel->GetTemplateBox());
    EXPECT_EQ(controls[5], panel->GetBrushWindowButton());
    EXPECT_EQ(controls[8], panel->GetStyleBox());
    EXPECT_EQ(tool->GetParamsDlg(), panel);
    EXPECT_STREQ(tool->GetName().c_str(), "SelPaint");
    EXPECT_EQ(tool->GetGroup(), ToolGroupSelection);
}

} // namespace
