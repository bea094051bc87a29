// The main window's shortcuts from its docked panes: with the keyboard in a field of the brush
// window, Ctrl+N opens the new-picture dialog as it does from the workspace, and the field keeps
// its text.
#include "tests/app/MainFormTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/NewDialog.h"
#include "app/ProgramWiring.h"
#include "kit/SkinSrv.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "tools/Brush.h"
#include "tools/BrushDialog.h"
#include "tools/ToolModeSrv.h"

namespace {

// The fixture builds on the main form fixture but lends it the program's own effect and loader
// factories, and takes frames, form and wiring down before the base does. The test wires the
// program, creates and shows the main window, and gives the brush tool a small brush so that the
// brush window has a field to focus. One lambda then sends the same keystroke to two focus targets
// and reports which window class became active in the modal loop, so the main window's result
// serves as the yardstick for the field's.
class DockedPaneShortCutsTest : public MainFormTest {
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

} // namespace

TEST_F(DockedPaneShortCutsTest, CtrlNFromTheBrushWindowsFieldOpensTheNewPictureDialog)
{
    WireProgram(core());
    SetSkinSrv(&ProgramSkins());
    SetMainFormsFactories(ProgramFormsFactories());
    ASSERT_TRUE(CreateMainForms());
    TMainForm* made = GetMainWindow();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->AfterCreate());
    made->Show();
    PumpMessages();
    ASSERT_TRUE(core().SetToolMode(ToolPaintBrush, false));
    LW::BrushParams params;
    params.size = 12;
    params.tipSide = 12;
    params.maskSide = 4;
    params.step = 10;
    // One byte per mask cell: maskSide 4 gives 4 x 4 = 16 entries, all 200.
    const std::vector<std::uint8_t> mask(16, 200);
    core().SetCurrentToolBrush(new LW::Brush(params, mask.data(), GString("Docked")));
    made->ToggleBrushWindow();
    ASSERT_NE(core().brushDialog, nullptr);
    TEdit* field = nullptr;
    // Takes the first parameter whose edit is both showing and enabled, since the keyboard focus
    // needs such a control.
    for (const TBrushDialog::Param& p : core().brushDialog->GetParams())
        if (p.edit && p.edit->Showing() && p.edit->Enabled()) {
            field = p.edit;
            break;
        }
    ASSERT_NE(field, nullptr) << "no field of the brush window shows";
    const std::string before = field->Text().c_str();

    // Ctrl+N with the keyboard in the window: the class of the window that opened (empty: none).
    const auto ctrlN = [](HWND focus) {
        std::string opened;
        ::SetFocus(focus);
        PumpMessages();
        // Runs only while a modal loop idles, so without a dialog the string stays empty.
        // Returning false lets that loop end, which closes the dialog without an answer.
        const auto previous = lwplatform::test::SetModalIdleHook([&opened] {
            if (TWinControl* active = TWinControl::FindControl(GetActiveWindow()))
                opened = active->ClassName().c_str();
            return false;
        });
        lwplatform::InjectKey(VK_CONTROL, true);
        lwplatform::InjectKeyPress('N');
        lwplatform::InjectKey(VK_CONTROL, false);
        PumpMessages();
        // The hook holds a reference to the local string, so it must be replaced before the lambda
        // returns.
        lwplatform::test::SetModalIdleHook(previous);
        return opened;
    };
    EXPECT_EQ(ctrlN(made->Handle()), "TNewDialog") << "from the main window itself";
    EXPECT_EQ(ctrlN(field->Handle()), "TNewDialog") << "from the brush window's field";
    EXPECT_EQ(std::string(field->Text().c_str()), before) << "the key went into the field";
    DestroyMainForms();
}
