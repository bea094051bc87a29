// Graphic controls (painted and fed by their parent), the bevel, shape, image and the two picture
// buttons, the class library's drag and drop, and the canvas's pen modes and bitmap resources.
#include "ResourceTestSupport.h"

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

// Mouse actions at client points of the form (its client area sits at (100, 100) on the screen).
void Move(int x, int y)
{
    // The offset is the origin that SetUp gives the borderless form, so client (20, 20) is
    // injected as screen (120, 120). Moving the form means changing the three mouse helpers with
    // it.
    InjectMouseMove(100 + x, 100 + y);
    lwtest::Pump();
}

// The button event carries its own position and no Move is made here. Tests that depend on the
// enter message or on hover state call Move to the same point first.
void Press(int x, int y)
{
    InjectMouseButton(MouseButton::Left, true, 100 + x, 100 + y);
    lwtest::Pump();
}

void Release(int x, int y)
{
    InjectMouseButton(MouseButton::Left, false, 100 + x, 100 + y);
    lwtest::Pump();
    // The clock is manual and stands still by itself, so without this step the next Press would
    // come at the same moment as this one and could be taken for the second half of a double
    // click.
    test::AdvanceClock(1000); // no double clicks
}

// QRgb holds red in the high colour byte and COLORREF holds it in the low one, so the channels are
// taken apart and put together again instead of casting. Opaque red 0xFFFF0000 becomes 0x000000FF;
// the alpha is dropped, so results compare equal to RGB() values.
COLORREF RgbVclGraphicControls(QRgb c)
{
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// A graphic control that records what reaches it and paints a colour over more than itself (the
// parent's clipping keeps it inside).
class Probe : public TGraphicControl {
public:
    Probe(TComponent* owner, std::vector<std::string>& log) : TGraphicControl(owner), m_log(log) {}
    // Read at each Paint. A new value shows only after something repaints the control, so tests
    // call Invalidate after setting it.
    TColor fill = clRed;

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(fill);
        // The rectangle reaches 50 pixels beyond each side. For a 40 by 40 probe at (10, 10) that
        // is (-40, -40) to (100, 100) on the form, so a missing clip would colour the points next
        // to the control that the tests expect to be white.
        Canvas()->FillRect(TRect(-50, -50, Width() + 50, Height() + 50));
    }
    void WndProc(TMessage& message) override
    {
        // The entry is logged before the base class handles the message, so it precedes whatever
        // the base class does in response.
        if (message.Msg == CM_MOUSEENTER)
            m_log.push_back("enter");
        if (message.Msg == CM_MOUSELEAVE)
            m_log.push_back("leave");
        TGraphicControl::WndProc(message);
    }

private:
    // Refers to the fixture's log. The log is declared before the form there, so it outlives the
    // form and the probes the form owns.
    std::vector<std::string>& m_log;
};

// Gives each test a shown, white, borderless form of 400 by 300 on a freshly reset window system
// with a manual clock. Border style none makes the client area start at the form's own corner,
// which the mouse helpers and PixelAt both rely on.
class VclGraphicControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        test::AdvanceClock(5000);
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        form->SetColor(clWhite);
        form->Show();
        lwtest::Pump();
    }
    void TearDown() override
    {
        // The hint belongs to the global Application and not to the form, so it is cancelled while
        // the form still exists, or it would carry over into the next test.
        Application->CancelHint();
        // The form goes before the window system is reset, so that its window is destroyed by its
        // owner while the system still knows it. The real clock comes back last, for tests outside
        // this fixture.
        form.reset();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    // The form is the owner even when another parent is given, so form.reset() frees whatever a
    // test has not deleted itself. The bounds are set before the parent, so the control appears at
    // its final place at once.
    template <class T>
    T* Add(int left, int top, int width, int height, TWinControl* parent = nullptr)
    {
        auto* control = new T(form.get());
        control->SetBounds(left, top, width, height);
        control->SetParent(parent ? parent : form.get());
        return control;
    }

    // Delivers the waiting messages, paints what has been invalidated and only then reads the
    // form's image, so a test sees the result of its last change without painting by hand. A
    // missing image or a point beyond the right or bottom edge gives CLR_INVALID, which equals no
    // RGB() value.
    COLORREF PixelAt(int x, int y)
    {
        lwtest::Pump();
        PaintPendingWindows();
        const QImage* image = TopLevelImage(form->Handle());
        return image && x < image->width() && y < image->height() ? RgbVclGraphicControls(image->pixel(x, y)) : CLR_INVALID;
    }

    std::vector<std::string> log;
    std::unique_ptr<TForm> form;
};

