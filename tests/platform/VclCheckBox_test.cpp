// The class library's check box and label: OnClick on every state change (also when the program
// sets the state), toggling by mouse and space bar, painting of the box and caption; the label's
// size, colour and click.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

using namespace lwplatform;

namespace {

class VclCheckBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        test::AdvanceClock(5000);
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 300, 200);
        form->SetColor(clWhite);
        form->Show();
    }
    void TearDown() override
    {
        form.reset();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    std::unique_ptr<TForm> form;
};

// The pixel at a point of the form's client area (the form has no frame).
QRgb PixelAtVclCheckBox(HWND top, int x, int y)
{
    PaintPendingWindows();
    const QImage* image = TopLevelImage(top);
    if (!image || x >= image->width() || y >= image->height())
        return 0;
    return image->pixel(x, y);
}

bool IsDark(QRgb p)
{
    return qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90;
}

TEST_F(VclCheckBoxTest, ProgramSetStateFiresOnClickOnlyOnChange)
{
    TCheckBox box(nullptr);
    std::vector<bool> seen;
    box.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &box);
        seen.push_back(box.Checked());
    };
    box.SetChecked(true);
    box.SetChecked(true); // unchanged: nothing
    box.SetChecked(false);
    box.Toggle();
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(box.Checked());
}

TEST_F(VclCheckBoxTest, LeftClickAndSpaceToggleRightClickAndDragOutDoNot)
{
    auto* box = new TCheckBox(form.get());
    box->SetBounds(10, 10, 120, 20); // on the screen (110, 110) to (230, 130)
    box->SetCaption("Show grid");
    box->SetParent(form.get());
    lwtest::Pump();
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };

    InjectMouseClick(MouseButton::Left, 115, 120);
    lwtest::Pump();
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(GetFocus(), box->Handle()); // a click gives the box the focus

    // Two quick clicks are two toggles (the second arrives as a double click).
    test::AdvanceClock(100);
    InjectMouseClick(MouseButton::Left, 115, 120);
    lwtest::Pump();
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, 2);

    test::AdvanceClock(2000);
    InjectMouseClick(MouseButton::Right, 115, 120);
    lwtest::Pump();
    EXPECT_FALSE(box->Checked());

    // Pressed inside, released outside: no change.
    InjectMouseButton(MouseButton::Left, true, 115, 120);
    lwtest::Pump();
    InjectMouseButton(MouseButton::Left, false, 260, 180);
    lwtest::Pump();
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, 2);

    // The space bar toggles on its release.
    box->SetFocus();
    InjectKey(VK_SPACE, true);
    lwtest::Pump();
    EXPECT_FALSE(box->Checked());
    InjectKey(VK_SPACE, false);
    lwtest::Pump();
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 3);

    // Disabled, it ignores the mouse.
    box->SetEnabled(false);
    InjectMouseClick(MouseButton::Left, 115, 120);
    lwtest::Pump();
    EXPECT_TRUE(box->Checked());
}

TEST_F(VclCheckBoxTest, BoxShowsTheTickAndTheCaptionOnTheColour)
{
    auto* box = new TCheckBox(form.get());
    box->SetBounds(20, 20, 150, 21);
    box->SetColor(static_cast<TColor>(RGB(202, 209, 227)));
    box->SetCaption("Snap");
    box->SetParent(form.get());
    lwtest::Pump();
    HWND top = form->Handle();
    const int boxTop = 20 + (21 - TCheckBox::BoxSize) / 2;
    // The colour shows around the box; the box inside is white and unticked.
    const QRgb back = PixelAtVclCheckBox(top, 20 + 140, 21);
    EXPECT_EQ(qRed(back), 202);
    EXPECT_EQ(qGreen(back), 209);
    EXPECT_EQ(qBlue(back), 227);
    EXPECT_EQ(PixelAtVclCheckBox(top, 20 + 6, boxTop + 7), qRgb(255, 255, 255));

    box->SetChecked(true);
    lwtest::Pump();
    int dark = 0;
    for (int y = boxTop + 2; y < boxTop + TCheckBox::BoxSize - 2; ++y)
        for (int x = 22; x < 20 + TCheckBox::BoxSize - 2; ++x)
            dark += IsDark(PixelAtVclCheckBox(top, x, y)) ? 1 : 0;
    EXPECT_GE(dark, 10);

    // The caption is written right of the box.
    int captionInk = 0;
    for (int y = 20; y < 41; ++y)
        for (int x = 20 + TCheckBox::CaptionLeft; x < 20 + 100; ++x)
            captionInk += IsDark(PixelAtVclCheckBox(top, x, y)) ? 1 : 0;
    EXPECT_GT(captionInk, 10);
}

