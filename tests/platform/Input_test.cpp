// Input: injected mouse and keyboard input routed by hit test, capture and focus, in order;
// activation and focus messages; double clicks on the clock; key state; mouse-leave tracking;
// moving a window by its caption and closing it with the caption button.
#include "platform/win32/WinInput.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include "tests/platform/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

using InputTest = WindowSystemTest;

bool IsInputMessage(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_KEYFIRST && m <= WM_KEYLAST) ||
           (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) || m == WM_MOUSELEAVE;
}

std::vector<LoggedMessage> InputOf(HWND window = nullptr)
{
    std::vector<LoggedMessage> out;
    for (const auto& e : Log())
        if (IsInputMessage(e.message) && (!window || e.window == window))
            out.push_back(e);
    return out;
}

std::vector<UINT> Kinds(const std::vector<LoggedMessage>& list)
{
    std::vector<UINT> out;
    for (const auto& e : list)
        out.push_back(e.message);
    return out;
}

void Click(int x, int y)
{
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, x, y);
}

// The answer a subclassed child gives WM_MOUSEACTIVATE; -1 leaves it to the default procedure.
LRESULT& ChildActivateAnswer()
{
    static LRESULT answer = -1;
    return answer;
}

LRESULT CALLBACK AnsweringChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEACTIVATE && ChildActivateAnswer() != -1) {
        Log().push_back({window, message, wParam, lParam});
        return ChildActivateAnswer();
    }
    return LogProc(window, message, wParam, lParam);
}

// What a window does when a press reaches it, as a click handler of the program would.
std::map<HWND, std::function<void()>>& PressActions()
{
    static std::map<HWND, std::function<void()>> actions;
    return actions;
}

LRESULT CALLBACK ActingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = LogProc(window, message, wParam, lParam);
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        const auto action = PressActions().find(window);
        if (action != PressActions().end())
            action->second();
    }
    return result;
}

} // namespace

TEST_F(InputTest, MouseInputArrivesInOrderWithClientCoordinates)
{
    HWND top = MakeTop(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
    HWND child = MakeChild(top, 1, 50, 50, 50, 50);
    Pump();
    Log().clear();
    lwplatform::InjectMouseMove(120, 130);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, 160, 170);
    lwplatform::InjectMouseMove(161, 171);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, 161, 171);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Right, 110, 110);
    Pump();
    const auto in = InputOf();
    ASSERT_EQ(in.size(), 6u);
    EXPECT_EQ(Kinds(in), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP,
                                            WM_RBUTTONDOWN, WM_RBUTTONUP}));
    EXPECT_EQ(in[0].window, top);
    EXPECT_EQ(in[0].lParam, MAKELPARAM(20, 30));
    EXPECT_EQ(in[1].window, child);
    EXPECT_EQ(in[1].lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(in[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(in[2].wParam, static_cast<WPARAM>(MK_LBUTTON)); // dragging
    EXPECT_EQ(in[3].wParam, 0u);                               // the button is up again
    EXPECT_EQ(in[4].window, top);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 110);
}

TEST_F(InputTest, ClickingAnInactiveWindowActivatesItFirst)
{
    HWND a = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = MakeTop(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    Pump();
    ASSERT_EQ(GetActiveWindow(), b);
    Log().clear();
    Click(50, 50);
    Pump();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    // Deactivation of b, activation of a (by click), focus moves, then the click itself.
    std::vector<std::pair<HWND, UINT>> seq;
    for (const auto& e : Log())
        if (e.message == WM_MOUSEACTIVATE || e.message == WM_NCACTIVATE || e.message == WM_ACTIVATE ||
            e.message == WM_KILLFOCUS || e.message == WM_SETFOCUS || e.message == WM_LBUTTONDOWN)
            seq.emplace_back(e.window, e.message);
    const std::vector<std::pair<HWND, UINT>> expected = {
        {a, WM_MOUSEACTIVATE}, {b, WM_NCACTIVATE}, {b, WM_ACTIVATE}, {a, WM_NCACTIVATE},
        {a, WM_ACTIVATE},      {b, WM_KILLFOCUS},  {a, WM_SETFOCUS}, {a, WM_LBUTTONDOWN}};
    EXPECT_EQ(seq, expected);
    for (const auto& e : Log()) {
        if (e.message == WM_ACTIVATE && e.window == a) {
            EXPECT_EQ(LOWORD(e.wParam), WA_CLICKACTIVE);
        }
    }
    // The whole application was active already: no WM_ACTIVATEAPP this time.
    EXPECT_EQ(CountOf(nullptr, WM_ACTIVATEAPP), 0);
    EXPECT_EQ(lwplatform::TopLevelWindows(true).front(), a);
}

// A press on a child of the active window asks the child first (a parent it passes the question
// to may make one of its own child windows the active one there); the answer decides whether the
// press arrives, as for a top-level window. A press on the active window itself asks nothing.
TEST_F(InputTest, APressOnAChildOfTheActiveWindowAsksTheChildFirst)
{
    HWND top = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND child = MakeChild(top, 1, 20, 20, 100, 100);
    SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AnsweringChildProc));
    Pump();
    ASSERT_EQ(GetActiveWindow(), top);
    const struct {
        const char* name;
        LRESULT answer;
        bool askedTop;
        bool pressArrives;
    } cases[] = {
        {"passed on to the parent", -1, true, true},
        {"activate", MA_ACTIVATE, false, true},
        {"no activation", MA_NOACTIVATE, false, true},
        {"activate and eat", MA_ACTIVATEANDEAT, false, false},
        {"no activation and eat", MA_NOACTIVATEANDEAT, false, false},
    };
    for (const auto& c : cases) {
        lwplatform::test::AdvanceClock(2000); // no double clicks
        ChildActivateAnswer() = c.answer;
        Log().clear();
        Click(50, 60);
        Pump();
        EXPECT_EQ(CountOf(child, WM_MOUSEACTIVATE), 1) << c.name;
        for (const auto& e : Log())
            if (e.message == WM_MOUSEACTIVATE && e.window == child) {
                EXPECT_EQ(reinterpret_cast<HWND>(e.wParam), top) << c.name;
                EXPECT_EQ(static_cast<short>(LOWORD(e.lParam)), HTCLIENT) << c.name;
                EXPECT_EQ(HIWORD(e.lParam), WM_LBUTTONDOWN) << c.name;
            }
        EXPECT_EQ(CountOf(top, WM_MOUSEACTIVATE), c.askedTop ? 1 : 0) << c.name;
        EXPECT_EQ(CountOf(child, WM_LBUTTONDOWN), c.pressArrives ? 1 : 0) << c.name;
        EXPECT_EQ(CountOf(nullptr, WM_NCACTIVATE), 0) << c.name << ": the active window stays active";
        EXPECT_EQ(GetActiveWindow(), top) << c.name;
    }
    ChildActivateAnswer() = -1;
    Log().clear();
    lwplatform::test::AdvanceClock(2000);
    Click(150, 150);
    Pump();
    EXPECT_EQ(CountOf(nullptr, WM_MOUSEACTIVATE), 0);
    EXPECT_EQ(CountOf(top, WM_LBUTTONDOWN), 1);
}

