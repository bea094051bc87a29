// Long work on the GUI thread (BusyWork): after half a second on the window system's clock it shows
// the wait cursor and keeps the windows painted, dispatching nothing else of the queue; the
// display's presses meanwhile are refused together with their releases, while moves and the
// releases of earlier presses wait in the queue for the end of the work.
#include "platform/win32/WinBusy.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <memory>
#include <vector>

using namespace lwplatform;

namespace {

const char kClassBusyWork[] = "BusyWorkTestWindow";
constexpr UINT kPostedBusyWork = WM_APP + 7;

std::vector<UINT>& BusyWorkLog()
{
    static std::vector<UINT> log;
    return log;
}

int BusyWorkPaints()
{
    int paints = 0;
    for (UINT m : BusyWorkLog())
        paints += m == WM_PAINT;
    return paints;
}

// The messages of the log other than WM_PAINT.
std::vector<UINT> BusyWorkOthers()
{
    std::vector<UINT> others;
    for (UINT m : BusyWorkLog())
        if (m != WM_PAINT)
            others.push_back(m);
    return others;
}

LRESULT CALLBACK ProcBusyWork(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        BusyWorkLog().push_back(message);
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_MOUSEMOVE:
    case WM_KEYDOWN: case WM_KEYUP: case WM_MOUSEWHEEL: case WM_TIMER: case kPostedBusyWork:
        BusyWorkLog().push_back(message);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

class BusyWorkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ProcBusyWork;
        wc.lpszClassName = kClassBusyWork;
        RegisterClassA(&wc);
        ASSERT_TRUE(StartScreen());
        m_window = CreateWindowExA(0, kClassBusyWork, "busy", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 240, 160,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        SetActiveWindow(m_window);
        SetFocus(m_window);
        ProcessScreenEvents();
        lwtest::Pump();
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        BusyWorkLog().clear();
    }
    void TearDown() override
    {
        if (m_window)
            DestroyWindow(m_window);
        StopScreen();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    // The display's report of a mouse button, in the Qt window's own coordinates.
    std::unique_ptr<QMouseEvent> Button(Qt::MouseButton button, bool down) const
    {
        const QPointF local(40, 50);
        RECT frame{};
        GetWindowRect(m_window, &frame);
        const QPointF global = local + QPointF(frame.left, frame.top);
        return std::make_unique<QMouseEvent>(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local,
                                             global, button, down ? Qt::MouseButtons(button) : Qt::NoButton,
                                             Qt::NoModifier);
    }

    std::unique_ptr<QMouseEvent> Move(double x) const
    {
        RECT frame{};
        GetWindowRect(m_window, &frame);
        const QPointF local(x, 60);
        return std::make_unique<QMouseEvent>(QEvent::MouseMove, local, local + QPointF(frame.left, frame.top),
                                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    }

    static std::unique_ptr<QKeyEvent> Key(bool down, bool repeat = false)
    {
        return std::make_unique<QKeyEvent>(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier,
                                           QString("a"), repeat);
    }

    // The display reports the event now (the window system takes it at once).
    void Now(std::unique_ptr<QInputEvent> event) const { QGuiApplication::sendEvent(ScreenWindowOf(m_window), event.get()); }
    // The display has the event waiting: it is taken the next time the display's events are handled.
    void Waiting(std::unique_ptr<QInputEvent> event) const
    {
        QGuiApplication::postEvent(ScreenWindowOf(m_window), event.release());
    }

    HWND m_window = nullptr;
};

} // namespace

TEST_F(BusyWorkTest, AfterHalfASecondPaintsAndShowsTheWaitCursorDispatchingNothingElse)
{
    const HCURSOR arrow = GetCursor();
    // What waits in the queue when the work starts: a posted message, a timer, a click.
    PostMessageA(m_window, kPostedBusyWork, 0, 0);
    ASSERT_NE(SetTimer(m_window, 1, 100, nullptr), 0u);
    POINT inside{60, 50};
    ClientToScreen(m_window, &inside);
    InjectMouseClick(MouseButton::Left, inside.x, inside.y);
    {
        BusyWork work;
        InvalidateRect(m_window, nullptr, FALSE);
        test::AdvanceClock(499);
        work.Tick();
        EXPECT_FALSE(work.Shown());
        EXPECT_EQ(BusyWorkPaints(), 0);
        EXPECT_EQ(GetCursor(), arrow);

        test::AdvanceClock(1);
        work.Tick();
        EXPECT_TRUE(work.Shown());
        EXPECT_EQ(BusyWorkPaints(), 1);
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));

        // At most one round of painting every 40 ms, from any work running inside this one.
        InvalidateRect(m_window, nullptr, FALSE);
        BusyWork inner;
        test::AdvanceClock(39);
        inner.Tick();
        EXPECT_EQ(BusyWorkPaints(), 1);
        EXPECT_TRUE(inner.Shown());
        test::AdvanceClock(1);
        BusyWork::TickCurrent();
        EXPECT_EQ(BusyWorkPaints(), 2);
        EXPECT_TRUE(BusyWorkOthers().empty());
    }
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_FALSE(RefusingDisplayPresses());
    // Everything that waited is served after the work, in the queue's order.
    lwtest::Pump();
    const std::vector<UINT> after = {kPostedBusyWork, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_TIMER};
    EXPECT_EQ(BusyWorkOthers(), after);
}

TEST_F(BusyWorkTest, ShortWorkLeavesTheDisplaysInputAlone)
{
    {
        BusyWork work;
        Waiting(Button(Qt::LeftButton, true));
        test::AdvanceClock(450);
        work.Tick();
        EXPECT_FALSE(work.Shown());
    }
    Waiting(Button(Qt::LeftButton, false));
    ProcessScreenEvents();
    lwtest::Pump();
    const std::vector<UINT> click = {WM_LBUTTONDOWN, WM_LBUTTONUP};
    EXPECT_EQ(BusyWorkOthers(), click);
}

TEST_F(BusyWorkTest, PressesDuringTheWorkAreRefusedWithTheirReleases)
{
    // The right button goes down before the work; its release comes during it.
    Now(Button(Qt::RightButton, true));
    {
        BusyWork work;
        test::AdvanceClock(600);
        work.Tick();
        ASSERT_TRUE(work.Shown());
        Waiting(Button(Qt::RightButton, false));
        Waiting(Button(Qt::LeftButton, true));
        Waiting(Key(true));
        Waiting(Move(90));
        test::AdvanceClock(40);
        work.Tick();
        Waiting(Key(true, true));
        // Taken only as the work ends: refused all the same.
        Waiting(std::make_unique<QWheelEvent>(QPointF(40, 50), QPointF(140, 130), QPoint(), QPoint(0, 120),
                                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
        EXPECT_TRUE(BusyWorkOthers().empty()) << "nothing is dispatched during the work";
    }
    // The refused presses' releases come after the work and go with them.
    Now(Button(Qt::LeftButton, false));
    Now(Key(false));
    ProcessScreenEvents();
    lwtest::Pump();
    const std::vector<UINT> served = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEMOVE};
    EXPECT_EQ(BusyWorkOthers(), served);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState('A') & 0x8000, 0);

    // Presses after the work are served again.
    BusyWorkLog().clear();
    Now(Button(Qt::LeftButton, true));
    Now(Button(Qt::LeftButton, false));
    Now(Key(true));
    Now(Key(false));
    lwtest::Pump();
    const std::vector<UINT> later = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_KEYUP};
    EXPECT_EQ(BusyWorkOthers(), later);
}