// Two overlapping probes, lower at 10 to 49 and upper at 30 to 69 on both axes, share the square
// from 30 to 49. The point (35, 35) lies in it and so tells which of them was painted last.
TEST_F(VclGraphicControlsTest, ParentPaintsGraphicControlsInZOrderClippedAndInvalidateRepaints)
{
    auto* lower = new Probe(form.get(), log);
    lower->SetBounds(10, 10, 40, 40);
    lower->SetParent(form.get());
    auto* upper = new Probe(form.get(), log);
    upper->fill = clBlue;
    upper->SetBounds(30, 30, 40, 40);
    upper->SetParent(form.get());
    EXPECT_EQ(PixelAt(15, 15), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(35, 35), RGB(0, 0, 255)); // the later control on top
    EXPECT_EQ(PixelAt(5, 5), RGB(255, 255, 255)); // painting beyond itself is clipped
    EXPECT_EQ(PixelAt(75, 75), RGB(255, 255, 255));

    lower->fill = clGreen;
    lower->Invalidate();
    EXPECT_EQ(PixelAt(15, 15), RGB(0, 128, 0));
    upper->Hide();
    // Hiding the upper probe has to repaint the area beneath it, where the lower one shows its new
    // green.
    EXPECT_EQ(PixelAt(35, 35), RGB(0, 128, 0));
    lower->SetLeft(100);
    EXPECT_EQ(PixelAt(15, 15), RGB(255, 255, 255)); // the place it left
    EXPECT_EQ(PixelAt(105, 15), RGB(0, 128, 0));
    // Deleting a control directly is allowed although the form owns it: it leaves the form's
    // lists, and its old place must be repainted white.
    delete lower;
    EXPECT_EQ(PixelAt(105, 15), RGB(255, 255, 255));

    // The canvas outside painting draws on the parent with the control's origin, clipped to it.
    upper->Show();
    // Called for its side effect, the value is dropped. The paint that Show left pending has to be
    // done now, or the next PixelAt would run it and cover the black drawn directly on the canvas.
    PixelAt(0, 0);
    upper->Canvas()->Brush()->SetColor(clBlack);
    // The rectangle is 100 wide from the control's left edge at 30 and would reach x = 129. The
    // control ends at x = 69, so (75, 31) must stay white while (31, 31) turns black.
    upper->Canvas()->FillRect(TRect(0, 0, 100, 5));
    EXPECT_EQ(PixelAt(31, 31), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(75, 31), RGB(255, 255, 255));
}

// The probe lies at (50, 50), so its handlers report form coordinates less 50: the press at (60,
// 60) is logged as 10,10 and the drag to (150, 10) as 100,-40. No click follows that release,
// because it happens outside the control.
TEST_F(VclGraphicControlsTest, GraphicControlKeepsTheMouseWhileAButtonIsDownAndGetsEnterLeaveAndClicks)
{
    auto* probe = new Probe(form.get(), log);
    probe->SetBounds(50, 50, 40, 40);
    probe->SetParent(form.get());
    probe->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
        log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    probe->OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    probe->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    // The click comes once the parent has let the mouse go: a click that opens a modal window
    // leaves that window the mouse.
    probe->OnClick = [this](TObject*) { log.push_back(GetCapture() ? "click, the mouse still captured" : "click"); };
    // Counts only the moves the form itself receives. Moves over the probe, or made while the
    // probe holds the mouse, must not be added here.
    int formMoves = 0;
    form->OnMouseMove = [&formMoves](TObject*, TShiftState, int, int) { ++formMoves; };

    Move(20, 20);
    Move(60, 60);
    Press(60, 60);
    EXPECT_TRUE(probe->MouseCapture());
    Move(150, 10); // the drag leaves the control: it keeps reporting to it
    Release(150, 10);
    EXPECT_FALSE(probe->MouseCapture());
    Move(160, 10);
    // The pointer's leaving is reported when it happens; the moves still come.
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "move 10,10", "down 10,10", "leave", "move 100,-40",
                                             "up 100,-40"}));
    EXPECT_EQ(formMoves, 2); // before entering and after the release

    log.clear();
    Move(55, 55);
    Press(55, 55);
    Release(55, 55);
    // The click is reported before the button-up handler runs. Code that frees a control in
    // OnClick depends on this order being handled, as ButtonsFreedByTheirOwnClickGetNothingMore
    // checks.
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "move 5,5", "down 5,5", "click", "up 5,5"}));

    // A disabled graphic control lets the parent have the mouse.
    log.clear();
    probe->SetEnabled(false);
    Move(20, 20);
    Move(60, 60);
    Press(60, 60);
    Release(60, 60);
    EXPECT_EQ(std::count(log.begin(), log.end(), "click"), 0);
}

