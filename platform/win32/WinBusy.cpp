#include "platform/win32/WinBusy.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"

#include <utility>

namespace lwplatform {

namespace {

// The outermost work running on this thread.
thread_local BusyWork* t_busyWork = nullptr;

std::function<void()>& BusyTickObserver()
{
    static std::function<void()> observer;
    return observer;
}

} // namespace

BusyWork::BusyWork()
{
    if (t_busyWork) {
        m_outer = t_busyWork;
        return;
    }
    // Only the window system's thread has windows to keep on the screen (none before it has one).
    const DWORD gui = WindowSystemThreadId();
    if (gui == 0 || gui != GetCurrentThreadId())
        return;
    m_active = true;
    m_start = ClockMilliseconds();
    t_busyWork = this;
}

BusyWork::~BusyWork()
{
    if (!m_active)
        return;
    t_busyWork = nullptr;
    if (!m_shown)
        return;
    // The presses that came while the work ran are taken now, and refused with the others.
    PaintWhileBusy();
    RefuseDisplayPresses(m_refusedBefore);
    SetCursor(m_cursorBefore);
}

void BusyWork::Tick()
{
    if (m_outer) {
        m_outer->Tick();
        return;
    }
    if (!m_active)
        return;
    if (const std::function<void()>& observer = BusyTickObserver())
        observer();
    const std::uint64_t now = ClockMilliseconds();
    if (!m_shown) {
        if (now - m_start < kBusyShowMs)
            return;
        m_shown = true;
        m_refusedBefore = RefusingDisplayPresses();
        RefuseDisplayPresses(true);
        m_cursorBefore = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    } else if (now - m_lastPaint < kBusyPaintMs) {
        return;
    }
    m_lastPaint = now;
    PaintWhileBusy();
}

bool BusyWork::Shown() const
{
    return m_outer ? m_outer->Shown() : m_shown;
}

void BusyWork::TickCurrent()
{
    if (t_busyWork)
        t_busyWork->Tick();
}

namespace test {

void SetBusyTickObserver(std::function<void()> observer)
{
    BusyTickObserver() = std::move(observer);
}

} // namespace test

} // namespace lwplatform