TEST_F(InputTest, DoubleClicksFollowTheClockTheRectangleAndTheClassStyle)
{
    HWND dbl = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    struct Case {
        const char* name;
        int waitMs;
        int dx;
        UINT expectedSecond;
    };
    const Case cases[] = {
        {"quick and close", 100, 1, WM_LBUTTONDBLCLK},
        {"at the limit", 500, 2, WM_LBUTTONDBLCLK},
        {"too slow", 501, 0, WM_LBUTTONDOWN},
        {"too far", 10, 3, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        lwplatform::test::AdvanceClock(2000); // forget earlier clicks
        Log().clear();
        Click(50, 50);
        lwplatform::test::AdvanceClock(static_cast<std::uint32_t>(c.waitMs));
        Click(50 + c.dx, 50);
        Pump();
        const auto downs = Kinds(InputOf());
        ASSERT_EQ(downs.size(), 4u) << c.name;
        EXPECT_EQ(downs[0], WM_LBUTTONDOWN) << c.name;
        EXPECT_EQ(downs[2], c.expectedSecond) << c.name;
    }
    // Presses with the display's times are paired by those times, whatever the clock did while
    // the program was busy between reading them.
    struct Timed {
        const char* name;
        DWORD first, second;
        int clockMs;
        UINT expectedSecond;
    };
    const Timed timed[] = {
        {"read late, seen quickly", 10000, 10150, 1500, WM_LBUTTONDBLCLK},
        {"read at once, seen slowly", 20000, 20600, 0, WM_LBUTTONDOWN},
        {"the display's clock wrapping", 0xFFFFFF00u, 0x40u, 900, WM_LBUTTONDBLCLK},
    };
    for (const Timed& c : timed) {
        lwplatform::test::AdvanceClock(2000);
        Log().clear();
        for (const DWORD when : {c.first, c.second}) {
            lwplatform::MouseInput press;
            press.action = lwplatform::MouseAction::Down;
            press.button = lwplatform::MouseButton::Left;
            press.point = POINT{50, 50};
            press.eventTime = when;
            lwplatform::InjectMouse(press);
            press.action = lwplatform::MouseAction::Up;
            lwplatform::InjectMouse(press);
            if (when == c.first)
                lwplatform::test::AdvanceClock(static_cast<std::uint32_t>(c.clockMs));
        }
        Pump();
        const auto downs = Kinds(InputOf());
        ASSERT_EQ(downs.size(), 4u) << c.name;
        EXPECT_EQ(downs[2], c.expectedSecond) << c.name;
    }
    // A press that became a drag (its button held while the pointer left the rectangle) is no
    // click: a quick second press where it began is a press of its own. Moves within the
    // rectangle, or away and back with the button up, keep the pair.
    struct Moved {
        const char* name;
        std::vector<POINT> heldMoves, freeMoves;
        UINT expectedSecond;
    };
    const Moved moved[] = {
        {"dragged away and back", {{80, 60}, {50, 50}}, {}, WM_LBUTTONDOWN},
        {"dragged out by one pixel past the rectangle", {{53, 50}}, {}, WM_LBUTTONDOWN},
        {"trembling inside the rectangle", {{52, 48}, {48, 52}}, {}, WM_LBUTTONDBLCLK},
        {"moved away and back after the release", {}, {{80, 60}, {50, 50}}, WM_LBUTTONDBLCLK},
    };
    for (const Moved& c : moved) {
        lwplatform::test::AdvanceClock(2000);
        Log().clear();
        lwplatform::InjectMouseMove(50, 50);
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, 50, 50);
        for (const POINT& p : c.heldMoves)
            lwplatform::InjectMouseMove(p.x, p.y);
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, 50, 50);
        for (const POINT& p : c.freeMoves)
            lwplatform::InjectMouseMove(p.x, p.y);
        lwplatform::test::AdvanceClock(100);
        Click(50, 50);
        Pump();
        std::vector<UINT> buttons;
        for (const UINT kind : Kinds(InputOf()))
            if (kind != WM_MOUSEMOVE)
                buttons.push_back(kind);
        ASSERT_EQ(buttons.size(), 4u) << c.name;
        EXPECT_EQ(buttons[0], WM_LBUTTONDOWN) << c.name;
        EXPECT_EQ(buttons[2], c.expectedSecond) << c.name;
    }
    // A third quick click starts a new pair.
    lwplatform::test::AdvanceClock(2000);
    Log().clear();
    Click(50, 50);
    Click(50, 50);
    Click(50, 50);
    Pump();
    EXPECT_EQ(Kinds(InputOf()), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                                   WM_LBUTTONDOWN, WM_LBUTTONUP}));
    // Without CS_DBLCLKS the client gets two plain presses.
    WNDCLASSA wc{};
    wc.lpfnWndProc = LogProc;
    wc.lpszClassName = "NoDouble";
    RegisterClassA(&wc);
    HWND plain = CreateWindowExA(0, "NoDouble", "", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    Click(250, 50);
    Pump();
    lwplatform::test::AdvanceClock(2000);
    Log().clear();
    Click(250, 50);
    Click(250, 50);
    Pump();
    EXPECT_EQ(Kinds(InputOf(plain)), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    (void)dbl;
}

TEST_F(InputTest, CaptureTakesTheMouseWhereverItGoes)
{
    HWND a = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = MakeTop(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    Pump();
    SetCapture(a);
    Log().clear();
    // (Each move handled before the next: moves waiting together would make one.)
    lwplatform::InjectMouseMove(250, 50);
    Pump();
    lwplatform::InjectMouseMove(-20, 500);
    Pump();
    const auto in = InputOf();
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].window, a);
    EXPECT_EQ(in[0].lParam, MAKELPARAM(250, 50));
    EXPECT_EQ(in[1].lParam, MAKELPARAM(-20, 500)); // client coordinates, negative too
    // Capture moving to another window tells the first one; releasing tells the holder.
    Log().clear();
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(CountOf(a, WM_CAPTURECHANGED), 1);
    ReleaseCapture();
    EXPECT_EQ(CountOf(b, WM_CAPTURECHANGED), 1);
    EXPECT_EQ(GetCapture(), nullptr);
    Log().clear();
    lwplatform::InjectMouseMove(250, 50);
    Pump();
    ASSERT_EQ(InputOf().size(), 1u);
    EXPECT_EQ(InputOf()[0].window, b);
    // A destroyed capture window leaves no capture behind.
    SetCapture(b);
    DestroyWindow(b);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, KeysGoToTheFocusAndKeyStateFollowsTheQueue)
{
    HWND top = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND edit = MakeChild(top, 1, 0, 0, 50, 20);
    Pump();
    SetFocus(edit);
    Log().clear();
    lwplatform::InjectKey(VK_SHIFT, true);
    lwplatform::InjectKey('B', true);
    lwplatform::InjectKey('B', true); // auto-repeat
    // The asynchronous state knows at once; the queue state only when read.
    EXPECT_TRUE(GetAsyncKeyState('B') & 0x8000);
    EXPECT_FALSE(GetKeyState('B') & 0x8000);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, edit);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_SHIFT));
    EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_FALSE(GetKeyState('B') & 0x8000);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.lParam & (1 << 30), 0);   // first press: was up
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_NE(msg.lParam & (1 << 30), 0);   // repeat: was down
    EXPECT_TRUE(GetKeyState('B') & 0x8000);
    lwplatform::InjectKey('B', false);
    lwplatform::InjectKey(VK_SHIFT, false);
    Pump();
    EXPECT_FALSE(GetKeyState('B') & 0x8000);
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    // Alt turns keys into system keys; Caps Lock toggles.
    Log().clear();
    lwplatform::InjectKey(VK_MENU, true);
    lwplatform::InjectKeyPress('F');
    lwplatform::InjectKey(VK_MENU, false);
    lwplatform::InjectKeyPress(VK_CAPITAL);
    Pump();
    EXPECT_EQ(Kinds(InputOf(edit)), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP,
                                                       WM_SYSKEYUP, WM_KEYDOWN, WM_KEYUP}));
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    // A key going up that never went down is ignored.
    Log().clear();
    lwplatform::InjectKey('Q', false);
    Pump();
    EXPECT_TRUE(InputOf().empty());
}

