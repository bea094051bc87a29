// The image browser and its picture selector in the built program, as a user works with them: the
// selector for an album's pictures starts in the browser's folder (not where it stood last time)
// and takes the first click into its list; End and Home in the folder tree show the folder they
// reach; Ctrl+B on a browser the main window covers brings it to the front, and a capture taken
// with the browser behind leaves it behind the main window and its new picture.
#include <gtest/gtest.h>

#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"
#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

const QRgb kFrontE2EColours[] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 220)};
const char* const kFrontE2ENames[] = {"red.png", "green.png", "blue.png"};
// The browser names its folder C:\pics as the user's own system does: below the scratch folder's
// profile, where the drive C: stands.
std::string FrontE2EFolderTitle(const ProgramHarness& program)
{
    return "Bestandsbeheer -- Map: " + program.ScratchPath() + "/profile/c/pics";
}
// The capture dialog's client size.
constexpr int kFrontE2ECaptureWidth = 393;
constexpr int kFrontE2ECaptureHeight = 418;

// The tree's white client area at the browser's left, below its tabs: found from the white margin
// left of its items, halfway down the window.
QRect FrontE2ETreeArea(const QImage& screen, const QRect& frame)
{
    const COLORREF c = GetSysColor(COLOR_WINDOW);
    const QRgb white = qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFFu;
    const auto isWhite = [&](int x, int y) {
        return screen.rect().contains(x, y) && (screen.pixel(x, y) & 0xFFFFFFu) == white;
    };
    const int y0 = frame.center().y();
    int x0 = frame.left() + 2;
    const auto run = [&](int x) { return isWhite(x, y0) && isWhite(x + 1, y0) && isWhite(x + 2, y0) && isWhite(x + 3, y0); };
    while (x0 < frame.left() + 40 && !run(x0))
        ++x0;
    if (!run(x0))
        return {};
    int bottom = y0;
    while (isWhite(x0, bottom + 1))
        ++bottom;
    int right = x0;
    while (isWhite(right + 1, bottom))
        ++right;
    // Up the inner line of the left border to its corner: a row's label may run to the right edge.
    const auto pixel = [&](int x, int y) { return screen.rect().contains(x, y) ? screen.pixel(x, y) & 0xFFFFFFu : 0u; };
    const unsigned border = pixel(x0 - 1, bottom);
    int top = bottom;
    while (top > frame.top() && pixel(x0 - 1, top - 1) == border)
        --top;
    const QRect area(QPoint(x0, top), QPoint(right, bottom));
    return area.width() > 100 && area.height() > 100 ? area : QRect();
}

// Pixels of a grab darker than a dialog's text.
int FrontE2EDark(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
    return count;
}

class BrowserFrontEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
        const QImage opened = EndToEndPicture();
        m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"picture.png"}, [&](ProgramHarness& p) {
            opened.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        // Three pictures in C:\pics, the browser's folder; the selector stood in C:\other last.
        const std::string profile = m_program->ScratchPath() + "/profile/c";
        std::filesystem::create_directories(profile + "/pics");
        std::filesystem::create_directories(profile + "/other");
        for (int i = 0; i < 3; ++i) {
            QImage picture(80, 60, QImage::Format_RGB32);
            picture.fill(kFrontE2EColours[i]);
            picture.save(QString::fromStdString(profile + "/pics/" + kFrontE2ENames[i]));
        }
        const std::string user = BrowserE2EUserFolderOf(m_program->ScratchPath());
        ASSERT_FALSE(user.empty());
        GIniFile settings(GFileName(lwplatform::FromHostPath(user + "/lumidarwell.ini").c_str()));
        settings.WriteInt("ImageBrowser", "FloatXPos", 60);
        settings.WriteInt("ImageBrowser", "FloatYPos", 70);
        settings.WriteInt("ImageBrowser", "FloatDX", 900);
        settings.WriteInt("ImageBrowser", "FloatDY", 640);
        settings.WriteString("RecentFiles", "ImgBrowserDir", "C:\\pics\\");
        settings.WriteString("RecentFiles", "BrowserAddPicPath", "C:\\other\\");
    }
    void TearDown() override
    {
        if (m_program) {
            EXPECT_TRUE(m_program->Running()) << m_program->Log();
        }
    }

    // Ctrl+B: the browser on C:\pics, with its folder tree drawn; its window.
    std::optional<XWindowInfo> OpenBrowser()
    {
        if (!m_program->X().Key("ctrl+b"))
            return std::nullopt;
        std::string seen;
        const std::optional<XWindowInfo> browser = BrowserE2EWaitForTitle(*m_program, FrontE2EFolderTitle(*m_program), &seen);
        if (!browser) {
            ADD_FAILURE() << "no browser on C:\\pics; windows " << seen;
            return std::nullopt;
        }
        const ScreenWait tree = m_program->WaitForScreen(
            "the folder tree in the browser",
            [&](const QImage& now) { return (m_folderTree = FrontE2ETreeArea(now, browser->frame)).isValid(); }, 30s);
        if (!tree) {
            ADD_FAILURE() << tree.report;
            return std::nullopt;
        }
        const AnswerWait answered = m_program->WaitForProgramAnswer("the program with the browser");
        if (!answered) {
            ADD_FAILURE() << answered.report;
            return std::nullopt;
        }
        return browser;
    }
    // Where the window `id` stands in the display's stacking, bottom 0 (-1 when it is not shown).
    int Stacked(unsigned long id)
    {
        const std::vector<XWindowInfo> windows = m_program->X().Windows();
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (windows[i].id == id)
                return static_cast<int>(i);
        return -1;
    }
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
    // A click on the main window's menu bar right of its menus, which the browser does not cover:
    // the main window comes over the browser.
    void BringMainWindowOver(unsigned long browser, unsigned long main)
    {
        m_program->X().Click(m_program->X().ScreenSize().width() - 200, 37);
        ASSERT_TRUE(PollUntil([&] { return Stacked(main) > Stacked(browser) && Stacked(browser) >= 0; }, 20s))
            << "the main window did not come over the browser; " << m_program->DescribeWindows();
        const AnswerWait answered = m_program->WaitForProgramAnswer("the main window over the browser");
        ASSERT_TRUE(answered) << answered.report;
    }

    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
    QRect m_folderTree;
};

} // namespace

