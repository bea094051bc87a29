// The curve editor: its point rules (a click adds a point and drags it, never a 21st; a point
// dragged onto its neighbour leaves and comes back between the neighbours; two end points swap
// and never leave the table), the freehand drawing without gaps, when OnChange fires, and the
// setters that rebuild the table and the load-only ones that never do.
#include "ControlsTestSupport.h"

#include "controls/CurveEdit.h"
#include "libs/GCL/GMemStream.h"

#include <vector>

namespace {

class CurveEditTest : public ControlsTest {
protected:
    // A 256-pixel editor (scale 1: table (X, Y) lies at pixel (X + 1, 256 - Y)) on the channel.
    TCurveEdit* MakeEditor(int mode)
    {
        TForm* form = Form(300, 300);
        auto* editor = new TCurveEdit(form);
        editor->SetParent(form);
        editor->SetBounds(10, 10, 256, 256);
        editor->SetChannel(&channel);
        editor->SetMode(mode);
        editor->OnChange = [this](TObject*) { ++changes; };
        PumpMessages();
        return editor;
    }
    static int Px(int x) { return x + 1; }
    static int Py(int y) { return 256 - y; }
    void Press(TCurveEdit* e, int x, int y) { PressAt(e, Px(x), Py(y)); }
    void Drag(TCurveEdit* e, int x, int y) { MouseAt(e, Px(x), Py(y)); }
    void Release(TCurveEdit* e, int x, int y) { ReleaseAt(e, Px(x), Py(y)); }
    std::vector<GPoint> Points() const { return {channel.Points().begin(), channel.Points().end()}; }

