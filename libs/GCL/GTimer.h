// GTimer: a periodic timer that calls a functor on the main thread, from its message loop, without
// needing a window. All timers share one timer procedure; TimerMap leads from the system's timer id
// back to the GTimer. Main thread only.
#pragma once

#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GMap.h"
#include "platform/win32/WinTypes.h"

class GTimer {
public:
    // Takes ownership of the callback; the timer starts stopped.
    GTimer(GFunctorBase1_void<GTimer*>* callback, int intervalMs);
    GTimer(const GTimer&) = delete;
    GTimer& operator=(const GTimer&) = delete;
    // Stops the timer, then deletes the callback.
    virtual ~GTimer();

    // False when already running or when the system refuses the timer.
    bool Start();
    // False when not running or when the system cannot kill the timer (it then counts as running).
    bool Stop();
    // Start when true, Stop when false; their result.
    bool SetRunning(bool running);
    // Stops the timer and stores the new interval; the timer stays stopped until the next Start.
    void SetInterval(int intervalMs);

    int GetInterval() const { return m_interval; }
    bool IsRunning() const { return m_running; }
    // The system's timer id, valid while running.
    unsigned int GetTimerId() const { return m_timerId; }

    // The system timer procedure shared by all GTimers.
    static void TimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);

private:
    unsigned int m_timerId = 0;
    GFunctorBase1_void<GTimer*>* m_callback;
    int m_interval;
    bool m_running = false;
};

// From system timer id to the GTimer that owns the timer. It owns nothing, exists before the
// program's own code runs and is never destroyed (timers held by static objects may still stop
// during exit). A stopped or destroyed GTimer has no entry, so a timer message still queued for it
// reaches nothing.
GMap<unsigned int, GTimer*>& TimerMap();
