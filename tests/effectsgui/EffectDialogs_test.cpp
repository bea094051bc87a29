// The pixel-count dialog and the progress dialog, with the program's skins.
#include <gtest/gtest.h>

#include "effectpanels/ProgressDialog.h"
#include "effectpanels/VignetteDialog.h"
#include "kit/GcButton.h"
#include "kit/GcNumEdit.h"
#include "kit/NcButton.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/support/FormScreenshot.h"
#include "tests/support/IdleScript.h"
#include "tests/support/ScreenshotChecks.h"

namespace {

// The rectangle of a kit component in the presented image of its top-level window.
QRect ShotRectOfEffectDialogs(GcComponent& component, HWND top)
{
    // Both positions are in screen coordinates, so their difference is the place in the image: a
    // component at x 120 in a window at 100 starts at pixel 20.
    RECT window{};
    ::GetWindowRect(top, &window);
    const POINT p = ScreenPointOf(component, GPoint(0, 0));
    return QRect(p.x - window.left, p.y - window.top, component.GetWidth(), component.GetHeight());
}

// The band of the caption bar at the top of a skinned dialog's image.
QRect CaptionOfEffectDialogs(const QImage& shot, HWND top)
{
    RECT window{}, client{};
    ::GetWindowRect(top, &window);
    ::GetClientRect(top, &client);
    POINT origin{0, 0};
    ::ClientToScreen(top, &origin);
    // The band reaches from the window's top edge to the top of its client area. It is at least 12
    // pixels high, so it is not empty when the client area starts at the very top of the window.
    return QRect(0, 0, shot.width(), std::max<int>(origin.y - window.top, 12));
}

// Sets up the resources and the skins for dialogs that each test makes as local variables, so they
// are destroyed before TearDown takes the skins and resources away.
class EffectDialogsTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        // Read before the program's skins are set, as TearDown has to put this one back.
        m_previousSkins = GetSkinSrv();
        SetSkinSrv(&ProgramSkins());
    }
    void TearDown() override
    {
        SetSkinSrv(m_previousSkins);
        GclUninitialize();
        GclInitialize(m_previousModule);
        KitTest::TearDown();
    }

private:
    HINSTANCE m_previousModule = nullptr;
    SkinSrv* m_previousSkins = nullptr;
};

TEST_F(EffectDialogsTest, VignetteDialogKeepsItsValueInTheRangeAndAnswersOkAndCancel)
{
    TVignetteDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetCaption(), GString("Vignet"));
    EXPECT_EQ(dialog.GetClientWidth(), 166);
    EXPECT_EQ(dialog.GetClientHeight(), 112);
    EXPECT_EQ(GString(dialog.GetLabel()->Caption().c_str()), GString("pixels"));
    EXPECT_EQ(dialog.GetOkButton()->GetButtonCaption(), LoadGStr(49860));
    EXPECT_EQ(dialog.GetCancelButton()->GetButtonCaption(), GString("Annuleren"));
    EXPECT_EQ(dialog.GetValue(), 0);

    // The cases build on each other. With the dialog's own limit 80 becomes 63 and -5 becomes 0.
    // The fourth case raises the limit to 99, so the same 80 now stands, and 120 becomes 99.
    const struct {
        int max; // 0: the dialog's own limit
        int set;
        int expected;
    } cases[] = {{0, 80, 63}, {0, 10, 10}, {0, -5, 0}, {99, 80, 80}, {99, 120, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // A max of 0 skips the call and so keeps the limit in force; it does not set a limit of
        // zero.
        if (c.max)
            dialog.SetMaxValue(c.max);
        dialog.SetValue(c.set);
        EXPECT_EQ(dialog.GetValue(), c.expected);
    }
    dialog.SetGroupCaption("Vergroten");
    EXPECT_EQ(GString(dialog.GetGroupBox()->Caption().c_str()), GString("Vergroten"));

    // The same dialog runs twice, so this also checks that it can be opened again after OK and
    // then gives the new answer.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        lwtest::IdleScript script;
        // The click is queued before Run, because Run returns only when the dialog has been
        // answered.
        script.Then([&] { ClickLeft(ok ? *dialog.GetOkButton() : *dialog.GetCancelButton(), GPoint(5, 5)); });
        EXPECT_EQ(dialog.Run(), ok ? TVignetteDialog::ResultOk : TVignetteDialog::ResultCancel);
    }
}

