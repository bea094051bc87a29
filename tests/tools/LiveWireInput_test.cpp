// The path search's own input question: a click that waits at the screen for a window stops a
// long search on the main thread; once the click is taken from the queue the search goes on.
#include <gtest/gtest.h>

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"
#include "tools/LiveWire.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include <memory>

namespace {

const char kLiveWireInputClass[] = "LiveWireInputWindow";

LRESULT CALLBACK LiveWireInputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class LiveWireInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseManualClock();
        WNDCLASSA wc{};
        wc.lpfnWndProc = LiveWireInputProc;
        wc.lpszClassName = kLiveWireInputClass;
        RegisterClassA(&wc);
        ASSERT_TRUE(lwplatform::StartScreen());
    }
    void TearDown() override
    {
        lwplatform::StopScreen();
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseRealClock();
    }
};

TEST_F(LiveWireInputTest, AClickWaitingAtTheScreenStopsALongSearchThroughTheQueueQuestion)
{
    HWND w = CreateWindowExA(0, kLiveWireInputClass, "picture", WS_POPUP | WS_VISIBLE, 50, 40, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    SetActiveWindow(w);
    SetFocus(w);
    QWindow* q = lwplatform::ScreenWindowOf(w);
    ASSERT_NE(q, nullptr);

    // 1000 x 1000 cells: the first question comes after 576 are settled.
    auto picture = std::make_unique<LW::Picture>(GSize(1000, 1000));
    picture->GetBackground()->GetPixMap()->Fill(GColor(120, 60, 30, 255));
    LiveWire wire; // the program's own question
    ASSERT_TRUE(wire.SetPicture(picture.get()));
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    ASSERT_FALSE(LiveWire::QueuedInputWaiting());

    const QPointF local(30, 40);
    QCoreApplication::postEvent(q, new QMouseEvent(QEvent::MouseButtonPress, local, local + QPointF(50, 40),
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    wire.SetStartPoint(GPoint(500, 500));
    EXPECT_EQ(wire.CellsToSettle(), 1000000u - 576u);
    EXPECT_EQ(wire.GetPathTo(GPoint(10, 990)), nullptr);
    EXPECT_EQ(wire.ContinueSearch(), nullptr);
    EXPECT_EQ(wire.CellsToSettle(), 1000000u - 576u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, w);

    // The click handled, the search runs to the pointer's cell.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    auto path = wire.ContinueSearch();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->points.front(), GPoint(500, 500));
    EXPECT_EQ(path->points.back(), GPoint(10, 990));
    EXPECT_LT(wire.CellsToSettle(), 1000000u - 576u);
}

} // namespace
