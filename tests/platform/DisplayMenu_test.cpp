// On a real display (a virtual X server started by the test): a popup menu appears as a window of
// its own whose frame reads back from the X server, and a window whose composed image holds alpha
// 0 reads back with its colours, not black. The checks run in a child process on the display.
#include "tests/support/OutsideTools.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/VirtualDisplay.h"

#include "GdiTestSupport.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <string>
#include <thread>

using namespace lwplatform;

namespace {

using lwtest::PumpDisplay;

// What the timer saw while the menu was open.
struct MenuSight {
    int ticks = 0;
    HWND popup = nullptr;
    QRect geometry;
    RECT rect{};
    QImage grabbed;
    QImage presented;
};

MenuSight& SightDisplayMenu()
{
    static MenuSight sight;
    return sight;
}

HWND FindPopup()
{
    for (HWND top : TopLevelWindows(true)) {
        char name[16] = {};
        GetClassNameA(top, name, sizeof name);
        if (std::string(name) == "#32768")
            return top;
    }
    return nullptr;
}

// True when the pixels read back from the display are (all but a few) those presented.
bool ShowsDisplayMenu(const QImage& grabbed, const QImage& presented)
{
    return lwtest::MatchingShare(grabbed, presented) > 0.95;
}

// Runs while the menu loop waits: once the popup's window is exposed, its pixels are read back
// from the display on every tick until the server has drawn what was presented (or the deadline
// passes), then the menu is ended.
void CALLBACK WatchMenu(HWND, UINT, UINT_PTR, DWORD)
{
    MenuSight& s = SightDisplayMenu();
    ++s.ticks;
    HWND popup = FindPopup();
    QWindow* q = popup ? ScreenWindowOf(popup) : nullptr;
    if (q && q->isExposed()) {
        s.popup = popup;
        s.geometry = q->geometry();
        GetWindowRect(popup, &s.rect);
        s.grabbed = q->screen()->grabWindow(q->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        s.presented = PresentedTopLevelImage(popup);
        if (ShowsDisplayMenu(s.grabbed, s.presented)) {
            EndMenu();
            return;
        }
    }
    if (s.ticks > 400)
        EndMenu();
}

class MenuDisplayChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::UseRealClock();
        ASSERT_TRUE(StartScreen());
        ASSERT_TRUE(ScreenIsDisplay()) << QGuiApplication::platformName().toStdString();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "DisplayOwner";
        RegisterClassA(&wc);
    }
    void TearDown() override
    {
        test::ResetWindowSystem();
        StopScreen();
    }
};

LW_CHILD_TEST_F(MenuDisplayChild, PopupMenuIsAWindowOfItsOwnWithItsFrame)
{
    HWND owner = CreateWindowExA(0, "DisplayOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(lwtest::WaitExposed(owner), nullptr);
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "&Open\tCtrl+O");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 2, "&Close");
    const UINT_PTR timer = SetTimer(owner, 1, 30, WatchMenu);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 200, 180, 0, owner, nullptr), 0);
    KillTimer(owner, timer);
    DestroyMenu(menu);
    const MenuSight& s = SightDisplayMenu();
    ASSERT_NE(s.popup, nullptr) << "the popup never appeared on the display (" << s.ticks << " ticks)";
    EXPECT_NE(s.popup, owner);
    EXPECT_EQ(s.geometry, QRect(s.rect.left, s.rect.top, s.rect.right - s.rect.left, s.rect.bottom - s.rect.top));
    EXPECT_EQ(s.rect.left, 200);
    EXPECT_EQ(s.rect.top, 180);
    ASSERT_EQ(s.grabbed.size(), s.presented.size());
    // The display shows the popup as presented: its frame, its entries.
    EXPECT_TRUE(ShowsDisplayMenu(s.grabbed, s.presented));
    // The raised frame: light on the top row, dark on the bottom row.
    const int mid = s.grabbed.width() / 2;
    EXPECT_GT(qGray(s.grabbed.pixel(mid, 1)), 200);
    EXPECT_LT(qGray(s.grabbed.pixel(mid, s.grabbed.height() - 1)), 100);
    EXPECT_TRUE(FindPopup() == nullptr);
}

LW_CHILD_TEST_F(MenuDisplayChild, AlphaZeroPixelsReadBackWithTheirColours)
{
    HWND window = CreateWindowExA(0, "DisplayOwner", "", WS_POPUP | WS_VISIBLE, 300, 300, 80, 80, nullptr, nullptr,
                                  nullptr, nullptr);
    QWindow* q = lwtest::WaitExposed(window);
    ASSERT_NE(q, nullptr);
    {
        GdiCanvas source(40, 40, 0x00336699u);
        HDC dc = GetDC(window);
        BitBlt(dc, 0, 0, 40, 40, source.dc, 0, 0, SRCCOPY);
        ReleaseDC(window, dc);
    }
    ASSERT_EQ(qAlpha(TopLevelImage(window)->pixel(5, 5)), 0);
    // Read back until the server has drawn the blit, or the deadline passes.
    QImage shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        PumpDisplay(std::chrono::milliseconds(20));
        shown = q->screen()->grabWindow(q->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    } while (!(shown.size() == QSize(80, 80) && (shown.pixel(5, 5) & 0xFFFFFFu) == 0x336699u) &&
             std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(shown.size(), QSize(80, 80));
    EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFFu, 0x336699u) << "not black";
    EXPECT_EQ(shown.pixel(60, 60) & 0xFFFFFFu, 0xFFFFFFu);
}

} // namespace

TEST(MenuDisplay, PopupMenusAndAlphaZeroWindowsOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("MenuDisplayChild.*", "menu-display");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 2 tests"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
}
