// For tests that run on a real display (a virtual X server): pumping the window system and the
// screen, waiting for a window to be exposed, and comparing what the server shows with what the
// window system presented.
#pragma once

#include "platform/win32/WinScreen.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <QImage>
#include <QWindow>

#include <chrono>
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

// Waits until the display has the window exposed, then lets it settle; null after 20 seconds or
// when the window is gone.
inline QWindow* WaitExposed(HWND window, std::chrono::milliseconds settle = std::chrono::milliseconds(200))
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        PumpDisplay(std::chrono::milliseconds(20));
        if (QWindow* q = IsWindow(window) ? lwplatform::ScreenWindowOf(window) : nullptr; q && q->isExposed()) {
            PumpDisplay(settle);
            return q;
        }
    }
    return nullptr;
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

} // namespace lwtest
