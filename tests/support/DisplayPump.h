// For tests that run on a real display (a virtual X server): pumping the window system and the
// screen, waiting (with a bound) for a state the test checks, waiting for a window to be shown
// on the server as presented, and comparing what the server shows with what the window system
// presented.
#pragma once

#include "platform/win32/WinScreen.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <QImage>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <functional>
#include <thread>

namespace lwtest {

// Handles screen events, paints and posted messages for the given time.
inline void PumpDisplay(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        lwplatform::ProcessScreenEvents();
        lwplatform::PaintPendingWindows();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Pumps the display until `done` answers true or `bound` has passed; done's last answer.
inline bool PumpDisplayUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        PumpDisplay(std::chrono::milliseconds(10));
    }
    return true;
}

// The share of pixels the display shows as presented (0 when the sizes differ).
inline double MatchingShare(const QImage& grabbed, const QImage& presented)
{
    if (grabbed.isNull() || grabbed.size() != presented.size())
        return 0;
    long same = 0;
    for (int y = 0; y < grabbed.height(); ++y)
        for (int x = 0; x < grabbed.width(); ++x)
            same += (grabbed.pixel(x, y) & 0xFFFFFFu) == (presented.pixel(x, y) & 0xFFFFFFu);
    return static_cast<double>(same) / (static_cast<double>(grabbed.width()) * grabbed.height());
}

// True when the server shows the top-level window's opaque pixels as the window system presented
// them (nearly all: a cursor may cover a few), apart from those under `covered` (screen
// coordinates: the windows above it); a window without such pixels (one of alpha alone, or
// covered) counts as shown once it is exposed.
inline bool ShowsAsPresented(HWND window, QWindow* q, const QRegion& covered = QRegion())
{
    const QImage presented = lwplatform::PresentedTopLevelImage(window);
    if (!q || !q->isExposed() || presented.isNull())
        return false;
    const QImage grabbed = q->screen()->grabWindow(q->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (grabbed.size() != presented.size())
        return false;
    RECT frame{};
    GetWindowRect(window, &frame);
    const QRegion hidden = covered.translated(-frame.left, -frame.top);
    long opaque = 0, same = 0;
    for (int y = 0; y < presented.height(); ++y)
        for (int x = 0; x < presented.width(); ++x) {
            const QRgb p = presented.pixel(x, y);
            if (qAlpha(p) != 255 || hidden.contains(QPoint(x, y)))
                continue;
            ++opaque;
            same += (grabbed.pixel(x, y) & 0xFFFFFFu) == (p & 0xFFFFFFu);
        }
    return opaque == 0 || same >= opaque * 95 / 100;
}

// The screen area of the visible top-level windows the window system keeps above `window`.
inline QRegion CoveredAbove(HWND window)
{
    QRegion covered;
    for (HWND top : lwplatform::TopLevelWindows(true)) { // topmost first
        if (top == window)
            break;
        RECT r{};
        GetWindowRect(top, &r);
        covered += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    return covered;
}

// True when the server shows every visible top-level window as presented where no window above
// it stands (ShowsAsPresented).
inline bool WindowsShownAsPresented()
{
    lwplatform::PaintPendingWindows();
    for (HWND window : lwplatform::TopLevelWindows(true))
        if (!ShowsAsPresented(window, lwplatform::ScreenWindowOf(window), CoveredAbove(window)))
            return false;
    return true;
}

// True once the window system has taken the pointer input the display gave it so far: the cursor
// stands at `at`, the left button is held or not as `leftDown`, and no input waits in its queue.
inline bool PointerInputTaken(POINT at, bool leftDown)
{
    POINT now{};
    GetCursorPos(&now);
    return now.x == at.x && now.y == at.y && (GetAsyncKeyState(VK_LBUTTON) < 0) == leftDown &&
           HIWORD(GetQueueStatus(QS_INPUT)) == 0;
}

// Waits until the display has the window exposed and shows it as presented; null after 20 seconds
// or when the window is gone.
inline QWindow* WaitExposed(HWND window)
{
    QWindow* q = nullptr;
    PumpDisplayUntil(
        [&] {
            q = IsWindow(window) ? lwplatform::ScreenWindowOf(window) : nullptr;
            if (!q)
                return false;
            lwplatform::PaintPendingWindows();
            return ShowsAsPresented(window, q, CoveredAbove(window));
        },
        std::chrono::seconds(20));
    return q && IsWindow(window) && ShowsAsPresented(window, q, CoveredAbove(window)) ? q : nullptr;
}

} // namespace lwtest
