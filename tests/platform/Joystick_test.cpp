// Joystick 1: capture refused while no joystick is attached or another window holds it, injected
// positions and buttons arriving as the three joystick messages in order, moves sent only on a
// change when asked so, and the capture ending with its window.
#include "platform/win32/WinJoystick.h"

#include "platform/win32/WinUser.h"

#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class JoystickTest : public WindowSystemTest {
protected:
    void TearDown() override
    {
        lwplatform::test::SetJoystickAttached(false);
        WindowSystemTest::TearDown();
    }
};

std::vector<LoggedMessage> JoystickMessagesOf(HWND window)
{
    std::vector<LoggedMessage> out;
    for (const auto& e : Log())
        if (e.window == window &&
            (e.message == MM_JOY1MOVE || e.message == MM_JOY1BUTTONDOWN || e.message == MM_JOY1BUTTONUP))
            out.push_back(e);
    return out;
}

} // namespace

TEST_F(JoystickTest, CaptureNeedsAnAttachedJoystickAndAFreeSlot)
{
    HWND a = MakeTop(WS_POPUP, 0, 0, 50, 50);
    HWND b = MakeTop(WS_POPUP, 60, 0, 50, 50);
    EXPECT_EQ(joySetCapture(a, JOYSTICKID1, 50, TRUE), JOYERR_UNPLUGGED); // absent by default
    lwplatform::InjectJoystick(10, 10, JOY_BUTTON1);
    Pump();
    EXPECT_TRUE(JoystickMessagesOf(a).empty());

    lwplatform::test::SetJoystickAttached(true);
    EXPECT_EQ(joySetCapture(a, JOYSTICKID1 + 1, 50, TRUE), JOYERR_PARMS);
    EXPECT_EQ(joySetCapture(nullptr, JOYSTICKID1, 50, TRUE), JOYERR_PARMS);
    EXPECT_EQ(joySetCapture(a, JOYSTICKID1, 50, TRUE), JOYERR_NOERROR);
    EXPECT_EQ(joySetCapture(b, JOYSTICKID1, 50, TRUE), JOYERR_NOCANDO);
    EXPECT_EQ(lwplatform::JoystickCapture(), a);

    // The holder's window goes away: the slot is free again.
    DestroyWindow(a);
    EXPECT_EQ(lwplatform::JoystickCapture(), nullptr);
    EXPECT_EQ(joySetCapture(b, JOYSTICKID1, 50, TRUE), JOYERR_NOERROR);
    EXPECT_EQ(joyReleaseCapture(JOYSTICKID1), JOYERR_NOERROR);
    EXPECT_EQ(lwplatform::JoystickCapture(), nullptr);
}

TEST_F(JoystickTest, PositionsAndButtonsArriveAsDownMoveUpInOrder)
{
    lwplatform::test::SetJoystickAttached(true);
    HWND w = MakeTop(WS_POPUP, 0, 0, 50, 50);
    ASSERT_EQ(joySetCapture(w, JOYSTICKID1, 50, TRUE), JOYERR_NOERROR);
    Log().clear();
    lwplatform::InjectJoystick(100, 200, 0);
    lwplatform::InjectJoystick(100, 200, 0);           // no change: no move
    lwplatform::InjectJoystick(300, 400, JOY_BUTTON1); // press while moving
    lwplatform::InjectJoystick(300, 400, JOY_BUTTON1 | JOY_BUTTON2);
    lwplatform::InjectJoystick(70000, -5, 0); // both released, position kept to 16 bits
    Pump();
    const std::vector<LoggedMessage> got = JoystickMessagesOf(w);
    struct Want {
        UINT message;
        WPARAM wParam;
        int x, y;
    };
    const Want want[] = {
        {MM_JOY1MOVE, 0, 100, 200},
        {MM_JOY1BUTTONDOWN, JOY_BUTTON1 | JOY_BUTTON1CHG, 300, 400},
        {MM_JOY1MOVE, JOY_BUTTON1, 300, 400},
        {MM_JOY1BUTTONDOWN, JOY_BUTTON1 | JOY_BUTTON2 | JOY_BUTTON2CHG, 300, 400},
        {MM_JOY1MOVE, 0, 65535, 0},
        {MM_JOY1BUTTONUP, JOY_BUTTON1CHG, 65535, 0},
        {MM_JOY1BUTTONUP, JOY_BUTTON2CHG, 65535, 0},
    };
    ASSERT_EQ(got.size(), std::size(want));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].message, want[i].message);
        EXPECT_EQ(got[i].wParam, want[i].wParam);
        EXPECT_EQ(LOWORD(got[i].lParam), want[i].x);
        EXPECT_EQ(HIWORD(got[i].lParam), want[i].y);
    }

    // Without "changed" every report is a move.
    ASSERT_EQ(joySetCapture(w, JOYSTICKID1, 50, FALSE), JOYERR_NOERROR);
    Log().clear();
    lwplatform::InjectJoystick(65535, 0, 0);
    lwplatform::InjectJoystick(65535, 0, 0);
    Pump();
    EXPECT_EQ(JoystickMessagesOf(w).size(), 2u);

    // Detached: the capture ends and nothing more arrives.
    lwplatform::test::SetJoystickAttached(false);
    EXPECT_EQ(lwplatform::JoystickCapture(), nullptr);
    Log().clear();
    lwplatform::InjectJoystick(1, 1, JOY_BUTTON1);
    Pump();
    EXPECT_TRUE(JoystickMessagesOf(w).empty());
}