// Keys typed ahead go where the focus is when they are read, as on Windows: a click on another
// field followed at once by typing (both queued before the program reads either) types into the
// field the click moved the focus to.
TEST_F(InputTest, KeysTypedAheadGoToTheFocusWhenTheyAreRead)
{
    HWND top = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND first = MakeChild(top, 1, 0, 0, 50, 20);
    HWND second = MakeChild(top, 2, 0, 30, 50, 20);
    Pump();
    SetFocus(first);
    Log().clear();
    lwplatform::InjectKeyPress('X');
    lwplatform::InjectText("y");
    // What the click's handler does when it is read before the keys.
    SetFocus(second);
    Pump();
    EXPECT_EQ(Kinds(InputOf(second)), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_CHAR}));
    EXPECT_TRUE(InputOf(first).empty());
    // A wheel turned at once after the click goes there too.
    SetFocus(first);
    Log().clear();
    lwplatform::InjectMouseWheel(WHEEL_DELTA, 10, 10);
    SetFocus(second);
    Pump();
    EXPECT_EQ(Kinds(InputOf(second)), (std::vector<UINT>{WM_MOUSEWHEEL}));
    EXPECT_TRUE(InputOf(first).empty());
    // With no focus at all they stay with the window they were queued for.
    SetFocus(nullptr);
    Log().clear();
    lwplatform::InjectKeyPress('Z');
    Pump();
    EXPECT_EQ(InputOf(second).size(), 0u);
}