TEST_F(VclCheckBoxTest, LabelSizesToItsTextTakesTheParentColourAndClicks)
{
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetLeft(30);
    label->SetTop(40);
    label->SetCaption("Lumidarwell");
    EXPECT_GT(label->Width(), 30);
    EXPECT_GT(label->Height(), 5);
    const int longWidth = label->Width();
    label->SetCaption("Lu");
    EXPECT_LT(label->Width(), longWidth);
    EXPECT_EQ(label->Color(), clWhite); // the form's

    label->SetAutoSize(false);
    label->SetBounds(30, 40, 200, 20);
    label->SetCaption("A much longer caption than before");
    EXPECT_EQ(label->Width(), 200);

    int clicks = 0;
    label->OnClick = [&](TObject*) { ++clicks; };
    label->SetCursor(crHandPoint);
    lwtest::Pump();
    InjectMouseMove(135, 145);
    lwtest::Pump(); // the cursor is set when the move is taken
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
    InjectMouseClick(MouseButton::Left, 135, 145);
    lwtest::Pump();
    EXPECT_EQ(clicks, 1);

    // The text shows in the font colour on the label's colour.
    label->Font()->SetColor(clBlue);
    lwtest::Pump();
    HWND top = form->Handle();
    int blue = 0;
    for (int y = 40; y < 60; ++y)
        for (int x = 30; x < 230; ++x) {
            const QRgb p = PixelAtVclCheckBox(top, x, y);
            blue += (qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100) ? 1 : 0;
        }
    EXPECT_GT(blue, 10);
}

// A panel painting its left half red and its right half green.
class HalfPanel : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(255, 0, 0)));
        Canvas()->FillRect(TRect(0, 0, Width() / 2, Height()));
        Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(0, 255, 0)));
        Canvas()->FillRect(TRect(Width() / 2, 0, Width(), Height()));
    }
};

TEST_F(VclCheckBoxTest, TransparentLabelShowsWhatItsParentPaintsBehindIt)
{
    auto* panel = new HalfPanel(form.get());
    panel->SetBounds(0, 0, 200, 100);
    panel->SetParent(form.get());
    auto* label = new TLabel(form.get());
    label->SetAutoSize(false);
    label->SetBounds(80, 10, 40, 20); // across the middle of the panel
    label->SetParent(panel);
    label->SetCaption(" ");
    label->SetColor(clBlue);
    lwtest::Pump();
    HWND top = form->Handle();
    EXPECT_EQ(PixelAtVclCheckBox(top, 90, 15) & 0xFFFFFFu, 0x0000FFu); // opaque: the label's blue

    label->SetTransparent(true);
    lwtest::Pump();
    EXPECT_EQ(PixelAtVclCheckBox(top, 90, 15) & 0xFFFFFFu, 0xFF0000u);  // the panel's red half
    EXPECT_EQ(PixelAtVclCheckBox(top, 110, 15) & 0xFFFFFFu, 0x00FF00u); // and its green half

    // On a parent that does not paint itself, the parent's colour.
    auto* plain = new TLabel(form.get());
    plain->SetAutoSize(false);
    plain->SetBounds(220, 10, 40, 20);
    plain->SetColor(clBlue);
    plain->SetTransparent(true);
    plain->SetParent(form.get());
    lwtest::Pump();
    EXPECT_EQ(PixelAtVclCheckBox(top, 230, 15) & 0xFFFFFFu, 0xFFFFFFu);
}

} // namespace
