// The object tool with a real picture: every drag one undo step, live changes without undo, the
// reference point, the one-step operations, Shift, the layer listener, the status line and its
// panel.
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>

#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "kit/GcButton.h"
#include "kit/GcNumEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinUser.h"
#include "tests/tools/ObjectToolTestSupport.h"
#include "tools/DeformationToolMode.h"
#include "document/TextObject.h"

namespace {

// The corners of the object's quad, for comparing quads exactly.
std::vector<double> DefToolCorners(const DeformQuad& q)
{
    std::vector<double> v;
    for (int i = 0; i < 4; ++i) {
        v.push_back(q.GetCorner(i).x);
        v.push_back(q.GetCorner(i).y);
    }
    return v;
}

class DeformationToolTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        frame.picture = picture.get();
        host.frame = &frame;
        tool = std::make_unique<DeformationToolMode>();
        tool->Activate(&frame);
    }
    void TearDown() override
    {
        tool.reset();
        KitTest::TearDown();
    }
    // Press, moves through the points, release at the last (zoom 1: client = picture).
    void Drag(std::initializer_list<GPoint> points, std::uint8_t shift = 0)
    {
        const GPoint* p = points.begin();
        tool->MouseDown(&frame, *p, *p, shift | 8, ToolButtonLeft);
        for (++p; p != points.end(); ++p)
            tool->MouseMove(&frame, *p, *p, shift | 8);
        const GPoint last = *(points.end() - 1);
        tool->MouseUp(&frame, last, last, shift, ToolButtonLeft);
    }
    // A new picture with the object as at the start, shown to the tool.
    void Fresh()
    {
        picture = PictureWithObject(&object);
        frame.picture = picture.get();
        tool->PictureChanged(&frame);
    }
    std::vector<double> Quad() const { return DefToolCorners(object->GetDeformation()); }
    std::vector<double> FrameQuad() const { return DefToolCorners(tool->GetDeformationFrame()->GetQuad()); }

    LW::Object* object = nullptr;
    std::unique_ptr<LW::Picture> picture = PictureWithObject(&object);
    ObjToolFrame frame;
    ObjToolHost host;
    std::unique_ptr<DeformationToolMode> tool;
};

} // namespace