TEST_F(InputTest, TypedTextGivesOneCharacterPerCodePointAndDropsMalformedBytes)
{
    HWND top = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND edit = MakeChild(top, 1, 0, 0, 50, 20);
    Pump();
    SetFocus(edit);
    Log().clear();
    // a, a-umlaut, a stray byte, the euro sign, an overlong slash, a character beyond 16 bits, b.
    lwplatform::InjectText("a\xC3\xA4\xFF\xE2\x82\xAC\xC0\xAF\xF0\x9F\x98\x80" "b");
    Pump();
    std::vector<WPARAM> chars;
    for (const auto& e : Log())
        if (e.message == WM_CHAR && e.window == edit)
            chars.push_back(e.wParam);
    EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 0xE4, 0x20AC, 'b'}));
}

TEST_F(InputTest, WheelGoesToTheFocusNotUnderTheCursor)
{
    HWND a = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = MakeTop(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    Pump();
    SetFocus(a);
    Log().clear();
    lwplatform::InjectMouseWheel(-WHEEL_DELTA, 250, 50);
    Pump();
    const auto in = InputOf();
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].window, a);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(in[0].wParam), -WHEEL_DELTA);
    EXPECT_EQ(in[0].lParam, MAKELPARAM(250, 50)); // screen coordinates
    (void)b;
}