// In the Albums tab a new album, then "Toevoegen...": the selector lists C:\pics, the browser's
// folder, and the first click on a picture of its list selects that picture (the title names it).
TEST_F(BrowserFrontEndToEnd, TheImageSelectorStartsInTheBrowsersFolderAndTakesItsFirstClick)
{
    const std::optional<XWindowInfo> browser = OpenBrowser();
    ASSERT_TRUE(browser);
    std::string seen;
    m_program->X().Click(m_folderTree.left() + 55, m_folderTree.top() - 10);
    ASSERT_TRUE(BrowserE2EWaitForTitle(*m_program, "Albums", &seen)) << "the Albums tab did not open; " << seen;
    QRect albumTree;
    const ScreenWait albumTreeShown = m_program->WaitForScreen(
        "the album tree above its buttons",
        [&](const QImage& now) {
            albumTree = FrontE2ETreeArea(now, browser->frame);
            return albumTree.isValid() && albumTree.height() < m_folderTree.height();
        },
        30s);
    ASSERT_TRUE(albumTreeShown) << albumTreeShown.report;
    m_program->X().Click(albumTree.left() + 78, albumTree.bottom() + 47); // "Nieuw album"
    ASSERT_TRUE(BrowserE2EWaitForTitle(*m_program, "Albums -- Album: Nieuw album.vml", &seen)) << seen;
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the new album's name edited"));
    ASSERT_TRUE(m_program->X().Key("Return"));
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the new album's name kept"));

    const std::vector<unsigned long> before = ProgramWindowIds(*m_program);
    m_program->X().Click(albumTree.left() + 78, albumTree.bottom() + 19); // "Toevoegen..."
    WindowMatch match;
    match.titleContains = "Afbeeldingen selecteren";
    match.except = before;
    const WindowWait selector = m_program->WaitForWindow(match, 20s);
    ASSERT_TRUE(selector) << "\"Toevoegen...\" opened no selector; " << selector.report;
    const QRect frame = selector.window->frame;
    std::vector<QRect> thumbnails;
    const ScreenWait listed = m_program->WaitForScreen(
        "the three pictures of C:\\pics in the selector's list",
        [&](const QImage& now) {
            thumbnails.clear();
            for (const QRgb colour : kFrontE2EColours)
                if (const QRect box = BrowserE2EColourBox(now, frame, colour, 12); box.width() > 30)
                    thumbnails.push_back(box);
            return thumbnails.size() == 3;
        },
        30s);
    ASSERT_TRUE(listed) << "the selector does not start in the browser's folder; " << listed.report;
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the program with the selector"));
    m_program->X().Click(thumbnails[1].center().x(), thumbnails[1].center().y());
    WindowMatch chosen;
    chosen.titleContains = m_program->ScratchPath() + "/profile/c/pics/green.png";
    const WindowWait taken = m_program->WaitForWindow(chosen, 20s);
    EXPECT_TRUE(taken) << "the first click into the list did not select the green picture; " << taken.report;
    ASSERT_TRUE(m_program->X().Key("Escape"));
    const std::string closed = WaitForWindowClosed(*m_program, selector.window->id, "the selector");
    EXPECT_TRUE(closed.empty()) << closed;
}

