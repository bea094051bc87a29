// Shared helpers of the kit tests: a fixture that resets the window system around each test and
// gives the kit its cursor table, a borderless top-level form to parent components into, mouse
// input injected at component points, a message pump, and the window's pixels read back.
//
// Typical use:
//   class MyTest : public KitTest {};
//   TEST_F(MyTest, Something) {
//       GcComponent c(nullptr);
//       c.SetBounds(10, 10, 50, 20);
//       c.SetParentWindow(Form());         // shows it in the 300 x 200 form at (100, 100)
//       ClickLeft(c, GPoint(5, 5));        // press + release at a point of the component
//       PaintNow();
//       EXPECT_EQ(ComponentPixel(c, GPoint(1, 1)), RGB(255, 255, 255));
//   }
// Everything sits in an unnamed namespace, so each test file has its own copy.
#pragma once

#include "libs/GCL/GPoint.h"
#include "kit/GcComponent.h"
#include "kit/GcCursorMap.h"
#include "kit/XCustomControl.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

namespace {

// Dispatches everything waiting now (sent, posted, input, paint, due timers); the number handled.
[[maybe_unused]] int PumpMessages()
{
    MSG msg;
    int n = 0;
    while (n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ++n;
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return n;
}

// Paints every window waiting for it, so the top-level images are current.
[[maybe_unused]] void PaintNow()
{
    PumpMessages();
    lwplatform::PaintPendingWindows();
}

// The screen point of a point in a component's host.
[[maybe_unused]] POINT ScreenPointOf(GcComponent& component, const GPoint& point)
{
    const GPoint screen = component.ClientToScreen(point);
    return POINT{screen.x, screen.y};
}

// Mouse input at a point of the component (host coordinates), followed by a pump, so the
// component has seen the messages when the call returns.
[[maybe_unused]] void MoveMouse(GcComponent& component, const GPoint& point)
{
    const POINT p = ScreenPointOf(component, point);
    lwplatform::InjectMouseMove(p.x, p.y);
    PumpMessages();
}

// Presses a button at a point of the component. Like a real pointer, the mouse first moves there
// when it is elsewhere. Two presses within the double-click time make a double click: call
// SeparateClicks() between presses that must stay single.
[[maybe_unused]] void PressButton(GcComponent& component, const GPoint& point,
                                  lwplatform::MouseButton button = lwplatform::MouseButton::Left)
{
    const POINT p = ScreenPointOf(component, point);
    const POINT now = lwplatform::CursorPosition();
    if (now.x != p.x || now.y != p.y) {
        lwplatform::InjectMouseMove(p.x, p.y);
        PumpMessages();
    }
    lwplatform::InjectMouseButton(button, true, p.x, p.y);
    PumpMessages();
}

[[maybe_unused]] void ReleaseButton(GcComponent& component, const GPoint& point,
                                    lwplatform::MouseButton button = lwplatform::MouseButton::Left)
{
    const POINT p = ScreenPointOf(component, point);
    lwplatform::InjectMouseButton(button, false, p.x, p.y);
    PumpMessages();
}

[[maybe_unused]] void PressLeft(GcComponent& c, const GPoint& p) { PressButton(c, p, lwplatform::MouseButton::Left); }
[[maybe_unused]] void ReleaseLeft(GcComponent& c, const GPoint& p) { ReleaseButton(c, p, lwplatform::MouseButton::Left); }
[[maybe_unused]] void PressRight(GcComponent& c, const GPoint& p) { PressButton(c, p, lwplatform::MouseButton::Right); }
[[maybe_unused]] void ReleaseRight(GcComponent& c, const GPoint& p) { ReleaseButton(c, p, lwplatform::MouseButton::Right); }

// Lets the double-click time pass (the tests run on the manual clock).
[[maybe_unused]] void SeparateClicks()
{
    lwplatform::test::AdvanceClock(GetDoubleClickTime() + 1);
    PumpMessages();
}

// Press and release at the same point.
[[maybe_unused]] void ClickLeft(GcComponent& c, const GPoint& p)
{
    PressLeft(c, p);
    ReleaseLeft(c, p);
}
[[maybe_unused]] void ClickRight(GcComponent& c, const GPoint& p)
{
    PressRight(c, p);
    ReleaseRight(c, p);
}

// A pixel of a top-level window's composed image as a colour reference (0x00BBGGRR; window
// coordinates, non-client part included); 0xFFFFFFFF outside the image or for a non-top-level.
[[maybe_unused]] COLORREF WindowPixel(HWND topLevel, int x, int y)
{
    const QImage* image = lwplatform::TopLevelImage(topLevel);
    if (!image || x < 0 || y < 0 || x >= image->width() || y >= image->height())
        return 0xFFFFFFFFu;
    const uchar* p = image->constScanLine(y) + x * 4;
    return RGB(p[2], p[1], p[0]);
}

// A pixel at a point of a component's host, read from its top-level window's image (paint first
// with PaintNow).
[[maybe_unused]] COLORREF ComponentPixel(GcComponent& component, const GPoint& point)
{
    XCustomControl* host = component.GetHost();
    if (!host || !host->HandleAllocated())
        return 0xFFFFFFFFu;
    HWND top = GetAncestor(host->Handle(), GA_ROOT);
    RECT window{};
    GetWindowRect(top, &window);
    const POINT p = ScreenPointOf(component, point);
    return WindowPixel(top, p.x - window.left, p.y - window.top);
}

// Resets the window system, input and clock around each test, keeps the kit's cursor table for
// the test's lifetime and offers a borderless top-level form (client 300 x 200 at (100, 100)).
class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseManualClock();
        BuildCursorMap();
    }
    void TearDown() override
    {
        // Components of a test are gone by now; the form goes before the windows are reset.
        m_form.reset();
        FreeCursorMap();
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseRealClock();
    }

    // The test's top-level form, made and shown on first use.
    TForm* Form(int clientWidth = 300, int clientHeight = 200)
    {
        if (!m_form) {
            m_form = std::make_unique<TForm>(nullptr);
            m_form->SetBorderStyle(bsNone);
            m_form->SetBounds(100, 100, clientWidth, clientHeight);
            m_form->SetClientWidth(clientWidth);
            m_form->SetClientHeight(clientHeight);
            m_form->Show();
            PumpMessages();
        }
        return m_form.get();
    }
    // Destroys the form now (with every control still parented into it).
    void DestroyForm() { m_form.reset(); }
    // Gives up the form without destroying it (a test that destroys it itself).
    TForm* ReleaseForm() { return m_form.release(); }

private:
    std::unique_ptr<TForm> m_form;
};

} // namespace