TEST_F(InputTest, FocusMessagesAndActivationOfTheApplication)
{
    HWND top = MakeTop(WS_POPUP, 0, 0, 100, 100);
    HWND c1 = MakeChild(top, 1, 0, 0, 10, 10);
    HWND c2 = MakeChild(top, 2, 20, 0, 10, 10);
    Log().clear();
    ShowWindow(top, SW_SHOW);
    // The first activation tells the application first.
    EXPECT_EQ(CountOf(top, WM_ACTIVATEAPP), 1);
    EXPECT_EQ(GetFocus(), top);
    Log().clear();
    EXPECT_EQ(SetFocus(c1), top);
    EXPECT_EQ(SetFocus(c2), c1);
    std::vector<std::pair<HWND, UINT>> seq;
    for (const auto& e : Log())
        seq.emplace_back(e.window, e.message);
    const std::vector<std::pair<HWND, UINT>> expected = {
        {top, WM_KILLFOCUS}, {c1, WM_SETFOCUS}, {c1, WM_KILLFOCUS}, {c2, WM_SETFOCUS}};
    EXPECT_EQ(seq, expected);
    // Disabling the focus window takes the focus away; destroying a focused child gives it to
    // the parent.
    EnableWindow(c2, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EnableWindow(c2, TRUE);
    SetFocus(c1);
    DestroyWindow(c1);
    EXPECT_EQ(GetFocus(), top);
    // Hiding the active window hands activation on; with none left the application deactivates.
    Log().clear();
    ShowWindow(top, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(CountOf(top, WM_ACTIVATEAPP), 1);
}

TEST_F(InputTest, MouseLeaveIsReportedOnceWhenTracked)
{
    HWND a = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = MakeTop(WS_POPUP | WS_VISIBLE, 100, 0, 100, 100);
    Pump();
    lwplatform::InjectMouseMove(50, 50);
    Pump();
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, a, 0};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    Log().clear();
    for (const int x : {60, 150, 160}) {
        lwplatform::InjectMouseMove(x, 50);
        Pump();
    }
    EXPECT_EQ(CountOf(a, WM_MOUSELEAVE), 1);
    const auto seq = Kinds(InputOf());
    EXPECT_EQ(seq, (std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSELEAVE, WM_MOUSEMOVE, WM_MOUSEMOVE}));
    // Asking while outside reports the leave at once.
    Log().clear();
    TRACKMOUSEEVENT again{sizeof again, TME_LEAVE, a, 0};
    TrackMouseEvent(&again);
    Pump();
    EXPECT_EQ(CountOf(a, WM_MOUSELEAVE), 1);
    (void)b;
}

TEST_F(InputTest, CaptionDragMovesAndCloseButtonCloses)
{
    HWND w = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
    Pump();
    Log().clear();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, 150, 110);
    Pump(); // WM_NCLBUTTONDOWN on the caption starts the move
    ASSERT_EQ(CountOf(w, WM_NCLBUTTONDOWN), 1);
    for (const auto& e : Log()) {
        if (e.message == WM_NCLBUTTONDOWN) {
            EXPECT_EQ(e.wParam, static_cast<WPARAM>(HTCAPTION));
        }
    }
    lwplatform::InjectMouseMove(170, 140);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, 180, 150);
    Pump();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 140);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(CountOf(w, WM_EXITSIZEMOVE), 1);
    // Sizing by the bottom-right corner.
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, 328, 288);
    Pump();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, 338, 298);
    Pump();
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 210);
    EXPECT_EQ(r.bottom - r.top, 160);
    // The close button: press and release on it closes the window.
    Click(r.right - 6, r.top + 10);
    Pump();
    EXPECT_EQ(CountOf(w, WM_CLOSE), 1);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(InputTest, DisabledWindowsTakeNoInput)
{
    HWND w = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    SetFocus(w);
    EnableWindow(w, FALSE);
    Log().clear();
    Click(50, 50);
    lwplatform::InjectKeyPress('A');
    Pump();
    EXPECT_TRUE(InputOf().empty());
}