TEST_F(VclGraphicControlsTest, GraphicControlShowsItsShortHint)
{
    auto* shape = Add<TShape>(50, 50, 40, 40);
    shape->SetHint("Save|Saves the picture");
    shape->SetShowHint(true);
    // The pointer starts outside the shape so that the second move enters it, and the clock is
    // then advanced by exactly the hint pause. The text before the bar is what pops up, the text
    // after it is the long hint.
    Move(10, 10);
    Move(60, 60);
    test::AdvanceClock(Application->HintPause());
    lwtest::Pump();
    EXPECT_EQ(Application->CurrentHint(), "Save");
    EXPECT_EQ(GetLongHint(shape->Hint()), "Saves the picture");
}

// A shape dragged to an accepting panel and a refusing one: the source, two targets and what
// happened, in order.
class VclDragTest : public VclGraphicControlsTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to come first, since Add needs the form.
        VclGraphicControlsTest::SetUp();
        shape = Add<TShape>(20, 20, 30, 30);
        shape->SetDragMode(dmAutomatic);
        shape->Brush()->SetColor(clRed);
        // The tag identifies the source in the drop log: the 7 in "accepting drop 7 at 15,15" is
        // read back from the dragged object.
        shape->SetTag(7);
        accepting = Add<TPanel>(150, 20, 80, 80);
        refusing = Add<TPanel>(150, 150, 80, 80);
        const char* const names[] = {"accepting", "refusing"};
        TPanel* const panels[] = {accepting, refusing};
        for (int i = 0; i < 2; ++i) {
            // A copy made for each panel and captured by value, because the handlers run long
            // after this loop has ended.
            const std::string name = names[i];
            panels[i]->OnDragOver = [this, name](TObject*, TObject* source, int, int, TDragState state, bool& accept) {
                // Indexed directly by TDragState, so the order of the strings must match the order
                // of the enumerators.
                static const char* const states[] = {"enter", "leave", "move"};
                log.push_back(name + " " + states[state]);
                // The refusing panel has the same handler and logs the same states; only the
                // accept flag differs. The source test also makes sure that the handler is given
                // the dragged shape itself.
                accept = name == "accepting" && source && static_cast<TComponent*>(source)->ClassName() == "TShape";
            };
            panels[i]->OnDragDrop = [this, name](TObject*, TObject* source, int x, int y) {
                log.push_back(name + " drop " + std::to_string(static_cast<TComponent*>(source)->Tag()) + " at " +
                              std::to_string(x) + "," + std::to_string(y));
            };
        }
        shape->OnStartDrag = [this](TObject*) { log.push_back("start"); };
        shape->OnEndDrag = [this](TObject*, TObject* target, int, int) {
            log.push_back(std::string("end ") + (!target ? "none" : target == accepting ? "accepting" : "other"));
        };
        shape->OnClick = [this](TObject*) { log.push_back("click"); };
    }

    // These pointers do not own anything, the form does. A test that deletes one of the controls
    // sets its pointer to null.
    TShape* shape = nullptr;
    TPanel* accepting = nullptr;
    TPanel* refusing = nullptr;
};

