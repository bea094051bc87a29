// The kit check box (VCL check box, change callback, bound observable) and the colour swatch
// (fill through the display gamma tables).
#include "kit/GcCheckBox.h"
#include "kit/GcPipette.h"

#include "kit/DisplayGamma.h"
#include "kit/GCanvas.h"
#include "kit/XCustomControl.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace lwplatform;

namespace {

// Checks the kit's check box and colour swatch from both sides: through the kit component's own
// calls and through the VCL control or painted pixels behind it. The check box tests share a
// fixture that attaches a change log before the test body runs, so a state change from the
// program, a bound observable or a mouse click ends up in one list. They clear that list before a
// step whose callbacks they count. The swatch tests need no window: they paint into a bitmap and
// read pixels back. The display gamma settings are global, so their fixture resets them after each
// test.
class KitLeafTest : public KitTest {};

// Records the sender and the state read from it during the call. The list therefore shows how
// often the callback ran, in what order, and that the new state was already in place when it ran.
struct ChangeLog {
    std::vector<bool> states;
    GcCheckBox* box = nullptr;
    void OnChange(GcCheckBox* sender)
    {
        box = sender;
        states.push_back(sender->IsChecked());
    }
};

class CheckBoxTest : public KitLeafTest {
protected:
    void SetUp() override
    {
        KitLeafTest::SetUp();
        m_box = std::make_unique<GcCheckBox>(nullptr);
        m_box->SetOnChange(new GFunctor1_void<ChangeLog, GcCheckBox*>(&m_log, &ChangeLog::OnChange));
    }

    std::unique_ptr<GcCheckBox> m_box;
    ChangeLog m_log;
};

TEST_F(CheckBoxTest, NewCheckBoxWrapsAnUncheckedVclBoxInTheHost)
{
    TCheckBox* vcl = m_box->GetCheckBox();
    ASSERT_NE(vcl, nullptr);
    EXPECT_FALSE(m_box->IsChecked());
    EXPECT_FALSE(vcl->Checked());
    EXPECT_EQ(vcl->Owner(), nullptr);
    EXPECT_EQ(vcl->Parent(), static_cast<TWinControl*>(m_box->GetHost()));
    EXPECT_EQ(vcl->Caption(), "");
    EXPECT_EQ(vcl->Color(), static_cast<TColor>(GcCheckBox::kBoxColor));
}

TEST_F(CheckBoxTest, CaptionColourBoundsAndEnabledReachTheVclBox)
{
    TCheckBox* vcl = m_box->GetCheckBox();
    m_box->SetCaption("Show grid");
    EXPECT_EQ(vcl->Caption(), "Show grid");
    EXPECT_EQ(m_box->GetCaption(), "Show grid");
    m_box->SetColor(GColor(10, 20, 30, 255));
    // A TColor holds red in its lowest byte, so red 10, green 20, blue 30 reads as 0x1E140A.
    EXPECT_EQ(vcl->Color(), static_cast<TColor>(0x1E140A));
    m_box->SetBounds(5, 6, 120, 20);
    // The VCL box is a child of the host, so its position is relative to the host: it stays at 0,
    // 0 and takes over just the size, not the 5, 6.
    EXPECT_EQ(vcl->Left(), 0);
    EXPECT_EQ(vcl->Top(), 0);
    EXPECT_EQ(vcl->Width(), 120);
    EXPECT_EQ(vcl->Height(), 20);
    m_box->SetEnabled(false);
    EXPECT_FALSE(vcl->Enabled());
    m_box->SetEnabled(true);
    EXPECT_TRUE(vcl->Enabled());
}

TEST_F(CheckBoxTest, ProgramSetStateCallsTheChangeCallbackOnlyOnAChange)
{
    m_box->SetChecked(true);
    EXPECT_TRUE(m_box->IsChecked());
    EXPECT_TRUE(m_box->GetCheckBox()->Checked());
    ASSERT_EQ(m_log.states, std::vector<bool>{true});
    EXPECT_EQ(m_log.box, m_box.get());
    // The current state again: nothing at all.
    m_box->SetCheckedIfChanged(true);
    EXPECT_EQ(m_log.states.size(), 1u);
    m_box->SetCheckedIfChanged(false);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(m_log.states, (std::vector<bool>{true, false}));
}

TEST_F(CheckBoxTest, BoundObservableDrivesTheBoxAndTheBoxDrivesTheObservable)
{
    GObsBool observable;
    // Set before binding, so the checks below show that binding itself copies the observable's
    // value into the box, without waiting for the next change.
    observable = true;
    m_box->BindObservable(&observable);
    EXPECT_TRUE(m_box->IsChecked());
    EXPECT_TRUE(m_box->GetCheckBox()->Checked());

    // Binding may already have logged a change to true; clearing leaves just the calls that the
    // next assignment causes.
    m_log.states.clear();
    observable = false;
    EXPECT_FALSE(m_box->IsChecked());
    EXPECT_FALSE(m_box->GetCheckBox()->Checked());
    EXPECT_EQ(m_log.states, std::vector<bool>{false});

    // The user toggles the VCL box: the callback runs once, then the observable follows.
    m_log.states.clear();
    m_box->GetCheckBox()->Toggle();
    EXPECT_TRUE(m_box->IsChecked());
    EXPECT_TRUE(observable.Get());
    EXPECT_EQ(m_log.states, std::vector<bool>{true});
}

TEST_F(CheckBoxTest, ObservableOutlivingTheCheckBoxOrItsBindingCallsNobody)
{
    GObsBool first;
    GObsBool second;
    m_box->BindObservable(&first);
    // Binding again replaces the earlier observable instead of adding a second one.
    m_box->BindObservable(&second);
    m_log.states.clear();
    first = true;  // the old binding is gone
    EXPECT_FALSE(m_box->IsChecked());
    EXPECT_TRUE(m_log.states.empty());
    second = true;
    EXPECT_TRUE(m_box->IsChecked());

    m_log.states.clear();
    // Destroyed while both observables are still alive, so the writes below would reach a dead
    // object if its binding stayed registered.
    m_box.reset();
    second = false;  // the dead check box is not called (run under ASan, a call would be caught)
    first.Toggle();
    EXPECT_TRUE(m_log.states.empty());
    EXPECT_FALSE(second.Get());
}

TEST_F(CheckBoxTest, UserClickTogglesTheBoxAndTheObservable)
{
    TForm window(nullptr);
    window.SetBorderStyle(bsNone);
    window.SetBounds(20, 20, 200, 80);
    window.Show();
    // Injected input needs a real window on the screen, so the host is moved into the form before
    // the click.
    m_box->SetParentWindow(&window);
    m_box->SetBounds(4, 4, 120, 20);
    m_box->SetCaption("Snap");
    GObsBool observable;
    m_box->BindObservable(&observable);
    PumpMessages();

    // A point inside the 120 x 20 box in its own client coordinates; the injected click takes
    // screen coordinates, hence the conversion.
    POINT at{6, 10};
    ClientToScreen(m_box->GetCheckBox()->Handle(), &at);
    InjectMouseClick(MouseButton::Left, at.x, at.y);
    PumpMessages();
    EXPECT_TRUE(m_box->IsChecked());
    EXPECT_TRUE(observable.Get());
    EXPECT_EQ(m_log.states, std::vector<bool>{true});
    // A right click does nothing.
    InjectMouseClick(MouseButton::Right, at.x, at.y);
    PumpMessages();
    EXPECT_TRUE(observable.Get());
    EXPECT_EQ(m_log.states.size(), 1u);
}

TEST_F(CheckBoxTest, HostDestroyedWithItsWindowTakesTheVclBoxAlong)
{
    GObsBool observable;
    {
        // The form lives in this inner block so that it is destroyed while the component and the
        // observable go on.
        TForm window(nullptr);
        window.SetBounds(0, 0, 100, 50);
        m_box->SetParentWindow(&window);
        m_box->BindObservable(&observable);
    }
    // The window destroyed the host and the VCL box: the component forgets both.
    EXPECT_EQ(m_box->GetHost(), nullptr);
    EXPECT_EQ(m_box->GetCheckBox(), nullptr);
    // With no VCL box left, the component must hold the checked state itself and skip the control
    // it no longer has.
    m_box->SetChecked(true);
    m_box->SetCaption("Still alive");
    observable = true;
    EXPECT_TRUE(m_box->IsChecked());
    m_box.reset();
    observable = false;
}

class PipetteTest : public KitLeafTest {
protected:
    // Removes the provider first and then rebuilds the tables, so that a test's gamma does not
    // change the colours of later tests.
    void TearDown() override
    {
        SetDisplayGammaSettingsProvider(nullptr);
        InitDisplayGamma();
        KitLeafTest::TearDown();
    }

