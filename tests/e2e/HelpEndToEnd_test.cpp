// Help in the built program: Help > Help topics, F1 in the main window and F1 in a dialog (File >
// New) open the help viewer, a window of the program that shows the help's start page (its text
// on white). The pages are the ones the build put into the program
// folder; nothing was registered by hand.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// The help viewer is the only window of the program this wide that is not the main window (its
// title, "Lumidarwell – Hilfe", is drawn on its caption; the X window name does not carry it
// whole).
constexpr int kHelpViewerWidth = 700;

bool IsHelpViewerWindow(const XWindowInfo& window, unsigned long mainWindow)
{
    return window.id != mainWindow && window.frame.width() >= kHelpViewerWidth &&
           window.frame.width() < 1000 && window.frame.height() >= 500;
}

std::string WindowNamesOfHelp(ProgramHarness& program)
{
    std::string names;
    for (const XWindowInfo& w : program.ProgramWindows())
        names += "\"" + w.name + "\" " + std::to_string(w.frame.width()) + "x" + std::to_string(w.frame.height()) + "+" +
                 std::to_string(w.frame.x()) + "+" + std::to_string(w.frame.y()) + " ";
    return names;
}

class HelpEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        program = std::make_unique<ProgramHarness>();
        ASSERT_TRUE(program->Started()) << program->StartError();
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
        const std::vector<XWindowInfo> windows = program->ProgramWindows();
        ASSERT_FALSE(windows.empty());
        m_main = windows.front().id;
        for (const XWindowInfo& w : windows)
            if (w.frame.width() > windows.front().frame.width())
                m_main = w.id;
        for (const XWindowInfo& w : windows)
            ASSERT_FALSE(IsHelpViewerWindow(w, m_main)) << "help shows at the start";
    }
    // The help viewer once it shows.
    std::optional<XWindowInfo> HelpViewer()
    {
        std::optional<XWindowInfo> viewer;
        PollUntil(
            [&] {
                for (const XWindowInfo& w : program->ProgramWindows())
                    if (IsHelpViewerWindow(w, m_main))
                        viewer = w;
                return viewer.has_value();
            },
            10s);
        if (!viewer)
            SaveScreenshot(program->X().Grab(), "help_viewer_missing_program.png");
        return viewer;
    }
    // The viewer shows the page: mostly white, with dark text, below its caption. Waited for: the
    // window is mapped before it has drawn.
    void ExpectPageShown(const XWindowInfo& found, const char* screenshot)
    {
        QImage shown;
        int white = 0;
        int dark = 0;
        const auto look = [&] {
            XWindowInfo viewer = found;
            for (const XWindowInfo& w : program->ProgramWindows())
                if (w.id == found.id)
                    viewer = w;
            shown = program->X().Grab(viewer.frame.adjusted(8, 40, -8, -8));
            white = 0;
            dark = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const int grey = qGray(shown.pixel(x, y));
                    white += grey > 245;
                    dark += grey < 100;
                }
            return white > shown.width() * shown.height() / 2 && dark > 200;
        };
        const bool seen = PollUntil(look, 10s);
        SaveScreenshot(shown, screenshot);
        EXPECT_TRUE(seen) << "the viewer shows no page: " << white << " white and " << dark << " dark pixels of "
                          << shown.width() * shown.height() << "; the program's windows: " << WindowNamesOfHelp(*program);
        if (!seen)
            SaveScreenshot(program->X().Grab(), "help_viewer_screen_program.png");
    }

    std::unique_ptr<ProgramHarness> program;
    unsigned long m_main = 0;
};

TEST_F(HelpEndToEnd, HelpTopicsOpensTheViewerOnTheStartPage)
{
    ChooseMenuEntry(*program, ReadMenuTable(), "HelpMI", "Hilfethemen1");
    const std::optional<XWindowInfo> viewer = HelpViewer();
    ASSERT_TRUE(viewer) << "no help window; the program's windows: " << WindowNamesOfHelp(*program) << program->Log();
    ExpectPageShown(*viewer, "help_viewer_program.png");
    EXPECT_TRUE(program->Running()) << program->Log();
}

TEST_F(HelpEndToEnd, F1InTheMainWindowOpensTheViewer)
{
    ASSERT_TRUE(program->X().Key("F1"));
    const std::optional<XWindowInfo> viewer = HelpViewer();
    ASSERT_TRUE(viewer) << "F1 opened no help; the program's windows: " << WindowNamesOfHelp(*program);
    ExpectPageShown(*viewer, "help_viewer_f1_program.png");
    EXPECT_TRUE(program->Running()) << program->Log();
}

TEST_F(HelpEndToEnd, F1InADialogOpensTheViewer)
{
    const std::size_t windows = program->ProgramWindows().size();
    ChooseMenuEntry(*program, ReadMenuTable(), "FileMI", "FileNewItem");
    ASSERT_TRUE(NewestWindowOnceShown(*program, windows + 1)) << "File > New showed no dialog";
    ASSERT_TRUE(program->X().Key("F1"));
    const std::optional<XWindowInfo> viewer = HelpViewer();
    ASSERT_TRUE(viewer) << "F1 in the dialog opened no help; the program's windows: " << WindowNamesOfHelp(*program);
    ExpectPageShown(*viewer, "help_viewer_dialog_program.png");
    EXPECT_TRUE(program->Running()) << program->Log();
}

} // namespace