// A target gets enter and then move at its first point, and leave when the pointer goes on to
// another. The release sends the accepting panel a leave before its drop, and the source's end
// comes last. The drop position is relative to the panel: (165, 35) less its corner (150, 20)
// gives 15,15.
TEST_F(VclDragTest, ShapeDraggedOntoAnAcceptingControlIsDroppedThere)
{
    Move(30, 30);
    Press(30, 30);
    Move(32, 31); // within the drag distance: nothing yet
    EXPECT_TRUE(shape->Dragging());
    // With automatic drag mode the press alone starts the drag and fires OnStartDrag. The targets
    // hear nothing until the pointer has gone beyond the drag distance; this move is only 2 pixels
    // across and 1 down.
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    Move(160, 30);
    EXPECT_EQ(GetCursor(), CursorHandle(crDrag));
    Move(170, 40);
    Move(160, 160);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_NO));
    Move(165, 35);
    Release(165, 35);
    EXPECT_FALSE(shape->Dragging());
    EXPECT_EQ(log, (std::vector<std::string>{"start", "accepting enter", "accepting move", "accepting move",
                                             "accepting leave", "refusing enter", "refusing move", "refusing leave",
                                             "accepting enter", "accepting move", "accepting leave",
                                             "accepting drop 7 at 15,15", "end accepting"}));
}

// Each case drags the shape over the refusing panel and then ends the drag its own way. All must
// log a leave for the panel and an end with no target, and none may log a drop or a click.
TEST_F(VclDragTest, DragsThatEndWithoutDropAndAClickWithoutAMove)
{
    const struct {
        const char* name;
        std::function<void()> finish;
        std::vector<std::string> expected;
    } cases[] = {
        {"released on a refusing control", [] { Release(160, 160); },
         {"start", "refusing enter", "refusing move", "refusing leave", "end none"}},
        {"Esc", [] {
             // Esc ends the drag while the button is still down. The release after it must add
             // nothing to the log, and it leaves the button up for the next case.
             InjectKeyPress(VK_ESCAPE);
             lwtest::Pump();
             Release(160, 160);
         },
         {"start", "refusing enter", "refusing move", "refusing leave", "end none"}},
        {"released outside every control", [] { Release(300, 290); },
         {"start", "refusing enter", "refusing move", "refusing leave", "end none"}},
    };
    for (const auto& c : cases) {
        log.clear();
        Move(30, 30);
        Press(30, 30);
        Move(160, 160);
        // The pointer first visits the refusing panel like the other cases, then goes to a point
        // on the bare form. That move produces the leave, and the release finds no target.
        if (std::string(c.name) == "released outside every control")
            Move(300, 290);
        c.finish();
        EXPECT_FALSE(shape->Dragging()) << c.name;
        EXPECT_EQ(log, c.expected) << c.name;
    }

    // A press and release in one place still starts and ends a drag, and the click is delivered
    // after the end.
    log.clear();
    Move(30, 30);
    Press(30, 30);
    Release(30, 30);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "end none", "click"}));

    // By hand: BeginDrag at once, EndDrag without drop.
    log.clear();
    // The pointer is put over the accepting panel with no button down. BeginDrag(true) skips the
    // drag distance, so start, enter and move are logged before the call returns.
    Move(165, 35);
    shape->BeginDrag(true);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "accepting enter", "accepting move"}));
    shape->EndDrag(false);
    EXPECT_EQ(log.back(), "end none");
    EXPECT_FALSE(shape->Dragging());
}

TEST_F(VclDragTest, ControlsDeletedByTheirOwnDragEventsGetNothingMore)
{
    // Replaces the logging handler, so the log can hold only the source's events. The panel
    // accepts and is gone at once: the later move and release must neither reach it nor drop on
    // it, and the drag ends with no target.
    accepting->OnDragOver = [this](TObject*, TObject*, int, int, TDragState, bool& accept) {
        accept = true;
        delete accepting;
        accepting = nullptr;
    };
    Move(30, 30);
    Press(30, 30);
    Move(165, 35);
    Move(166, 36);
    Release(166, 36);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "end none"}));

    log.clear();
    // Here the source removes itself as the drag begins. The moves and the release that follow
    // must find no drag to go on with, so neither an end nor a click is logged.
    shape->OnStartDrag = [this](TObject*) {
        delete shape;
        shape = nullptr;
    };
    Move(30, 30);
    Press(30, 30);
    Move(160, 160);
    Release(160, 160);
    EXPECT_TRUE(log.empty());
}

