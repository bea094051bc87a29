// Input: focus, activation, capture, the key state, injected mouse and keyboard input routed as
// Windows routes it, double clicks on the window system's clock, mouse-leave tracking, and moving
// and sizing windows from their frames.
#include "platform/win32/WinInput.h"

#include "platform/win32/WinCaptureInternal.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinQueueInput.h"
#include "platform/win32/WinRemoteMessage.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"
#include "platform/win32/WinUtf8.h"
#include "platform/win32/WinWindowInternal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using namespace lwplatform::detail;

struct InputState {
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    bool appActive = false;
    std::array<std::atomic<BYTE>, 256> asyncKeys{};
    std::array<BYTE, 256> syncKeys{};
    std::atomic<LONG> cursorX{0};
    std::atomic<LONG> cursorY{0};
    // Double clicks.
    bool haveClick = false;
    HWND clickWindow = nullptr;
    UINT clickButton = 0;
    bool clickClient = false;
    DWORD clickTime = 0;
    DWORD clickEventTime = 0; // the display's time of the press, 0 when not known
    POINT clickPoint{0, 0};
    UINT doubleClickTime = 500;
    // Mouse-leave tracking.
    HWND trackWindow = nullptr;
    DWORD trackFlags = 0;
    // Hover tracking (the clock time it falls due and where the cursor rested).
    HWND hoverWindow = nullptr;
    bool hoverNonClient = false;
    UINT hoverTime = 400;
    std::uint64_t hoverDue = 0;
    POINT hoverPoint{0, 0};
    // Moving and sizing from the frame.
    HWND moveWindow = nullptr;
    int moveHit = 0;
    POINT moveStart{0, 0};
    RECT moveRect{};
    // The window and area the cursor was last over.
    HWND overWindow = nullptr;
    bool overClient = false;
    bool clickActivating = false;
    // The top-level windows in the order they were last active, the most recent last: where the
    // activation goes when a window closes, and which window a switch to the program activates.
    std::vector<HWND> activeHistory;
    // What the display's deactivation of the program left: the active window and the focus in it.
    HWND displayActive = nullptr;
    HWND displayFocus = nullptr;
    // While a pointer event is routed: where the messages it gives go (in its place in the queue).
    std::vector<MSG>* routedOut = nullptr;
};

InputState& SWinInput()
{
    static InputState* state = new InputState;
    return *state;
}

POINT Cursor()
{
    return POINT{SWinInput().cursorX.load(), SWinInput().cursorY.load()};
}

MSG MakeInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt = Cursor();
    return msg;
}

bool AsyncDown(int vk)
{
    return (SWinInput().asyncKeys[static_cast<std::size_t>(vk & 0xFF)].load() & 0x80) != 0;
}

void SetAsync(int vk, bool down)
{
    auto& key = SWinInput().asyncKeys[static_cast<std::size_t>(vk & 0xFF)];
    BYTE v = key.load();
    if (down && !(v & 0x80))
        v ^= 0x01; // toggles on each press
    v = static_cast<BYTE>(down ? (v | 0x80) : (v & ~0x80));
    key.store(v);
}

void SetSync(int vk, bool down)
{
    BYTE& v = SWinInput().syncKeys[static_cast<std::size_t>(vk & 0xFF)];
    if (down && !(v & 0x80))
        v ^= 0x01;
    v = static_cast<BYTE>(down ? (v | 0x80) : (v & ~0x80));
}

WPARAM MouseKeys()
{
    WPARAM mk = 0;
    if (AsyncDown(VK_LBUTTON)) mk |= MK_LBUTTON;
    if (AsyncDown(VK_RBUTTON)) mk |= MK_RBUTTON;
    if (AsyncDown(VK_MBUTTON)) mk |= MK_MBUTTON;
    if (AsyncDown(VK_SHIFT)) mk |= MK_SHIFT;
    if (AsyncDown(VK_CONTROL)) mk |= MK_CONTROL;
    return mk;
}

int ButtonKey(lwplatform::MouseButton b)
{
    switch (b) {
    case lwplatform::MouseButton::Left: return VK_LBUTTON;
    case lwplatform::MouseButton::Right: return VK_RBUTTON;
    case lwplatform::MouseButton::Middle: return VK_MBUTTON;
    default: return 0;
    }
}

// The client message for a button event: base is WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN.
UINT ButtonBase(lwplatform::MouseButton b)
{
    switch (b) {
    case lwplatform::MouseButton::Left: return WM_LBUTTONDOWN;
    case lwplatform::MouseButton::Right: return WM_RBUTTONDOWN;
    case lwplatform::MouseButton::Middle: return WM_MBUTTONDOWN;
    default: return 0;
    }
}