// The object is 40 x 30 at (50, 40): corners (50, 40), (90, 40), (90, 70), (50, 70).
TEST_F(DeformationToolTest, EveryModeAndZoneDragIsOneUndoStepThatUndoesAndRedoesExactly)
{
    struct Case {
        std::uint8_t mode;
        GPoint from;
        GPoint to;
        int nameId; // 0: the move step
    };
    const Case cases[] = {
        {0, GPoint(90, 70), GPoint(110, 85), 49841}, {0, GPoint(90, 55), GPoint(100, 58), 49841},
        {0, GPoint(70, 55), GPoint(80, 62), 0},      {1, GPoint(90, 70), GPoint(70, 95), 49824},
        {1, GPoint(56, 50), GPoint(70, 55), 0},      {2, GPoint(90, 70), GPoint(100, 72), 50310},
        {2, GPoint(70, 40), GPoint(80, 41), 50310},  {3, GPoint(90, 70), GPoint(105, 80), 50389},
        {3, GPoint(90, 55), GPoint(95, 60), 50389},  {4, GPoint(90, 70), GPoint(95, 71), 50390},
        {4, GPoint(50, 55), GPoint(50, 58), 50390},  {4, GPoint(70, 55), GPoint(60, 50), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " from " << c.from.x << "," << c.from.y);
        Fresh();
        tool->SetMode(c.mode);
        const std::vector<double> before = Quad();
        const int steps = picture->GetStepCount();
        tool->MouseDown(&frame, c.from, c.from, 8, ToolButtonLeft);
        const GPoint mid((c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2);
        tool->MouseMove(&frame, mid, mid, 8);
        tool->MouseMove(&frame, c.to, c.to, 8);
        // Live: the object follows, nothing recorded.
        EXPECT_NE(Quad(), before);
        EXPECT_EQ(picture->GetStepCount(), steps);
        tool->MouseUp(&frame, c.to, c.to, 0, ToolButtonLeft);
        ASSERT_EQ(picture->GetStepCount(), steps + 1);
        if (c.nameId) {
            EXPECT_EQ(picture->GetUndoName(), LoadGStr(c.nameId));
        }
        const std::vector<double> after = Quad();
        EXPECT_EQ(FrameQuad(), after);
        ASSERT_TRUE(picture->Undo());
        EXPECT_EQ(Quad(), before);
        EXPECT_EQ(FrameQuad(), before);
        ASSERT_TRUE(picture->Redo());
        EXPECT_EQ(Quad(), after);
        EXPECT_EQ(FrameQuad(), after);
    }
}

TEST_F(DeformationToolTest, PressesThatChangeNothingRecordByTheirKind)
{
    const int steps = picture->GetStepCount();
    // Inside, released where pressed, or moved back to the start: no step.
    Drag({GPoint(70, 55)});
    Drag({GPoint(70, 55), GPoint(90, 60), GPoint(70, 55)});
    EXPECT_EQ(picture->GetStepCount(), steps);
    // A corner press released without moving still records its step.
    Drag({GPoint(90, 70)});
    EXPECT_EQ(picture->GetStepCount(), steps + 1);
    EXPECT_EQ(picture->GetUndoName(), LoadGStr(49841));
}

TEST_F(DeformationToolTest, ReferencePointStepAndItsUndoMoveTheFramesPoint)
{
    tool->SetMode(DeformationToolMode::Rotate);
    DeformationOvOb* ovob = tool->GetDeformationFrame();
    ASSERT_EQ(ovob->GetRefAnchor(), 1);
    const int steps = picture->GetStepCount();
    Drag({GPoint(70, 55), GPoint(120, 110)});
    EXPECT_EQ(picture->GetStepCount(), steps + 1);
    EXPECT_EQ(ovob->GetRefAnchor(), 0);
    EXPECT_EQ(ovob->GetRefPoint().x, 120);
    EXPECT_EQ(ovob->GetRefPoint().y, 110);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(ovob->GetRefAnchor(), 1);
    EXPECT_EQ(ovob->GetRefPoint().x, 70);
    EXPECT_EQ(ovob->GetRefPoint().y, 55);
    // The quad never moved.
    EXPECT_EQ(Quad(), FrameQuad());
}

TEST_F(DeformationToolTest, OneStepOperationsRecordTheirNamesAndFollowTheLastDrag)
{
    struct Case {
        void (DeformationToolMode::*run)();
        int nameId;
    };
    const Case cases[] = {{&DeformationToolMode::Rotate90Left, 49175},   {&DeformationToolMode::Rotate90Right, 49177},
                          {&DeformationToolMode::Rotate180, 49179},      {&DeformationToolMode::MirrorHorizontal, 50312},
                          {&DeformationToolMode::MirrorVertical, 50313}};
    for (const Case& c : cases) {
        Fresh();
        const std::vector<double> before = Quad();
        const int steps = picture->GetStepCount();
        (tool.get()->*c.run)();
        EXPECT_EQ(picture->GetStepCount(), steps + 1);
        EXPECT_EQ(picture->GetUndoName(), LoadGStr(c.nameId));
        EXPECT_NE(Quad(), before);
        EXPECT_EQ(FrameQuad(), Quad());
        ASSERT_TRUE(picture->Undo());
        EXPECT_EQ(Quad(), before);
    }
    // A quarter turn right after a deform drag: one undo brings back the drag's end.
    tool->SetMode(DeformationToolMode::FreeDeformation);
    Drag({GPoint(90, 70), GPoint(100, 90)});
    const std::vector<double> dragged = Quad();
    tool->Rotate90Right();
    EXPECT_NE(Quad(), dragged);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(Quad(), dragged);
    EXPECT_EQ(FrameQuad(), dragged);
    // Without an active window nothing happens.
    host.frame = nullptr;
    const int steps = picture->GetStepCount();
    tool->Rotate180();
    tool->MoveObjectUp();
    EXPECT_EQ(picture->GetStepCount(), steps);
}

TEST_F(DeformationToolTest, ShiftReappliesTheScaleDragWithTheAspectKept)
{
    // Corner 2 dragged to (130, 70): the width doubles, the height stays.
    tool->MouseDown(&frame, GPoint(90, 70), GPoint(90, 70), 8, ToolButtonLeft);
    tool->MouseMove(&frame, GPoint(130, 70), GPoint(130, 70), 8);
    EXPECT_EQ(object->GetDeformation().GetCorner(2).x, 130);
    EXPECT_EQ(object->GetDeformation().GetCorner(2).y, 70);
    // Shift with the pointer still there: the corner moves onto the diagonal at once.
    SetCursorPos(1130, 570);
    EXPECT_TRUE(tool->KeyDown(&frame, ToolKeyEvent{16, true, 1}));
    const P2D kept = object->GetDeformation().GetCorner(2);
    const P2D origin = object->GetDeformation().GetCorner(0);
    EXPECT_NEAR((kept.x - origin.x) / (kept.y - origin.y), 40.0 / 30.0, 1e-9);
    // Auto-repeat does nothing; releasing Shift gives the free corner back.
    EXPECT_TRUE(tool->KeyDown(&frame, ToolKeyEvent{16, false, 1}));
    EXPECT_TRUE(tool->KeyUp(&frame, ToolKeyEvent{16, false, 0}));
    EXPECT_EQ(object->GetDeformation().GetCorner(2).x, 130);
    EXPECT_EQ(object->GetDeformation().GetCorner(2).y, 70);
    const int steps = picture->GetStepCount();
    tool->MouseUp(&frame, GPoint(130, 70), GPoint(130, 70), 0, ToolButtonLeft);
    EXPECT_EQ(picture->GetStepCount(), steps + 1);
    // The panel's keep-aspect switch down: Shift now frees the corner.
    tool->GetPanel()->GetKeepAspectButton()->SetDown(true);
    ASSERT_TRUE(picture->Undo());
    Drag({GPoint(90, 70), GPoint(130, 70)});
    const P2D corner = object->GetDeformation().GetCorner(2);
    EXPECT_NEAR((corner.x - 50) / (corner.y - 40), 40.0 / 30.0, 1e-9);
    ASSERT_TRUE(picture->Undo());
    Drag({GPoint(90, 70), GPoint(130, 70)}, 1);
    EXPECT_EQ(object->GetDeformation().GetCorner(2).x, 130);
    // Arrow keys are swallowed; other keys are not the tool's.
    for (int key = 37; key <= 40; ++key)
        EXPECT_TRUE(tool->KeyDown(&frame, ToolKeyEvent{key, true, 0}));
    EXPECT_FALSE(tool->KeyDown(&frame, ToolKeyEvent{65, true, 0}));
    EXPECT_FALSE(tool->KeyUp(&frame, ToolKeyEvent{37, false, 0}));
}

TEST_F(DeformationToolTest, ConcaveResultIsRefusedAndThePressStateComesBack)
{
    tool->SetMode(DeformationToolMode::FreeDeformation);
    const std::vector<double> before = Quad();
    const GPoint position = object->GetPosition();
    const std::uint32_t pixel = object->GetPixMap()->GetBits()[0];
    const GSize size = object->GetPixMap()->GetSize();
    const int steps = picture->GetStepCount();
    tool->MouseDown(&frame, GPoint(90, 70), GPoint(90, 70), 8, ToolButtonLeft);
    tool->MouseMove(&frame, GPoint(100, 80), GPoint(100, 80), 8);
    // Corner 2 pulled past corner 0: the quad folds.
    tool->MouseMove(&frame, GPoint(30, 20), GPoint(30, 20), 8);
    EXPECT_EQ(frame.cursor, -7);
    tool->MouseUp(&frame, GPoint(30, 20), GPoint(30, 20), 0, ToolButtonLeft);
    EXPECT_EQ(picture->GetStepCount(), steps);
    EXPECT_EQ(Quad(), before);
    EXPECT_EQ(FrameQuad(), before);
    EXPECT_EQ(object->GetPosition(), position);
    EXPECT_EQ(object->GetPixMap()->GetSize(), size);
    EXPECT_EQ(object->GetPixMap()->GetBits()[0], pixel);
}

TEST_F(DeformationToolTest, AnObjectWhoseQuadWasAlreadyFoldedKeepsItsPixelsAfterAMove)
{
    // A folded quad from elsewhere (a file or the clipboard); a move drag takes no pixel backup,
    // so the release must not put the tool's 1 x 1 backup over the object.
    DeformQuad folded = object->GetDeformation();
    folded.SetCorner(2, P2D(30, 20));
    ASSERT_FALSE(folded.IsValid());
    object->SetDeformation(folded);
    tool->PictureChanged(&frame);
    const GSize size = object->GetPixMap()->GetSize();
    const std::uint32_t pixel = object->GetPixMap()->GetBits()[5];
    Drag({GPoint(50, 40), GPoint(50, 45)});
    EXPECT_EQ(object->GetPixMap()->GetSize(), size);
    EXPECT_EQ(object->GetPixMap()->GetBits()[5], pixel);
}

TEST_F(DeformationToolTest, ClickOnAnotherObjectSelectsAndMovesItInTheSameDrag)
{
    auto* second = new LW::Object(GPoint(120, 90), GSize(30, 20), picture.get());
    second->GetPixMap()->Fill(GColor(0, 0, 200, 255));
    ASSERT_TRUE(picture->InsertLayer(second, -1));
    picture->SetActiveIndex(picture->IndexOf(object));
    tool->PictureChanged(&frame);
    const int steps = picture->GetStepCount();
    Drag({GPoint(130, 95), GPoint(140, 100), GPoint(150, 105)});
    EXPECT_EQ(tool->GetCurrentObject(), second);
    EXPECT_EQ(picture->GetActiveObject(), second);
    EXPECT_EQ(second->GetPosition(), GPoint(140, 100));
    EXPECT_EQ(picture->GetStepCount(), steps + 1);
    // A click on the background lets go of every object.
    Drag({GPoint(5, 5)});
    EXPECT_EQ(tool->GetCurrentObject(), nullptr);
    EXPECT_FALSE(tool->GetDeformationFrame()->IsVisible());
    EXPECT_EQ(picture->GetStepCount(), steps + 1);
}

// A text is taken by a click anywhere in its box, also between or inside its letters where its
// pixels are transparent; other objects only where they show.
TEST_F(DeformationToolTest, AClickInATextsBoxSelectsTheTextWhereItsPixelsAreTransparent)
{
    auto* text = new LW::TextObject(nullptr, "Hallo", "Arial", 24, GPoint(150, 120), picture.get());
    ASSERT_TRUE(picture->InsertLayer(text, -1));
    picture->SetActiveIndex(picture->IndexOf(object));
    tool->PictureChanged(&frame);
    const GRect box = text->GetRect();
    ASSERT_FALSE(box.IsEmpty());
    const GPoint inside(box.left + 1, box.top + 1);
    ASSERT_EQ(text->GetPixMap()->GetAlpha(GPoint(1, 1)), 0) << "the box's corner is transparent";
    ASSERT_EQ(picture->ObjectAt(inside), nullptr);
    Drag({inside});
    EXPECT_EQ(tool->GetCurrentObject(), text);
    EXPECT_EQ(picture->GetActiveObject(), text);
    EXPECT_TRUE(tool->GetDeformationFrame()->IsVisible());
    // A click on the background, away from the frame, lets go of it.
    Drag({GPoint(5, 5)});
    EXPECT_EQ(tool->GetCurrentObject(), nullptr);
}

TEST_F(DeformationToolTest, RemovedObjectIsNeverTouchedAgain)
{
    ASSERT_EQ(tool->GetCurrentObject(), object);
    ASSERT_TRUE(picture->RemoveLayer(object));
    const int steps = picture->GetStepCount();
    // The press where the object was finds the background.
    Drag({GPoint(70, 55), GPoint(80, 60)});
    EXPECT_EQ(tool->GetCurrentObject(), nullptr);
    EXPECT_EQ(picture->GetStepCount(), steps);
    tool->Rotate90Right();
    EXPECT_EQ(picture->GetStepCount(), steps);
}

TEST_F(DeformationToolTest, StatusLineNamesTheObjectUnderThePointer)
{
    LW::Picture big(GSize(400, 300));
    big.PushDefaultModalSession();
    auto* named = new LW::Object(GPoint(100, 20), GSize(200, 200), &big);
    named->SetName("name");
    named->GetPixMap()->Fill(GColor(10, 200, 10, 255));
    ASSERT_TRUE(big.InsertLayer(named, -1));
    frame.picture = &big;
    tool->MouseMove(&frame, GPoint(120, 45), GPoint(120, 45), 0);
    EXPECT_EQ(host.calls.back(), "status   (120,45)    name: (100, 20) - (300, 220)   200x200");
    EXPECT_EQ(frame.cursor, -8);
    tool->MouseMove(&frame, GPoint(10, 10), GPoint(10, 10), 0);
    EXPECT_EQ(host.calls.back(), "status   (10,10)");
    EXPECT_EQ(frame.cursor, -3);
}

TEST_F(DeformationToolTest, PanelFollowsTheObjectAndTheMode)
{
    DeformationToolModeDlg* panel = tool->GetPanel();
    ASSERT_EQ(panel->GetControls().size(), 20u);
    // With an object: enabled, scale mode down, keep-aspect enabled and up.
    tool->MouseMove(&frame, GPoint(1, 1), GPoint(1, 1), 0);
    EXPECT_TRUE(panel->GetModeButton(0)->IsEnabled());
    EXPECT_TRUE(panel->GetModeButton(0)->IsDown());
    EXPECT_TRUE(panel->GetKeepAspectButton()->IsEnabled());
    panel->GetKeepAspectButton()->SetDown(true);
    tool->SetMode(DeformationToolMode::Rotate);
    EXPECT_TRUE(panel->GetModeButton(1)->IsDown());
    EXPECT_FALSE(panel->GetModeButton(0)->IsDown());
    EXPECT_FALSE(panel->GetKeepAspectButton()->IsEnabled());
    tool->SetMode(DeformationToolMode::Scale);
    EXPECT_TRUE(panel->GetKeepAspectButton()->IsEnabled());
    EXPECT_TRUE(panel->KeepAspectRatio());
    // An unknown mode presses no button and disables the switch.
    panel->SetMode(7);
    EXPECT_TRUE(panel->GetModeButton(0)->IsDown());
    EXPECT_FALSE(panel->GetKeepAspectButton()->IsEnabled());
    // Without an object every control is off, and scale mode does not enable the switch.
    picture->SetActiveIndex(0);
    tool->PictureChanged(&frame);
    for (GcComponent* control : panel->GetControls())
        EXPECT_FALSE(control->IsEnabled());
    tool->SetMode(DeformationToolMode::Scale);
    EXPECT_FALSE(panel->GetKeepAspectButton()->IsEnabled());
}

TEST_F(DeformationToolTest, PanelButtonsTurnByTheTypedAngleAndRestack)
{
    DeformationToolModeDlg* panel = tool->GetPanel();
    tool->PictureChanged(&frame);
    GcButton* left = panel->GetStepButton(5);
    GcButton* right = panel->GetStepButton(6);
    left->SetBounds(0, 0, 24, 24);
    right->SetBounds(30, 0, 24, 24);
    left->SetParentWindow(Form());
    right->SetParentWindow(Form());
    const DeformQuad start = object->GetDeformation();
    const P2D centre = tool->GetDeformationFrame()->GetRefPoint();
    struct Case {
        GcButton* button;
        double degrees;
        double turn;
        int nameId;
    };
    const Case cases[] = {{left, 45, -std::numbers::pi / 4, 50391}, {right, 45, std::numbers::pi / 4, 50392},
                          {right, 0, 0, 50392}};
    for (const Case& c : cases) {
        Fresh();
        panel->GetAngleEdit()->SetValue(c.degrees);
        const int steps = picture->GetStepCount();
        SeparateClicks();
        ClickLeft(*c.button, GPoint(3, 3));
        EXPECT_EQ(picture->GetStepCount(), steps + 1);
        EXPECT_EQ(picture->GetUndoName(), LoadGStr(c.nameId));
        DeformQuad expected = start;
        expected.Rotate(c.turn, centre);
        EXPECT_EQ(Quad(), DefToolCorners(expected));
    }
    // Two clicks with 45: a quarter turn in two steps; the value stays.
    Fresh();
    panel->GetAngleEdit()->SetValue(45);
    const int steps = picture->GetStepCount();
    for (int i = 0; i < 2; ++i) {
        SeparateClicks();
        ClickLeft(*right, GPoint(3, 3));
    }
    EXPECT_EQ(picture->GetStepCount(), steps + 2);
    EXPECT_EQ(panel->GetAngleEdit()->GetValue(), 45);
    DeformQuad quarter = start;
    quarter.Rotate(std::numbers::pi / 2, centre);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(object->GetDeformation().GetCorner(i).x, quarter.GetCorner(i).x, 1e-9);
        EXPECT_NEAR(object->GetDeformation().GetCorner(i).y, quarter.GetCorner(i).y, 1e-9);
    }
    left->SetParentWindow(nullptr);
    right->SetParentWindow(nullptr);

    // The order buttons: one layer up and down, nothing without an object.
    Fresh();
    auto* second = new LW::Object(GPoint(0, 0), GSize(10, 10), picture.get());
    ASSERT_TRUE(picture->InsertLayer(second, -1));
    picture->SetActiveIndex(picture->IndexOf(object));
    const int below = picture->IndexOf(object);
    tool->MoveObjectUp();
    EXPECT_EQ(picture->IndexOf(object), below + 1);
    tool->MoveObjectDown();
    EXPECT_EQ(picture->IndexOf(object), below);
    picture->SetActiveIndex(0);
    const int count = picture->GetStepCount();
    tool->MoveObjectUp();
    EXPECT_EQ(picture->GetStepCount(), count);
}