TEST_F(VclGraphicControlsTest, ButtonsFreedByTheirOwnClickGetNothingMore)
{
    // Each button frees itself in OnClick; the rest of the press, release or key must not touch it.
    const struct {
        const char* name;
        bool bitBtn;
        bool byKey;
    } cases[] = {{"speed button", false, false}, {"bitmap button", true, false}, {"bitmap button, Space", true, true}};
    for (const auto& c : cases) {
        TControl* button = c.bitBtn ? static_cast<TControl*>(Add<TBitBtn>(20, 20, 60, 30))
                                    : static_cast<TControl*>(Add<TSpeedButton>(20, 20, 60, 30));
        // A group index makes the click of a speed button go through the group's down state as
        // well, which is more code that could touch the button after it was freed.
        if (auto* speed = dynamic_cast<TSpeedButton*>(button))
            speed->SetGroupIndex(3);
        int clicks = 0;
        int ups = 0;
        // The pointer is captured by value because the variable is local to this pass of the loop.
        // The counter is raised before the delete, and nothing of the button is used after it.
        button->OnClick = [&clicks, button](TObject*) {
            ++clicks;
            delete button;
        };
        // OnMouseUp normally follows OnClick, so by then the button is gone and the count must
        // stay 0.
        button->OnMouseUp = [&ups](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
        if (c.byKey) {
            static_cast<TWinControl*>(button)->SetFocus();
            InjectKeyPress(VK_SPACE);
            lwtest::Pump();
        } else {
            Move(40, 30);
            Press(40, 30);
            Release(40, 30);
            // Moves across the place where the button was, which would reach it if the form still
            // remembered it as the control under the mouse.
            Move(45, 35);
        }
        EXPECT_EQ(clicks, 1) << c.name;
        EXPECT_EQ(ups, 0) << c.name;
        // Shows that the deletion also took the button out of the form, so the next case starts
        // with an empty one.
        EXPECT_EQ(form->ControlCount(), 0) << c.name;
    }
}

// Glyphs: a red square on green (the bottom-left pixel, so green is transparent).
std::unique_ptr<TBitmap> RedOnGreenGlyph()
{
    // The inner square runs from 4 up to but not including 12, which makes 8 by 8 = 64 red pixels.
    // The tests below count exactly that number.
    auto glyph = std::make_unique<TBitmap>(16, 16);
    glyph->Canvas()->Brush()->SetColor(clGreen);
    glyph->Canvas()->FillRect(TRect(0, 0, 16, 16));
    glyph->Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(128, 0, 0)));
    glyph->Canvas()->FillRect(TRect(4, 4, 12, 12));
    return glyph;
}

// The right and bottom edges of the area are not included, as usual for a RECT, so {20, 20, 80,
// 50} covers 60 by 30 = 1800 pixels.
int CountPixels(const std::function<COLORREF(int, int)>& pixel, RECT area, COLORREF color)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += pixel(x, y) == color ? 1 : 0;
    return count;
}

TEST_F(VclGraphicControlsTest, BitBtnDrawsItsGlyphGreyedWhenDisabledTakesTheFocusAndAnswersSpace)
{
    auto* button = Add<TBitBtn>(20, 20, 60, 30);
    // The glyph is a temporary that dies at the end of this statement, so the button must have
    // taken over the picture by then.
    button->SetGlyph(*RedOnGreenGlyph());
    int clicks = 0;
    button->OnClick = [&clicks](TObject*) { ++clicks; };
    const RECT area{20, 20, 80, 50};
    auto pixel = [this](int x, int y) { return PixelAt(x, y); };
    PixelAt(0, 0);
    EXPECT_EQ(CountPixels(pixel, area, RGB(128, 0, 0)), 64);
    EXPECT_EQ(CountPixels(pixel, area, RGB(0, 128, 0)), 0); // transparent

    button->SetEnabled(false);
    PixelAt(0, 0);
    EXPECT_EQ(CountPixels(pixel, area, RGB(128, 0, 0)), 0);
    // A lower bound and not an exact count, because the button's own frame may use the shadow
    // colour too.
    EXPECT_GE(CountPixels(pixel, area, ColorToRGB(clBtnShadow)), 64);
    button->SetEnabled(true);

    // A change of the glyph's pixels repaints the button.
    button->Glyph()->Canvas()->Brush()->SetColor(clBlue);
    // No SetGlyph or Invalidate follows: drawing on the glyph's canvas has to reach the button as
    // a change. The corner pixel stays green, so the transparent colour is the same as before.
    button->Glyph()->Canvas()->FillRect(TRect(4, 4, 12, 12));
    PixelAt(0, 0);
    EXPECT_EQ(CountPixels(pixel, area, RGB(0, 0, 255)), 64);

    // The mouse press also gives the button the focus, and the Space key below reaches it only
    // because of that.
    Move(50, 35);
    Press(50, 35);
    EXPECT_TRUE(button->Focused());
    Release(50, 35);
    EXPECT_EQ(clicks, 1);
    InjectKeyPress(VK_SPACE);
    lwtest::Pump();
    EXPECT_EQ(clicks, 2);
}

