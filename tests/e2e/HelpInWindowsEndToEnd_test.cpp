// F1 in windows of the built program that have a page of their own, each in a program of its own
// with a picture open: the help viewer shows the window's page (its title on the viewer's window),
// beside the window and not over it; closing the viewer (Alt+F4) gives the keyboard back to the
// window help was asked from. The windows: the panorama dialog, the open dialog with its file list
// holding the keyboard, the print set-up dialog, the PDF printer's save dialog and the scanner's
// own window. And what the main window's page promises: a tool-bar button under the mouse puts its
// longer text into the status bar, and F9 shows the content over the whole window without frame.
#include <gtest/gtest.h>

#include "kit/GButtonPhases.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace lwtest;
using namespace std::chrono_literals;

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

        WindowMatch help;
        help.title = w.pageTitle;
        help.except = ProgramWindowIds(*program);
        ASSERT_TRUE(program->X().Key("F1"));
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

// The status bar's text: the columns of its left part holding dark pixels (text), first to last.
int TextWidthOfStatusBar(const QImage& screen, const QRect& status)
{
    int first = -1;
    int last = -1;
    for (int x = status.left(); x <= status.right(); ++x)
        for (int y = status.top(); y <= status.bottom(); ++y)
            if (qGray(screen.pixel(x, y)) < 80) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

TEST_F(HelpInWindowsEndToEnd, AToolbarButtonUnderTheMousePutsItsLongerTextIntoTheStatusBar)
{
    Start();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const XWindowInfo main = program->ProgramWindows().front();
    // The "New" button ("Nieuw", longer "Nieuwe afbeelding aanmaken"), found by its picture.
    GSkin* skin = ProgramSkins().GetMainTbButtonsSkin();
    GButtonPhases* phases = skin ? skin->GetButtonPhases("New") : nullptr;
    ASSERT_NE(phases, nullptr);
    const GBitmap* bitmap = phases->GetPhase(0);
    ASSERT_TRUE(bitmap && bitmap->GetPixels());
    QImage picture(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            picture.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    std::optional<QPoint> button;
    ASSERT_TRUE(PollUntil(
        [&] { return (button = FindButtonPicture(program->X().Grab(), picture, QRect(0, 40, 600, 60))).has_value(); },
        std::chrono::seconds(10)))
        << "the New button is not on the screen";
    // The status bar: the bottom rows of the main window, its left half.
    const QRect status(main.frame.left() + 4, main.frame.bottom() - 22, main.frame.width() / 2, 18);
    // Over the empty workspace first: no button's text.
    program->X().MoveTo(main.frame.center().x(), main.frame.center().y());
    ASSERT_TRUE(program->WaitForProgramAnswer("the mouse over the workspace"));
    const int before = TextWidthOfStatusBar(program->X().Grab(), status);
    program->X().MoveTo(button->x() + picture.width() / 2, button->y() + picture.height() / 2);
    // "Nieuwe afbeelding aanmaken" is well over 100 pixels wide; "Nieuw" alone is under 50.
    int width = 0;
    const bool shown = PollUntil(
        [&] { return (width = TextWidthOfStatusBar(program->X().Grab(), status)) > 100; }, std::chrono::seconds(10));
    SaveScreenshot(program->X().Grab(), "status_bar_button_hint.png");
    EXPECT_TRUE(shown) << "the status bar's text is " << width << " pixels wide (before: " << before << ")";
    // The mouse back over the workspace: the button's text goes.
    program->X().MoveTo(main.frame.center().x(), main.frame.center().y());
    EXPECT_TRUE(PollUntil([&] { return TextWidthOfStatusBar(program->X().Grab(), status) < 50; }, std::chrono::seconds(10)))
        << "the button's text stays in the status bar";
}

// F9 (the picture over the whole screen: the main window without
// its frame and status bar): the main window's content fills the window from its top left corner to
// its bottom right one, with no rim of what was drawn before (the old frame, a status bar or a
// strip left below the content); F9 again brings the frame back.
TEST_F(HelpInWindowsEndToEnd, FullScreenShowsTheContentOverTheWholeWindowWithoutTheFrame)
{
    program = std::make_unique<ProgramHarness>(std::vector<std::string>{"big.png"}, [](ProgramHarness& p) {
        QImage big(3000, 2400, QImage::Format_RGB32);
        big.fill(qRgb(200, 120, 40));
        ASSERT_TRUE(big.save(QString::fromStdString(p.WorkFolder() + "/big.png")));
    });
    ASSERT_TRUE(program->Started()) << program->StartError();
    ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
    ASSERT_TRUE(program->WaitForProgramAnswer("the picture shown"));
    const XWindowInfo main = program->ProgramWindows().front();
    const QImage before = program->X().Grab(main.frame);
    ASSERT_TRUE(program->X().Key("F9"));
    // The frame's title bar goes: the window's top rows change.
    const ScreenWait changed = program->WaitForScreenChange("the frame gone", before, std::chrono::seconds(10), main.frame);
    ASSERT_TRUE(changed) << changed.report;
    ASSERT_TRUE(program->WaitForProgramAnswer("full screen"));
    const QImage shown = program->X().Grab(main.frame);
    SaveScreenshot(shown, "full_screen_program.png");
    // The rows below the content: before, the status bar stood at the bottom, above the frame's
    // lower edge. In full screen the last rows are content (the film strip's panel), not the same
    // pixels as before.
    const int rows = 30;
    EXPECT_NE(shown.copy(0, shown.height() - rows, shown.width(), rows), before.copy(0, before.height() - rows, before.width(), rows))
        << "the bottom of the window still shows what stood there before full screen";
    // The right edge: no column of the old frame is left beside the content.
    const QImage rightBefore = before.copy(before.width() - 4, 0, 4, before.height());
    const QImage rightNow = shown.copy(shown.width() - 4, 0, 4, shown.height());
    EXPECT_NE(rightNow, rightBefore) << "the right edge still shows the frame";
    ASSERT_TRUE(program->X().Key("F9"));
    const ScreenWait back = program->WaitForScreenChange("the frame back", shown, std::chrono::seconds(10), main.frame);
    EXPECT_TRUE(back) << back.report;
    EXPECT_TRUE(program->Running()) << program->Log();
}

// The print layout window's client corner: the first row below its caption of the tool bar's light
// face, and that row's first column of the face.
std::optional<QPoint> LayoutClientOfHelpE2e(const QImage& screen, const QRect& frame)
{
    for (int y = frame.top() + 1; y < frame.top() + 80 && y < screen.height(); ++y) {
        const QRgb face = screen.pixel(frame.left() + 300, y);
        bool run = true;
        for (int x = frame.left() + 250; x < frame.left() + 400 && run; ++x)
            run = screen.pixel(x, y) == face;
        if (!run || qGray(face) < 150 || qBlue(face) > qRed(face))
            continue;
        for (int x = frame.left(); x < frame.left() + 40; ++x)
            if (screen.pixel(x, y) == face)
                return QPoint(x, y);
    }
    return std::nullopt;
}

// Printing: F1 in the print set-up dialog opens the printing page beside that dialog, and in the PDF
// printer's save dialog ("Afdruk opslaan als") too; each time closing the help gives the keyboard
// back to the dialog, which then goes on as before.
TEST_F(HelpInWindowsEndToEnd, F1InThePrintDialogsOpensThePrintingPageBesideThem)
{
    Start();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::vector<unsigned long> beforeIds = ProgramWindowIds(*program);
    ASSERT_TRUE(program->X().Key("ctrl+p"));
    const WindowWait layout = WaitForNewWindow(*program, beforeIds, QSize(), 20s);
    ASSERT_TRUE(layout) << "Ctrl+P opened no window; " << layout.report;
    std::optional<QPoint> client;
    const ScreenWait toolbar = program->WaitForScreen(
        "the print layout window's tool bar",
        [&](const QImage& screen) { return (client = LayoutClientOfHelpE2e(screen, layout.window->frame)).has_value(); },
        20s);
    ASSERT_TRUE(toolbar) << toolbar.report;
    const std::vector<unsigned long> withLayout = ProgramWindowIds(*program);
    // F1 in `dialog`: the printing page beside it; closed, the keyboard is back in the dialog.
    const auto helpBeside = [&](const XWindowInfo& dialog, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(program->WaitForProgramAnswer("the dialog shown"));
        WindowMatch help;
        help.title = "Afdrukken en het afdrukvoorbeeld";
        help.except = ProgramWindowIds(*program);
        ASSERT_TRUE(program->X().Key("F1"));
        const WindowWait viewer = program->WaitForWindow(help);
        ASSERT_TRUE(viewer) << "F1 opened no printing page: " << viewer.report;
        ASSERT_TRUE(program->WaitForProgramAnswer("the help shown"));
        const XWindowInfo shown = Now(dialog);
        const XWindowInfo page = Now(*viewer.window);
        SaveScreenshot(program->X().Grab(), std::string("help_in_print_dialog_") + what + ".png");
        EXPECT_FALSE(page.frame.intersects(shown.frame))
            << "the help covers the dialog: help " << DescribeWindow(page) << ", dialog " << DescribeWindow(shown);
        ASSERT_TRUE(program->X().Key("alt+F4"));
        EXPECT_EQ(WaitForWindowClosed(*program, page.id, "the help viewer"), "");
        ASSERT_TRUE(program->WaitForProgramAnswer("the help closed"));
        EXPECT_TRUE(PollUntil([&] { return program->X().FocusedWindow() == shown.id; }, 10s))
            << "the keyboard is not back in " << DescribeWindow(shown) << "; " << program->DescribeWindows();
        ASSERT_TRUE(program->WaitForProgramAnswer("the keyboard back in the dialog"));
    };

    // "Setup...": the print dialog (the PDF printer, the default of a machine without others).
    program->X().Click(client->x() + 180, client->y() + 14);
    const WindowWait setup = WaitForNewWindow(*program, withLayout, QSize(), 20s);
    ASSERT_TRUE(setup) << "Setup... showed no print dialog; " << setup.report;
    helpBeside(*setup.window, "setup");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Its OK button (the PDF printer chosen), clicked: Return right after Alt+F4 closed the help is
    // now and then taken as the Alt key's menu step by the window system.
    program->X().Click(setup.window->frame.left() + 265, setup.window->frame.top() + 244);
    ASSERT_EQ(WaitForWindowClosed(*program, setup.window->id, "the print dialog", 20s), "");

    // "Afdrukken": the PDF printer's save dialog, titled as such.
    program->X().Click(client->x() + 60, client->y() + 14);
    WindowMatch saveMatch;
    saveMatch.title = "Afdruk opslaan als";
    saveMatch.except = withLayout;
    const WindowWait save = program->WaitForWindow(saveMatch, 20s);
    ASSERT_TRUE(save) << "Afdrukken asked for no file in \"Afdruk opslaan als\"; " << save.report;
    helpBeside(*save.window, "pdf");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(program->X().Key("Escape"));
    EXPECT_EQ(WaitForWindowClosed(*program, save.window->id, "the save dialog", 20s), "");
    EXPECT_TRUE(program->Running()) << program->Log();
}

// The scanner's own window (File > TWAIN > Inlezen, Ctrl+Q, over SANE's test backend): F1 there opens
// the scanning page at the part about that window, beside it; closing the help gives the keyboard back.
TEST_F(HelpInWindowsEndToEnd, F1InTheScannersWindowOpensTheScanningPageBesideIt)
{
    LW_REQUIRE_OUTSIDE(access("/usr/bin/scanimage", X_OK) == 0 &&
                           (std::filesystem::exists("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1") ||
                            std::filesystem::exists("/usr/lib/sane/libsane-test.so.1")),
                       "scanimage and SANE's test backend");
    program = std::make_unique<ProgramHarness>(std::vector<std::string>{"picture.png"}, [](ProgramHarness& p) {
        ASSERT_TRUE(EndToEndPicture().save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
        std::ofstream(p.SaneConfigFolder() + "/test.conf") << "number_of_devices 1\nmode Color\nresolution 50.0\n";
    });
    ASSERT_TRUE(program->Started()) << program->StartError();
    ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
    const std::vector<unsigned long> mainOnly = ProgramWindowIds(*program);
    const QImage before = program->X().Grab();
    ASSERT_TRUE(program->X().Key("ctrl+q"));
    const WindowWait scanner = WaitForNewWindowDrawn(*program, mainOnly, before);
    ASSERT_TRUE(scanner) << "Ctrl+Q opened no scanner window: " << scanner.report << "\n" << program->Log();
    ASSERT_TRUE(program->WaitForProgramAnswer("the scanner's window shown"));
    WindowMatch help;
    help.title = "Scannen met TWAIN";
    help.except = ProgramWindowIds(*program);
    ASSERT_TRUE(program->X().Key("F1"));
    const WindowWait viewer = program->WaitForWindow(help);
    ASSERT_TRUE(viewer) << "F1 in the scanner's window opened no scanning page: " << viewer.report;
    ASSERT_TRUE(program->WaitForProgramAnswer("the help shown"));
    const XWindowInfo shown = Now(*scanner.window);
    const XWindowInfo page = Now(*viewer.window);
    SaveScreenshot(program->X().Grab(), "help_in_scanner_window.png");
    EXPECT_FALSE(page.frame.intersects(shown.frame))
        << "the help covers the scanner's window: help " << DescribeWindow(page) << ", window " << DescribeWindow(shown);
    ASSERT_TRUE(program->X().Key("alt+F4"));
    EXPECT_EQ(WaitForWindowClosed(*program, page.id, "the help viewer"), "");
    ASSERT_TRUE(program->WaitForProgramAnswer("the help closed"));
    EXPECT_TRUE(PollUntil([&] { return program->X().FocusedWindow() == shown.id; }, 10s))
        << "the keyboard is not back in the scanner's window; " << program->DescribeWindows();
    EXPECT_TRUE(program->Running()) << program->Log();
}

} // namespace
