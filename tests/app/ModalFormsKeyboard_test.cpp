// The program's modal forms and the keyboard: each opens with the keyboard on one of its controls
// (its first in tab order, never the form itself, where the first keys would be lost), Escape
// closes it, and it has its own help page.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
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
};

// The part of a help page a place ("page.htm#anchor") opens: from the anchor to the next anchor of
// the page, or the whole page; empty when the page cannot be read.
std::string HelpPlaceText(const std::string& place)
{
    const std::size_t hash = place.find('#');
    const std::filesystem::path file =
        std::filesystem::path(__FILE__).parent_path() / "../../resources/help/vm" / place.substr(0, hash);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string page = text.str();
    if (hash == std::string::npos)
        return page;
    const std::size_t from = page.find("<a name=\"" + place.substr(hash + 1) + "\"");
    if (from == std::string::npos)
        return std::string();
    const std::size_t to = page.find("<a name=", from + 1);
    return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// A window's caption as its help page names it: without dots at its end.
std::string CaptionInHelp(HWND window)
{
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    std::string caption = title;
    while (!caption.empty() && (caption.back() == '.' || caption.back() == ' '))
        caption.pop_back();
    return caption;
}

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
        // The window's own page: the place its row opens speaks of the window by its caption.
        const std::string place = LW::HelpPageOfWindow(className, "");
        const std::string caption = window ? CaptionInHelp(window) : std::string();
        if (place.empty())
            report += std::string("\n  ") + entry.name + ": no help page for " + className;
        else if (caption.empty() || HelpPlaceText(place).find(caption) == std::string::npos)
            report += std::string("\n  ") + entry.name + ": " + place + " does not speak of \"" + caption + "\"";
        form.reset();
        PumpMessages();
    }
    EXPECT_TRUE(report.empty()) << report;
}