TEST_F(VclGraphicControlsTest, SpeedButtonGroupsAndTheFlatFrame)
{
    TSpeedButton* buttons[3];
    int clicks = 0;
    for (int i = 0; i < 3; ++i) {
        // The buttons start at 20, 50 and 80 and are 25 wide, so 30 + 30 * i hits each of them 10
        // pixels in.
        buttons[i] = Add<TSpeedButton>(20 + 30 * i, 20, 25, 25);
        buttons[i]->SetGroupIndex(1);
        buttons[i]->OnClick = [&clicks](TObject*) { ++clicks; };
    }
    auto downs = [&] {
        std::string s;
        for (auto* b : buttons)
            s += b->Down() ? '1' : '0';
        return s;
    };
    // Set by the program, this changes the group but is no click: the total of 5 below comes from
    // the five steps alone.
    buttons[0]->SetDown(true);
    EXPECT_EQ(downs(), "100");
    // Each step goes on from the state the one before left, so their order matters. Pressing
    // button 1 again keeps it down while all-up is not allowed; button 2 pressed again with it
    // allowed goes up and leaves "000".
    const struct {
        int button;
        bool allowAllUp;
        const char* after;
    } steps[] = {{1, false, "010"}, {1, false, "010"}, {2, false, "001"}, {2, true, "000"}, {0, true, "100"}};
    for (const auto& s : steps) {
        buttons[s.button]->SetAllowAllUp(s.allowAllUp);
        const int x = 30 + 30 * s.button;
        Move(x, 30);
        Press(x, 30);
        Release(x, 30);
        EXPECT_EQ(downs(), s.after) << s.button;
    }
    EXPECT_EQ(clicks, 5);
    // A press that leaves before the release neither clicks nor changes the group.
    Press(90, 30);
    Move(200, 200);
    Release(200, 200);
    EXPECT_EQ(downs(), "100");
    EXPECT_EQ(clicks, 5);

    auto* flat = Add<TSpeedButton>(200, 100, 30, 30);
    flat->SetFlat(true);
    flat->SetColor(clWhite);
    // The frame's shadow side, bottom right.
    Move(300, 250);
    // The button spans 200 to 229 and 100 to 129, so this is its last pixel in both directions. It
    // is white like the form while the pointer is away, takes the shadow colour under the pointer
    // and must turn white again afterwards.
    const COLORREF away = PixelAt(229, 129);
    Move(215, 115);
    EXPECT_TRUE(flat->MouseInControl());
    const COLORREF over = PixelAt(229, 129);
    Move(300, 250);
    EXPECT_EQ(away, RGB(255, 255, 255));
    EXPECT_EQ(over, ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(229, 129), away);
}

