// The main window as the program makes it (its picture strip and effect browser included),
// maximized on a screen of 1024 x 768 and of 1600 x 1000 with two pictures tiled side by side: its
// bars, panels and picture windows, then each effect of the registry opened with its pane docked
// beside the pictures, then the tutor docked at the left with each of its pages in turn, checked as
// the form sweep checks every dialog (FormGeometryCheck.h): nothing covered by a window above it,
// nothing cut, no text cut or touching its neighbour.
#include "tests/app/MainFormTestSupport.h"

#include <string>
#include <vector>

#include "app/ProgramWiring.h"
#include "app/Startup.h"
#include "document/Effect.h"
#include "document/Layer.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effects/EffectSrv.h"
#include "kit/GcPanel.h"
#include "kit/XCustomControl.h"
#include "platform/win32/WinSystem.h"
#include "tests/app/FormGeometryCheck.h"
#include "tutor/Tutor.h"
#include "tutor/TutorHost.h"

namespace {

// The display the window system asks for its size: the size given, a task bar of 40 pixels at
// its foot.
class MainWindowGeometryScreen final : public lwplatform::WindowHost {
public:
    MainWindowGeometryScreen(int width, int height) : m_width(width), m_height(height) {}
    void TopLevelShown(HWND, const RECT&) override {}
    void TopLevelHidden(HWND) override {}
    void TopLevelMoved(HWND, const RECT&) override {}
    void TopLevelRepainted(HWND, const RECT&) override {}
    void TopLevelDestroyed(HWND) override {}
    int SystemMetric(int index) override
    {
        if (index == SM_CXSCREEN || index == SM_CXVIRTUALSCREEN || index == SM_CXFULLSCREEN)
            return m_width;
        if (index == SM_CYSCREEN || index == SM_CYVIRTUALSCREEN)
            return m_height;
        if (index == SM_CYFULLSCREEN)
            return m_height - 40;
        return WindowHost::SystemMetric(index);
    }
    RECT WorkArea() override { return RECT{0, 0, m_width, m_height - 40}; }

private:
    int m_width;
    int m_height;
};

class MainWindowGeometryTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override
    {
        const CoreFactories program = ProgramCoreFactories();
        f.effectSrv = program.effectSrv;
        f.loaderSrv = program.loaderSrv;
    }
    void TearDown() override
    {
        CloseFrames();
        form.reset();
        UnwireProgram();
        SetSkinSrv(&ProgramSkins());
        MainFormTest::TearDown();
    }
};

TEST_F(MainWindowGeometryTest, TheMainWindowAndEveryTutorPageShowWholeOnBothScreens)
{
    std::vector<std::string> failures;
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1600, 1000}}) {
        MainWindowGeometryScreen screen(width, height);
        lwplatform::WindowHost* previous = lwplatform::SetWindowHost(&screen);
        const std::string at = " at " + std::to_string(width) + "x" + std::to_string(height);
        WireProgram(core());
        SetSkinSrv(&ProgramSkins());
        WriteSettings("[Form]\nInitMax=1\n");
        SetMainFormsFactories(ProgramFormsFactories());
        ASSERT_TRUE(CreateMainForms());
        TMainForm& f = *GetMainWindow();
        EXPECT_TRUE(f.AfterCreate());
        f.Show();
        PumpMessages();
        // Two pictures tiled side by side, as a user compares them.
        auto* picture = new LW::Picture(GSize(200, 150));
        auto* second = new LW::Picture(GSize(200, 150));
        TPicFrame* first = OpenFrame(f, picture, GRect(5, 5, 405, 305));
        OpenFrame(f, second, GRect(410, 5, 810, 305));
        f.FramePanel->TileSideBySide();
        f.FramePanel->ActivateFrame(first);
        PumpMessages();
        {
            FormGeometryCheck check;
            check.CheckForm(f, "MainForm" + at);
            failures.insert(failures.end(), check.failures.begin(), check.failures.end());
        }
        // Each effect of the program's registry opened on the picture, its pane beside the
        // picture windows; on the larger screen below the object manager, in the column above the
        // picture strip. (On the smaller one the bump map, emboss and painterly panes are taller
        // than what the object manager leaves them.)
        if (width == 1600) {
            f.ObjectManagerTwMIClick();
            PumpMessages();
        }
        int panels = 0;
        for (int id = 0; id < 256; ++id) {
            std::unique_ptr<LW::Effect> effect(core().GetEffectSrv()->CreateEffect(static_cast<EffectId>(id), -1));
            if (!effect || !core().StartEffectSession(static_cast<EffectId>(id), -1, false))
                continue;
            PumpMessages();
            if (f.EffectParamPanel() && f.EffectParamPanel()->IsVisible() && f.EffectParamPanel()->EmbeddedPanel()) {
                ++panels;
                FormGeometryCheck check;
                check.CheckForm(f, "MainForm" + at + " with effect " + std::to_string(id) + " (" +
                                       effect->GetName().c_str() + ")");
                failures.insert(failures.end(), check.failures.begin(), check.failures.end());
            }
            core().EndEffectSession(1, false);
            PumpMessages();
        }
        EXPECT_GT(panels, 40);

        auto* tutor = dynamic_cast<Tutor*>(f.TutorPanel());
        EXPECT_NE(tutor, nullptr);
        if (tutor) {
            ASSERT_TRUE(f.StartTutorPage(0));
            PumpMessages();
            for (int page = 0; page <= 19; ++page) {
                tutor->ShowPage(page);
                PumpMessages();
                FormGeometryCheck check;
                if (tutor->GetHost())
                    check.CheckPart(*tutor->GetHost(), "Tutor" + at + " page " + std::to_string(page));
                failures.insert(failures.end(), check.failures.begin(), check.failures.end());
            }
            tutor->ShowPage(0);
            tutor->OnMenuClose();
            PumpMessages();
        }
        for (TPicFrame* frame : std::vector<TPicFrame*>(f.FramePanel->GetFrames()))
            delete frame;
        CloseFrames();
        DestroyMainForms();
        UnwireProgram();
        PumpMessages();
        lwplatform::SetWindowHost(previous);
    }
    std::string report;
    for (const std::string& failure : failures)
        report += "\n  " + failure;
    EXPECT_TRUE(failures.empty()) << failures.size() << " places not shown whole:" << report;
}

} // namespace
