// Help in the built program, with a picture open: Help > Help topics and F1 in the main window open
// the help viewer, a window of the program titled with the page it shows, on the contents
// ("Hulponderwerpen"); F1 in a dialog ("Nieuwe afbeelding", the preferences, the browser's picture
// selector) opens that dialog's own page beside the dialog, not over it. The title is read from the window on the
// screen, the page's text on white from the screen. The pages are the ones the build put into the
// program folder; nothing was registered by hand.
#include <gtest/gtest.h>

#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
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

// The contents' title: the page Help > Help topics and F1 in the main window open.
constexpr const char* kHelpContentsTitle = "Hulponderwerpen";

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
        Start();
    }
    // Starts the program (again) with a picture, as a user works, and waits for its main window,
    // without help showing.
    void Start()
    {
        program.reset();
        program = std::make_unique<ProgramHarness>(std::vector<std::string>{"picture.png"}, [](ProgramHarness& p) {
            ASSERT_TRUE(EndToEndPicture().save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
        });
        ASSERT_TRUE(program->Started()) << program->StartError();
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
        const std::vector<XWindowInfo> windows = program->ProgramWindows();
        ASSERT_FALSE(windows.empty());
        m_main = windows.front().id;
        for (const XWindowInfo& w : windows)
            if (w.frame.width() > windows.front().frame.width())
                m_main = w.id;
        for (const XWindowInfo& w : windows)
            ASSERT_NE(w.name, kHelpContentsTitle) << "help shows at the start";
    }
    // The help viewer once it shows the page titled `title`: a window of the program of that title
    // that is neither the main window nor `except` (a dialog of the same title).
    std::optional<XWindowInfo> HelpViewer(const std::string& title, unsigned long except = 0)
    {
        std::optional<XWindowInfo> viewer;
        PollUntil(
            [&] {
                for (const XWindowInfo& w : program->ProgramWindows())
                    if (w.name == title && w.id != m_main && w.id != except)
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

TEST_F(HelpEndToEnd, HelpTopicsOpensTheViewerOnTheContents)
{
    ChooseMenuEntry(*program, ReadMenuTable(), "HelpMI", "Hilfethemen1");
    const std::optional<XWindowInfo> viewer = HelpViewer(kHelpContentsTitle);
    ASSERT_TRUE(viewer) << "no help window titled \"" << kHelpContentsTitle
                        << "\"; the program's windows: " << WindowNamesOfHelp(*program) << program->Log();
    ExpectPageShown(*viewer, "help_viewer_program.png");
    EXPECT_TRUE(program->Running()) << program->Log();
}

TEST_F(HelpEndToEnd, F1InTheMainWindowOpensTheViewerOnTheContents)
{
    ASSERT_TRUE(program->X().Key("F1"));
    const std::optional<XWindowInfo> viewer = HelpViewer(kHelpContentsTitle);
    ASSERT_TRUE(viewer) << "F1 opened no help titled \"" << kHelpContentsTitle
                        << "\"; the program's windows: " << WindowNamesOfHelp(*program);
    ExpectPageShown(*viewer, "help_viewer_f1_program.png");
    EXPECT_TRUE(program->Running()) << program->Log();
}

// F1 in three dialogs, each in a program of its own: each opens the dialog's own page (its title on
// the viewer's window), beside the dialog.
TEST_F(HelpEndToEnd, F1InADialogOpensItsOwnPageBesideTheDialog)
{
    const std::vector<TableMenu> table = ReadMenuTable();
    const struct {
        const char* entry;        // of the File menu
        const char* dialogTitle;  // what the dialog's title holds
        const char* pageTitle;    // the title of the dialog's page
        const char* screenshot;
    } dialogs[] = {
        {"FileNewItem", "Nieuwe afbeelding", "Nieuwe afbeelding", "help_f1_new_picture.png"},
        {"PrefsItem", "Instellingen", "Instellingen", "help_f1_preferences.png"},
        // File > Search opens the browser with its picture selector on top.
        {"SearchImageMI", "Afbeeldingen selecteren", "Afbeeldingen selecteren", "help_f1_picture_selector.png"},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.entry);
        if (&d != &dialogs[0])
            Start();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const std::vector<unsigned long> before = ProgramWindowIds(*program);
        ChooseMenuEntry(*program, table, "FileMI", d.entry);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        WindowMatch match;
        match.titleContains = d.dialogTitle;
        match.except = before;
        const WindowWait dialog = program->WaitForWindow(match);
        ASSERT_TRUE(dialog) << dialog.report << program->Log();
        ASSERT_TRUE(program->WaitForProgramAnswer("the dialog shown")) << WindowNamesOfHelp(*program);

        ASSERT_TRUE(program->X().Key("F1"));
        const std::optional<XWindowInfo> viewer = HelpViewer(d.pageTitle, dialog.window->id);
        ASSERT_TRUE(viewer) << "F1 in the dialog opened no help titled \"" << d.pageTitle
                            << "\"; the program's windows: " << WindowNamesOfHelp(*program);
        ExpectPageShown(*viewer, d.screenshot);
        // Beside the dialog: the dialog stays in view.
        XWindowInfo shownDialog = *dialog.window;
        for (const XWindowInfo& w : program->ProgramWindows())
            if (w.id == shownDialog.id)
                shownDialog = w;
        EXPECT_FALSE(viewer->frame.intersects(shownDialog.frame))
            << "the help covers the dialog: help " << DescribeWindow(*viewer) << ", dialog "
            << DescribeWindow(shownDialog);

        EXPECT_TRUE(program->Running()) << program->Log();
    }
}

} // namespace