TEST_F(VclGraphicControlsTest, ImageStretchesItsBitmapAndRepaintsAfterChanges)
{
    auto* image = Add<TImage>(10, 10, 40, 40);
    int resizes = 0;
    image->OnResize = [&resizes](TObject*) { ++resizes; };
    TBitmap* bitmap = image->Picture()->Bitmap();
    EXPECT_EQ(bitmap->HandleType(), bmDIB);
    EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
    bitmap->SetSize(2, 2);
    // Stored row by row: red and green in the top row, blue and black in the bottom one. Without
    // stretching, each takes one pixel at the control's corner, and (30, 30) shows the form.
    const TColor colors[4] = {clRed, clGreen, clBlue, clBlack};
    for (int i = 0; i < 4; ++i)
        bitmap->Canvas()->SetPixel(i % 2, i / 2, colors[i]);
    EXPECT_EQ(PixelAt(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(11, 11), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(30, 30), RGB(255, 255, 255));

    image->SetStretch(true);
    // Stretched to 40 by 40, each bitmap pixel covers 20 by 20, so the borders lie at 30 on both
    // axes and the four points are well inside their quadrants.
    const struct {
        int x, y;
        COLORREF color;
    } quadrants[] = {{15, 15, RGB(255, 0, 0)}, {45, 15, RGB(0, 128, 0)}, {15, 45, RGB(0, 0, 255)}, {45, 45, RGB(0, 0, 0)}};
    for (const auto& q : quadrants)
        EXPECT_EQ(PixelAt(q.x, q.y), q.color) << q.x << "," << q.y;

    // Drawing on the image's canvas shows at once with IncrementalDisplay, with Update otherwise.
    image->SetIncrementalDisplay(true);
    image->Canvas()->SetPixel(0, 0, clWhite);
    // Reads the image directly instead of through PixelAt, which would pump and paint first and so
    // hide a missing immediate repaint.
    const QImage* shown = TopLevelImage(form->Handle());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(RgbVclGraphicControls(shown->pixel(15, 15)), RGB(255, 255, 255));
    image->SetBounds(10, 10, 60, 60);
    // Exactly one call, for the change of bounds. Resizing the bitmap and turning on stretching
    // leave the control's size alone and must not count.
    EXPECT_EQ(resizes, 1);
}

TEST_F(VclGraphicControlsTest, BevelShapesInShadowAndHighlight)
{
    const COLORREF shadow = ColorToRGB(clBtnShadow);
    const COLORREF light = ColorToRGB(clBtnHighlight);
    // The bevel covers 10 to 49 on both axes, so the box is read on its outermost lines at 10 and
    // 49. The single-line shapes are two pixels thick, rows 10 and 11 at the top or 48 and 49 at
    // the bottom. Raised swaps the two colours of lowered.
    const struct {
        TBevelShape shape;
        TBevelStyle style;
        POINT first;  // a pixel of the first colour's line
        POINT second; // a pixel of the second's
        COLORREF firstColor;
        COLORREF secondColor;
    } cases[] = {
        {bsBox, bsLowered, {20, 10}, {20, 49}, shadow, light},
        {bsBox, bsRaised, {10, 20}, {49, 20}, light, shadow},
        {bsTopLine, bsLowered, {20, 10}, {20, 11}, shadow, light},
        {bsBottomLine, bsRaised, {20, 48}, {20, 49}, light, shadow},
    };
    auto* bevel = Add<TBevel>(10, 10, 40, 40);
    for (const auto& c : cases) {
        bevel->SetShape(c.shape);
        bevel->SetStyle(c.style);
        EXPECT_EQ(PixelAt(c.first.x, c.first.y), c.firstColor) << c.shape;
        EXPECT_EQ(PixelAt(c.second.x, c.second.y), c.secondColor) << c.shape;
        EXPECT_EQ(PixelAt(30, 30), RGB(255, 255, 255)) << c.shape;
    }
}

TEST(VclCanvas, NotXorPenDrawnTwiceRestoresThePixels)
{
    TBitmap bitmap(20, 20);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(static_cast<TColor>(RGB(10, 200, 90)));
    canvas->FillRect(TRect(0, 0, 20, 20));
    canvas->Pen()->SetColor(static_cast<TColor>(RGB(200, 30, 60)));
    canvas->Pen()->SetMode(pmNotXor);
    // With a clear brush Rectangle draws only its outline. A solid one would fill the inside, and
    // the pixel at (10, 10) would no longer be the background.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(2, 2, 18, 18);
    // not (pen xor pixel) on the outline, the inside untouched.
    EXPECT_EQ(static_cast<COLORREF>(canvas->Pixel(2, 10)), RGB(~(200 ^ 10) & 0xFF, ~(30 ^ 200) & 0xFF, ~(60 ^ 90) & 0xFF));
    EXPECT_EQ(static_cast<COLORREF>(canvas->Pixel(10, 10)), RGB(10, 200, 90));
    canvas->Rectangle(2, 2, 18, 18);
    canvas->MoveTo(0, 5);
    canvas->LineTo(20, 5);
    canvas->MoveTo(0, 5);
    canvas->LineTo(20, 5);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(static_cast<COLORREF>(canvas->Pixel(x, y)), RGB(10, 200, 90)) << x << "," << y;
}

TEST(VclCanvas, BitmapLoadsAModulesBitmapResource)
{
    lwtest::TestModule module;
    const lwtest::Bytes dib = lwtest::PackedDib24(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080});
    // The same bytes are stored once under a name and once under a number, so both ways of loading
    // must give the same picture.
    ASSERT_TRUE(module.Add(RT_BITMAP, "SWATCH", dib));
    ASSERT_TRUE(module.Add(RT_BITMAP, MAKEINTRESOURCEA(12), dib));
    const COLORREF expected[6] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                  RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)};
    TBitmap byName;
    int changes = 0;
    byName.OnChange = [&changes](TObject*) { ++changes; };
    // The name is asked for in lower case although it was added in upper case: resource names are
    // found regardless of case. The whole load counts as a single change.
    ASSERT_TRUE(byName.LoadFromResourceName(module.Handle(), "swatch"));
    EXPECT_EQ(changes, 1);
    TBitmap byId;
    ASSERT_TRUE(byId.LoadFromResourceID(module.Handle(), 12));
    for (TBitmap* b : {&byName, &byId}) {
        ASSERT_EQ(b->Width(), 3);
        ASSERT_EQ(b->Height(), 2);
        // The index runs through the rows from the top, 3 pixels each, so i = 4 is column 1 of row
        // 1.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(static_cast<COLORREF>(b->Canvas()->Pixel(i % 3, i / 3)), expected[i]) << i;
    }
    // Missing resources leave the bitmap as it was.
    EXPECT_FALSE(byName.LoadFromResourceName(module.Handle(), "OTHER"));
    EXPECT_FALSE(byName.LoadFromResourceID(module.Handle(), 13));
    EXPECT_FALSE(byName.LoadFromResourceID(module.Handle(), 0));
    EXPECT_EQ(byName.Width(), 3);
}

