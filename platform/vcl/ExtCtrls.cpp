#include "platform/vcl/ExtCtrls.h"

#include <map>

namespace {

// The running timers by their window-system identifier (timers belong to the GUI thread).
std::map<UINT_PTR, TTimer*>& Timers()
{
    static std::map<UINT_PTR, TTimer*> timers;
    return timers;
}

} // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner)
{
    UpdateTimer();
}

TTimer::~TTimer()
{
    MarkDestroying();
    m_enabled = false;
    UpdateTimer();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned interval)
{
    if (interval == m_interval)
        return;
    m_interval = interval;
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    if (m_id) {
        KillTimer(nullptr, m_id);
        Timers().erase(m_id);
        m_id = 0;
    }
    if (!m_enabled || m_interval == 0)
        return;
    m_id = SetTimer(nullptr, 0, m_interval, TimerProc);
    if (m_id)
        Timers()[m_id] = this;
}

void CALLBACK TTimer::TimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    const auto it = Timers().find(id);
    if (it != Timers().end())
        it->second->Timer();
}

void TTimer::Timer()
{
    if (!OnTimer)
        return;
    // Through a copy: the handler may free the timer.
    const TNotifyEvent handler = OnTimer;
    handler(this);
}