TEST_F(EffectDialogsTest, ProgressDialogShowsOneSmoothBarAndNoCloseButton)
{
    TProgressDialog dialog(nullptr);
    // The calls go through the LW::ProgressDialog interface, while the checks look at the window
    // behind it.
    LW::ProgressDialog& progress = dialog;
    progress.SetCaption("Samenvoegen");
    progress.SetMaximum(8);
    progress.Show();
    PumpMessages();
    EXPECT_EQ(dialog.GetClientWidth(), 322);
    EXPECT_EQ(dialog.GetClientHeight(), 64);
    EXPECT_EQ(dialog.GetCaption(), GString("Samenvoegen"));
    // Passes both when the dialog has no close button and when it has one that is hidden.
    EXPECT_TRUE(!dialog.GetCloseButton() || !dialog.GetCloseButton()->IsShown());
    TProgressBar* bar = dialog.ProgressBar;
    EXPECT_EQ(bar->Left(), 16);
    EXPECT_EQ(bar->Top(), 19);
    EXPECT_EQ(bar->Width(), 281);
    EXPECT_EQ(bar->Height(), 22);
    EXPECT_TRUE(bar->Smooth());
    EXPECT_EQ(bar->Max(), 8);
    EXPECT_EQ(bar->Position(), 0);
    progress.Advance(3);
    progress.Advance(2);
    // Advance adds to the position: 3 and then 2 give 5. Had it set the position, the bar would
    // stand at 2.
    EXPECT_EQ(bar->Position(), 5);
}

TEST_F(EffectDialogsTest, ScreenshotsOfThePixelCountAndProgressDialogs)
{
    TVignetteDialog vignette(nullptr);
    vignette.SetGroupCaption("Vignet");
    vignette.SetValue(20);
    const QImage first = lwtest::ShowAndShoot(vignette);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(lwtest::SaveScreenshot(first, "vignette_dialog.png"));
    {
        // Every text of the dialog is drawn where its control stands: the caption, the group's
        // title, the label, the value and the two buttons.
        const HWND top = vignette.Handle();
        // Only the top 14 pixels of the group box are searched for its title, so the texts of the
        // controls inside it do not count.
        const QRect group = lwtest::WindowRectIn(vignette.GetGroupBox()->Handle(), top);
        // The last number is how many dark pixels the area must exceed; the short "OK" needs 8,
        // the longer "Annuleren" 25.
        const struct {
            const char* what;
            QRect area;
            int ink;
        } texts[] = {
            {"caption", CaptionOfEffectDialogs(first, top), 25},
            {"group title", QRect(group.left(), group.top(), group.width(), 14), 15},
            {"label", lwtest::WindowRectIn(vignette.GetLabel()->Handle(), top), 15},
            {"value", ShotRectOfEffectDialogs(*vignette.GetEdit(), top), 10},
            {"OK", ShotRectOfEffectDialogs(*vignette.GetOkButton(), top), 8},
            {"Cancel", ShotRectOfEffectDialogs(*vignette.GetCancelButton(), top), 25},
        };
        for (const auto& t : texts) {
            // An empty area is reported by itself, so a control that is not laid out is not
            // mistaken for text that was not drawn.
            EXPECT_FALSE(t.area.isEmpty()) << t.what;
            EXPECT_GT(lwtest::CountDark(first, t.area, 100), t.ink) << t.what;
        }
        // The value's box is light behind its digits.
        const QRect value = ShotRectOfEffectDialogs(*vignette.GetEdit(), top);
        // More than half of the box must be light, which leaves room for the digits and the
        // border.
        EXPECT_GT(lwtest::CountPixels(first, value, [](QRgb p) { return qGray(p) > 220; }), value.width() * value.height() / 2);
    }
    vignette.Hide();

    TProgressDialog progress(nullptr);
    progress.SetCaption("Samenvoegen");
    progress.SetMaximum(10);
    progress.Advance(4);
    const QImage second = lwtest::ShowAndShoot(progress);
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(lwtest::SaveScreenshot(second, "progress_dialog.png"));
    // The caption, and the bar filled to four tenths of its width in the fill colour (blue over
    // red and green), the rest in its light ground.
    const HWND top = progress.Handle();
    EXPECT_GT(lwtest::CountDark(second, CaptionOfEffectDialogs(second, top), 100), 25) << "caption";
    // Two pixels are taken off each side to leave the bar's border out of the counts.
    const QRect bar = lwtest::WindowRectIn(progress.ProgressBar->Handle(), top).adjusted(2, 2, -2, -2);
    ASSERT_GT(bar.width(), 100);
    // Blue must exceed both other channels, so no shade of grey passes, as its three channels are
    // equal.
    auto filled = [](QRgb p) { return qBlue(p) > qRed(p) + 40 && qBlue(p) > qGreen(p) + 20; };
    const int width = bar.width();
    // The fill should end at 4 / 10 of the width. The head stops at 3 / 10 and the tail starts at
    // half, so the edge lies in neither: at a width of 200 they cover 0 to 59 and 100 to 199, with
    // the edge near 80.
    const QRect head(bar.left(), bar.top(), width * 3 / 10, bar.height());
    const QRect tail(bar.left() + width / 2, bar.top(), width / 2, bar.height());
    // A tenth of the pixels may differ, but in the tail not a single one may have the fill colour.
    EXPECT_GT(lwtest::CountPixels(second, head, filled), head.width() * head.height() * 9 / 10) << "the filled part";
    EXPECT_EQ(lwtest::CountPixels(second, tail, filled), 0) << "the part still to come";
    EXPECT_GT(lwtest::CountPixels(second, tail, [](QRgb p) { return qGray(p) > 180; }), tail.width() * tail.height() * 9 / 10);
}

} // namespace