// Compiled-in resources lie at any address (a bitmap file's pixels follow its 14-byte file
// header): the pixels are read where they lie, at every alignment, and not a byte past the
// resource's end (the bytes end the buffer, for ASan).
TEST(VclCanvas, BitmapResourcesAreReadWhereverTheirBytesLie)
{
    const lwtest::Bytes dib = lwtest::PackedDib24(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080});
    const COLORREF expected[6] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                  RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)};
    // Four offsets cover every position relative to a 4-byte boundary, as the array itself starts
    // on one.
    for (std::size_t offset = 0; offset < 4; ++offset) {
        auto bytes = std::make_unique<unsigned char[]>(offset + dib.size());
        std::memcpy(bytes.get() + offset, dib.data(), dib.size());
        const lwtest::TestModule module; // gone before the bytes
        const std::string name = "AT" + std::to_string(offset);
        ASSERT_TRUE(lwplatform::RegisterResource(module.Handle(), RT_BITMAP, name.c_str(), 0, bytes.get() + offset,
                                                 dib.size(), lwplatform::ResourceData::Referenced));
        TBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadFromResourceName(module.Handle(), name.c_str())) << offset;
        ASSERT_EQ(bitmap.Width(), 3);
        ASSERT_EQ(bitmap.Height(), 2);
        // The same resource is also loaded through the plain Windows call, so both the class and
        // LoadBitmapA are checked at each alignment.
        HBITMAP loaded = LoadBitmapA(module.Handle(), name.c_str());
        ASSERT_NE(loaded, nullptr) << offset;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, loaded);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(static_cast<COLORREF>(bitmap.Canvas()->Pixel(i % 3, i / 3)), expected[i]) << offset << " " << i;
            EXPECT_EQ(GetPixel(dc, i % 3, i / 3), expected[i]) << offset << " " << i;
        }
        // The old bitmap goes back into the device context first, since GDI does not delete a
        // bitmap that is still selected into one.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(loaded);
        // A resource cut short anywhere is refused and leaves the bitmap as it was.
        for (std::size_t n = 0; n < dib.size(); ++n) {
            const std::string cut = name + "CUT" + std::to_string(n);
            // Hands over the last n bytes of the resource, so the range still ends where the
            // buffer ends and a read past it leaves the allocation. The length runs from 0 to one
            // less than the full size, with a new name for each.
            ASSERT_TRUE(lwplatform::RegisterResource(module.Handle(), RT_BITMAP, cut.c_str(), 0,
                                                     bytes.get() + offset + dib.size() - n, n,
                                                     lwplatform::ResourceData::Referenced));
            EXPECT_FALSE(bitmap.LoadFromResourceName(module.Handle(), cut.c_str())) << n;
            EXPECT_EQ(bitmap.Width(), 3);
        }
    }
}

} // namespace