// A message of pointer input: in the place of the event being routed, else at the queue's end.
void EmitPointerMessage(const MSG& msg)
{
    if (std::vector<MSG>* out = SWinInput().routedOut)
        out->push_back(msg);
    else
        QueueInput(msg);
}

void PostLeave(HWND window, bool nonClient)
{
    if (!IsWindow(window))
        return;
    EmitPointerMessage(MakeInputMessage(window, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0));
}

// `when` is the clock time the pointer got to `pt`.
void CheckHover(HWND nowOver, bool nowClient, POINT pt, std::uint64_t when)
{
    InputState& s = SWinInput();
    if (!s.hoverWindow)
        return;
    if (nowOver != s.hoverWindow || nowClient == s.hoverNonClient) {
        s.hoverWindow = nullptr; // leaving ends hover tracking
        return;
    }
    // Moving within the hover rectangle keeps the time running; beyond it the time starts again.
    if (std::abs(pt.x - s.hoverPoint.x) > 2 || std::abs(pt.y - s.hoverPoint.y) > 2) {
        s.hoverPoint = pt;
        s.hoverDue = when + s.hoverTime;
    }
}

void CheckLeave(HWND nowOver, bool nowClient)
{
    InputState& s = SWinInput();
    if (s.trackWindow && (s.trackFlags & TME_LEAVE)) {
        const bool nonClient = (s.trackFlags & TME_NONCLIENT) != 0;
        const bool stillInside = nowOver == s.trackWindow && (nonClient ? !nowClient : nowClient);
        if (!stillInside) {
            const HWND w = s.trackWindow;
            s.trackWindow = nullptr;
            s.trackFlags = 0;
            PostLeave(w, nonClient);
        }
    }
    s.overWindow = nowOver;
    s.overClient = nowClient;
}

void TrackMoveSize(POINT pt, bool buttonUp)
{
    InputState& s = SWinInput();
    const HWND window = s.moveWindow;
    if (!IsWindow(window)) {
        s.moveWindow = nullptr;
        return;
    }
    const int dx = pt.x - s.moveStart.x;
    const int dy = pt.y - s.moveStart.y;
    RECT r = s.moveRect;
    switch (s.moveHit) {
    case HTCAPTION: OffsetRect(&r, dx, dy); break;
    case HTLEFT: r.left += dx; break;
    case HTRIGHT: r.right += dx; break;
    case HTTOP: r.top += dy; break;
    case HTBOTTOM: r.bottom += dy; break;
    case HTTOPLEFT: r.left += dx; r.top += dy; break;
    case HTTOPRIGHT: r.right += dx; r.top += dy; break;
    case HTBOTTOMLEFT: r.left += dx; r.bottom += dy; break;
    case HTBOTTOMRIGHT: r.right += dx; r.bottom += dy; break;
    default: break;
    }
    if (s.moveHit != HTCAPTION) {
        // The size stays within the window's tracking limits; the edge not dragged stays put.
        const SIZE size = ClampToTrackSize(QueryMinMaxInfo(window), SIZE{r.right - r.left, r.bottom - r.top});
        if (r.left != s.moveRect.left) r.left = r.right - size.cx; else r.right = r.left + size.cx;
        if (r.top != s.moveRect.top) r.top = r.bottom - size.cy; else r.bottom = r.top + size.cy;
    }
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (buttonUp) {
        s.moveWindow = nullptr;
        SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
    }
}

// True when `window` is owned by `owner`, directly or through its owners.
bool OwnedBy(HWND window, HWND owner)
{
    WindowPtr w = Find(window);
    for (HWND o = w ? w->owner : nullptr; o; o = GetWindow(o, GW_OWNER)) {
        if (o == owner)
            return true;
        if (!Find(o))
            break;
    }
    return false;
}

void RememberActive(HWND window)
{
    std::vector<HWND>& history = SWinInput().activeHistory;
    history.erase(std::remove(history.begin(), history.end(), window), history.end());
    history.push_back(window);
}

// Asks the display (through the screen back end, when one runs) to give `window` the keyboard.
void AskDisplayForKeyboard(HWND window)
{
    if (auto* host = lwplatform::CurrentWindowHost())
        host->TopLevelActivated(window);
}

