// Screenshots for review: every filter effect's panel inside the effect parameter window, bound
// to a layer of a real picture that carries the effect.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>

#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "effects/EffectSrv.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effectpanels/EffectWindowHost.h"
#include "tests/effectsgui/QuietWindowHost.h"
#include "effectpanels/FilterPanels.h"
#include "kit/GcLabel.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "tests/support/ControlScreenshotChecks.h"
#include "tests/support/Screenshots.h"

namespace {

// The main window as the parameter window sees it: nothing to do for a picture.
using ScreensWindowHost = QuietEffectWindowHost;

// Each round of the test binds one effect's panel into a parameter window that this fixture owns
// through the raw pointer `dlg`. The test deletes and remakes that window, and TearDown deletes
// the last one.
class FilterPanelScreensTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        // Read before GclInitialize gets the test's own module, so that TearDown can initialize
        // with the former one again.
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        RegisterFilterPanels();
        m_folder = std::filesystem::temp_directory_path() / "filter_panel_screens";
        std::filesystem::create_directories(m_folder);
        srv = std::make_unique<EffectSrv>(GFileName(("Z:" + m_folder.string() + "/").c_str()));
        picture = std::make_unique<LW::Picture>(GSize(40, 30));
        ASSERT_TRUE(picture->PushDefaultModalSession());
        dlg = new TEffectParameterDlg(nullptr, host);
        dlg->SetParentWindow(Form(230, 480));
    }
    void TearDown() override
    {
        // The window goes before the picture, because a test stopped by a failed assertion leaves
        // it bound to one of the picture's objects.
        delete dlg;
        picture.reset();
        srv.reset();
        UnregisterFilterPanels();
        GclUninitialize();
        GclInitialize(m_previousModule);
        std::filesystem::remove_all(m_folder);
        KitTest::TearDown();
    }

    ScreensWindowHost host;
    FakeEffectHost effectHost;
    std::unique_ptr<EffectSrv> srv;
    std::unique_ptr<LW::Picture> picture;
    TEffectParameterDlg* dlg = nullptr;

private:
    HINSTANCE m_previousModule = nullptr;
    std::filesystem::path m_folder;
};

TEST_F(FilterPanelScreensTest, EveryFilterPanelInTheParameterWindow)
{
    for (const EffectId id : FilterPanelEffects()) {
        // A window of its own for each: the buttons' pictures are not loaded here, and a window
        // reused would show the last panel through them.
        dlg->SetObject(nullptr);
        delete dlg;
        DestroyForm();
        dlg = new TEffectParameterDlg(nullptr, host);
        dlg->SetParentWindow(Form(230, 480));
        // The effect and the object are passed on to the object and the picture, and the test
        // deletes neither.
        LW::Effect* effect = srv->CreateEffect(id, -1);
        ASSERT_NE(effect, nullptr);
        auto* object = new LW::Object(GPoint(2, 2), GSize(10, 8), picture.get());
        ASSERT_TRUE(picture->InsertLayer(object, -1));
        ASSERT_TRUE(object->AttachEffect(effect, 0));
        dlg->SetObject(object);
        PumpMessages();
        auto* panel = dynamic_cast<TablePanel*>(effect->GetPanel());
        ASSERT_NE(panel, nullptr);
        // The window must hold the very panel the effect gives, not another one of the same class.
        ASSERT_EQ(dlg->EmbeddedPanel(), static_cast<TWinControl*>(panel));
        // With the blend box at 10, the bar at 40 and 20 high, a label of 13 and a panel of 200,
        // this is (40 + 20 - 10) + 13 + 4 + 200 + 75 = 342.
        EXPECT_EQ(dlg->GetHeight(), (dlg->TransparencyBar()->GetTop() + dlg->TransparencyBar()->GetHeight() - dlg->BlendModeBox()->GetTop()) + dlg->NameLabel()->GetHeight() + 4 + panel->Height() + 75);

        lwplatform::PaintPendingWindows();
        const QImage screen = lwplatform::PresentedTopLevelImage(Form()->Handle());
        RECT form{};
        RECT window{};
        GetWindowRect(Form()->Handle(), &form);
        GetWindowRect(dlg->GetHost()->Handle(), &window);
        // The image covers the whole form and both rectangles are in screen coordinates, so a form
        // at 100 and a window at 130 give a copy from x = 30.
        const QImage part = screen.copy(window.left - form.left, window.top - form.top, window.right - window.left,
                                        window.bottom - window.top);
        ASSERT_FALSE(part.isNull());
        std::string name = panel->ClassName().c_str();
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The number keeps apart the pictures of effects that share a panel class, as the rank
        // filters do.
        EXPECT_TRUE(lwtest::SaveScreenshot(part, "effect_parameters_" + std::to_string(id) + "_" + name + ".png"));
        SCOPED_TRACE(name);
        const QPoint origin = lwtest::ScreenOriginOf(dlg->GetHost()->Handle());
        // A count of zero fails too, otherwise a panel with no controls found would pass.
        EXPECT_GT(lwtest::ExpectControlsDrawn(part, origin, panel->Handle()), 0);
    }
    // Unbinds the last object while the picture still exists.
    dlg->SetObject(nullptr);
}

} // namespace