TEST_F(InputTest, AKeyReleasedWhereNoWindowTakesItIsNotLeftHeld)
{
    // Alt+F4 closes the window while Alt is held; the release that follows reaches no window.
    // Likewise a window disabled while a key is held (a box opened by a shortcut).
    struct Case {
        const char* name;
        int key;
        bool destroy;
    } cases[] = {
        {"Alt, window closed", VK_MENU, true},
        {"Ctrl, window closed", VK_CONTROL, true},
        {"Alt, window disabled", VK_MENU, false},
        {"Shift, window disabled", VK_SHIFT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        Pump();
        SetFocus(w);
        lwplatform::InjectKey(c.key, true);
        Pump();
        ASSERT_TRUE(GetKeyState(c.key) & 0x8000);
        if (c.destroy)
            DestroyWindow(w);
        else
            EnableWindow(w, FALSE);
        lwplatform::InjectKey(c.key, false);
        Pump();
        EXPECT_FALSE(GetAsyncKeyState(c.key) & 0x8000);
        EXPECT_FALSE(GetKeyState(c.key) & 0x8000) << "the key looks held after its release";
        BYTE keys[256] = {};
        ASSERT_TRUE(GetKeyboardState(keys));
        EXPECT_FALSE(keys[VK_LMENU] & 0x80);
        EXPECT_FALSE(keys[VK_LCONTROL] & 0x80);
        EXPECT_FALSE(keys[VK_LSHIFT] & 0x80);
        if (!c.destroy)
            DestroyWindow(w);
    }
}

TEST_F(InputTest, HoverComesOnceAfterTheCursorRestsLongEnough)
{
    HWND w = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    lwplatform::InjectMouseMove(50, 50);
    Pump();
    TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER, w, 300};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    Log().clear();
    lwplatform::test::AdvanceClock(200);
    lwplatform::InjectMouseMove(51, 51);   // inside the hover rectangle: the time keeps running
    lwplatform::test::AdvanceClock(99);
    Pump();
    EXPECT_EQ(CountOf(w, WM_MOUSEHOVER), 0);
    lwplatform::test::AdvanceClock(1);
    Pump();
    ASSERT_EQ(CountOf(w, WM_MOUSEHOVER), 1);
    for (const auto& e : Log()) {
        if (e.message == WM_MOUSEHOVER) {
            EXPECT_EQ(e.lParam, MAKELPARAM(51, 51));
        }
    }
    // Once per request.
    lwplatform::test::AdvanceClock(1000);
    Pump();
    EXPECT_EQ(CountOf(w, WM_MOUSEHOVER), 1);
    // A move beyond the rectangle starts the time again; leaving the window ends the tracking.
    TrackMouseEvent(&tme);
    Log().clear();
    lwplatform::test::AdvanceClock(250);
    lwplatform::InjectMouseMove(70, 70);
    lwplatform::test::AdvanceClock(250);
    Pump();
    EXPECT_EQ(CountOf(w, WM_MOUSEHOVER), 0);
    lwplatform::test::AdvanceClock(50);
    Pump();
    EXPECT_EQ(CountOf(w, WM_MOUSEHOVER), 1);
    TrackMouseEvent(&tme);
    lwplatform::InjectMouseMove(300, 300);
    lwplatform::test::AdvanceClock(1000);
    Log().clear();
    Pump();
    EXPECT_EQ(CountOf(w, WM_MOUSEHOVER), 0);
}

