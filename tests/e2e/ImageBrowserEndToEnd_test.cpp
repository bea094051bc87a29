// The image browser in the built program, driven as a user drives it: Ctrl+B opens it on the
// folder it showed last, a click on a folder in its folder tree lists that folder's pictures as
// thumbnails, the View button's menu switches to the report view, and after the program ends and
// starts again Ctrl+B opens the browser in the report view on the same folder at the same place.
#include <gtest/gtest.h>

#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinSystem.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/BrowserEndToEndSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// The program's folder in the scratch profile's application data, where its settings live.
std::string BrowserE2EUserFolder(const std::string& scratch)
{
    std::error_code ec;
    const std::filesystem::path users = std::filesystem::path(scratch) / "profile" / "c" / "users";
    for (const auto& entry : std::filesystem::directory_iterator(users, ec)) {
        const std::filesystem::path folder = entry.path() / "AppData" / "Roaming" / "lumidarwell";
        if (std::filesystem::is_directory(folder, ec))
            return folder.string();
    }
    return {};
}

// The pixels of `area` within `tolerance` of the colour.
int BrowserE2ECount(const QImage& screen, const QRect& area, QRgb colour, int tolerance)
{
    int count = 0;
    const QRect within = area.intersected(screen.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++count;
        }
    return count;
}

