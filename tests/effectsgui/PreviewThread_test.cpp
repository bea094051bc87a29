// The fast-preview window's worker renders the effect copy while the copy's panel edits it on the
// main thread: every edit goes through the effect's setters, so the renders see whole parameter
// sets (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "controls/PreviewBoxEx3.h"
#include "document/EffectFactory.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "effects/FxHSB.h"
#include "effectpanels/ColorAdjustPanels.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effectpanels/EffectWindowHost.h"
#include "tests/effectsgui/QuietWindowHost.h"
#include "effectpanels/PreviewBoxDlg.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"

namespace {

// Attaches an FxHSB to a picture's background, opens the fast preview on it and moves the hue bar
// of the copy's panel while the worker may be rendering. The factory has to be in place before
// OpenPreview, which needs it for the effect copy. Values are compared only after the worker is
// idle: the bound effect must still have its old hue then, and take the copy's only through
// EndPreview(true).
class PreviewThreadHost : public QuietEffectWindowHost {};

class HsbCopies : public LW::EffectFactory {
public:
    // Any other id yields null, so the preview copy can only be an FxHSB and the casts in the test
    // hold.
    LW::Effect* CreateEffect(EffectId id, int) override { return id == 8 ? new FxHSB() : nullptr; }
};

class PreviewThreadTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        RegisterEffectPanels();
        m_previousFactory = LW::SetEffectFactory(&copies);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp; the previous factory returns first, so the global
        // pointer does not outlive the copies member.
        LW::SetEffectFactory(m_previousFactory);
        UnregisterEffectPanels();
        GclUninitialize();
        GclInitialize(m_previousModule);
        KitTest::TearDown();
    }

    static void WaitPreviewIdle(TPreviewBoxEx3& box)
    {
        // 20000 rounds of at least 200 microseconds bound the wait at no less than 4 seconds.
        for (int i = 0; i < 20000; ++i) {
            PumpMessages();
            if (box.RenderIdle())
                return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        FAIL() << "the preview's worker did not finish";
    }

    FakeEffectHost effectHost;
    HsbCopies copies;

private:
    HINSTANCE m_previousModule = nullptr;
    LW::EffectFactory* m_previousFactory = nullptr;
};

TEST_F(PreviewThreadTest, PanelEditsOfTheCopyWhileTheBoxRendersKeepTheBoundEffectAndTheTimerAlone)
{
    LW::Picture picture(GSize(600, 400));
    ASSERT_TRUE(picture.PushDefaultModalSession());
    picture.GetBackground()->GetPixMap()->Fill(GColor(200, 40, 40, 255));
    ASSERT_TRUE(picture.GetBackground()->AttachEffect(new FxHSB(), 0));
    PreviewThreadHost host;
    auto* dlg = new TEffectParameterDlg(nullptr, host);
    dlg->SetParentWindow(Form(260, 260));
    dlg->SetObject(picture.GetBackground());
    dlg->OpenPreview();
    TPreviewBoxDlg* window = dlg->GetPreviewWindow();
    ASSERT_NE(window, nullptr);
    auto* panel = dynamic_cast<TFxHSBDlg*>(dlg->GetPreviewEffect()->GetPanel());
    ASSERT_NE(panel, nullptr);

    // Hue runs 0, 24, 48 and so on: 16 edits, the last landing exactly on 360, the value expected
    // after EndPreview.
    for (int hue = 0; hue <= 360; hue += 24) {
        // The copy hears its panel's edit and the window, listening to it, renders again.
        panel->channels[0].bar->SetPosition(hue);
        dlg->GetPreviewEffect()->OnPanelChanged();
        PumpMessages();
    }
    WaitPreviewIdle(*window->GetPreviewBox());
    EXPECT_FALSE(dlg->HasPendingStep());
    HSBParams bound = static_cast<FxHSB*>(dlg->GetEffect())->Values();
    EXPECT_EQ(bound.hue, 0) << "the bound effect is untouched until OK";

    dlg->EndPreview(true);
    PumpMessages();
    // Values are fetched again because bound is a copy taken before the preview ended.
    bound = static_cast<FxHSB*>(dlg->GetEffect())->Values();
    EXPECT_EQ(bound.hue, 360);
    EXPECT_TRUE(dlg->HasPendingStep()) << "the values taken over wait to become one step";
    // The window goes before the picture, a local that is destroyed at the end of the scope and
    // whose background the window is bound to.
    delete dlg;
}

} // namespace