// The window active most recently that `may` allows, else the topmost shown one it allows; null
// when it allows none.
template <class May>
HWND LastActiveAllowed(const May& may)
{
    const std::vector<HWND>& history = SWinInput().activeHistory;
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (may(*it))
            return *it;
    for (HWND top : lwplatform::TopLevelWindows(true))
        if (may(top))
            return top;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
namespace lwplatform::detail {

void ApplyKeyStateOfMessage(const MSG& msg)
{
    switch (msg.message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
        SetSync(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: case WM_NCLBUTTONUP: SetSync(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
        SetSync(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: case WM_NCRBUTTONUP: SetSync(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_NCMBUTTONDOWN: case WM_NCMBUTTONDBLCLK:
        SetSync(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: case WM_NCMBUTTONUP: SetSync(VK_MBUTTON, false); break;
    case WM_KEYDOWN: case WM_SYSKEYDOWN:
    case WM_KEYUP: case WM_SYSKEYUP: {
        const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        const int vk = static_cast<int>(msg.wParam & 0xFF);
        const bool extended = (msg.lParam & (1 << 24)) != 0;
        SetSync(vk, down);
        if (vk == VK_SHIFT) SetSync(extended ? VK_RSHIFT : VK_LSHIFT, down);
        if (vk == VK_CONTROL) SetSync(extended ? VK_RCONTROL : VK_LCONTROL, down);
        if (vk == VK_MENU) SetSync(extended ? VK_RMENU : VK_LMENU, down);
        break;
    }
    default:
        break;
    }
}

void FocusLostWindow(HWND window)
{
    InputState& s = SWinInput();
    auto inside = [&](HWND h) { return h && (h == window || IsChild(window, h)); };
    if (inside(s.capture))
        ReleaseCapture();
    if (inside(s.active))
        SetActiveWindow(NextActiveWindow(window));
    if (inside(s.focus)) {
        WindowPtr w = Find(window);
        if (w && (w->style & WS_CHILD) && !inside(w->parent) && IsWindow(w->parent))
            SetFocus(w->parent);
        else
            SetFocus(nullptr);
    }
}

void ForgetWindowInInput(HWND window)
{
    InputState& s = SWinInput();
    s.activeHistory.erase(std::remove(s.activeHistory.begin(), s.activeHistory.end(), window), s.activeHistory.end());
    if (s.displayActive == window) s.displayActive = nullptr;
    if (s.displayFocus == window) s.displayFocus = nullptr;
    if (s.focus == window) s.focus = nullptr;
    if (s.active == window) s.active = nullptr;
    if (s.capture == window) s.capture = nullptr;
    if (s.trackWindow == window) { s.trackWindow = nullptr; s.trackFlags = 0; }
    if (s.clickWindow == window) s.haveClick = false;
    if (s.moveWindow == window) s.moveWindow = nullptr;
    if (s.overWindow == window) s.overWindow = nullptr;
    if (s.hoverWindow == window) s.hoverWindow = nullptr;
}

bool TakeHoverMessage(MSG* out, HWND filter, UINT low, UINT high, bool remove)
{
    InputState& s = SWinInput();
    if (!s.hoverWindow || !IsWindow(s.hoverWindow))
        return false;
    const UINT message = s.hoverNonClient ? WM_NCMOUSEHOVER : WM_MOUSEHOVER;
    if (!(low == 0 && high == 0) && (message < low || message > high))
        return false;
    if (filter && !MatchesWindowFilter(s.hoverWindow, filter))
        return false;
    if (lwplatform::ClockMilliseconds() < s.hoverDue)
        return false;
    POINT pt = Cursor();
    WPARAM wp = MouseKeys();
    if (s.hoverNonClient) {
        int hit = HTNOWHERE;
        HitTest(pt, &hit);
        wp = static_cast<WPARAM>(hit);
    } else {
        ScreenToClient(s.hoverWindow, &pt);
    }
    *out = MakeInputMessage(s.hoverWindow, message, wp, MAKELPARAM(pt.x, pt.y));
    if (remove)
        s.hoverWindow = nullptr; // one message per request, as TrackMouseEvent promises
    return true;
}

std::uint64_t NextHoverDue()
{
    InputState& s = SWinInput();
    return s.hoverWindow ? s.hoverDue : UINT64_MAX;
}

bool CanBeActive(HWND window)
{
    WindowPtr w = Find(window);
    return w && !w->destroying && !w->messageOnly && !(w->style & (WS_DISABLED | WS_CHILD)) &&
           !(w->exStyle & WS_EX_NOACTIVATE) && IsWindowVisible(window);
}

HWND WindowToActivateFor(HWND window)
{
    const HWND root = GetAncestor(window, GA_ROOT);
    if (!root || !Find(root))
        return nullptr;
    const std::vector<HWND>& history = SWinInput().activeHistory;
    if (CanBeActive(root)) {
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            if (*it == root)
                break;
            if (OwnedBy(*it, root) && CanBeActive(*it))
                return *it;
        }
        return root;
    }
    if (IsWindowEnabled(root))
        return nullptr; // hidden, or a window that never takes the activation
    return LastActiveAllowed(CanBeActive);
}

HWND NextActiveWindow(HWND leaving)
{
    WindowPtr w = Find(leaving);
    const bool destroying = w && w->destroying;
    const auto may = [&](HWND h) { return h != leaving && CanBeActive(h) && !(destroying && OwnedBy(h, leaving)); };
    if (w && w->owner) {
        const HWND owner = GetAncestor(w->owner, GA_ROOT);
        if (owner && may(owner))
            return owner;
    }
    return LastActiveAllowed(may);
}

void DeactivateForDisplay()
{
    InputState& s = SWinInput();
    if (!s.active)
        return;
    s.displayActive = s.active;
    s.displayFocus = s.focus;
    EndMenu();
    if (HWND capture = GetCapture()) {
        SendMessageA(capture, WM_CANCELMODE, 0, 0);
        if (GetCapture() == capture)
            ReleaseCapture();
    }
    SetActiveWindow(nullptr);
}

void ActivateForDisplay(HWND window)
{
    InputState& s = SWinInput();
    const HWND root = GetAncestor(window, GA_ROOT);
    if (!root || !Find(root))
        return;
    if (s.active && Find(s.active)) {
        if (root == s.active || OwnedBy(s.active, root))
            return;
        if (!CanBeActive(root)) {
            // A window that a modal window holds disabled: the modal window, active already,
            // takes the keyboard of the display back.
            if (!IsWindowEnabled(root))
                AskDisplayForKeyboard(s.active);
            return;
        }
        SetActiveWindow(root);
        return;
    }
    const HWND target = WindowToActivateFor(root);
    if (!target)
        return;
    const HWND focus = s.displayActive == target ? s.displayFocus : nullptr;
    s.displayActive = s.displayFocus = nullptr;
    SetActiveWindow(target);
    if (s.active != target || !focus || s.focus == focus)
        return;
    if (Find(focus) && IsWindowVisible(focus) && IsWindowEnabled(focus) && GetAncestor(focus, GA_ROOT) == target)
        SetFocus(focus);
}

HWND KeyboardTarget(bool* system)
{
    InputState& s = SWinInput();
    *system = false;
    if (s.focus && Find(s.focus))
        return s.focus;
    *system = true;
    if (s.active && Find(s.active) && IsWindowEnabled(s.active))
        return s.active;
    return LastActiveAllowed(CanBeActive);
}

void ResetFocusState()
{
    InputState& s = SWinInput();
    s.focus = s.active = s.capture = nullptr;
    s.appActive = false;
    s.activeHistory.clear();
    s.displayActive = s.displayFocus = nullptr;
    s.trackWindow = nullptr;
    s.trackFlags = 0;
    s.haveClick = false;
    s.moveWindow = nullptr;
    s.overWindow = nullptr;
    s.hoverWindow = nullptr;
}

void BeginInternalMoveSize(HWND window, int hitTest, POINT screen)
{
    WindowPtr w = Find(window);
    InputState& s = SWinInput();
    // The press that asks for it has been taken from the queue (its release may be waiting there).
    if (!w || !(AsyncDown(VK_LBUTTON) || (s.syncKeys[VK_LBUTTON] & 0x80)))
        return;
    s.moveWindow = window;
    s.moveHit = hitTest;
    s.moveStart = screen;
    s.moveRect = w->rect;
    SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
}

void RoutePointerEvent(const PointerEvent& event, std::vector<MSG>& out)
{
    InputState& s = SWinInput();
    struct RoutedOutScope {
        InputState& state;
        std::vector<MSG>* outer;
        ~RoutedOutScope() { state.routedOut = outer; }
    } scope{s, s.routedOut};
    s.routedOut = &out;
    const lwplatform::MouseInput& input = event.input;
    const POINT pt = input.point;
    const int vk = ButtonKey(input.button);
    // A message of this event: stamped with the time and point it was queued with.
    const auto emit = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        MSG msg = MakeInputMessage(window, message, wParam, lParam);
        msg.time = event.time;
        msg.pt = pt;
        EmitPointerMessage(msg);
    };
    if (input.action == lwplatform::MouseAction::Move && s.haveClick) {
        // A press whose button is still held when the pointer leaves the double-click rectangle
        // became a drag, not a click: the next press starts a pair of its own, even where the
        // drag began and however soon (a second drag from the same point is not a double click).
        const WPARAM held = s.clickButton == WM_LBUTTONDOWN   ? MK_LBUTTON
                            : s.clickButton == WM_RBUTTONDOWN ? MK_RBUTTON
                            : s.clickButton == WM_MBUTTONDOWN ? MK_MBUTTON
                                                              : 0;
        const int halfX = Metric(SM_CXDOUBLECLK) / 2;
        const int halfY = Metric(SM_CYDOUBLECLK) / 2;
        const RECT& path = event.path;
        if (held && (event.keys & held) &&
            (path.left < s.clickPoint.x - halfX || path.right > s.clickPoint.x + halfX ||
             path.top < s.clickPoint.y - halfY || path.bottom > s.clickPoint.y + halfY))
            s.haveClick = false;
    }
    if (s.moveWindow) {
        if (input.action == lwplatform::MouseAction::Move ||
            (input.action == lwplatform::MouseAction::Up && vk == VK_LBUTTON)) {
            TrackMoveSize(pt, input.action == lwplatform::MouseAction::Up);
            return;
        }
    }
    if (input.action == lwplatform::MouseAction::Wheel) {
        HWND target = s.focus ? s.focus : s.active;
        if (!target || !IsWindowEnabled(GetAncestor(target, GA_ROOT)))
            return;
        emit(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(event.keys), input.wheelDelta), MAKELPARAM(pt.x, pt.y));
        return;
    }

    HWND target = nullptr;
    int hit = HTNOWHERE;
    if (s.capture && IsWindow(s.capture)) {
        target = s.capture;
        hit = HTCLIENT;
    } else {
        target = HitTest(pt, &hit);
    }
    UINT mouseMessage = WM_MOUSEMOVE;
    if (input.action != lwplatform::MouseAction::Move)
        mouseMessage = ButtonBase(input.button) + (input.action == lwplatform::MouseAction::Up ? 1u : 0u);
    CheckHover(target, hit == HTCLIENT, pt, event.clock);
    CheckLeave(target, hit == HTCLIENT);
    if (!target)
        return;
    const HWND top = GetAncestor(target, GA_ROOT);
    if (!s.capture && top && !IsWindowEnabled(top)) {
        // A disabled window (a task-modal box is open) takes no mouse input.
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTERROR, mouseMessage));
        if (input.action == lwplatform::MouseAction::Down)
            MessageBeep(0);
        return;
    }
    if (!s.capture)
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, mouseMessage));
    if (!IsWindow(target))
        return;

    const bool client = hit == HTCLIENT;
    // A press on any window but the active one asks it first, a child of the active window too:
    // the child (or a parent it passes the question to) may activate a window of its own there.
    if (input.action == lwplatform::MouseAction::Down && !s.capture && top && target != s.active) {
        const LRESULT answer =
            SendMessageA(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, mouseMessage));
        if ((answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) && top != s.active) {
            s.clickActivating = true;
            SetActiveWindow(top);
            s.clickActivating = false;
        }
        if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT)
            return;
        if (!IsWindow(target))
            return;
    }

    UINT message = mouseMessage;
    if (input.action == lwplatform::MouseAction::Down) {
        // A second press of the same button on the same window within the double-click time
        // and rectangle is a double click (client area only with CS_DBLCLKS). The time between
        // the presses is the display's when both have one, else that of their queueing.
        const DWORD elapsed = input.eventTime != 0 && s.clickEventTime != 0 ? input.eventTime - s.clickEventTime
                                                                            : event.time - s.clickTime;
        const int halfX = Metric(SM_CXDOUBLECLK) / 2;
        const int halfY = Metric(SM_CYDOUBLECLK) / 2;
        WindowPtr w = Find(target);
        const bool classAllows = !client || (w && w->cls && (w->cls->style & CS_DBLCLKS));
        const bool isDouble = s.haveClick && s.clickWindow == target && s.clickButton == mouseMessage &&
                              s.clickClient == client && elapsed <= s.doubleClickTime &&
                              std::abs(pt.x - s.clickPoint.x) <= halfX && std::abs(pt.y - s.clickPoint.y) <= halfY;
        if (isDouble && classAllows) {
            message = mouseMessage + 2; // …BUTTONDBLCLK
            s.haveClick = false;
        } else {
            s.haveClick = true;
            s.clickWindow = target;
            s.clickButton = mouseMessage;
            s.clickClient = client;
            s.clickTime = event.time;
            s.clickEventTime = input.eventTime;
            s.clickPoint = pt;
        }
    }
    if (client) {
        POINT local = pt;
        ScreenToClient(target, &local);
        emit(target, message, event.keys, MAKELPARAM(local.x, local.y));
    } else {
        const UINT nc = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        emit(target, nc, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y));
    }
}

} // namespace lwplatform::detail