    CurveChannel channel{1};
    int changes = 0;
};

TEST_F(CurveEditTest, ClickOnAnEmptySpotAddsAPointAndDragsIt)
{
    TCurveEdit* editor = MakeEditor(CurveChannel::kStraight);
    Press(editor, 100, 50);
    EXPECT_EQ(Points(), (std::vector<GPoint>{{0, 0}, {100, 50}, {255, 255}}));
    EXPECT_EQ(editor->SelectedIndex(), 1);
    EXPECT_EQ(channel.Table()[100], 50);
    Drag(editor, 120, 60);
    EXPECT_EQ(Points(), (std::vector<GPoint>{{0, 0}, {120, 60}, {255, 255}}));
    EXPECT_EQ(channel.Table()[120], 60);
    EXPECT_EQ(channel.Table()[60], 30);
    Release(editor, 120, 60);
    EXPECT_EQ(editor->SelectedIndex(), -1);
    // A press near a point (within 8 levels) takes it instead of adding one.
    Press(editor, 126, 52);
    EXPECT_EQ(Points(), (std::vector<GPoint>{{0, 0}, {126, 52}, {255, 255}}));
    Release(editor, 126, 52);
}

TEST_F(CurveEditTest, TheTwentyFirstPointIsNeverAdded)
{
    channel.Points().clear();
    for (int i = 0; i < 20; ++i)
        channel.Points().push_back(GPoint(i * 13, i * 13));
    TCurveEdit* editor = MakeEditor(CurveChannel::kStraight);
    const std::vector<int> before(channel.Table(), channel.Table() + 256);
    Press(editor, 45, 200);
    EXPECT_EQ(channel.Points().size(), 20u);
    EXPECT_EQ(editor->SelectedIndex(), -1);
    EXPECT_EQ(std::vector<int>(channel.Table(), channel.Table() + 256), before);
    Release(editor, 45, 200);
}

TEST_F(CurveEditTest, PointDraggedOntoItsNeighbourLeavesAndComesBackBetweenThem)
{
    channel.Points() = {GPoint(0, 0), GPoint(60, 100), GPoint(120, 130), GPoint(255, 255)};
    TCurveEdit* editor = MakeEditor(CurveChannel::kSmooth);
    Press(editor, 120, 130);
    ASSERT_EQ(editor->SelectedIndex(), 2);
    Drag(editor, 60, 140); // onto the left neighbour's x
    EXPECT_EQ(Points(), (std::vector<GPoint>{{0, 0}, {60, 100}, {255, 255}}));
    EXPECT_EQ(editor->SelectedIndex(), -1);
    Drag(editor, 30, 140); // left of the neighbour: still out
    EXPECT_EQ(channel.Points().size(), 3u);
    Drag(editor, 90, 150); // between the neighbours again
    EXPECT_EQ(Points(), (std::vector<GPoint>{{0, 0}, {60, 100}, {90, 150}, {255, 255}}));
    EXPECT_EQ(editor->SelectedIndex(), 2);
    Drag(editor, 100, 160); // and dragged on
    EXPECT_EQ(channel.Points()[2], GPoint(100, 160));
    Release(editor, 100, 160);
}

TEST_F(CurveEditTest, TwoEndPointsSwapAndStayInsideTheTable)
{
    channel.Points() = {GPoint(0, 0), GPoint(200, 255)};
    TCurveEdit* editor = MakeEditor(CurveChannel::kStraight);
    Press(editor, 0, 3);
    ASSERT_EQ(editor->SelectedIndex(), 0);
    Drag(editor, 200, 40); // onto the other point's x: moved back by one
    EXPECT_EQ(Points(), (std::vector<GPoint>{{199, 40}, {200, 255}}));
    Drag(editor, 220, 40); // past it: they swap, the dragged one stays selected
    EXPECT_EQ(Points(), (std::vector<GPoint>{{200, 255}, {220, 40}}));
    EXPECT_EQ(editor->SelectedIndex(), 1);
    Release(editor, 220, 40);

    Press(editor, 200, 250);
    ASSERT_EQ(editor->SelectedIndex(), 0);
    Drag(editor, 200, 100);
    Drag(editor, 0, 100);
    Release(editor, 0, 100);
    Press(editor, 220, 40);
    Drag(editor, 0, 40); // onto x 0: moved up by one, never to -1
    EXPECT_EQ(Points(), (std::vector<GPoint>{{0, 100}, {1, 40}}));
    Release(editor, 0, 40);

    std::vector<unsigned char> bytes(channel.StreamSize());
    GMemStream out(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_TRUE(channel.Write(out));
    CurveChannel back;
    GMemStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_TRUE(back.Read(in)); // every point stayed inside 0..255
}

// A fast movement writes every entry between two successive positions on the line between them.
TEST_F(CurveEditTest, FreehandDrawingLeavesNoGaps)
{
    TCurveEdit* editor = MakeEditor(TCurveEdit::kFreehand);
    Press(editor, 200, 30);
    EXPECT_EQ(channel.Table()[200], 30);
    Drag(editor, 20, 210);
    for (int x = 20; x <= 200; ++x) {
        const int slope16 = ((210 - 30) * 65536) / (200 - 20);
        EXPECT_EQ(channel.Table()[x], 210 + (((20 - x) * slope16) >> 16)) << x;
    }
    EXPECT_EQ(channel.Table()[19], 19);
    EXPECT_EQ(channel.Table()[201], 201);
    EXPECT_TRUE(editor->MouseCapture());
    Drag(editor, 20, 300); // straight up the same column, above the control (captured): clamped
    EXPECT_EQ(channel.Table()[20], 255);
    Release(editor, 20, 300);
}

TEST_F(CurveEditTest, OnChangeFiresForPressesAndDragsOnly)
{
    TCurveEdit* editor = MakeEditor(CurveChannel::kSmooth);
    Drag(editor, 50, 50);
    Drag(editor, 60, 50);
    EXPECT_EQ(changes, 0);
    Press(editor, 60, 60);
    EXPECT_EQ(changes, 1);
    Drag(editor, 70, 60);
    Drag(editor, 80, 60);
    EXPECT_EQ(changes, 3);
    Release(editor, 80, 60);
    Drag(editor, 90, 60);
    EXPECT_EQ(changes, 3);
    channel.Reset();
    editor->SetMode(CurveChannel::kStraight);
    EXPECT_EQ(changes, 3);
}

// Freehand edits survive a return to the freehand mode and a reload through the load-only
// setters; SetMode with a curve mode rebuilds from the points.
TEST_F(CurveEditTest, FreehandTableSurvivesModeChangesAndReloads)
{
    TCurveEdit* editor = MakeEditor(TCurveEdit::kFreehand);
    Press(editor, 10, 200);
    Release(editor, 10, 200);
    ASSERT_EQ(channel.Table()[10], 200);

    editor->SetChannel(&channel); // freehand mode: the table stays
    EXPECT_EQ(channel.Table()[10], 200);
    editor->LoadMode(CurveChannel::kSmooth);
    editor->LoadChannel(&channel);
    EXPECT_EQ(editor->Mode(), CurveChannel::kSmooth);
    EXPECT_EQ(channel.Table()[10], 200);
    editor->SetMode(TCurveEdit::kFreehand);
    EXPECT_EQ(channel.Table()[10], 200);
    editor->SetMode(CurveChannel::kStraight);
    EXPECT_TRUE(channel.IsIdentity());
}

// The grid, the curve and the points: the selected point is filled red, the others hollow.
TEST_F(CurveEditTest, PaintsCurveAndPoints)
{
    channel.Points() = {GPoint(0, 0), GPoint(128, 64), GPoint(255, 255)};
    TCurveEdit* editor = MakeEditor(CurveChannel::kStraight);
    EXPECT_EQ(ControlPixel(editor, 65, 256 - 32), RGB(0, 0, 0)) << "curve at (64, 32)";
    EXPECT_EQ(ControlPixel(editor, 200, 30), RGB(0xDD, 0xDD, 0xDD));
    Press(editor, 128, 64);
    // Point rectangle: left = 128 - 2 + 1 = 127, top = 253 - 64 + 1 = 190, 4 x 4.
    EXPECT_EQ(ControlPixel(editor, 128, 191), RGB(255, 0, 0));
    Release(editor, 128, 64);
    EXPECT_NE(ControlPixel(editor, 128, 191), RGB(255, 0, 0));
    EXPECT_EQ(ControlPixel(editor, 127, 190), RGB(0, 0, 0));
}

} // namespace
