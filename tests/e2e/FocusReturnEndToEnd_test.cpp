// The keyboard in the built program when the display's focus leaves it and comes back: with a
// dialog open the user switches to another program (here: the display's focus goes to the root
// window) and back to the window behind the dialog, and types on into the dialog. A window that
// closes by a click hands the keyboard back: a shortcut typed right after it works. The name
// dialog takes Return and Escape, and a click on its caption leaves the keyboard in its field.
#include <gtest/gtest.h>

#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lwtest;

QImage FocusReturnPicture()
{
    QImage picture(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 5) & 255, (y * 3) & 255, (x * y) & 255));
    return picture;
}

// The Effects menu's "Overige filters" (its place) and its first entry, the user filter, whose panel
// saves a kernel under a name asked in the name dialog.
constexpr int kFocusReturnOtherFilters = 5;
constexpr int kFocusReturnUserFilter = 0;
// The panel's kernel centre edit is the only field in the system's info background; its Save
// button stands below it.
constexpr QRgb kFocusReturnCentreColour = qRgb(255, 255, 225);
const QPoint kFocusReturnSaveFromCentre(-47, 156);

std::optional<QPoint> FocusReturnCentreEdit(const QImage& screen)
{
    QRect found;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = screen.width() / 2; x < screen.width(); ++x)
            if ((screen.pixel(x, y) & 0xffffff) == (kFocusReturnCentreColour & 0xffffff))
                found |= QRect(x, y, 1, 1);
    if (found.isEmpty() || found.width() > 40 || found.height() > 30)
        return std::nullopt;
    return found.center();
}

class FocusReturnEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
        const QImage picture = FocusReturnPicture();
        m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"focus.png"}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/focus.png"));
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        const ScreenWait shown = m_program->WaitForPicture("the opened picture", picture);
        ASSERT_TRUE(shown) << shown.report;
    }

    // The main window: the program's largest window.
    unsigned long MainWindowId()
    {
        unsigned long id = 0;
        long area = 0;
        for (const XWindowInfo& w : m_program->ProgramWindows()) {
            const long a = static_cast<long>(w.frame.width()) * w.frame.height();
            if (a > area) {
                area = a;
                id = w.id;
            }
        }
        return id;
    }

    void Keys(const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys)
            ASSERT_TRUE(m_program->X().Key(key)) << key;
    }

    // The display's focus goes to the root window (another program, the desktop) for `away`, then
    // to `back`, one of the program's windows.
    void FocusAwayAndBack(std::chrono::milliseconds away, unsigned long back)
    {
        m_program->X().SetInputFocus(0);
        std::this_thread::sleep_for(away);
        m_program->X().SetInputFocus(back);
    }

    QImage SaveActive(const std::string& name, const QSize& size)
    {
        return SaveActivePictureAs(*m_program, m_table, name, size);
    }

    // Ctrl+N opens New picture and Escape closes it again: the main window has the keyboard.
    void ShortcutWorks(const std::string& after)
    {
        ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+n"}));
        WindowMatch match;
        match.title = "Nieuwe afbeelding";
        const WindowWait opened = m_program->WaitForWindow(match);
        ASSERT_TRUE(opened) << "Ctrl+N right after " << after << " opened nothing; " << opened.report;
        ASSERT_TRUE(m_program->WaitForProgramAnswer("the program with New picture open"));
        ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
        const std::string closed = WaitForWindowClosed(*m_program, opened.window->id, "New picture");
        ASSERT_TRUE(closed.empty()) << closed;
    }

    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
};