// ---------------------------------------------------------------------------------------------
namespace lwplatform {

POINT CursorPosition()
{
    return Cursor();
}

void InjectMouse(const MouseInput& input)
{
    EnsureGuiThread();
    InputState& s = SWinInput();
    detail::PointerEvent event;
    event.input = input;
    POINT& pt = event.input.point;
    ConfineToCursorClip(pt);
    if (input.action != MouseAction::Wheel) {
        s.cursorX.store(pt.x);
        s.cursorY.store(pt.y);
    }
    if (input.action == MouseAction::Down || input.action == MouseAction::Up) {
        const int vk = ButtonKey(input.button);
        if (!vk)
            return;
        SetAsync(vk, input.action == MouseAction::Down);
    }
    event.keys = MouseKeys();
    event.clock = ClockMilliseconds();
    event.time = static_cast<DWORD>(event.clock);
    event.path = RECT{pt.x, pt.y, pt.x, pt.y};
    detail::QueuePointerInput(event);
}

void InjectMouseMove(int x, int y)
{
    InjectMouse(MouseInput{MouseAction::Move, POINT{x, y}, MouseButton::None, 0});
}

void InjectMouseButton(MouseButton button, bool down, int x, int y)
{
    InjectMouse(MouseInput{down ? MouseAction::Down : MouseAction::Up, POINT{x, y}, button, 0});
}

void InjectMouseClick(MouseButton button, int x, int y)
{
    InjectMouseButton(button, true, x, y);
    InjectMouseButton(button, false, x, y);
}

void InjectMouseWheel(int delta, int x, int y)
{
    InjectMouse(MouseInput{MouseAction::Wheel, POINT{x, y}, MouseButton::None, delta});
}

void InjectKey(int virtualKey, bool down)
{
    EnsureGuiThread();
    if (virtualKey <= 0 || virtualKey > 0xFE)
        return;
    // The generic shift keys name the left key; the left/right forms set the generic one too.
    int vk = virtualKey;
    bool extended = false;
    switch (virtualKey) {
    case VK_LSHIFT: case VK_RSHIFT: vk = VK_SHIFT; break;
    case VK_LCONTROL: vk = VK_CONTROL; break;
    case VK_RCONTROL: vk = VK_CONTROL; extended = true; break;
    case VK_LMENU: vk = VK_MENU; break;
    case VK_RMENU: vk = VK_MENU; extended = true; break;
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_DIVIDE:
        extended = true;
        break;
    default: break;
    }
    const bool wasDown = AsyncDown(vk);
    SetAsync(vk, down);
    if (vk == VK_SHIFT) SetAsync(virtualKey == VK_RSHIFT ? VK_RSHIFT : VK_LSHIFT, down);
    if (vk == VK_CONTROL) SetAsync(extended ? VK_RCONTROL : VK_LCONTROL, down);
    if (vk == VK_MENU) SetAsync(extended ? VK_RMENU : VK_LMENU, down);
    if (!down && !wasDown)
        return; // a key that was not down cannot go up

    const bool alt = AsyncDown(VK_MENU) || (vk == VK_MENU && !down);
    const bool control = AsyncDown(VK_CONTROL);
    // The kind of message for a window with the focus; the window it goes to is decided when the
    // program reads it (KeyboardTarget), after the input queued before it has been handled: a key
    // typed right after a click reaches the control the click gives the focus to, and with no focus
    // the active window takes it as a system key.
    const bool system = (alt && !control) || vk == VK_F10;
    LPARAM lp = 1;
    if (extended)
        lp |= static_cast<LPARAM>(1) << 24;
    if (alt && !control)
        lp |= static_cast<LPARAM>(1) << 29;
    if (wasDown)
        lp |= static_cast<LPARAM>(1) << 30;
    if (!down)
        lp |= static_cast<LPARAM>(1u) << 31;
    lp &= 0xFFFFFFFF;
    const UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    QueueInput(MakeInputMessage(nullptr, message, static_cast<WPARAM>(vk), lp));
}

void InjectKeyPress(int virtualKey)
{
    InjectKey(virtualKey, true);
    InjectKey(virtualKey, false);
}

void InjectText(const char* utf8)
{
    EnsureGuiThread();
    if (!utf8)
        return;
    const std::string_view text(utf8);
    for (std::size_t pos = 0; pos < text.size();) {
        // Malformed bytes and characters beyond the 16-bit range of WM_CHAR are dropped.
        const Utf8Char c = DecodeUtf8(text, pos);
        pos += c.length;
        if (c.valid && c.codePoint < 0x10000)
            QueueInput(MakeInputMessage(nullptr, WM_CHAR, c.codePoint, 1)); // to the focus when read
    }
}

namespace test {

void ResetInputState()
{
    ClipCursor(nullptr);
    InputState& s = SWinInput();
    for (auto& k : s.asyncKeys)
        k.store(0);
    s.syncKeys.fill(0);
    s.cursorX.store(0);
    s.cursorY.store(0);
    s.haveClick = false;
    s.trackWindow = nullptr;
    s.trackFlags = 0;
    s.moveWindow = nullptr;
    s.overWindow = nullptr;
    s.hoverWindow = nullptr;
    s.doubleClickTime = 500;
}

} // namespace test
} // namespace lwplatform