// The folder tree with the keyboard: End goes to its last row, the host's root "/", and the browser
// shows it; Home goes to its first row, and the browser leaves the root.
TEST_F(BrowserFrontEndToEnd, EndAndHomeInTheFolderTreeShowTheFolderTheyReach)
{
    ASSERT_TRUE(OpenBrowser());
    // The tree takes the keyboard with a click below its rows (nothing is chosen there).
    m_program->X().Click(m_folderTree.center().x(), m_folderTree.bottom() - 10);
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the click into the folder tree"));
    std::string seen;
    ASSERT_TRUE(m_program->X().Key("End"));
    EXPECT_TRUE(BrowserE2EWaitForTitle(*m_program, "Bestandsbeheer -- Map: /", &seen))
        << "End in the tree did not show the host's root; windows " << seen;
    ASSERT_TRUE(m_program->X().Key("Home"));
    const bool left = PollUntil(
        [&] {
            for (const XWindowInfo& w : m_program->ProgramWindows())
                if (w.name.rfind("Bestandsbeheer", 0) == 0)
                    return w.name != "Bestandsbeheer -- Map: /";
            return false;
        },
        20s);
    EXPECT_TRUE(left) << "Home in the tree did not leave the host's root; windows " << m_program->DescribeWindows();
}

// The main window over the browser (a click on its menu bar): Ctrl+B brings the browser to the
// front instead of hiding it.
TEST_F(BrowserFrontEndToEnd, CtrlBBringsACoveredBrowserToTheFront)
{
    const std::optional<XWindowInfo> browser = OpenBrowser();
    ASSERT_TRUE(browser);
    const unsigned long main = MainWindowId();
    ASSERT_NO_FATAL_FAILURE(BringMainWindowOver(browser->id, main));
    ASSERT_TRUE(m_program->X().Key("ctrl+b"));
    EXPECT_TRUE(PollUntil([&] { return Stacked(browser->id) > Stacked(main); }, 20s))
        << "Ctrl+B did not bring the browser to the front (stacked at " << Stacked(browser->id) << ", the main window at "
        << Stacked(main) << ", -1: not shown)";
}

// With the browser behind the main window, a capture of the whole screen after 2 seconds opens as a
// new picture: the program comes back with the main window in front, the browser still behind it.
TEST_F(BrowserFrontEndToEnd, ACaptureLeavesTheBrowserBehindTheMainWindow)
{
    const std::optional<XWindowInfo> browser = OpenBrowser();
    ASSERT_TRUE(browser);
    const unsigned long main = MainWindowId();
    ASSERT_NO_FATAL_FAILURE(BringMainWindowOver(browser->id, main));

    // File > capture: whole screen, opened as a new picture, after 2 seconds.
    const std::vector<unsigned long> before = ProgramWindowIds(*m_program);
    const QImage screenBefore = m_program->X().Grab();
    ChooseMenuEntry(*m_program, m_table, "FileMI", "FileCaptureItem");
    const WindowWait dialog = WaitForNewWindow(*m_program, before, QSize(kFrontE2ECaptureWidth, kFrontE2ECaptureHeight), 20s);
    ASSERT_TRUE(dialog) << dialog.report;
    const QRect f = dialog.window->frame;
    const int border = (f.width() - kFrontE2ECaptureWidth) / 2;
    const QPoint origin(f.left() + border, f.bottom() + 1 - border - kFrontE2ECaptureHeight);
    const QRect client(origin, QSize(kFrontE2ECaptureWidth, kFrontE2ECaptureHeight));
    const ScreenWait drawn = m_program->WaitForScreenChange("the capture dialog drawn", screenBefore.copy(client), 20s, client);
    ASSERT_TRUE(drawn) << drawn.report;
    for (const QPoint option : {QPoint(29, 36), QPoint(29, 284), QPoint(29, 224)}) {
        const QPoint dot = origin + option;
        m_program->X().Click(dot.x(), dot.y());
        const ScreenWait chosen = m_program->WaitForScreen(
            "an option of the capture chosen", [](const QImage& around) { return FrontE2EDark(around) >= 7; }, 20s, {},
            QRect(dot.x() - 1, dot.y() - 1, 3, 3));
        ASSERT_TRUE(chosen) << chosen.report;
    }
    // The seconds: stepped down from 10 to 2.
    const QRect firstDigit(origin.x() + 107, origin.y() + 217, 7, 12);
    const QImage ten = m_program->X().Grab(firstDigit);
    m_program->X().Click(origin.x() + 120, origin.y() + 224);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m_program->X().Key("Down"));
    ASSERT_TRUE(m_program->WaitForScreenChange("the seconds stepped down from 10", ten, 20s, firstDigit));
    const QRect strip(0, m_program->X().ScreenSize().height() - 140, 400, 100);
    const QImage stripBefore = m_program->X().Grab(strip);
    m_program->X().Click(origin.x() + 143, origin.y() + 404); // Start
    // The capture opens: the picture strip of the main window shows one more picture, and the
    // browser is back.
    const bool captured = PollUntil(
        [&] {
            return Stacked(main) >= 0 && Stacked(browser->id) >= 0 && m_program->X().Grab(strip) != stripBefore;
        },
        60s);
    ASSERT_TRUE(captured) << "no captured picture came; " << m_program->DescribeWindows();
    ASSERT_TRUE(m_program->WaitForProgramAnswer("the program after the capture"));
    EXPECT_GT(Stacked(main), Stacked(browser->id)) << "the browser came over the main window and its new picture";
}
