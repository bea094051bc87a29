// The program's tool wiring: the core's standard tool service, and the tool host the start-up
// installs, which answers the tools' shell calls with the main window's active picture window,
// its status line and its tool-parameter bar.
#include "tests/app/MainFormTestSupport.h"

#include "app/ProgramWiring.h"
#include "kit/GcStatusBar.h"
#include "platform/vcl/ComCtrls.h"
#include "tools/ToolHost.h"
#include "tools/ToolModeSrv.h"
#include "tools/ToolParamsTb.h"

namespace {

class ToolWiringTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override { f.toolModeSrv = ProgramCoreFactories().toolModeSrv; }
    void TearDown() override
    {
        CloseFrames();
        form.reset();
        UnwireProgram();
        SetSkinSrv(&ProgramSkins());
        MainFormTest::TearDown();
    }
};

TEST_F(ToolWiringTest, TheToolHostAnswersWithTheMainWindowAndTheCoresToolService)
{
    ASSERT_TRUE(ProgramCoreFactories().toolModeSrv) << "the program makes its tool service";
    ASSERT_NE(core().GetToolModeSrv(), nullptr);
    WireProgram(core());
    ToolHost* host = GetToolHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetToolModeSrv(), core().GetToolModeSrv());
    // Without a main window: no window, no picture; the calls go nowhere.
    EXPECT_EQ(host->GetActiveFrame(), nullptr);
    EXPECT_EQ(host->GetActivePicture(), nullptr);
    host->OnToolBrushChanged();
    host->RelayoutToolParams();
    host->ShowStatus(GString("none"));

    TMainForm& f = BuildShown();
    EXPECT_EQ(host->GetActiveFrame(), nullptr);
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(40, 30)), GRect(5, 5, 105, 85));
    EXPECT_EQ(host->GetActiveFrame(), static_cast<ToolFrame*>(frame));
    EXPECT_EQ(host->GetActivePicture(), frame->GetPicture());
    host->ShowStatus(ToolMode::FormatPoint(GPoint(3, 4)));
    ASSERT_NE(f.StatusBar->GetStatusBar(), nullptr);
    EXPECT_EQ(std::string(f.StatusBar->GetStatusBar()->SimpleText().c_str()), "  (3,4)");
    host->OnToolBrushChanged();
    host->RelayoutToolParams();
}

} // namespace
