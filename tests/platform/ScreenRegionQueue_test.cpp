// The screen back end on the offscreen platform: a window region shapes the presented image and
// the Qt window at once, and the queue and key questions see input still waiting at the back end
// without dispatching anything, and take nothing more from inside the back end's own processing.
#include "platform/win32/WinScreen.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <vector>

using namespace lwplatform;

namespace {

const char kClass[] = "ScreenRegionQueueWindow";

std::vector<UINT>& Dispatched()
{
    static std::vector<UINT> log;
    return log;
}

// What the queue question asked from inside the back end's processing answered.
DWORD g_statusInside = 0xFFFFFFFFu;
HWND g_askInside = nullptr; // the window whose first activation asks

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && window == g_askInside &&
        g_statusInside == 0xFFFFFFFFu)
        g_statusInside = GetQueueStatus(QS_ALLINPUT);
    if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
        Dispatched().push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

class ScreenRegionQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseManualClock();
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
        ASSERT_TRUE(StartScreen());
        Dispatched().clear();
        g_askInside = nullptr;
        g_statusInside = 0xFFFFFFFFu;
    }
    void TearDown() override
    {
        StopScreen();
        test::ResetWindowSystem();
        test::ResetInputState();
        test::UseRealClock();
    }

    static HWND MakePopup()
    {
        return CreateWindowExA(0, kClass, "shaped", WS_POPUP | WS_VISIBLE, 100, 80, 200, 120, nullptr, nullptr,
                               nullptr, nullptr);
    }
};

TEST_F(ScreenRegionQueueTest, RegionShapesThePresentedImageAndTheQtWindowAtOnce)
{
    HWND w = MakePopup();
    PaintPendingWindows();
    QWindow* q = ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(qAlpha(PresentedTopLevelImage(w).pixel(1, 1)), 255);

    SetWindowRgn(w, CreateRoundRectRgn(0, 0, 200, 120, 60, 60), TRUE);
    PaintPendingWindows();
    const QImage shaped = PresentedTopLevelImage(w);
    ASSERT_EQ(shaped.size(), QSize(200, 120));
    struct Probe {
        int x, y, alpha;
    };
    const Probe probes[] = {{1, 1, 0}, {198, 118, 0}, {2, 60, 255}, {100, 60, 255}, {100, 1, 255}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(qAlpha(shaped.pixel(p.x, p.y)), p.alpha);
        if (p.alpha) {
            EXPECT_EQ(shaped.pixel(p.x, p.y) & 0xFFFFFFu, 0xFFFFFFu); // the window colour, opaque
        }
    }
    // A part of the image is shaped in the part's own coordinates.
    const RECT corner{0, 0, 20, 20};
    EXPECT_EQ(qAlpha(PresentedTopLevelImage(w, &corner).pixel(1, 1)), 0);
    EXPECT_FALSE(q->mask().isEmpty());
    EXPECT_FALSE(q->mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(q->mask().contains(QPoint(100, 60)));

    // No region: rectangular again, on the display too.
    SetWindowRgn(w, nullptr, TRUE);
    PaintPendingWindows();
    EXPECT_EQ(qAlpha(PresentedTopLevelImage(w).pixel(1, 1)), 255);
    EXPECT_TRUE(q->mask().isEmpty());
}

TEST_F(ScreenRegionQueueTest, QueueQuestionsSeeInputWaitingAtTheBackEndAndDispatchNothing)
{
    HWND w = MakePopup();
    SetActiveWindow(w);
    SetFocus(w);
    QWindow* q = ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(GetInputState());
    EXPECT_GE(GetAsyncKeyState(VK_ESCAPE), 0);

    QCoreApplication::postEvent(q, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_LT(GetAsyncKeyState(VK_ESCAPE), 0) << "the posted Escape is down";
    EXPECT_NE(GetQueueStatus(QS_KEY) & QS_KEY, 0u);
    EXPECT_TRUE(GetInputState());

    const QPointF local(20, 30);
    QCoreApplication::postEvent(q, new QMouseEvent(QEvent::MouseButtonPress, local, local + QPointF(100, 80),
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.pt.x, 120);
    EXPECT_EQ(msg.pt.y, 110);
    EXPECT_TRUE(Dispatched().empty()) << "the questions dispatch nothing";

    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(Dispatched(), (std::vector<UINT>{WM_KEYDOWN, WM_LBUTTONDOWN}));
}

TEST_F(ScreenRegionQueueTest, QuestionsFromInsideTheBackEndsProcessingTakeNothingMore)
{
    HWND w = MakePopup();
    HWND other = CreateWindowExA(0, kClass, "other", WS_POPUP | WS_VISIBLE, 400, 80, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ProcessScreenEvents(); // the display's own activation of the new windows
    SetActiveWindow(other);
    SetFocus(other);
    QWindow* q = ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);
    // The display activates the window (its procedure asks the queue from inside the back end's
    // processing), then a key waits behind it.
    g_askInside = w;
    QCoreApplication::postEvent(q, new QEvent(QEvent::WindowActivate));
    QCoreApplication::postEvent(q, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    const DWORD outside = GetQueueStatus(QS_ALLINPUT);
    ASSERT_NE(g_statusInside, 0xFFFFFFFFu) << "the activation asked nothing";
    EXPECT_EQ(g_statusInside & QS_KEY, 0u) << "the key behind was not taken from inside";
    EXPECT_NE(outside & QS_KEY, 0u);
    EXPECT_TRUE(Dispatched().empty());
}

} // namespace
