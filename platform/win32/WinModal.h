// Modal loops: dialogs, menus, drag and drop and message boxes pump messages until they are done.
#pragma once

#include "platform/win32/WinUser.h"

#include <functional>
#include <vector>

namespace lwplatform {

enum class ModalResult {
    Done,      // the condition became true
    Quit,      // WM_QUIT arrived: it is posted again for the outer loop, as Windows does
    Abandoned, // nothing could happen any more (see below) or the owner window was destroyed
};

struct ModalLoopOptions {
    // The loop also ends (Abandoned) when this window is destroyed; null for none.
    HWND watchWindow = nullptr;
    // Called with each message before it is dispatched; returning true means the message was
    // handled and is not translated or dispatched (menus and drags filter keys this way).
    std::function<bool(MSG&)> filter;
};

// Pumps messages (sent, posted, input, paint, timers) until done() returns true, checked before
// each wait. With the real clock the loop sleeps until a message arrives. With the manual clock of
// tests nothing can arrive by itself, so when the queue runs empty the idle hook (below) is called
// to feed input; with no hook, or when the hook returns false, the loop ends Abandoned instead of
// waiting forever.
ModalResult RunModalLoop(const std::function<bool()>& done, const ModalLoopOptions& options = {});

// The nesting depth of modal loops now running (0 outside any).
int ModalLoopDepth();

// Whether a modal dialog window shown now can be answered: on the GUI thread, either on a display
// or in a test that drives modal loops on the manual clock through the idle hook. Dialogs that
// cannot be answered give their cancel answer instead of waiting for nobody.
bool ModalWindowCanBeAnswered();

// The frame of a dialog window with the given client size, centred on the owner's root window
// when that is visible, else on the work area.
RECT CenteredDialogFrame(HWND owner, SIZE client, DWORD style, DWORD exStyle);

// Shows a dialog window, makes it active with the focus, and runs a modal loop until done()
// answers true or the window goes; the window is then hidden and destroyed. A window holding the
// mouse capture gets WM_CANCELMODE first and loses the capture. The caller holds the dialog's
// modality (which windows are disabled meanwhile).
void RunDialogWindow(HWND dialog, const std::function<bool()>& done);

// The window active and the window with the focus before a modal window (dialog, message box,
// modal form) starts, given back when it ends: Restore activates that window again and returns the
// focus to the window inside it that had it, or to the window itself when that one is gone, so the
// keys typed next reach the window they reached before. Nothing is given back to a window that is
// gone, hidden or disabled by then.
class ActivationKeeper {
public:
    ActivationKeeper();
    void Restore() const;

    HWND Active() const { return m_active; }

private:
    HWND m_active = nullptr;
    HWND m_focus = nullptr;
};

// A task-modal period: every enabled top-level window of the GUI thread except `exempt` (and the
// windows it owns) is disabled on construction and re-enabled on destruction; windows that were
// already disabled stay disabled, and windows destroyed meanwhile are skipped. The activation and
// focus of the moment it starts are given back when it ends (ActivationKeeper), unless the exempt
// window had them already.
class TaskModalScope {
public:
    explicit TaskModalScope(HWND exempt = nullptr);
    ~TaskModalScope();
    TaskModalScope(const TaskModalScope&) = delete;
    TaskModalScope& operator=(const TaskModalScope&) = delete;

    const std::vector<HWND>& DisabledWindows() const { return m_disabled; }

private:
    std::vector<HWND> m_disabled;
    ActivationKeeper m_keeper;
    HWND m_exempt = nullptr;
};

namespace test {
// Called when a modal loop on the manual clock finds the queue empty (a test feeds the next input
// or advances the clock here). Returning false ends the loop Abandoned. An empty function removes
// the hook. Returns the previous hook.
std::function<bool()> SetModalIdleHook(std::function<bool()> hook);
} // namespace test

} // namespace lwplatform
