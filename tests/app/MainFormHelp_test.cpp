// F1 in the program's windows: a dialog opens its own page of the help beside it (a window of the
// class library by its class, a dialog of the window system by its title), a window without a page
// the start page beside it, and F1 in the main window itself is Help > Help topics, the start page.
#include "tests/app/MainFormTestSupport.h"

#include "platform/com/HtmlHelp.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinRegistry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A window procedure for the test's dialogs: the window system's own handling, which passes F1's
// help request on to the owner.
LRESULT CALLBACK MainFormHelpDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class MainFormHelpTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // The help control's registration, as installed.
        lwplatform::test::ResetRegistry();
        lwplatform::test::SetHelpFolderHost(
            (std::filesystem::path(__FILE__).parent_path() / "../../resources/help").lexically_normal().string());
        lwplatform::test::SetHelpPageHook([this](const lwplatform::HelpPageRequest& r) {
            pages.push_back(r);
            return true;
        });
    }
    void TearDown() override
    {
        lwplatform::test::SetHelpPageHook({});
        lwplatform::test::SetHelpFolderHost("");
        MainFormTest::TearDown();
    }
    // F1 pressed with the keyboard on `focus`; the one page asked for then.
    lwplatform::HelpPageRequest PressF1(HWND focus)
    {
        pages.clear();
        ::SetFocus(focus);
        PumpMessages();
        lwplatform::InjectKeyPress(VK_F1);
        PumpMessages();
        EXPECT_EQ(pages.size(), 1u) << "pages asked for by one F1";
        return pages.empty() ? lwplatform::HelpPageRequest() : pages.back();
    }

    std::vector<lwplatform::HelpPageRequest> pages;
};

TEST_F(MainFormHelpTest, F1InADialogOpensItsPageBesideIt)
{
    TMainForm& f = BuildShown();
    const struct {
        const char* windowClass; // the dialog's window class
        const char* title;
        const char* topic;       // what follows the help file in the target; empty for the start page
    } cases[] = {
        // Classes of the class library's forms, as a second class of the name is registered.
        {"TShadowDialog.helptest", "Schaduw toepassen", "::/schaduw.htm"},
        {"TBatchParamsDialog.helptest", "Parameters", "::/batch.htm#parameters"},
        // A dialog of the window system by its title.
        {"#32770", "Masker openen", "::/selectie.htm#masker"},
        // Windows the help has no page for: the start page, still beside them.
        {"THelpTestUnknownDialog", "Onbekend", ""},
        {"#32770", "Lettertype", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.windowClass) + " " + c.title);
        if (std::string(c.windowClass) != "#32770") {
            WNDCLASSA existing{};
            if (!GetClassInfoA(nullptr, c.windowClass, &existing)) {
                WNDCLASSA wc{};
                wc.lpfnWndProc = MainFormHelpDialogProc;
                wc.lpszClassName = c.windowClass;
                ASSERT_TRUE(RegisterClassA(&wc));
            }
        }
        HWND dialog = CreateWindowExA(0, c.windowClass, c.title, WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 300, 200,
                                      f.Handle(), nullptr, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        HWND field = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 100, 20, dialog,
                                     nullptr, nullptr, nullptr);
        ASSERT_NE(field, nullptr);
        const lwplatform::HelpPageRequest asked = PressF1(field);
        EXPECT_TRUE(asked.target.ends_with(std::string("vm.chm") + c.topic)) << asked.target;
        EXPECT_EQ(asked.beside, dialog) << "the help stands beside the window F1 was pressed in";
        EXPECT_EQ(asked.owner, f.Handle()) << "the help is the main window's, which outlives the dialog";
        DestroyWindow(dialog);
    }
}

// A dialog without a page of its own (the window system's font or print set-up dialog) over a window
// that has one: that window's page, standing beside the dialog F1 was pressed in, not beside (and so
// over) the window the page is about.
TEST_F(MainFormHelpTest, F1InADialogWithoutAPageOpensItsOwnersPageBesideTheDialog)
{
    TMainForm& f = BuildShown();
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, "TLayoutPrint.helptest", &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = MainFormHelpDialogProc;
        wc.lpszClassName = "TLayoutPrint.helptest";
        ASSERT_TRUE(RegisterClassA(&wc));
    }
    HWND layout = CreateWindowExA(0, "TLayoutPrint.helptest", "Afdrukvoorbeeld", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                  50, 50, 600, 400, f.Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(layout, nullptr);
    for (const char* title : {"Lettertype", "Afdrukinstelling"}) {
        SCOPED_TRACE(title);
        HWND dialog = CreateWindowExA(0, "#32770", title, WS_POPUP | WS_CAPTION | WS_VISIBLE, 150, 150, 300, 200,
                                      layout, nullptr, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        HWND field = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 100, 20, dialog,
                                     nullptr, nullptr, nullptr);
        const lwplatform::HelpPageRequest asked = PressF1(field);
        EXPECT_TRUE(asked.target.ends_with("vm.chm::/afdrukken.htm")) << asked.target;
        EXPECT_EQ(asked.beside, dialog);
        DestroyWindow(dialog);
    }
    DestroyWindow(layout);
}

TEST_F(MainFormHelpTest, F1InTheMainWindowIsHelpTopics)
{
    TMainForm& f = BuildShown();
    const lwplatform::HelpPageRequest asked = PressF1(f.Handle());
    EXPECT_TRUE(asked.target.ends_with("vm.chm")) << asked.target;
    EXPECT_TRUE(asked.hostPage.ends_with("/vm/index.htm")) << asked.hostPage;
    EXPECT_EQ(asked.owner, f.Handle());
    EXPECT_EQ(asked.beside, f.Handle());
}

} // namespace
