// On a real display (a virtual X server started by the test): the open dialog, with no test hook,
// appears as a window of its own whose frame and caption read back from the X server. The checks
// run in a child process on the display.
#include "tests/support/VirtualDisplay.h"
#include "tests/support/ChildTest.h"
#include "tests/support/OutsideTools.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <string>

using namespace lwplatform;

namespace {

struct DialogSight {
    int ticks = 0;
    HWND dialog = nullptr;
    QRect geometry;
    RECT rect{};
    QImage grabbed;
    QImage presented;
};

DialogSight& Sight()
{
    static DialogSight sight;
    return sight;
}

// Runs while the dialog's loop waits: once its window is exposed and the server has caught up,
// its pixels are read back from the display and the dialog is closed.
void CALLBACK WatchDialog(HWND, UINT, UINT_PTR, DWORD)
{
    DialogSight& s = Sight();
    ++s.ticks;
    HWND dialog = GetActiveWindow();
    QWindow* q = dialog ? ScreenWindowOf(dialog) : nullptr;
    if (s.ticks > 400 && dialog) {
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        return;
    }
    if (!q || !q->isExposed() || s.ticks < 15 || s.dialog)
        return;
    s.dialog = dialog;
    s.geometry = q->geometry();
    GetWindowRect(dialog, &s.rect);
    s.grabbed = q->screen()->grabWindow(q->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    s.presented = PresentedTopLevelImage(dialog);
    PostMessageA(dialog, WM_CLOSE, 0, 0);
}

LW_CHILD_TEST(FileDialogDisplayChild, OpenDialogIsAWindowWithItsFrame)
{
    test::ResetWindowSystem();
    test::UseRealClock();
    ASSERT_TRUE(StartScreen());
    ASSERT_TRUE(ScreenIsDisplay()) << QGuiApplication::platformName().toStdString();
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, WatchDialog);
    char name[MAX_PATH] = {};
    OPENFILENAMEA o{};
    o.lStructSize = OPENFILENAME_SIZE_A;
    o.lpstrFilter = "All files\0*.*\0";
    o.lpstrFile = name;
    o.nMaxFile = sizeof name;
    o.lpstrTitle = "Open a picture";
    o.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    KillTimer(nullptr, timer);
    const DialogSight& s = Sight();
    ASSERT_NE(s.dialog, nullptr);
    EXPECT_EQ(s.geometry, QRect(s.rect.left, s.rect.top, s.rect.right - s.rect.left, s.rect.bottom - s.rect.top));
    ASSERT_EQ(s.grabbed.size(), s.presented.size());
    long same = 0;
    for (int y = 0; y < s.grabbed.height(); ++y)
        for (int x = 0; x < s.grabbed.width(); ++x)
            same += (s.grabbed.pixel(x, y) & 0xFFFFFFu) == (s.presented.pixel(x, y) & 0xFFFFFFu);
    EXPECT_GT(same, static_cast<long>(s.grabbed.width()) * s.grabbed.height() * 95 / 100);
    // The caption bar is dark, the dialog's face below it light.
    const int mid = s.grabbed.width() / 2;
    EXPECT_LT(qGray(s.grabbed.pixel(mid, 8)), 100);
    EXPECT_GT(qGray(s.grabbed.pixel(mid, s.grabbed.height() - 6)), 150);
    test::ResetWindowSystem();
    StopScreen();
}

TEST(FileDialogDisplay, OpenDialogOnAnXServer)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const lwtest::DisplayRun run = lwtest::RunOnVirtualDisplay("FileDialogDisplayChild.*", "file-dialog-display");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
}

} // namespace
