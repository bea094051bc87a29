/*
 * Keeps one joystick's state in a single slot and turns position reports into messages for the
 * window that captured it. joySetCapture and joyReleaseCapture choose the receiver, and
 * InjectJoystick compares each report with the stored one and posts the differences.
 * SetJoystickAttached gates both: while detached, captures are refused and reports dropped. The
 * slot is read and written under its mutex, and messages are posted after it is released.
 */
#include "platform/win32/WinJoystick.h"

#include "platform/win32/WinUser.h"

#include <algorithm>
#include <mutex>

namespace {

struct JoystickSlot {
    std::mutex mutex;
    bool attached = false;
    HWND capture = nullptr;
    bool onlyChanges = false;
    UINT period = 0;
    bool known = false; // a position was reported since the capture began
    int x = 0, y = 0;
    unsigned buttons = 0;
};

JoystickSlot& Joystick1()
{
    static JoystickSlot slot;
    return slot;
}

} // namespace

UINT joySetCapture(HWND window, UINT joystick, UINT period, BOOL changed)
{
    if (joystick != JOYSTICKID1 || !window || !IsWindow(window))
        return JOYERR_PARMS;
    JoystickSlot& j = Joystick1();
    std::lock_guard<std::mutex> lock(j.mutex);
    if (!j.attached)
        return JOYERR_UNPLUGGED;
    // The holder itself may call again to change its period or mode, and a destroyed holder blocks
    // nobody.
    if (j.capture && j.capture != window && IsWindow(j.capture))
        return JOYERR_NOCANDO;
    j.capture = window;
    j.onlyChanges = changed != FALSE;
    j.period = period;
    return JOYERR_NOERROR;
}

UINT joyReleaseCapture(UINT joystick)
{
    if (joystick != JOYSTICKID1)
        return JOYERR_PARMS;
    JoystickSlot& j = Joystick1();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.capture = nullptr;
    return JOYERR_NOERROR;
}

namespace lwplatform {

HWND JoystickCapture()
{
    JoystickSlot& j = Joystick1();
    std::lock_guard<std::mutex> lock(j.mutex);
    if (j.capture && !IsWindow(j.capture))
        j.capture = nullptr;
    return j.capture;
}

void InjectJoystick(int x, int y, unsigned buttons)
{
    x = std::clamp(x, 0, 0xFFFF);
    y = std::clamp(y, 0, 0xFFFF);
    buttons &= 0xF;
    JoystickSlot& j = Joystick1();
    HWND target = nullptr;
    bool moved = false;
    unsigned before = 0;
    {
        std::lock_guard<std::mutex> lock(j.mutex);
        if (!j.attached)
            return;
        moved = !j.known || x != j.x || y != j.y;
        before = j.buttons;
        j.known = true;
        j.x = x;
        j.y = y;
        j.buttons = buttons;
        // The report is stored before the target is checked, so a window capturing later gets
        // changes against the latest state, not against an old one.
        if (j.capture && !IsWindow(j.capture))
            j.capture = nullptr;
        target = j.capture;
        if (!j.onlyChanges)
            moved = true;
    }
    if (!target)
        return;
    const LPARAM position = MAKELPARAM(x, y);
    // With button 1 held and button 2 newly pressed, buttons is 3 and before is 1: only bit 2
    // passes, and wParam becomes 0x0003 | 0x0200 = 0x0203.
    for (unsigned bit = 1; bit <= 8; bit <<= 1)
        if ((buttons & bit) && !(before & bit))
            PostMessageA(target, MM_JOY1BUTTONDOWN, buttons | (bit << 8), position);
    if (moved)
        PostMessageA(target, MM_JOY1MOVE, buttons, position);
    for (unsigned bit = 1; bit <= 8; bit <<= 1)
        if (!(buttons & bit) && (before & bit))
            PostMessageA(target, MM_JOY1BUTTONUP, buttons | (bit << 8), position);
}

namespace test {

void SetJoystickAttached(bool attached)
{
    JoystickSlot& j = Joystick1();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.attached = attached;
    if (!attached) {
        j.capture = nullptr;
        j.known = false;
        j.x = j.y = 0;
        j.buttons = 0;
    }
}

} // namespace test
} // namespace lwplatform