// ---------------------------------------------------------------------------------------------

HWND SetFocus(HWND window)
{
    InputState& s = SWinInput();
    const HWND old = s.focus;
    if (window && !IsWindow(window))
        return nullptr;
    if (window == old)
        return old;
    if (window) {
        const HWND top = GetAncestor(window, GA_ROOT);
        if (top && top != s.active) {
            SetActiveWindow(top);
            if (!IsWindow(window))
                return nullptr;
            if (s.focus == window)
                return old;
        }
    }
    const HWND previous = s.focus;
    if (previous && IsWindow(previous))
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    s.focus = window && IsWindow(window) ? window : nullptr;
    if (s.focus)
        SendMessageA(s.focus, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return old;
}

HWND GetFocus()
{
    return SWinInput().focus;
}

HWND SetCapture(HWND window)
{
    InputState& s = SWinInput();
    const HWND old = s.capture;
    if (window && !IsWindow(window))
        return nullptr;
    s.capture = window;
    if (old && old != window && IsWindow(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
}

BOOL ReleaseCapture()
{
    InputState& s = SWinInput();
    const HWND old = s.capture;
    s.capture = nullptr;
    if (old && IsWindow(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return SWinInput().capture;
}

HWND SetActiveWindow(HWND window)
{
    InputState& s = SWinInput();
    if (window) {
        window = GetAncestor(window, GA_ROOT);
        WindowPtr w = Find(window);
        if (!w || (w->style & WS_DISABLED) || w->messageOnly)
            return nullptr;
    }
    const HWND old = s.active;
    if (window == old)
        return old;
    const bool click = s.clickActivating;
    if (old && IsWindow(old)) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(window));
    }
    if (!window) {
        s.active = nullptr;
        if (s.appActive) {
            s.appActive = false;
            for (HWND top : lwplatform::TopLevelWindows(false))
                SendMessageA(top, WM_ACTIVATEAPP, FALSE, 0);
        }
        if (s.focus)
            SetFocus(nullptr);
        return old;
    }
    if (!IsWindow(window))
        return old;
    if (!s.appActive) {
        s.appActive = true;
        for (HWND top : lwplatform::TopLevelWindows(false))
            SendMessageA(top, WM_ACTIVATEAPP, TRUE, 0);
    }
    s.active = window;
    RememberActive(window);
    if (IsWindowVisible(window) && lwplatform::TopLevelWindows(true).front() != window)
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(window, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(click ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(window) ? 1 : 0),
                 reinterpret_cast<LPARAM>(old));
    // The active window has the keyboard of the display (unless its activation moved on meanwhile).
    if (s.active == window)
        AskDisplayForKeyboard(window);
    return old;
}

HWND GetActiveWindow()
{
    return SWinInput().active;
}

BOOL SetForegroundWindow(HWND window)
{
    LRESULT done = 0;
    if (lwplatform::RequestOtherProcessWindow(window, lwplatform::kRemoteSetForeground, 0, &done))
        return done ? TRUE : FALSE;
    if (!IsWindow(window))
        return FALSE;
    SetActiveWindow(window);
    return GetActiveWindow() == GetAncestor(window, GA_ROOT) ? TRUE : FALSE;
}

HWND GetForegroundWindow()
{
    if (HWND active = SWinInput().active)
        return active;
    return lwplatform::detail::OutsideForegroundWindow();
}

short GetKeyState(int virtualKey)
{
    const BYTE v = SWinInput().syncKeys[static_cast<std::size_t>(virtualKey & 0xFF)];
    return static_cast<short>(((v & 0x80) ? 0xFF80 : 0) | (v & 0x01));
}

short GetAsyncKeyState(int virtualKey)
{
    lwplatform::TakeWaitingScreenInput();
    const BYTE v = SWinInput().asyncKeys[static_cast<std::size_t>(virtualKey & 0xFF)].load();
    return static_cast<short>((v & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* keyState)
{
    if (!keyState)
        return FALSE;
    std::copy(SWinInput().syncKeys.begin(), SWinInput().syncKeys.end(), keyState);
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    lwplatform::InjectMouseMove(x, y);
    // On a display the real pointer follows (to the point ClipCursor leaves).
    if (auto* host = lwplatform::CurrentWindowHost())
        host->CursorPlaced(lwplatform::CursorPosition());
    return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (!track || track->cbSize < sizeof(TRACKMOUSEEVENT))
        return FALSE;
    InputState& s = SWinInput();
    if (track->dwFlags & TME_QUERY) {
        HWND window = s.trackWindow ? s.trackWindow : s.hoverWindow;
        DWORD flags = s.trackWindow ? s.trackFlags : 0;
        if (s.hoverWindow && s.hoverWindow == window)
            flags |= TME_HOVER | (s.hoverNonClient ? TME_NONCLIENT : 0u);
        track->dwFlags = window ? flags : 0;
        track->hwndTrack = window;
        track->dwHoverTime = s.hoverWindow ? s.hoverTime : 0;
        return TRUE;
    }
    if (!IsWindow(track->hwndTrack))
        return FALSE;
    if (track->dwFlags & TME_CANCEL) {
        if (s.trackWindow == track->hwndTrack && (track->dwFlags & TME_LEAVE)) {
            s.trackWindow = nullptr;
            s.trackFlags = 0;
        }
        if (s.hoverWindow == track->hwndTrack && (track->dwFlags & TME_HOVER))
            s.hoverWindow = nullptr;
        return TRUE;
    }
    const bool nonClient = (track->dwFlags & TME_NONCLIENT) != 0;
    bool inside = s.overWindow == track->hwndTrack && (nonClient ? !s.overClient : s.overClient);
    // The last move went to a capture that has ended since: the window under the cursor decides.
    if (inside && !GetCapture() && WindowFromPoint(Cursor()) != track->hwndTrack)
        inside = false;
    if (track->dwFlags & TME_HOVER) {
        if (inside) {
            s.hoverWindow = track->hwndTrack;
            s.hoverNonClient = nonClient;
            s.hoverTime = (track->dwHoverTime == HOVER_DEFAULT || track->dwHoverTime == 0) ? 400u : track->dwHoverTime;
            s.hoverDue = lwplatform::ClockMilliseconds() + s.hoverTime;
            s.hoverPoint = Cursor();
        }
    }
    if (track->dwFlags & TME_LEAVE) {
        // When the cursor is not over the window (in the tracked area) the leave comes at once.
        if (!inside) {
            PostLeave(track->hwndTrack, nonClient);
            return TRUE;
        }
        s.trackWindow = track->hwndTrack;
        s.trackFlags = track->dwFlags & (TME_LEAVE | TME_NONCLIENT);
    }
    return TRUE;
}

UINT GetDoubleClickTime()
{
    return SWinInput().doubleClickTime;
}

BOOL SetDoubleClickTime(UINT milliseconds)
{
    SWinInput().doubleClickTime = milliseconds ? milliseconds : 500;
    return TRUE;
}

BOOL MessageBeep(UINT)
{
    return TRUE;
}

BOOL DragDetect(HWND window, POINT point)
{
    // Decided from the input already queued: a move beyond the drag rectangle before the button
    // goes up starts a drag.
    (void)window;
    MSG msg;
    const int cx = Metric(SM_CXDRAG);
    const int cy = Metric(SM_CYDRAG);
    while (PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        if (msg.message == WM_LBUTTONUP)
            return FALSE;
        if (msg.message == WM_MOUSEMOVE &&
            (std::abs(msg.pt.x - point.x) > cx || std::abs(msg.pt.y - point.y) > cy))
            return TRUE;
    }
    return FALSE;
}
