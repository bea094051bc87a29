#include "libs/GCL/GTimer.h"

#include "platform/win32/WinUser.h"

GMap<unsigned int, GTimer*>& TimerMap()
{
    static auto* map = new GMap<unsigned int, GTimer*>; // never destroyed: see the header
    return *map;
}

namespace {

// Removes every entry that leads to this timer, whatever its id.
void ForgetTimer(const GTimer* timer)
{
    auto& map = TimerMap();
    for (auto it = map.begin(); it != map.end();) {
        if (it->second == timer)
            it = map.erase(it);
        else
            ++it;
    }
}

} // namespace

GTimer::GTimer(GFunctorBase1_void<GTimer*>* callback, int intervalMs) : m_callback(callback), m_interval(intervalMs)
{
}

GTimer::~GTimer()
{
    Stop();
    // Even when the system would not kill the timer, its messages must never reach this object.
    ForgetTimer(this);
    delete m_callback;
}

bool GTimer::Start()
{
    if (m_running)
        return false;
    // A negative interval is not a period; the system's longest one stands in for it.
    const UINT elapse = m_interval < 0 ? 0x7FFFFFFFu : static_cast<UINT>(m_interval);
    const UINT_PTR id = SetTimer(nullptr, 0, elapse, &GTimer::TimerProc);
    if (id == 0)
        return false;
    m_timerId = static_cast<unsigned int>(id);
    TimerMap()[m_timerId] = this;
    m_running = true;
    return true;
}

bool GTimer::Stop()
{
    if (!m_running)
        return false;
    if (!KillTimer(nullptr, m_timerId))
        return false;
    TimerMap().erase(m_timerId);
    m_running = false;
    m_timerId = 0;
    return true;
}

bool GTimer::SetRunning(bool running)
{
    return running ? Start() : Stop();
}

void GTimer::SetInterval(int intervalMs)
{
    Stop();
    m_interval = intervalMs;
}

void GTimer::TimerProc(HWND, UINT, UINT_PTR timerId, DWORD)
{
    auto& map = TimerMap();
    auto it = map.find(static_cast<unsigned int>(timerId));
    if (it == map.end())
        return;
    GTimer* timer = it->second;
    if (timer->m_callback)
        (*timer->m_callback)(timer);
}
