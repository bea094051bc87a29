// The brush window and the gradient chooser in the wired program: the start-up makes the brush
// window, the main window's brush host embeds it and its teardown clears the core's pointer; the
// effects' gradient pick runs the chooser; the editor's OK replaces the program's library with the
// settings re-pointed, and a gradient fill made before stays right through undo and redo.
#include "tests/app/MainFormTestSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ProgramWiring.h"
#include "document/Effect.h"
#include "document/EffectHost.h"
#include "document/Gradient.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "kit/GcButton.h"
#include "kit/GcForm.h"
#include "kit/GcGradientPicker.h"
#include "kit/SkinSrv.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/win32/WinControls.h"
#include "tests/support/IdleScript.h"
#include "tools/Brush.h"
#include "tools/BrushDialog.h"
#include "tools/GradientDialog.h"
#include "tools/Gradients.h"
#include "tools/ToolModeSrv.h"

namespace {

class BrushGradientWindowsTest : public MainFormTest {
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
    // Three gradients in the program folder, read by the wiring: "A", "B" and "C", black to
    // white, red to blue, green to black.
    void WriteThreeGradients()
    {
        std::filesystem::create_directories(m_host + "/gradients");
        const std::pair<const char*, std::pair<std::uint32_t, std::uint32_t>> files[] = {
            {"A", {0x000000u, 0xFFFFFFu}}, {"B", {0x0000FFu, 0xFF0000u}}, {"C", {0x00FF00u, 0x000000u}}};
        for (const auto& [name, colours] : files) {
            std::string bytes = "VMGD";
            const auto put = [&bytes](std::uint32_t v) {
                for (int k = 0; k < 4; ++k)
                    bytes += static_cast<char>((v >> (8 * k)) & 0xFF);
            };
            put(2);
            put(0x8000u << 16);
            put(colours.first);
            put(0);
            put(0x8000u << 16 | 0xFFFF);
            put(colours.second);
            put(0);
            std::ofstream(m_host + "/gradients/" + name + ".vmg", std::ios::binary) << bytes;
        }
    }
    // The active window as a form of the given class.
    template <class T>
    static T* Active()
    {
        return dynamic_cast<T*>(TWinControl::FindControl(GetActiveWindow()));
    }
};

TEST_F(BrushGradientWindowsTest, TheBrushWindowIsMadeInTheBrushHostWhenFirstShownAndTheTeardownClearsIt)
{
    WireProgram(core());
    SetSkinSrv(&ProgramSkins());
    SetMainFormsFactories(ProgramFormsFactories());
    ASSERT_TRUE(CreateMainForms());
    TMainForm* made = GetMainWindow();
    ASSERT_NE(made, nullptr);
    // The start makes no brush window: the host stands empty and hidden until the user asks.
    EXPECT_EQ(core().brushDialog, nullptr);
    ASSERT_TRUE(made->AfterCreate());
    ASSERT_NE(made->BrushHost, nullptr);
    EXPECT_EQ(core().brushDialog, nullptr);
    EXPECT_EQ(made->BrushHost->GetForm(), nullptr);
    EXPECT_FALSE(made->BrushHost->IsVisible());
    made->ToggleBrushWindow();
    EXPECT_TRUE(made->BrushHost->IsVisible());
    ASSERT_NE(core().brushDialog, nullptr);
    EXPECT_EQ(made->BrushHost->GetForm(), core().brushDialog);
    // Shown inside the main window, not as a window of its own (one made before the embedding
    // stood at the screen's top left, over the menu bar).
    const HWND brushWindow = core().brushDialog->Handle();
    EXPECT_TRUE(IsChild(made->Handle(), brushWindow));
    EXPECT_EQ(GetAncestor(brushWindow, GA_ROOT), made->Handle());
    EXPECT_NE(GetWindowLongA(brushWindow, GWL_STYLE) & WS_VISIBLE, 0);
    // Hidden and shown again, it is the same window.
    TBrushDialog* const first = core().brushDialog;
    made->ToggleBrushWindow();
    EXPECT_FALSE(made->BrushHost->IsVisible());
    made->ToggleBrushWindow();
    EXPECT_TRUE(made->BrushHost->IsVisible());
    EXPECT_EQ(core().brushDialog, first);
    EXPECT_EQ(made->BrushHost->GetForm(), first);
    EXPECT_EQ(first->Handle(), brushWindow);
    // Its track bars still draw no selection band.
    for (const TBrushDialog::Range& range : core().brushDialog->GetRanges())
        EXPECT_EQ(GetWindowLongA(range.bar->Handle(), GWL_STYLE) & TBS_ENABLESELRANGE, 0);
    // No tool of the program has a brush yet: the window shows its notice.
    EXPECT_TRUE(core().brushDialog->NoOptions->Visible());
    DestroyMainForms();
    EXPECT_EQ(core().brushDialog, nullptr);
}

TEST_F(BrushGradientWindowsTest, ABrushWindowMadeAfterAToolChangeShowsTheCurrentToolsBrush)
{
    WireProgram(core());
    SetSkinSrv(&ProgramSkins());
    SetMainFormsFactories(ProgramFormsFactories());
    ASSERT_TRUE(CreateMainForms());
    TMainForm* made = GetMainWindow();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->AfterCreate());
    // The paint brush becomes the tool, with a brush, while no brush window exists; the window
    // made afterwards shows that brush and no notice, as one made at the start would.
    ASSERT_TRUE(core().SetToolMode(ToolPaintBrush, false));
    LW::BrushParams params;
    params.size = 12;
    params.tipSide = 12;
    params.maskSide = 4;
    params.step = 10;
    const std::vector<std::uint8_t> mask(16, 200);
    core().SetCurrentToolBrush(new LW::Brush(params, mask.data(), GString("Late")));
    EXPECT_EQ(core().brushDialog, nullptr);
    const ToolMode* current = core().GetToolModeSrv()->GetCurrent();
    ASSERT_NE(current, nullptr);
    ASSERT_NE(current->GetBrush(), nullptr);
    made->ToggleBrushWindow();
    ASSERT_NE(core().brushDialog, nullptr);
    EXPECT_EQ(static_cast<LW::BrushBase*>(core().brushDialog->GetBrush()), current->GetBrush());
    EXPECT_FALSE(core().brushDialog->NoOptions->Visible());
    // A later tool without a brush reaches the window made late too.
    ASSERT_TRUE(core().SetToolMode(ToolZoom, false));
    EXPECT_TRUE(core().brushDialog->NoOptions->Visible());
    DestroyMainForms();
    EXPECT_EQ(core().brushDialog, nullptr);
}

