// F1 in windows of the built program that have a page of their own, each in a program of its own
// with a picture open: the help viewer shows the window's page (its title on the viewer's window),
// beside the window and not over it; closing the viewer (Alt+F4) gives the keyboard back to the
// window help was asked from. The windows: the panorama dialog, and the open dialog with its file
// list holding the keyboard.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

class HelpInWindowsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb"); }
    void Start()
    {
        program = std::make_unique<ProgramHarness>(std::vector<std::string>{"picture.png"}, [](ProgramHarness& p) {
            ASSERT_TRUE(EndToEndPicture().save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
        });
        ASSERT_TRUE(program->Started()) << program->StartError();
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
    }
    // The window of the program `id` as it is shown now.
    XWindowInfo Now(const XWindowInfo& window)
    {
        for (const XWindowInfo& w : program->ProgramWindows())
            if (w.id == window.id)
                return w;
        return window;
    }

    std::unique_ptr<ProgramHarness> program;
};

TEST_F(HelpInWindowsEndToEnd, F1OpensTheWindowsPageBesideItAndClosingTheHelpGivesTheKeyboardBack)
{
    const std::vector<TableMenu> table = ReadMenuTable();
    ASSERT_FALSE(table.empty());
    const struct {
        const char* entry;       // of the File menu
        const char* windowTitle; // what the window's title holds
        const char* keys;        // pressed in the window before F1, to put the keyboard where asked
        const char* pageTitle;   // the title of the window's page
    } windows[] = {
        {"PicMergeItem", "Panorama", "", "Panorama-afbeeldingen maken"},
        // Shift+Tab from the name field: the file list has the keyboard.
        {"FileOpenItem", "Openen", "shift+Tab", "Afbeeldingen openen"},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.entry);
        Start();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const std::vector<unsigned long> before = ProgramWindowIds(*program);
        ChooseMenuEntry(*program, table, "FileMI", w.entry);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        WindowMatch match;
        match.titleContains = w.windowTitle;
        match.except = before;
        const WindowWait window = program->WaitForWindow(match);
        ASSERT_TRUE(window) << window.report << program->Log();
        ASSERT_TRUE(program->WaitForProgramAnswer("the window shown")) << program->DescribeWindows();
        if (*w.keys) {
            ASSERT_TRUE(program->X().Key(w.keys));
            ASSERT_TRUE(program->WaitForProgramAnswer("the keys taken")) << program->DescribeWindows();
        }

        ASSERT_TRUE(program->X().Key("F1"));
        WindowMatch help;
        help.title = w.pageTitle;
        help.except = ProgramWindowIds(*program);
        const WindowWait viewer = program->WaitForWindow(help);
        ASSERT_TRUE(viewer) << "F1 opened no help titled \"" << w.pageTitle << "\": " << viewer.report;
        ASSERT_TRUE(program->WaitForProgramAnswer("the help shown")) << program->DescribeWindows();
        const XWindowInfo shown = Now(*window.window);
        const XWindowInfo page = Now(*viewer.window);
        SaveScreenshot(program->X().Grab(), std::string("help_in_window_") + w.entry + ".png");
        EXPECT_FALSE(page.frame.intersects(shown.frame))
            << "the help covers the window: help " << DescribeWindow(page) << ", window " << DescribeWindow(shown);

        // Closed, the help gives the keyboard back to the window it was asked from.
        ASSERT_TRUE(program->X().Key("alt+F4"));
        EXPECT_EQ(WaitForWindowClosed(*program, page.id, "the help viewer"), "");
        ASSERT_TRUE(program->WaitForProgramAnswer("the help closed")) << program->DescribeWindows();
        EXPECT_TRUE(PollUntil([&] { return program->X().FocusedWindow() == shown.id; }, std::chrono::seconds(10)))
            << "the keyboard is in window " << program->X().FocusedWindow() << ", not in " << DescribeWindow(shown)
            << "; the program's windows: " << program->DescribeWindows();
        EXPECT_TRUE(program->Running()) << program->Log();
        program.reset();
    }
}

} // namespace
