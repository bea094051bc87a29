// Modal message loops and task-modal periods.
#include "platform/win32/WinModal.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowHost.h"
#include "platform/win32/WinWindowInternal.h"

namespace {

// Pumps the message queue in nested loops until a condition holds, and looks after the windows
// around such a loop. RunDialogWindow shows a window and runs RunModalLoop on it until the
// caller's condition is met or the window goes. TaskModalScope disables the other top-level
// windows for a period and hands activation and focus back through ActivationKeeper. The depth
// counter and the idle hook are plain statics shared by every loop, with no locking of their own.
int g_depth = 0;

std::function<bool()>& IdleHook()
{
    static auto* hook = new std::function<bool()>;
    return *hook;
}

} // namespace

namespace lwplatform {

ModalResult RunModalLoop(const std::function<bool()>& done, const ModalLoopOptions& options)
{
    detail::EnsureGuiThread();
    ++g_depth;
    // The destructor lowers the depth on every return below, and also when done, the filter or a
    // window procedure throws.
    struct DepthGuard {
        ~DepthGuard() { --g_depth; }
    } guard;
    const bool watching = options.watchWindow != nullptr;
    for (;;) {
        if (done && done())
            return ModalResult::Done;
        if (watching && !IsWindow(options.watchWindow))
            return ModalResult::Abandoned;
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (test::IsManualClock()) {
                // Nothing can arrive by itself on the manual clock: let the test feed input.
                std::function<bool()> hook = IdleHook();
                // The hook is called through a copy, so it may replace or remove itself with
                // SetModalIdleHook while it runs.
                if (!hook || !hook())
                    return ModalResult::Abandoned;
                continue;
            }
            WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            // PeekMessageA has already taken WM_QUIT off the queue, so it is posted again with its
            // exit code for the loop outside this one to end too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return ModalResult::Quit;
        }
        if (options.filter && options.filter(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int ModalLoopDepth()
{
    return g_depth;
}

ActivationKeeper::ActivationKeeper() : m_active(GetActiveWindow()), m_focus(GetFocus()) {}

void ActivationKeeper::Restore() const
{
    if (!m_active || !IsWindow(m_active) || !IsWindowVisible(m_active) || !IsWindowEnabled(m_active))
        return;
    SetActiveWindow(m_active);
    // Activation runs window procedures that can move it elsewhere; the focus is then left where
    // they put it.
    if (GetActiveWindow() != m_active)
        return;
    const bool focusUsable = m_focus && IsWindow(m_focus) && IsWindowVisible(m_focus) && IsWindowEnabled(m_focus) &&
                             GetAncestor(m_focus, GA_ROOT) == m_active;
    HWND focus = GetFocus();
    const bool focusInside = focus && GetAncestor(focus, GA_ROOT) == m_active;
    if (focusUsable && focus != m_focus)
        SetFocus(m_focus);
    else if (!focusUsable && !focusInside)
        SetFocus(m_active);
}

// The keeper is a member, so it records activation and focus before this body disables anything.
// In nested scopes the inner one lists only windows still enabled, so those the outer scope
// disabled stay disabled when the inner one ends.
TaskModalScope::TaskModalScope(HWND exempt) : m_exempt(exempt)
{
    const DWORD thread = WindowSystemThreadId();
    for (HWND top : TopLevelWindows(false)) {
        if (top == exempt || (exempt && GetWindow(top, GW_OWNER) == exempt))
            continue;
        DWORD pid = 0;
        if (thread && GetWindowThreadProcessId(top, &pid) != thread)
            continue;
        if (!IsWindowEnabled(top))
            continue;
        EnableWindow(top, FALSE);
        m_disabled.push_back(top);
    }
}

TaskModalScope::~TaskModalScope()
{
    // Windows are enabled before Restore runs, because Restore gives nothing back to a disabled
    // window.
    for (auto it = m_disabled.rbegin(); it != m_disabled.rend(); ++it)
        if (IsWindow(*it))
            EnableWindow(*it, TRUE);
    const HWND before = m_keeper.Active();
    if (before && before != m_exempt && !(m_exempt && GetWindow(before, GW_OWNER) == m_exempt))
        m_keeper.Restore();
}

bool ModalWindowCanBeAnswered()
{
    if (!detail::OnGuiThread())
        return false;
    if (ScreenIsDisplay())
        return true;
    if (!test::IsManualClock())
        return false;
    return static_cast<bool>(IdleHook());
}

RECT CenteredDialogFrame(HWND owner, SIZE client, DWORD style, DWORD exStyle)
{
    RECT frame{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HWND root = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
    RECT around{};
    if (!(root && IsWindowVisible(root) && GetWindowRect(root, &around)))
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &around, 0);
    // For example, a 306 x 225 frame on a work area of 800 x 600 at 0,0 gets x = 494 / 2 = 247 and
    // y = 375 / 2 = 187.
    const int x = around.left + ((around.right - around.left) - width) / 2;
    const int y = around.top + ((around.bottom - around.top) - height) / 2;
    return RECT{x, y, x + width, y + height};
}

void RunDialogWindow(HWND dialog, const std::function<bool()>& done)
{
    // The dialog takes the mouse: a window that holds the capture (an open drop-down, a drag)
    // leaves its mode, as it does when the program loses the activation, so the clicks reach the
    // dialog.
    if (HWND capture = GetCapture(); capture && capture != dialog) {
        SendMessageA(capture, WM_CANCELMODE, 0, 0);
        if (GetCapture() == capture)
            ReleaseCapture();
    }
    ShowWindow(dialog, SW_SHOW);
    SetActiveWindow(dialog);
    SetFocus(dialog);
    UpdateWindow(dialog);
    ModalLoopOptions options;
    options.watchWindow = dialog;
    RunModalLoop(done, options);
    // The dialog may have been destroyed inside the loop, so its handle is tested before it is
    // used again.
    if (IsWindow(dialog)) {
        ShowWindow(dialog, SW_HIDE);
        DestroyWindow(dialog);
    }
}

namespace test {

std::function<bool()> SetModalIdleHook(std::function<bool()> hook)
{
    std::function<bool()> previous = IdleHook();
    IdleHook() = std::move(hook);
    return previous;
}

} // namespace test
} // namespace lwplatform
