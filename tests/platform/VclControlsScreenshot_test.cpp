// A screenshot for review, written into the test's working folder ("screenshots/"): a form holding
// one of each control of the class library's edits, buttons, bars, panels and graphic controls.
// Key pixels are checked.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

using namespace lwplatform;

namespace {

void PumpVclControlsScreenshot()
{
    MSG msg;
    // The limit of 10000 messages ends the loop even if handling a message keeps posting new ones.
    for (int n = 0; n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Creates a control whose owner and parent are the same window, so the parent frees it and the
// caller must not delete the returned pointer. The bounds are relative to that parent and are set
// before the control is placed in it.
template <class T>
T* Put(TWinControl* parent, int left, int top, int width, int height)
{
    auto* control = new T(parent);
    control->SetBounds(left, top, width, height);
    control->SetParent(parent);
    return control;
}

// A 16 x 16 glyph: a coloured disc on magenta (the transparent bottom-left colour).
void PaintGlyph(TBitmap* glyph, TColor color)
{
    // The size comes first, since an empty bitmap has no pixels to draw on. The square covers 3 to
    // 12 in both directions, so a magenta margin of three pixels stays on each side, including the
    // bottom-left pixel that names the transparent colour.
    glyph->SetSize(16, 16);
    glyph->Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(255, 0, 255)));
    glyph->Canvas()->FillRect(TRect(0, 0, 16, 16));
    glyph->Canvas()->Brush()->SetColor(color);
    glyph->Canvas()->Pen()->SetColor(clBlack);
    glyph->Canvas()->Rectangle(3, 3, 13, 13);
}

// Window system and input state are reset before and after the test, so nothing carries over from
// or to other tests. The form is local to the test body and is gone by the time TearDown runs.
class VclControlsScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        test::AdvanceClock(5000);
    }
    void TearDown() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }
};

