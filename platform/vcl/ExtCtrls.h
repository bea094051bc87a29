// Further controls of the class library: the timer.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/win32/WinUser.h"

// A timer on the window system's timers and its one clock: OnTimer fires every Interval
// milliseconds while Enabled (Interval 0 stops it). A change of Interval or Enabled restarts it; a
// destroyed timer (also one freed by its own OnTimer) delivers nothing more.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    AnsiString ClassName() const override { return "TTimer"; }

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    unsigned Interval() const { return m_interval; }
    void SetInterval(unsigned interval);

    TNotifyEvent OnTimer;

protected:
    virtual void Timer();

private:
    static void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
    void UpdateTimer();

    bool m_enabled = true;
    unsigned m_interval = 1000;
    UINT_PTR m_id = 0;
};