// New picture is open; the display's focus goes to the root window for a short and a longer while
// and comes back to the main window behind the dialog. The dialog has the keyboard again: Tab, a
// width and Enter make a picture of that width.
TEST_F(FocusReturnEndToEnd, ADialogKeepsTheKeyboardWhenTheDisplaysFocusLeavesAndComesBack)
{
    const unsigned long main = MainWindowId();
    ASSERT_NE(main, 0u);
    const struct {
        std::chrono::milliseconds away;
        int width;
    } cases[] = {{std::chrono::milliseconds(50), 131}, {std::chrono::milliseconds(300), 173}};
    for (const auto& c : cases) {
        SCOPED_TRACE("away " + std::to_string(c.away.count()) + " ms");
        ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+n"}));
        ASSERT_TRUE(NewestWindowOnceShown(*m_program, 2)) << "Ctrl+N shows no dialog\n" << m_program->DescribeWindows();
        FocusAwayAndBack(c.away, main);
        ASSERT_NO_FATAL_FAILURE(Keys({"Tab", "End", "shift+Home"}));
        ASSERT_TRUE(m_program->X().Type(std::to_string(c.width)));
        ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
        const bool closed = WaitForWindowsAtMost(*m_program, 1);
        ASSERT_TRUE(closed) << "the keys did not reach the dialog; the screen: "
                            << SaveTestGrab(m_program->X().Grab(), "dialog after focus return") << "\n"
                            << m_program->DescribeWindows();
        const QImage saved = SaveActive("away" + std::to_string(c.away.count()) + ".png", QSize(c.width, 600));
        ASSERT_FALSE(saved.isNull()) << "no " << c.width << " x 600 picture saved\n" << m_program->Log();
    }
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

// A dialog that names no keyboard buttons of its own, the resize dialog: it opens with the keyboard
// in its first field (the width), Escape closes it with nothing changed, Enter is OK.
TEST_F(FocusReturnEndToEnd, TheResizeDialogOpensInItsFirstFieldAndTakesEscapeAndEnter)
{
    for (const char* finish : {"Escape", "Return"}) {
        SCOPED_TRACE(finish);
        ASSERT_NO_FATAL_FAILURE(Keys({"shift+s"}));
        WindowMatch match;
        match.title = "Schalen";
        const WindowWait opened = m_program->WaitForWindow(match);
        ASSERT_TRUE(opened) << "Shift+S opened no resize dialog; " << opened.report;
        ASSERT_TRUE(m_program->WaitForProgramAnswer("the program with the resize dialog"));
        ASSERT_NO_FATAL_FAILURE(Keys({"End", "shift+Home"}));
        ASSERT_TRUE(m_program->X().Type("80"));
        ASSERT_NO_FATAL_FAILURE(Keys({finish}));
        const std::string closed = WaitForWindowClosed(*m_program, opened.window->id, "the resize dialog");
        ASSERT_TRUE(closed.empty()) << finish << " left the resize dialog open; " << closed;
    }
    // Escape changed nothing, Enter made the picture 80 pixels wide (its sides in proportion).
    const QImage saved = SaveActive("resized.png", QSize(80, 60));
    EXPECT_FALSE(saved.isNull()) << "the picture is not 80 x 60 after Enter\n" << m_program->Log();
}

// What is typed before a glance away stays: the resize dialog opens with its width selected, "6"
// replaces it, the display's focus goes elsewhere and comes back, and "0" is added to it, making
// the width 60. The free rotation dialog, a sizeable one, takes Escape and Enter as every modal
// dialog does.
TEST_F(FocusReturnEndToEnd, TextTypedBeforeAGlanceStaysAndTheRotationDialogTakesEscapeAndEnter)
{
    const unsigned long main = MainWindowId();
    ASSERT_NE(main, 0u);
    ASSERT_NO_FATAL_FAILURE(Keys({"shift+s"}));
    WindowMatch resize;
    resize.title = "Schalen";
    const WindowWait opened = m_program->WaitForWindow(resize);
    ASSERT_TRUE(opened) << "Shift+S opened no resize dialog; " << opened.report;
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the program with the resize dialog"));
    ASSERT_TRUE(m_program->X().Type("6"));
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the program after the first digit"));
    FocusAwayAndBack(std::chrono::milliseconds(300), main);
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the program after the glance"));
    ASSERT_TRUE(m_program->X().Type("0"));
    ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
    const std::string closed = WaitForWindowClosed(*m_program, opened.window->id, "the resize dialog");
    ASSERT_TRUE(closed.empty()) << closed;
    const QImage resized = SaveActive("glance.png", QSize(60, 45));
    ASSERT_FALSE(resized.isNull()) << "the picture is not 60 x 45: the width typed before the glance was lost\n"
                                   << m_program->Log();

    for (const char* finish : {"Escape", "Return"}) {
        SCOPED_TRACE(finish);
        ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+r"}));
        WindowMatch rotate;
        rotate.title = "Afbeelding roteren";
        const WindowWait shown = m_program->WaitForWindow(rotate);
        ASSERT_TRUE(shown) << "Ctrl+R opened no rotation dialog; " << shown.report;
        ASSERT_TRUE(m_program->WaitForProgramAnswer("the program with the rotation dialog"));
        ASSERT_NO_FATAL_FAILURE(Keys({finish}));
        const std::string gone = WaitForWindowClosed(*m_program, shown.window->id, "the rotation dialog");
        ASSERT_TRUE(gone.empty()) << finish << " left the rotation dialog open; " << gone;
    }
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

// The user filter's Save asks a name: typed, a click on the dialog's caption, typed on and Return
// saves the kernel under the whole name; a name typed and Escape saves nothing.
TEST_F(FocusReturnEndToEnd, TheNameDialogTakesReturnAndEscapeAndKeepsTheKeyboardWhenItsCaptionIsClicked)
{
    MenuDriver menus(*m_program);
    ASSERT_TRUE(menus.Open(FindMenuPlace(m_table, "EffectsMI").menu));
    ASSERT_TRUE(menus.Highlight(kFocusReturnOtherFilters, -1)) << menus.Report();
    ASSERT_TRUE(menus.OpenSubMenu());
    ASSERT_TRUE(menus.Highlight(kFocusReturnUserFilter, 0)) << menus.Report();
    ASSERT_TRUE(menus.Choose());
    std::optional<QPoint> centre;
    const ScreenWait panel = m_program->WaitForScreen(
        "the user filter's panel docked at the right edge",
        [&](const QImage& now) {
            centre = FocusReturnCentreEdit(now);
            return centre && centre->x() >= now.width() - 200;
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(panel) << panel.report;
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the program with the user filter's panel"));
    const std::string user = BrowserE2EUserFolderOf(m_program->ScratchPath());
    ASSERT_FALSE(user.empty());
    const std::string kernels = user + "/fx/filtermatrix.dat";
    const auto saved = [&] {
        std::ifstream in(kernels, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };

    const struct {
        const char* name;
        bool clickCaption;
        const char* finish;
        const char* savedName; // null: nothing saved
    } cases[] = {{"Return, the caption clicked between", true, "Return", "AbcXyz"}, {"Escape", false, "Escape", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = saved();
        const std::vector<unsigned long> ids = ProgramWindowIds(*m_program);
        const QImage screenBefore = m_program->X().Grab();
        const QPoint save = *centre + kFocusReturnSaveFromCentre;
        m_program->X().Click(save.x(), save.y());
        const WindowWait opened = WaitForNewWindowDrawn(*m_program, ids, screenBefore, QSize(205, 60));
        ASSERT_TRUE(opened) << "Save opened no name dialog; " << opened.report;
        ASSERT_TRUE(m_program->WaitForProgramAnswer("the program with the name dialog"));
        const QRect dialog = opened.window->frame;
        const QImage drawn = m_program->X().Grab(dialog);
        ASSERT_TRUE(m_program->X().Type("Abc"));
        if (c.clickCaption) {
            const QImage typed = m_program->X().Grab(dialog);
            m_program->X().Click(dialog.left() + 40, dialog.top() + 9);
            ASSERT_TRUE(m_program->WaitForProgramAnswer("the program after the click on the caption"));
            ASSERT_TRUE(m_program->X().Type("Xyz"));
            const ScreenWait more = m_program->WaitForScreenChange("the name typed on", typed, std::chrono::seconds(10), dialog);
            ASSERT_TRUE(more) << "the keys after the click on the caption did not reach the name; " << more.report;
        }
        ASSERT_NO_FATAL_FAILURE(Keys({c.finish}));
        const std::string closed = WaitForWindowClosed(*m_program, opened.window->id, "the name dialog");
        ASSERT_TRUE(closed.empty()) << c.finish << " did not close the name dialog; " << closed;
        // The next case tells its dialog by its top and bottom rows drawn over the screen before
        // it: the window under this one must be drawn again there first, or the new dialog,
        // standing where this one stood and looking like it, would change nothing. The display
        // keeps a closed window's pixels until the window under it repaints, and any change in
        // the area is no sign of that repaint (the last keys typed may still be drawn then): the
        // wait is for this dialog's own rows to be gone.
        const auto rowsOfDialog = [&](const QImage& area) {
            return std::array<QImage, 2>{area.copy(0, 0, area.width(), 1), area.copy(0, area.height() - 1, area.width(), 1)};
        };
        const std::array<QImage, 2> dialogRows = rowsOfDialog(drawn);
        const ScreenWait uncovered = m_program->WaitForScreen(
            "the window under the closed name dialog drawn again",
            [&](const QImage& now) {
                const std::array<QImage, 2> rows = rowsOfDialog(now);
                return rows[0] != dialogRows[0] && rows[1] != dialogRows[1];
            },
            std::chrono::seconds(10), [](const QImage&) { return std::string("the dialog's top or bottom row still there"); },
            dialog);
        ASSERT_TRUE(uncovered) << uncovered.report;
        if (c.savedName) {
            std::string now;
            PollUntil([&] { return (now = saved()).find(c.savedName) != std::string::npos; }, std::chrono::seconds(10));
            EXPECT_NE(now.find(c.savedName), std::string::npos) << "the kernel was not saved as " << c.savedName;
        } else {
            ASSERT_TRUE(m_program->WaitForProgramAnswer("the program after Escape"));
            EXPECT_EQ(saved(), before) << "Escape saved a kernel";
        }
    }
}

// The browser closed with its close box, a message box with a click on its OK button and the print
// layout with its close box: Ctrl+N typed a moment later works, without a click into the main
// window first.
TEST_F(FocusReturnEndToEnd, AfterAWindowIsClosedByAClickTheShortcutsWork)
{
    const auto closeBox = [](const QRect& frame) { return QPoint(frame.right() - 14, frame.top() + 9); };
    // A message box's one button stands centred at its bottom.
    const auto boxButton = [](const QRect& frame) { return QPoint(frame.center().x(), frame.bottom() - 26); };
    const struct {
        const char* name;
        std::function<void()> open;
        std::function<QPoint(const QRect&)> closeAt;
    } windows[] = {
        {"the browser", [&] { ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+b"})); }, closeBox},
        {"a message box", [&] { ASSERT_NO_FATAL_FAILURE(ChooseMenuEntry(*m_program, m_table, "HelpMI", "AutoUpdateMI")); },
         boxButton},
        {"the print layout", [&] { ASSERT_NO_FATAL_FAILURE(Keys({"ctrl+p"})); }, closeBox},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        const std::vector<unsigned long> before = ProgramWindowIds(*m_program);
        ASSERT_NO_FATAL_FAILURE(w.open());
        const WindowWait opened = WaitForNewWindow(*m_program, before, QSize(100, 60), std::chrono::seconds(20));
        ASSERT_TRUE(opened) << w.name << " did not open; " << opened.report;
        const AnswerWait answered = m_program->WaitForProgramAnswer(std::string("the program with ") + w.name + " open");
        ASSERT_TRUE(answered) << answered.report;
        // Where the window stands once the program has answered (a window may be maximized after
        // it showed).
        QRect frame = opened.window->frame;
        for (const XWindowInfo& now : m_program->ProgramWindows())
            if (now.id == opened.window->id)
                frame = now.frame;
        const QPoint at = w.closeAt(frame);
        m_program->X().Click(at.x(), at.y());
        const std::string closed = WaitForWindowClosed(*m_program, opened.window->id, w.name);
        ASSERT_TRUE(closed.empty()) << "the click at " << at.x() << "," << at.y() << " did not close it; " << closed;
        // The user types a moment later, when the toolkit has long said where the display's
        // keyboard went (it reports that no window of the program has it 100 ms after it left one).
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_NO_FATAL_FAILURE(ShortcutWorks(std::string("closing ") + w.name));
    }
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

} // namespace