    // Paints the swatch into a bitmap of its size and returns the pixel at (x, y).
    static TColor PaintedPixel(GcPipette& pipette, int x, int y)
    {
        // The bitmap has exactly the swatch's size, so the swatch must have its bounds set before
        // this is called.
        TBitmap bitmap(pipette.GetWidth(), pipette.GetHeight());
        GCanvas canvas(bitmap.Canvas()->Handle());
        pipette.Paint(canvas);
        return bitmap.Canvas()->Pixel(x, y);
    }
};

TEST_F(PipetteTest, StartsBlackAndFillsItsWholeAreaWithTheColour)
{
    GcPipette pipette(nullptr);
    pipette.SetBounds(0, 0, 12, 10);
    EXPECT_EQ(pipette.GetColor().ToColorRef(), 0u);
    EXPECT_EQ(PaintedPixel(pipette, 6, 5), clBlack);
    pipette.SetColor(ColorVCL(200, 40, 10, 255));
    // The pixels 0, 0 and 11, 9 are the first and last of the 12 x 10 area, so a fill one row or
    // column short fails here.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{11, 9}, std::pair{6, 5}})
        EXPECT_EQ(PaintedPixel(pipette, x, y), static_cast<TColor>(0x0A28C8)) << x << "," << y;
}

TEST_F(PipetteTest, ShowsTheColourThroughDisplayGammaButKeepsItUncorrected)
{
    SetDisplayGammaSettingsProvider([] { return DisplayGammaSettings{true, 2.0, 1.0, 1.0}; });
    // The tables are built by this call, so it has to follow the change of provider.
    InitDisplayGamma();
    GcPipette pipette(nullptr);
    pipette.SetBounds(0, 0, 8, 8);
    pipette.SetColor(ColorVCL(64, 64, 64, 255));
    // 255 x (64 / 255) ^ 0.5 = 127.75: red shows as 127, green and blue unchanged.
    EXPECT_EQ(PaintedPixel(pipette, 4, 4), static_cast<TColor>(0x40407F));
    // The stored colour stays 64, 64, 64; the correction applies to the shown colour alone, so
    // reading the colour and setting it again does not correct it twice.
    EXPECT_EQ(pipette.GetColor().ToColorRef(), 0x404040u);
    EXPECT_EQ(pipette.GetShownColor().ToColorRef(), 0x40407Fu);
}

} // namespace
