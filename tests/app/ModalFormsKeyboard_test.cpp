// The program's modal forms and the keyboard: each opens with the keyboard on one of its controls
// (its first in tab order, never the form itself, where the first keys would be lost), Escape
// closes it, and it has its own help page.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/HelpTopics.h"
#include "app/NewDialog.h"
#include "app/PageSizeDialog.h"
#include "app/PrefsDialog.h"
#include "app/RotateDialog.h"
#include "app/ShadowDialog.h"
#include "app/SizeDialog.h"
#include "browser/BatchAction.h"
#include "browser/BatchParamsDialog.h"
#include "browser/BatchRenaming.h"
#include "browser/ImageSelector.h"
#include "controls/DescriptionDialog.h"
#include "effectpanels/VignetteDialog.h"
#include "kit/SkinSrv.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/app/ShellWindowTestSupport.h"

namespace {

struct KeyboardForm {
    const char* name;
    std::function<TForm*()> make;
    // The form has no help page of its own (the reason), else null.
    const char* noHelpPage = nullptr;
};

class ModalFormsKeyboardTest : public ShellWindowTest {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        SetSkinSrv(&ProgramSkins());
        CatchMessages();
    }
    void TearDown() override
    {
        SetSkinSrv(nullptr);
        ShellWindowTest::TearDown();
    }
};

} // namespace

TEST_F(ModalFormsKeyboardTest, EveryModalFormOpensWithTheKeyboardOnAControlAndEscapeClosesIt)
{
    const std::string folder = m_folder.c_str();
    BatchAction scale = BatchAction::Resize();
    const KeyboardForm forms[] = {
        {"Instellingen", [] { return new TPrefsDialog(nullptr); }},
        {"Schalen", [] { return new TSizeDialog(nullptr); }},
        {"Vrij roteren", [] { return new TRotateDialog(nullptr); }},
        {"Nieuw", [] { return new TNewDialog(nullptr); }},
        {"Paginaformaat", [] { return new TPageSizeDialog(nullptr); }},
        {"Schaduw", [] { return new TShadowDialog(nullptr); }},
        {"Vignet", [] { return new TVignetteDialog(nullptr); }},
        {"Beschrijven", [] { return new TDescriptionDialog(nullptr); }},
        {"Hernoemen", [] { return new TBatchrenaming(nullptr); }},
        {"Afbeeldingen selecteren", [folder] { return new TImageSelector(nullptr, folder, {}); }},
        {"Schalen in een batchtaak",
         [&scale] {
             auto* dialog = new TBatchParamsDialog(nullptr);
             dialog->SetRecord(&scale);
             return dialog;
         }},
    };
    std::string report;
    for (const KeyboardForm& entry : forms) {
        SCOPED_TRACE(entry.name);
        std::unique_ptr<TForm> form(entry.make());
        HWND focusAtOpen = nullptr;
        int idles = 0;
        bool escapeIgnored = false;
        const auto previous = lwplatform::test::SetModalIdleHook([&] {
            if (++idles == 1) {
                focusAtOpen = GetFocus();
                lwplatform::InjectKeyPress(VK_ESCAPE);
                return true;
            }
            escapeIgnored = true;
            return false;
        });
        form->ShowModal();
        lwplatform::test::SetModalIdleHook(previous);
        PumpMessages();
        const HWND window = form->HandleAllocated() ? form->Handle() : nullptr;
        if (!focusAtOpen || focusAtOpen == window || !IsChild(window, focusAtOpen))
            report += std::string("\n  ") + entry.name + ": opens with the keyboard on no control";
        if (escapeIgnored)
            report += std::string("\n  ") + entry.name + ": Escape does not close it";
        char className[128] = {};
        if (window)
            GetClassNameA(window, className, sizeof className);
        if (!entry.noHelpPage && LW::HelpPageOfWindow(className, "").empty())
            report += std::string("\n  ") + entry.name + ": no help page for " + className;
        form.reset();
        PumpMessages();
    }
    EXPECT_TRUE(report.empty()) << report;
}
