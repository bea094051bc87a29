// Picture windows in the built program, driven with the mouse and the keys: two pictures open
// side by side; a click on the inactive window's title activates it without moving it; the
// maximize button and a double click on the title maximize the windows in the workspace; the
// windows tiled twice keep their title bars whole; the active window's title is drawn in its
// active look; fitting and zooming out a tiled window keep it out of its neighbour's place.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GFormSkin.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/EffectWindowSteps.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// The two pictures: large enough that each fills its window at the zoom it opens with, each of
// one colour that no frame part of the program draws.
const QRgb kPicWinFirst = qRgb(236, 28, 200);
const QRgb kPicWinSecond = qRgb(24, 196, 64);

QImage PicWinPhase(const GBitmap* bitmap)
{
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

bool PicWinNear(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A picture window as the screen shows it, found by its maximize button.
struct PicWinShown {
    QPoint button;  // the maximize button's top left corner
    int right = 0;  // one past the window's right edge
    int top = 0;    // the window's top edge
};

class PictureWindowsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        GFormSkin* skin = ProgramSkins().GetPictureFormSkin();
        ASSERT_NE(skin, nullptr);
        maximize = PicWinPhase(skin->GetMaximize() ? skin->GetMaximize()->GetPhase(0) : nullptr);
        ASSERT_FALSE(maximize.isNull());
        close = PicWinPhase(skin->GetClose() ? skin->GetClose()->GetPhase(0) : nullptr);
        ASSERT_FALSE(close.isNull());
        GBorderPhases* gradient = skin->GetGradientTitleBar();
        ASSERT_NE(gradient, nullptr);
        for (int phase = 0; phase < 2; ++phase) {
            const GBitmap* rows = gradient->GetPhase(phase);
            ASSERT_TRUE(rows && rows->GetPixels());
            for (int j = 0; j < std::min(rows->GetHeight(), skin->GetTitleBarHeight()); ++j)
                titleRows[phase].push_back(rows->GetPixels()[j * rows->GetWidth()] | 0xFF000000u);
        }
        ASSERT_NE(titleRows[0], titleRows[1]) << "the skin draws active and inactive titles alike";
        borderTop = skin->GetBorderTop();
        titleHeight = skin->GetTitleBarHeight();
        step = skin->GetCaptionButtonWidth() + skin->GetTitleBarButtonGap();
        buttonRight = skin->GetTitleBarButtonOffsetRight();
        buttonTop = skin->GetTitleBarButtonOffsetTop();
        if (GFormSkin* main = ProgramSkins().GetMainFormSkin())
            if (main->GetMaxChildRestore())
                childRestore = PicWinPhase(main->GetMaxChildRestore()->GetPhase(0));

        program = std::make_unique<ProgramHarness>(std::vector<std::string>{"first.png", "second.png"},
                                                   [this](ProgramHarness& p) {
                                                       if (!screen.empty())
                                                           p.SetScreen(screen);
                                                       QImage first(1600, 1200, QImage::Format_RGB32);
                                                       first.fill(kPicWinFirst);
                                                       first.save(QString::fromStdString(p.WorkFolder() + "/first.png"));
                                                       QImage second(1600, 1200, QImage::Format_RGB32);
                                                       second.fill(kPicWinSecond);
                                                       second.save(QString::fromStdString(p.WorkFolder() + "/second.png"));
                                                   });
        ASSERT_TRUE(program->Started()) << program->StartError();
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
        const ScreenWait second = program->WaitForScreen(
            "the second picture", [](const QImage& s) { return PicWinNear(s.pixel(s.width() / 2, s.height() / 2), kPicWinSecond); });
        ASSERT_TRUE(second) << second.report;
    }

    // Chooses an entry of Window > Arrange.
    void Arrange(const std::string& entry)
    {
        const std::vector<TableMenu> table = ReadMenuTable();
        const MenuPlace place = FindMenuPlace(table, "WindowsMI", "ArrangeWindowsMI");
        ASSERT_GE(place.entry, 0);
        const auto& arrange = table[static_cast<std::size_t>(place.menu)].entries[static_cast<std::size_t>(place.entry)];
        const auto it = std::find(arrange.children.begin(), arrange.children.end(), entry);
        ASSERT_NE(it, arrange.children.end()) << entry;
        MenuDriver menus(*program);
        ASSERT_TRUE(menus.Open(place.menu));
        ASSERT_TRUE(menus.Highlight(place.entry, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Highlight(static_cast<int>(it - arrange.children.begin()), 0)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
        ParkPointer();
    }

    // The pointer out of the way, over the main window's title, so that no caption button is hot.
    void ParkPointer() { program->X().MoveTo(400, 8); }

    // Every picture window showing its caption buttons (the maximize button with the close button
    // beside it), top to bottom, left to right.
    std::vector<PicWinShown> Windows(const QImage& screen)
    {
        std::vector<PicWinShown> shown;
        for (int y = 90; y + maximize.height() <= screen.height(); ++y) {
            int x = 0;
            while (x + maximize.width() <= screen.width()) {
                const std::optional<QPoint> at =
                    FindButtonPicture(screen, maximize, QRect(x, y, screen.width() - x, maximize.height()), 8);
                if (!at)
                    break;
                const QRect beside(at->x() + step, at->y(), close.width(), close.height());
                if (FindButtonPicture(screen, close, beside, 8))
                    shown.push_back(PicWinShown{*at, at->x() + 2 * step + buttonRight, at->y() - buttonTop});
                x = at->x() + 1;
            }
        }
        return shown;
    }

    // Waits until two picture windows show their caption buttons, side by side (one row) or one
    // below the other; the windows.
    std::vector<PicWinShown> WaitForTwo(bool sideBySide, const std::string& what)
    {
        std::vector<PicWinShown> shown;
        const ScreenWait wait = program->WaitForScreen(what, [&](const QImage& screen) {
            shown = Windows(screen);
            return shown.size() == 2 && (sideBySide ? shown[0].top == shown[1].top
                                                    : shown[0].right == shown[1].right && shown[0].top < shown[1].top);
        });
        EXPECT_TRUE(wait) << what << ": " << shown.size() << " windows; " << wait.report;
        return shown;
    }

    // The title's look in the column just left of the maximize button, where the title bar holds
    // its gradient alone: 0 active, 1 inactive (the nearer of the skin's two gradients, when it
    // is clearly nearer), -1 neither.
    int Look(const QImage& screen, const PicWinShown& window)
    {
        const int x = window.button.x() - 3;
        const int y0 = window.top + borderTop;
        long distance[2] = {0, 0};
        for (int phase = 0; phase < 2; ++phase)
            for (std::size_t j = 0; j < titleRows[phase].size(); ++j) {
                const QRgb p = screen.pixel(x, y0 + static_cast<int>(j));
                const QRgb q = titleRows[phase][j];
                distance[phase] += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            }
        const long rows = static_cast<long>(titleRows[0].size());
        if (distance[0] < distance[1] && distance[0] <= 12 * rows)
            return 0;
        if (distance[1] < distance[0] && distance[1] <= 12 * rows)
            return 1;
        return -1;
    }

    // What is wrong with the title bar of the window spanning [left, window.right): pixels of a
    // picture in it; empty when it is whole.
    std::string TitleFault(const QImage& screen, const PicWinShown& window, int left)
    {
        int first = 0, second = 0;
        for (int y = window.top + borderTop; y < window.top + borderTop + titleHeight; ++y)
            for (int x = std::max(0, left); x < std::min(window.right, screen.width()); ++x) {
                const QRgb p = screen.pixel(x, y);
                first += PicWinNear(p, kPicWinFirst) ? 1 : 0;
                second += PicWinNear(p, kPicWinSecond) ? 1 : 0;
            }
        if (!first && !second)
            return {};
        std::ostringstream out;
        out << "the title bar at y " << window.top << " from x " << left << " to " << window.right << " shows "
            << first << " pixels of the first picture and " << second << " of the second";
        return out.str();
    }

    // Waits until the windows' titles show exactly one active look, at the window `active` (an
    // index into `windows`).
    ::testing::AssertionResult ActiveIs(const std::vector<PicWinShown>& windows, std::size_t active)
    {
        std::string seen;
        const ScreenWait wait = program->WaitForScreen("the active title", [&](const QImage& screen) {
            std::ostringstream looks;
            bool ok = true;
            for (std::size_t i = 0; i < windows.size(); ++i) {
                const int look = Look(screen, windows[i]);
                looks << " " << look << " (button at " << windows[i].button.x() << "," << windows[i].button.y() << ")";
                ok = ok && look == (i == active ? 0 : 1);
            }
            seen = looks.str();
            return ok;
        });
        if (wait)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "title looks (0 active, 1 inactive):" << seen << "; " << wait.report;
    }

    // The colour in the middle of the workspace the windows share: the window on top there.
    QRgb Middle(const std::vector<PicWinShown>& sideBySide)
    {
        const QImage screen = program->X().Grab();
        const int left = sideBySide[0].right - (sideBySide[1].right - sideBySide[0].right);
        return screen.pixel((left + sideBySide[1].right) / 2, sideBySide[0].top + 200);
    }

    bool WaitForMiddle(const std::vector<PicWinShown>& sideBySide, QRgb colour)
    {
        return PollUntil([&] { return PicWinNear(Middle(sideBySide), colour); }, 10s);
    }

    // The virtual screen ("1600x1000x24"; the harness's own when empty), set before SetUp.
    std::string screen;
    std::unique_ptr<ProgramHarness> program;
    QImage maximize;
    QImage close;
    QImage childRestore;
    std::vector<QRgb> titleRows[2];
    int borderTop = 0;
    int titleHeight = 0;
    int step = 0;
    int buttonRight = 0;
    int buttonTop = 0;
};

// On a screen of 1600 x 1000, where an effect pane opened beside tiled windows was seen covering
// the right one's caption buttons and scroll bar.
class PictureWindowsWideEndToEnd : public PictureWindowsEndToEnd {
protected:
    void SetUp() override
    {
        screen = "1600x1000x24";
        PictureWindowsEndToEnd::SetUp();
    }
};

// The Effects menu's places: "Stileringsfilter" is its eighth entry, "Bumpmap" the second of it.
constexpr int kPicWinMenuStylize = 7;
constexpr int kPicWinBumpMap = 1;

TEST_F(PictureWindowsWideEndToEnd, AnEffectPaneBesideTiledWindowsLeavesTheirCaptionButtonsAndItsApplyButtonFree)
{
    Arrange("TileFramesHorzMI");
    ASSERT_EQ(WaitForTwo(true, "the two windows side by side").size(), 2u);
    const std::vector<TableMenu> table = ReadMenuTable();
    {
        MenuDriver menus(*program);
        ASSERT_TRUE(menus.Open(FindMenuPlace(table, "EffectsMI").menu));
        ASSERT_TRUE(menus.Highlight(kPicWinMenuStylize, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Highlight(kPicWinBumpMap, 0)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
    }
    ParkPointer();
    const QImage brushPicture = EffectWindowBrushPicture();
    ASSERT_FALSE(brushPicture.isNull());
    std::optional<QPoint> brush;
    std::vector<PicWinShown> beside;
    const ScreenWait shown = program->WaitForScreen(
        "the bump map pane, and both windows beside it with their caption buttons",
        [&](const QImage& now) {
            brush = FindEffectWindowBrush(now, brushPicture);
            beside = Windows(now);
            return brush && beside.size() == 2 && beside[0].top == beside[1].top && beside[1].right <= brush->x();
        },
        20s);
    ASSERT_TRUE(shown) << beside.size() << " windows with caption buttons; " << shown.report;
    // Toepassen, below the paint button, takes the click: the pane goes.
    program->X().Click(brush->x() + 30, brush->y() + 30);
    const ScreenWait gone = program->WaitForScreen("the pane closed by Toepassen", [&](const QImage& now) {
        return !FindEffectWindowBrush(now, brushPicture).has_value();
    });
    EXPECT_TRUE(gone) << gone.report;
}

TEST_F(PictureWindowsEndToEnd, TitleClicksActivateAndMaximizeAndTheActiveTitleIsMarked)
{
    // The windows open maximized beside the picture strip: side by side, the second one active.
    ASSERT_NO_FATAL_FAILURE(Arrange("TileFramesHorzMI"));
    const std::vector<PicWinShown> windows = WaitForTwo(true, "two windows side by side");
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_EQ(windows[0].top, windows[1].top);
    EXPECT_TRUE(ActiveIs(windows, 1)) << "the window opened last is active";

    // A click on the first window's title activates it; it stays where it was.
    const QPoint title(windows[0].button.x() - 40, windows[0].top + borderTop + titleHeight / 2);
    program->X().Click(title.x(), title.y());
    ParkPointer();
    EXPECT_TRUE(ActiveIs(windows, 0)) << "a click on the title activates its window";
    EXPECT_EQ(WaitForTwo(true, "the windows after the title click").front().button, windows[0].button)
        << "a click without a move does not move the window";

    // The maximize button of the inactive second window: both windows fill the workspace, the
    // second on top.
    program->X().Click(windows[1].button.x() + maximize.width() / 2, windows[1].button.y() + maximize.height() / 2);
    ParkPointer();
    EXPECT_TRUE(WaitForMiddle(windows, kPicWinSecond)) << "the second window maximized on top";
    EXPECT_TRUE(PollUntil([&] { return Windows(program->X().Grab()).empty(); }, 10s))
        << "maximized windows show no title bar of their own";

    // The main window's restore button for its picture windows brings the tiles back.
    ASSERT_FALSE(childRestore.isNull());
    std::optional<QPoint> restore;
    const ScreenWait shown = program->WaitForScreen("the restore button in the menu bar", [&](const QImage& screen) {
        return (restore = FindButtonPicture(screen, childRestore, QRect(900, 20, 380, 40), 8)).has_value();
    });
    ASSERT_TRUE(shown) << shown.report;
    program->X().Click(restore->x() + childRestore.width() / 2, restore->y() + childRestore.height() / 2);
    ParkPointer();
    const std::vector<PicWinShown> again = WaitForTwo(true, "the windows restored");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].button, windows[0].button);
    EXPECT_EQ(again[1].button, windows[1].button);
    // The second window, on top while maximized, uncovered the first one's title bar.
    const int workspaceLeft = windows[0].right - (windows[1].right - windows[0].right);
    std::string fault;
    const ScreenWait whole = program->WaitForScreen(
        "whole title bars after the restore",
        [&](const QImage& screen) {
            fault = TitleFault(screen, again[0], workspaceLeft);
            if (fault.empty())
                fault = TitleFault(screen, again[1], windows[0].right);
            return fault.empty();
        },
        10s, [&](const QImage&) { return fault; });
    EXPECT_TRUE(whole) << whole.report;

    // A double click on the first window's title (activated by a click first, so that the double
    // click does not wait on the activation's repainting): both are maximized, the first on top.
    program->X().Click(title.x(), title.y());
    ParkPointer();
    ASSERT_TRUE(ActiveIs(again, 0));
    program->X().DoubleClick(title.x(), title.y());
    ParkPointer();
    EXPECT_TRUE(WaitForMiddle(windows, kPicWinFirst)) << "the first window maximized on top";
    EXPECT_TRUE(PollUntil([&] { return Windows(program->X().Grab()).empty(); }, 10s));
}

TEST_F(PictureWindowsEndToEnd, TilingTwiceKeepsTheTitleBarsWhole)
{
    // Side by side (twice), one below the other, side by side again: after each the title bars
    // show no pixel of either picture, and the second window stays the active one.
    const struct {
        const char* entry;
        bool sideBySide;
    } steps[] = {{"TileFramesHorzMI", true}, {"TileFramesHorzMI", true}, {"TileFramesVertMI", false}, {"TileFramesHorzMI", true}};
    int workspaceLeft = -1;
    for (const auto& tiling : steps) {
        SCOPED_TRACE(tiling.entry);
        ASSERT_NO_FATAL_FAILURE(Arrange(tiling.entry));
        const std::vector<PicWinShown> windows = WaitForTwo(tiling.sideBySide, std::string("two windows after ") + tiling.entry);
        ASSERT_EQ(windows.size(), 2u);
        std::vector<int> lefts;
        if (tiling.sideBySide) {
            const int width = windows[1].right - windows[0].right;
            workspaceLeft = windows[0].right - width;
            lefts = {workspaceLeft, windows[0].right};
        } else {
            ASSERT_GE(workspaceLeft, 0);
            lefts = {workspaceLeft, workspaceLeft};
        }
        std::string fault;
        const ScreenWait whole = program->WaitForScreen(
            "whole title bars",
            [&](const QImage& screen) {
                fault.clear();
                for (std::size_t i = 0; i < windows.size() && fault.empty(); ++i)
                    fault = TitleFault(screen, windows[i], lefts[i]);
                return fault.empty();
            },
            10s, [&](const QImage&) { return fault; });
        EXPECT_TRUE(whole) << whole.report;
        EXPECT_TRUE(ActiveIs(windows, 1)) << "the second window stays the active one";
    }
}

TEST_F(PictureWindowsEndToEnd, FitAndZoomOutKeepATiledWindowOutOfItsNeighboursPlace)
{
    ASSERT_NO_FATAL_FAILURE(Arrange("TileFramesHorzMI"));
    const std::vector<PicWinShown> windows = WaitForTwo(true, "two windows side by side");
    ASSERT_EQ(windows.size(), 2u);
    // The first window active by a click on its title, then each key in turn; the second window
    // stays whole beside it, and the first reaches no further than its own tile.
    program->X().Click(windows[0].button.x() - 40, windows[0].top + borderTop + titleHeight / 2);
    ParkPointer();
    ASSERT_TRUE(ActiveIs(windows, 0));
    // The first window's title, whose caption ends in the zoom: it tells that a key was taken.
    const QRect firstTitle(0, windows[0].top + borderTop, windows[0].button.x(), titleHeight);
    // What must hold once the zoom shows: the first fault seen, empty when none.
    const auto fault = [&](const QImage& after) -> std::string {
        const std::vector<PicWinShown> now = Windows(after);
        if (now.size() != 2u)
            return "not both windows' caption buttons on the screen";
        if (now[1].button != windows[1].button)
            return "the second window moved";
        if (now[0].right > windows[0].right)
            return "the first window reaches out of its tile";
        if (Look(after, now[1]) != 1)
            return "the second window's title is covered";
        // Just right of the boundary the second window's own picture (or its frame) shows, not
        // the first's.
        const int inside = windows[0].right + 8;
        if (PicWinNear(after.pixel(inside, windows[0].top + 200), kPicWinFirst))
            return "the first picture reaches into the second window";
        return {};
    };
    for (const char* key : {"F10", "KP_Subtract"}) {
        SCOPED_TRACE(key);
        const QImage before = program->X().Grab(firstTitle);
        ASSERT_TRUE(program->X().Key(key));
        const ScreenWait zoomed =
            program->WaitForScreenChange(std::string("the first window's caption after ") + key, before, 10s, firstTitle);
        ASSERT_TRUE(zoomed) << zoomed.report;
        std::string seen;
        const ScreenWait kept = program->WaitForScreen(
            std::string("both windows in their tiles after ") + key,
            [&](const QImage& now) { return (seen = fault(now)).empty(); }, 10s, [&](const QImage&) { return seen; });
        EXPECT_TRUE(kept) << kept.report;
    }
}

} // namespace
