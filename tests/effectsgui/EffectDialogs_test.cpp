// The pixel-count dialog and the progress dialog, with the program's skins.
#include <gtest/gtest.h>

#include "effects/gui/ProgressDialog.h"
#include "effects/gui/VignetteDialog.h"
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

namespace {

class EffectDialogsTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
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

    const struct {
        int max; // 0: the dialog's own limit
        int set;
        int expected;
    } cases[] = {{0, 80, 63}, {0, 10, 10}, {0, -5, 0}, {99, 80, 80}, {99, 120, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        if (c.max)
            dialog.SetMaxValue(c.max);
        dialog.SetValue(c.set);
        EXPECT_EQ(dialog.GetValue(), c.expected);
    }
    dialog.SetGroupCaption("Vergroten");
    EXPECT_EQ(GString(dialog.GetGroupBox()->Caption().c_str()), GString("Vergroten"));

    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        lwtest::IdleScript script;
        script.Then([&] { ClickLeft(ok ? *dialog.GetOkButton() : *dialog.GetCancelButton(), GPoint(5, 5)); });
        EXPECT_EQ(dialog.Run(), ok ? TVignetteDialog::ResultOk : TVignetteDialog::ResultCancel);
    }
}

TEST_F(EffectDialogsTest, ProgressDialogShowsOneSmoothBarAndNoCloseButton)
{
    TProgressDialog dialog(nullptr);
    LW::ProgressDialog& progress = dialog;
    progress.SetCaption("Samenvoegen");
    progress.SetMaximum(8);
    progress.Show();
    PumpMessages();
    EXPECT_EQ(dialog.GetClientWidth(), 322);
    EXPECT_EQ(dialog.GetClientHeight(), 64);
    EXPECT_EQ(dialog.GetCaption(), GString("Samenvoegen"));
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
    vignette.Hide();

    TProgressDialog progress(nullptr);
    progress.SetCaption("Samenvoegen");
    progress.SetMaximum(10);
    progress.Advance(4);
    const QImage second = lwtest::ShowAndShoot(progress);
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(lwtest::SaveScreenshot(second, "progress_dialog.png"));
}

} // namespace