// The bounding box of the pixels of exactly the colour in `area`.
QRect BrowserE2EBox(const QImage& screen, const QRect& area, QRgb colour)
{
    QRect box;
    const QRect within = area.intersected(screen.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if ((screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

QImage BrowserE2EPhase(const GBitmap* bitmap)
{
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

// The program's window that is not the main window (the one covering most of the screen).
std::optional<XWindowInfo> BrowserE2EWindow(ProgramHarness& program)
{
    for (const XWindowInfo& w : program.ProgramWindows())
        if (w.frame.width() < 1100)
            return w;
    return std::nullopt;
}

QRgb BrowserE2ESysColour(int index)
{
    const COLORREF c = GetSysColor(index);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The share of pixels two pictures of one size have in common.
double BrowserE2ESame(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0.0;
    long same = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) == (b.pixel(x, y) & 0xFFFFFF))
                ++same;
    return static_cast<double>(same) / (static_cast<double>(a.width()) * a.height());
}

} // namespace

TEST(ImageBrowserEndToEnd, CtrlBOpensTheBrowserThatListsAFolderAndKeepsItsViewAcrossARestart)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 220)};
    // Started with a picture, as the menu table lists the File menu (with its recent file entry).
    const QImage opened = EndToEndPicture();
    ProgramHarness program({"picture.png"}, [&](ProgramHarness& p) {
        opened.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    // The pictures in "pics" on the user's drive C:, a short way down the folder tree.
    const std::string pics = program.ScratchPath() + "/profile/c/pics";
    std::filesystem::create_directories(pics);
    for (int i = 0; i < 3; ++i) {
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(colours[i]);
        picture.save(QString::fromStdString(pics + "/p" + std::to_string(i) + ".png"));
    }
    const std::string user = BrowserE2EUserFolder(program.ScratchPath());
    ASSERT_FALSE(user.empty()) << "the program made no folder of its own in the profile";
    const GFileName settingsFile(lwplatform::FromHostPath(user + "/lumidarwell.ini").c_str());
    {
        // Where the user left the browser last time: its place and the drive C:.
        GIniFile settings(settingsFile);
        settings.WriteInt("ImageBrowser", "FloatXPos", 60);
        settings.WriteInt("ImageBrowser", "FloatYPos", 70);
        settings.WriteInt("ImageBrowser", "FloatDX", 900);
        settings.WriteInt("ImageBrowser", "FloatDY", 640);
        settings.WriteString("RecentFiles", "ImgBrowserDir", "C:\\");
    }

    // Ctrl+B opens the browser.
    ASSERT_TRUE(program.X().Key("ctrl+b"));
    ASSERT_TRUE(program.WaitForWindowCount(2)) << "Ctrl+B opened no window; " << program.Log();
    std::optional<XWindowInfo> window = BrowserE2EWindow(program);
    ASSERT_TRUE(window);
    const QRect frame = window->frame;
    EXPECT_EQ(frame.topLeft(), QPoint(60, 70));
    EXPECT_EQ(frame.size(), QSize(900, 640));

    // The folder tree shows the C: drive selected (grey while the tree has no focus) with its
    // folders below, "pics" first: a click on its name lists it. The rows are found by what they
    // show: the tree's rows of text, the selected one the row with the most of the selection's
    // grey behind its label (a drive's icon is grey too, but small), "pics" the row below it.
    // The window may still be painting (the start's remaining work runs beside it): the tree is
    // waited for.
    const QRgb white = BrowserE2ESysColour(COLOR_WINDOW);
    const QRgb selectionGrey = qRgb(212, 208, 200);
    QRect tree;
    std::vector<QRect> rows;
    std::size_t selectedRow = 0;
    const ScreenWait treeShown = program.WaitForScreen(
        "the folder tree with a selected folder and a folder below it",
        [&](const QImage& now) {
            const QRect box = BrowserE2EBox(now, QRect(frame.left() + 4, frame.top() + 60, 170, frame.height() - 100), white);
            if (box.height() <= 200)
                return false;
            // The client area inside the tree's border: the empty white below the rows grown to the
            // border, then up its left margin, which no row reaches, to the top.
            tree = BrowserE2EGrowArea(now, QPoint(box.left() + 8, box.bottom() - 8), white);
            while (tree.top() > box.top() && (now.pixel(tree.left(), tree.top() - 1) & 0xFFFFFF) == (white & 0xFFFFFF))
                tree.setTop(tree.top() - 1);
            rows = BrowserE2ETextRows(now, tree);
            int most = 0;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const QRect band(tree.left(), rows[i].top(), tree.width(), rows[i].height());
                const int grey = BrowserE2ECount(now, band, selectionGrey, 0);
                if (grey > most) {
                    most = grey;
                    selectedRow = i;
                }
            }
            return most > 0 && selectedRow + 1 < rows.size() && rows[selectedRow].height() < 30;
        },
        20s,
        [&](const QImage&) {
            return "a tree " + std::to_string(tree.width()) + "x" + std::to_string(tree.height()) + " with " +
                   std::to_string(rows.size()) + " rows of text, the selected one " + std::to_string(selectedRow);
        });
    ASSERT_TRUE(treeShown) << "no folder tree in the browser: " << treeShown.report;
    QImage screen = treeShown.screen;
    // Every label, the drive's (its host folder) too, ends inside the tree: none runs into the edge.
    for (const QRect& row : rows)
        EXPECT_LT(row.right(), tree.right() - 3) << "a label runs to the tree's edge at row " << row.top() << " (saved as "
                                                 << SaveTestGrab(screen, "tree-label-at-the-edge") << ")";
    // The last dark pixels of the row are its label's.
    const QRect below = rows[selectedRow + 1];
    program.X().Click(below.right() - 2, below.center().y());
    const QRect list(frame.left() + 180, frame.top() + 60, frame.width() - 190, frame.height() - 100);
    // The status bar below the list shows the count: dark text in its first panel.
    const QRect status(frame.left() + 8, frame.bottom() - 24, 200, 20);
    const ScreenWait listed = program.WaitForScreen(
        "the pictures' colours in the list and the count in the status bar",
        [&](const QImage& now) {
            for (const QRgb c : colours)
                if (BrowserE2ECount(now, list, c, 12) < 400)
                    return false;
            return BrowserE2ECount(now, status, qRgb(0, 0, 0), 40) > 10;
        },
        20s,
        [&](const QImage& now) {
            std::string seen;
            for (const QRgb c : colours)
                seen += std::to_string(BrowserE2ECount(now, list, c, 12)) + " pixels of a picture's colour, ";
            return seen + std::to_string(BrowserE2ECount(now, status, qRgb(0, 0, 0), 40)) + " of text in the status bar";
        });
    ASSERT_TRUE(listed) << listed.report;
    screen = listed.screen;
    SaveScreenshot(screen.copy(frame), "image_browser_program_thumbnails.png");

    // The View button's menu: "Meer informatie", its fifth entry, chosen by keys.
    SkinSrv& skins = ProgramSkins();
    GButtonPhases* viewPhases = skins.GetBrowserSkin() ? skins.GetBrowserSkin()->GetButtonPhases("View") : nullptr;
    ASSERT_NE(viewPhases, nullptr);
    const QImage viewPicture = BrowserE2EPhase(viewPhases->GetPhase(0));
    const std::optional<QPoint> view = FindButtonPicture(screen, viewPicture, QRect(frame.left(), frame.top(), frame.width(), 90));
    ASSERT_TRUE(view) << "the View button is not in the browser's tool bar";
    const std::vector<unsigned long> beforeMenu = ProgramWindowIds(program);
    const QImage screenBeforeMenu = program.X().Grab();
    program.X().Click(view->x() + viewPicture.width() / 2, view->y() + viewPicture.height() / 2);
    const WindowWait viewMenu = WaitForNewWindow(program, beforeMenu, QSize(), 20s);
    ASSERT_TRUE(viewMenu) << "the View button showed no menu; " << viewMenu.report;
    // Drawn: its top and bottom rows no longer show what stood there before.
    const QRect menuFrame = viewMenu.window->frame;
    const QRect menuRows[] = {QRect(menuFrame.left(), menuFrame.top(), menuFrame.width(), 1),
                              QRect(menuFrame.left(), menuFrame.bottom(), menuFrame.width(), 1)};
    const ScreenWait menuDrawn = program.WaitForScreen(
        "the View button's menu drawn",
        [&](const QImage& now) {
            for (const QRect& row : menuRows)
                if (now.copy(row) == screenBeforeMenu.copy(row))
                    return false;
            return true;
        },
        20s);
    ASSERT_TRUE(menuDrawn) << menuDrawn.report;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(program.X().Key("Down"));
    ASSERT_TRUE(program.X().Key("Return"));
    // The report view: none of the thumbnails' colours in the list, the browser as it stays for a
    // quarter of a second (its picture is what the restart must bring back).
    QImage lastFrame;
    std::chrono::steady_clock::time_point frameSince;
    const ScreenWait reportShown = program.WaitForScreen(
        "the list in the report view",
        [&](const QImage& now) {
            const auto at = std::chrono::steady_clock::now();
            const QImage browser = now.copy(frame);
            if (browser != lastFrame)
                frameSince = at;
            lastFrame = browser;
            return program.ProgramWindows().size() == 2 && BrowserE2ECount(now, list, colours[0], 12) < 100 &&
                   BrowserE2ECount(now, list, colours[2], 12) < 100 && at - frameSince >= 250ms;
        },
        30s,
        [&](const QImage& now) {
            return std::to_string(BrowserE2ECount(now, list, colours[0], 12)) + " and " +
                   std::to_string(BrowserE2ECount(now, list, colours[2], 12)) +
                   " pixels of the first and third thumbnails' colours; windows: " + program.DescribeWindows();
        });
    ASSERT_TRUE(reportShown) << "the list did not change to the report view; " << reportShown.report;
    screen = reportShown.screen;
    const QImage report = screen.copy(frame);
    SaveScreenshot(report, "image_browser_program_report.png");

    // The program ends as a user ends it (File > Exit), and starts again: the browser comes back as
    // it was.
    {
        const std::vector<TableMenu> table = ReadMenuTable();
        const MenuPlace exit = FindMenuPlace(table, "FileMI", "FileExitItem");
        ASSERT_GE(exit.entry, 0);
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(exit.menu));
        ASSERT_TRUE(menus.Highlight(exit.entry, -1)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
        ASSERT_TRUE(PollUntil([&] { return !program.Running(); }, 20s)) << "File > Exit did not end the program";
        EXPECT_EQ(program.Stop(), 0);
    }
    {
        GIniFile settings(settingsFile);
        EXPECT_EQ(settings.ReadInt("ImageBrowser", "ViewStyle", -1), 0);
        EXPECT_EQ(std::string(settings.ReadString("RecentFiles", "ImgBrowserDir", "").c_str()), "C:\\pics\\");
    }
    ASSERT_TRUE(program.Restart()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    ASSERT_TRUE(program.X().Key("ctrl+b"));
    ASSERT_TRUE(program.WaitForWindowCount(2)) << "Ctrl+B opened no window after the restart";
    const ScreenWait back = program.WaitForScreen(
        "the browser back in the report view on the same folder",
        [&](const QImage& now) {
            window = BrowserE2EWindow(program);
            return window && window->frame == frame && BrowserE2ESame(now.copy(frame), report) > 0.9;
        },
        30s,
        [&](const QImage& now) {
            return std::to_string(BrowserE2ESame(now.copy(frame), report)) + " of the report view's pixels (saved as " +
                   SaveTestGrab(report, "report-view-before-the-restart") + "); windows: " + program.DescribeWindows();
        });
    ASSERT_TRUE(back) << "the browser did not come back in the report view on the same folder; " << back.report;
    EXPECT_TRUE(program.Running()) << program.Log();
}
