// Long work on the GUI thread that keeps the program alive on the screen while it runs (a long
// read of a picture file). The work makes a BusyWork when it starts and calls Tick often while it
// runs (each row, each step of its progress). Once the work has lasted kBusyShowMs on the window
// system's clock, it shows the wait cursor, refuses the display's presses (a click or key would act
// on what the work has not finished; the windows then take them for after the work, where they
// would act on what it made) and keeps the windows on the screen (PaintWhileBusy) at most every
// kBusyPaintMs. When it ends, the presses that arrived meanwhile are taken and refused, and the
// cursor is put back.
//
// A BusyWork made while another runs on the thread hands its ticks to that one. Off the GUI
// thread it does nothing.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <functional>

namespace lwplatform {

constexpr std::uint64_t kBusyShowMs = 500;
constexpr std::uint64_t kBusyPaintMs = 40;

class BusyWork {
public:
    BusyWork();
    ~BusyWork();
    BusyWork(const BusyWork&) = delete;
    BusyWork& operator=(const BusyWork&) = delete;

    // Shows the work as busy once it has lasted long enough, and keeps the windows on the screen.
    void Tick();
    // Whether the work shows as busy (the wait cursor, presses refused).
    bool Shown() const;

    // Tick of the thread's running work (the outermost one); nothing when none runs. For callers
    // that cannot reach the object (a reader's counters).
    static void TickCurrent();

private:
    BusyWork* m_outer = nullptr; // the work this one hands its ticks to, or null
    bool m_active = false;       // made on the GUI thread as the thread's outermost work
    std::uint64_t m_start = 0;
    std::uint64_t m_lastPaint = 0;
    bool m_shown = false;
    bool m_refusedBefore = false;
    HCURSOR m_cursorBefore = nullptr;
};

namespace test {
// Called on every tick that reaches the thread's running work (an empty function: none), so that
// a test can see where in its work a long task ticks.
void SetBusyTickObserver(std::function<void()> observer);
} // namespace test

} // namespace lwplatform