TEST_F(BrushGradientWindowsTest, AnEffectsGradientPickAnswersTheChosenRowOnOkAndNoneOnCancel)
{
    WriteThreeGradients();
    WireProgram(core());
    SetSkinSrv(&ProgramSkins());
    ASSERT_NE(Config.gradients, nullptr);
    ASSERT_EQ(Config.gradients->GetCount(), 3);
    Config.currentGradient = Config.gradients->GetGradient(0);
    {
        lwtest::IdleScript script;
        script.Then([] {
            auto* chooser = Active<TGradientDialog>();
            ASSERT_NE(chooser, nullptr);
            chooser->GradientGrid->SetRow(chooser->GradientGrid->RowCount() - 1);
            chooser->GetOkButton()->PushDown();
        });
        EXPECT_EQ(LW::HostPickGradient(), Config.gradients->GetGradient(Config.gradients->GetCount() - 1));
    }
    {
        lwtest::IdleScript script;
        script.Then([] {
            auto* chooser = Active<TGradientDialog>();
            ASSERT_NE(chooser, nullptr);
            chooser->GetCancelButton()->PushDown();
        });
        EXPECT_EQ(LW::HostPickGradient(), nullptr);
    }
}

TEST_F(BrushGradientWindowsTest, TheGradientPickersServicesRunTheChooserAndTakeItsChoice)
{
    WriteThreeGradients();
    WireProgram(core());
    SetSkinSrv(&ProgramSkins());
    GradientPickerServices* services = SetGradientPickerServices(nullptr);
    SetGradientPickerServices(services);
    ASSERT_NE(services, nullptr);
    ASSERT_EQ(Config.gradients->GetCount(), 3);
    Config.currentGradient = Config.gradients->GetGradient(0);
    lwtest::IdleScript script;
    script.Then([] {
        auto* chooser = Active<TGradientDialog>();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->GradientGrid->Row(), 1) << "the current gradient's row";
        chooser->GradientGrid->SetRow(chooser->GradientGrid->RowCount() - 1);
        chooser->GetOkButton()->PushDown();
    });
    const GradientBase* chosen = nullptr;
    EXPECT_EQ(services->RunGradientDialog(chosen), 1);
    EXPECT_EQ(chosen, Config.gradients->GetGradient(Config.gradients->GetCount() - 1));
}

TEST_F(BrushGradientWindowsTest, TheEditorsOkReplacesTheLibraryAndAFillMadeBeforeSurvivesUndoAndRedo)
{
    WriteThreeGradients();
    WireProgram(core());
    SetSkinSrv(&ProgramSkins());
    ASSERT_NE(Config.gradients, nullptr);
    const Gradients* before = Config.gradients;
    const int count = before->GetCount();
    ASSERT_EQ(count, 3);
    Config.currentGradient = before->GetGradient(count - 1);

    LW::Picture picture(GSize(40, 12));
    ASSERT_TRUE(picture.PushDefaultModalSession());
    GradientFillSettings settings;
    ASSERT_TRUE(picture.FillGradient(0, EffectIdPaint, 0, GPoint(0, 0), GPoint(39, 0), Config.currentGradient, settings));
    PixMapARGB32& map = *picture.GetBackground()->GetPixMap();
    const std::vector<std::uint32_t> filled(map.GetBits(), map.GetBits() + 40 * 12);

    // The chooser's edit button, the editor's OK without a change, the chooser's OK.
    lwtest::IdleScript script;
    script.Then([] {
        auto* chooser = Active<TGradientDialog>();
        ASSERT_NE(chooser, nullptr);
        chooser->EditClick();
    });
    script.Then([] {
        auto* editor = Active<TGradientEditor>();
        ASSERT_NE(editor, nullptr);
        editor->GetOkButton()->PushDown();
    });
    script.Then([] {
        auto* chooser = Active<TGradientDialog>();
        ASSERT_NE(chooser, nullptr);
        chooser->GetOkButton()->PushDown();
    });
    const GradientBase* chosen = LW::HostPickGradient();
    EXPECT_EQ(script.Left(), 0u);
    ASSERT_NE(Config.gradients, nullptr);
    EXPECT_NE(Config.gradients, before) << "replaced";
    EXPECT_EQ(Config.gradients->GetCount(), count);
    EXPECT_EQ(Config.gradients->IndexOf(Config.currentGradient), count - 1) << "re-pointed into the new library";
    EXPECT_EQ(chosen, Config.currentGradient);

    ASSERT_TRUE(picture.Undo());
    ASSERT_TRUE(picture.Redo());
    EXPECT_EQ(std::vector<std::uint32_t>(map.GetBits(), map.GetBits() + 40 * 12), filled);
}

} // namespace