// Clicks queued together (a quick user, a busy program) are routed one by one as the program
// takes them: each goes where the pointer is once the input before it has been handled.
TEST_F(InputTest, PressesQueuedTogetherGoWhereThePointerIsWhenEachIsTaken)
{
    enum class Does { Nothing, Capture, SwitchPage, OpenModal };
    enum Target { None, Field, PageA, PageB };
    struct Case {
        const char* name;
        Target acting; // the window whose press does it
        Does does;
        POINT first, second;
        int lateMs; // how long the program was busy before it took the clicks
        Target expectedWindow;
        UINT expectedMessage;
        POINT expectedAt; // in the client area of the expected window
    };
    const Case cases[] = {
        {"the first press gives a field the capture", Field, Does::Capture, {50, 50}, {200, 50}, 0, Field,
         WM_LBUTTONDOWN, {200, 50}},
        {"the first press switches the page", Field, Does::SwitchPage, {50, 50}, {200, 50}, 0, PageB, WM_LBUTTONDOWN,
         {50, 50}},
        {"a double click across a page switch", PageA, Does::SwitchPage, {200, 50}, {201, 50}, 0, PageB,
         WM_LBUTTONDOWN, {51, 50}},
        {"the first press opens a modal box", Field, Does::OpenModal, {50, 50}, {200, 50}, 0, None, 0, {0, 0}},
        {"a double click read late", None, Does::Nothing, {200, 50}, {201, 50}, 1000, PageA, WM_LBUTTONDBLCLK,
         {51, 50}},
    };
    for (const Case& c : cases) {
        lwplatform::test::AdvanceClock(2000); // no pair with an earlier click
        HWND top = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
        std::map<Target, HWND> windows = {{None, nullptr},
                                          {Field, MakeChild(top, 1, 0, 0, 100, 100)},
                                          {PageA, MakeChild(top, 2, 150, 0, 100, 100)},
                                          {PageB, MakeChild(top, 3, 150, 0, 100, 100, 0)}};
        for (const auto& [target, window] : windows)
            if (window)
                SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ActingProc));
        PressActions().clear();
        if (c.acting != None)
            PressActions()[windows[c.acting]] = [&, does = c.does] {
                switch (does) {
                case Does::Capture: SetCapture(windows[Field]); break;
                case Does::SwitchPage:
                    ShowWindow(windows[PageA], SW_HIDE);
                    ShowWindow(windows[PageB], SW_SHOW);
                    break;
                case Does::OpenModal: EnableWindow(top, FALSE); break;
                case Does::Nothing: break;
                }
            };
        Pump();
        Log().clear();
        Click(c.first.x, c.first.y);
        lwplatform::test::AdvanceClock(100);
        Click(c.second.x, c.second.y);
        lwplatform::test::AdvanceClock(static_cast<std::uint32_t>(c.lateMs));
        Pump();
        std::vector<LoggedMessage> presses;
        for (const auto& e : Log())
            if (e.message == WM_LBUTTONDOWN || e.message == WM_LBUTTONDBLCLK)
                presses.push_back(e);
        const HWND expected = windows[c.expectedWindow];
        ASSERT_EQ(presses.size(), expected ? 2u : 1u) << c.name;
        if (expected) {
            EXPECT_EQ(presses[1].window, expected) << c.name;
            EXPECT_EQ(presses[1].message, c.expectedMessage) << c.name;
            EXPECT_EQ(presses[1].lParam, MAKELPARAM(c.expectedAt.x, c.expectedAt.y)) << c.name;
        }
        PressActions().clear();
        ReleaseCapture();
        DestroyWindow(top);
        Pump();
    }
}

TEST_F(InputTest, MovesWaitingTogetherMakeOneAndPressesKeepTheirPlace)
{
    HWND top = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    Pump();
    Log().clear();
    lwplatform::InjectMouseMove(10, 10);
    lwplatform::InjectMouseMove(20, 20);
    lwplatform::InjectMouseMove(30, 30);
    EXPECT_NE(GetQueueStatus(QS_MOUSEMOVE) & QS_MOUSEMOVE, 0u);
    EXPECT_EQ(GetQueueStatus(QS_MOUSEBUTTON) & QS_MOUSEBUTTON, 0u);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, 30, 30);
    EXPECT_NE(GetQueueStatus(QS_MOUSEBUTTON) & QS_MOUSEBUTTON, 0u);
    lwplatform::InjectMouseMove(40, 40);
    lwplatform::InjectMouseMove(50, 60);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, 50, 60);
    lwplatform::InjectMouseMove(70, 70);
    Pump();
    const auto in = InputOf(top);
    ASSERT_EQ(Kinds(in), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_MOUSEMOVE}));
    EXPECT_EQ(in[0].lParam, MAKELPARAM(30, 30)); // the last point of the moves merged
    EXPECT_EQ(in[0].wParam, 0u);
    EXPECT_EQ(in[2].lParam, MAKELPARAM(50, 60));
    EXPECT_EQ(in[2].wParam, static_cast<WPARAM>(MK_LBUTTON)); // the button held while it moved
    EXPECT_EQ(in[4].lParam, MAKELPARAM(70, 70));
    // A move taken before the next one comes stays a move of its own.
    Log().clear();
    lwplatform::InjectMouseMove(80, 80);
    Pump();
    lwplatform::InjectMouseMove(90, 90);
    Pump();
    EXPECT_EQ(Kinds(InputOf(top)), (std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSEMOVE}));
}

// Keys typed right after a click, before the program has taken the click, go where the click puts
// the focus, as plain keys, even when no window had the focus when they were typed.
TEST_F(InputTest, KeysTypedRightAfterAClickGoWhereTheClickPutsTheFocus)
{
    HWND a = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = MakeTop(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    Pump();
    const struct {
        const char* name;
        bool otherActive; // another window active, with no focus
    } cases[] = {{"no window active", false}, {"another window active without focus", true}};
    for (const auto& c : cases) {
        SetActiveWindow(c.otherActive ? b : nullptr);
        SetFocus(nullptr);
        Pump();
        ASSERT_EQ(GetFocus(), nullptr) << c.name;
        lwplatform::test::AdvanceClock(2000);
        Log().clear();
        Click(50, 50);
        lwplatform::InjectKeyPress('K');
        Pump();
        EXPECT_EQ(GetFocus(), a) << c.name;
        EXPECT_EQ(Kinds(InputOf(a)), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP}))
            << c.name;
        EXPECT_TRUE(InputOf(b).empty()) << c.name;
    }
}