TEST_F(VclControlsScreenshotTest, FormWithOneOfEachControl)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsSingle);
    form.SetCaption("Class library controls");
    form.SetBounds(40, 40, 100, 100);
    // These replace the 100 x 100 outer size: the area inside the frame becomes 520 x 360, and the
    // positions below are laid out for it.
    form.SetClientWidth(520);
    form.SetClientHeight(360);

    auto* label = Put<TLabel>(&form, 10, 10, 100, 17);
    // A single ampersand marks the next letter as the access key and a doubled one stands for
    // itself, so the label reads "Name & title:" with the N underlined.
    label->SetCaption("&Name && title:");
    auto* edit = Put<TEdit>(&form, 110, 8, 140, 21);
    edit->SetText("Edited text");
    auto* upDownEdit = Put<TEdit>(&form, 260, 8, 50, 21);
    auto* upDown = Put<TUpDown>(&form, 310, 8, 17, 21);
    // The edit gets no text of its own; it is associated before the position is set, so that the
    // up-down control can show 42 in it.
    upDown->SetAssociate(upDownEdit);
    upDown->SetPosition(42);
    auto* combo = Put<TComboBox>(&form, 340, 8, 170, 21);
    combo->Items()->Add("First choice");
    combo->Items()->Add("Second choice");
    // Indexes start at 0, so this picks "Second choice"; the items have to be added first.
    combo->SetItemIndex(1);

    auto* memo = Put<TMemo>(&form, 10, 40, 240, 80);
    memo->SetScrollBars(ssVertical);
    for (int i = 1; i <= 8; ++i)
        memo->Lines()->Add(AnsiString("Memo line ") + AnsiString(i));

    auto* group = Put<TGroupBox>(&form, 260, 40, 120, 80);
    group->SetCaption("Group box");
    // Placed in the group box, not the form: (10, 20) here is (270, 60) in the form's client area.
    auto* check = Put<TCheckBox>(group, 10, 20, 100, 17);
    check->SetCaption("Check box");
    check->SetChecked(true);
    auto* radio = Put<TRadioButton>(group, 10, 45, 100, 17);
    radio->SetCaption("Radio button");
    radio->SetChecked(true);

    auto* radios = Put<TRadioGroup>(&form, 390, 40, 120, 80);
    radios->SetCaption("Radio group");
    radios->Items()->Add("One");
    radios->Items()->Add("Two");
    radios->SetItemIndex(0);

    auto* panel = Put<TPanel>(&form, 10, 130, 240, 100);
    panel->SetCaption("Panel");
    auto* bevel = Put<TBevel>(panel, 8, 8, 60, 40);
    bevel->SetShape(bsFrame);
    auto* shape = Put<TShape>(panel, 80, 8, 40, 40);
    shape->Brush()->SetColor(static_cast<TColor>(RGB(30, 144, 255)));
    auto* ellipse = Put<TShape>(panel, 130, 8, 40, 40);
    ellipse->SetShape(stEllipse);
    ellipse->Brush()->SetColor(static_cast<TColor>(RGB(255, 160, 0)));
    auto* image = Put<TImage>(panel, 180, 8, 50, 40);
    image->SetStretch(true);
    TBitmap* picture = image->Picture()->Bitmap();
    // Eight pixels for the eight colours, stretched by the image control to its 50 x 40 area.
    // Index 5, for example, goes to column 1 of row 1 and is silver.
    picture->SetSize(4, 2);
    const TColor stripes[8] = {clRed, clGreen, clBlue, clBlack, clWhite, clSilver, clGray, clRed};
    for (int i = 0; i < 8; ++i)
        picture->Canvas()->SetPixel(i % 4, i / 4, stripes[i]);
    // The buttons are 24 wide at 8, 34 and 60, which leaves gaps of two pixels. They share group
    // 1, where one button at a time is down; here it is the middle one, and the last one is flat.
    for (int i = 0; i < 3; ++i) {
        auto* speed = Put<TSpeedButton>(panel, 8 + 26 * i, 60, 24, 24);
        speed->SetGroupIndex(1);
        PaintGlyph(speed->Glyph(), i == 0 ? clRed : i == 1 ? clGreen : clBlue);
        speed->SetDown(i == 1);
        speed->SetFlat(i == 2);
    }

    auto* bitBtn = Put<TBitBtn>(&form, 260, 130, 110, 30);
    bitBtn->SetCaption("Bitmap");
    PaintGlyph(bitBtn->Glyph(), static_cast<TColor>(RGB(0, 160, 0)));
    // Same size and glyph as the enabled button beside it, so the picture shows both states next
    // to each other.
    auto* disabled = Put<TBitBtn>(&form, 380, 130, 110, 30);
    disabled->SetCaption("Disabled");
    PaintGlyph(disabled->Glyph(), static_cast<TColor>(RGB(0, 160, 0)));
    disabled->SetEnabled(false);

    auto* track = Put<TTrackBar>(&form, 260, 170, 250, 40);
    track->SetRange(0, 10);
    track->SetPosition(4);
    auto* scroll = Put<TScrollBar>(&form, 260, 215, 250, 17);
    // The arguments are position, minimum and maximum: the thumb stands at 30 in a range of 0 to
    // 100.
    scroll->SetParams(30, 0, 100);
    auto* progress = Put<TProgressBar>(&form, 10, 240, 240, 18);
    progress->SetPosition(60);
    // Made without Put because it needs no bounds: a status bar aligns itself to the bottom of its
    // parent.
    auto* status = new TStatusBar(&form);
    status->SetParent(&form);
    status->SetSimplePanel(true);
    status->SetSimpleText("Status bar text");

    form.Show();
    // Queued messages are handled first, then whatever painting is still due, so the image is
    // taken from a finished window.
    PumpVclControlsScreenshot();
    PaintPendingWindows();
    const QImage shot = PresentedTopLevelImage(form.Handle());
    ASSERT_FALSE(shot.isNull());
    // The path is relative to the working folder; a folder that already exists is not an error.
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(shot.save("screenshots/vcl_controls.png", "PNG"));

    // The blue shape's middle, in window coordinates.
    POINT p{10 + 80 + 20, 130 + 8 + 20};
    // The point (110, 158) adds the panel's position, the shape's position in the panel and half
    // the shape's side of 40. The image covers the whole window with its frame, so the point goes
    // through screen coordinates and is then taken relative to the window's top left corner.
    ClientToScreen(form.Handle(), &p);
    RECT window{};
    GetWindowRect(form.Handle(), &window);
    const QRgb middle = shot.pixel(p.x - window.left, p.y - window.top);
    EXPECT_EQ(qRed(middle), 30);
    EXPECT_EQ(qGreen(middle), 144);
    EXPECT_EQ(qBlue(middle), 255);
    EXPECT_TRUE(std::filesystem::exists("screenshots/vcl_controls.png"));
}

} // namespace