// A key goes to the window that takes keys when the program reads it: the focus (a plain key);
// with no focus the active window, else the window active last that can be (system keys). It is
// lost only when no window of the program can take it.
TEST_F(InputTest, AKeyGoesToTheFocusElseTheActiveElseTheWindowActiveLastWhenItIsRead)
{
    HWND a = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND field = MakeChild(a, 1, 0, 0, 50, 20);
    HWND b = MakeTop(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    Pump();
    const struct {
        const char* name;
        HWND focusWhenTyped;
        HWND activeWhenRead; // no focus when read unless `focusWhenRead`
        HWND focusWhenRead;
        HWND expected;
        UINT message;
    } cases[] = {
        {"focus when read", nullptr, a, field, field, WM_KEYDOWN},
        {"focus moved before it was read", field, b, b, b, WM_KEYDOWN},
        {"active window without focus", field, b, nullptr, b, WM_SYSKEYDOWN},
        {"no window active", nullptr, nullptr, nullptr, b, WM_SYSKEYDOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetActiveWindow(c.focusWhenTyped ? a : nullptr);
        SetFocus(c.focusWhenTyped);
        lwplatform::InjectKeyPress('K');
        SetActiveWindow(c.activeWhenRead);
        SetFocus(c.focusWhenRead);
        Log().clear();
        Pump();
        const auto in = InputOf();
        ASSERT_FALSE(in.empty()) << "the key was lost";
        EXPECT_EQ(in.front().window, c.expected);
        EXPECT_EQ(in.front().message, c.message);
    }
    // With every window of the program hidden or disabled the key has nowhere to go; its release
    // still leaves it up.
    SetActiveWindow(nullptr);
    EnableWindow(a, FALSE);
    ShowWindow(b, SW_HIDE);
    lwplatform::InjectKey('L', true);
    lwplatform::InjectKey('L', false);
    Log().clear();
    Pump();
    EXPECT_TRUE(InputOf().empty());
    EXPECT_FALSE(GetKeyState('L') & 0x8000);
}

// A window that closes or hides while active hands the activation to its owner, else to the window
// that was active before it (not to a window merely standing higher, such as a topmost palette);
// a press on a window that a modal window holds disabled activates the modal window.
TEST_F(InputTest, ActivationGoesToTheOwnerOrTheWindowActiveBeforeAndAPressOnADisabledOneToItsModal)
{
    HWND main = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    HWND palette = MakeTop(WS_POPUP | WS_VISIBLE, 500, 0, 100, 100, WS_EX_TOPMOST);
    Pump();
    SetActiveWindow(palette);
    SetActiveWindow(main);
    // Opened from the palette, the window active before is the palette: only the owner rule gives
    // an owned dialog's activation back to the main window.
    const struct {
        const char* name;
        bool owned;
        bool destroy;
        bool fromPalette;
    } cases[] = {{"owned, hidden", true, false, false},
                 {"owned, destroyed", true, true, false},
                 {"not owned, hidden", false, false, false},
                 {"not owned, destroyed", false, true, false},
                 {"owned, opened from the palette, hidden", true, false, true},
                 {"owned, opened from the palette, destroyed", true, true, true},
                 {"not owned, opened from the palette, hidden", false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetActiveWindow(c.fromPalette ? palette : main);
        HWND dialog = MakeTop(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 100, 0, c.owned ? main : nullptr);
        ASSERT_EQ(GetActiveWindow(), dialog);
        if (c.destroy)
            DestroyWindow(dialog);
        else
            ShowWindow(dialog, SW_HIDE);
        const HWND expected = c.owned || !c.fromPalette ? main : palette;
        EXPECT_EQ(GetActiveWindow(), expected);
        EXPECT_EQ(GetFocus(), expected);
        if (!c.destroy)
            DestroyWindow(dialog);
    }
    SetActiveWindow(main);

    HWND modal = MakeTop(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 100);
    ASSERT_EQ(GetActiveWindow(), modal);
    lwplatform::TaskModalScope scope(modal);
    SetActiveWindow(nullptr); // the program lost the activation meanwhile
    Log().clear();
    Click(300, 250); // on the disabled main window
    Pump();
    EXPECT_EQ(GetActiveWindow(), modal);
    EXPECT_EQ(CountOf(main, WM_LBUTTONDOWN), 0);
}
