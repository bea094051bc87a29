// The label editor that tree views and list views share: an "Edit" child over a label whose
// Enter, Escape and loss of the focus end the edit through the owner's callback.
#include "platform/win32/WinControlInternal.h"

#include <map>
#include <mutex>

namespace lwplatform::controls {

namespace {

// The original procedure serves until the window is gone, while the end callback is empty once the
// edit has ended.
struct Editor {
    WNDPROC original = nullptr;
    std::function<void(bool)> end;
};

std::mutex& EditorLock()
{
    static std::mutex lock;
    return lock;
}

std::map<HWND, Editor>& Editors()
{
    static std::map<HWND, Editor> editors;
    return editors;
}

// Takes the editor's end callback out, so that an edit ends once however it is reached again.
std::function<void(bool)> TakeEnd(HWND edit)
{
    std::lock_guard<std::mutex> guard(EditorLock());
    auto it = Editors().find(edit);
    if (it == Editors().end())
        return nullptr;
    // The entry stays in the map so that EditorProc can still forward messages. The callback is
    // handed out and run after the lock is released: it may destroy the edit, which brings
    // EditorProc back to this non-recursive mutex.
    return std::exchange(it->second.end, nullptr);
}

LRESULT CALLBACK EditorProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC original = nullptr;
    {
        std::lock_guard<std::mutex> guard(EditorLock());
        auto it = Editors().find(edit);
        if (it == Editors().end())
            return DefWindowProcA(edit, message, wParam, lParam);
        original = it->second.original;
        // This is the window's last message. The original procedure was copied first, so it still
        // receives the message after the entry is gone.
        if (message == WM_NCDESTROY)
            Editors().erase(it);
    }
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_HASSETSEL;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            if (auto end = TakeEnd(edit))
                end(wParam == VK_RETURN);
            return 0;
        }
        break;
    // The characters translated from the Enter and Escape key presses are swallowed too, so the
    // edit control does not handle them.
    case WM_CHAR:
        if (wParam == '\r' || wParam == 0x1B)
            return 0;
        break;
    // The edit control handles the loss of focus before the callback can destroy it. If Enter or
    // Escape already took the callback, TakeEnd returns an empty one and nothing ends twice.
    case WM_KILLFOCUS: {
        const LRESULT result = CallWindowProcA(original, edit, message, wParam, lParam);
        if (auto end = TakeEnd(edit))
            end(true);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcA(original, edit, message, wParam, lParam);
}

} // namespace

HWND BeginLabelEditor(HWND control, const RECT& label, const std::string& text, HFONT font, std::function<void(bool)> end)
{
    // A label 100 wide gets an editor of 124, while one 20 wide would get 44 and is raised to 60.
    const int width = std::max<int>(label.right - label.left + 24, 60);
    HWND edit = CreateWindowExA(0, "Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                label.left, label.top, width, label.bottom - label.top + 2, control, nullptr, nullptr,
                                nullptr);
    if (!edit)
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(EditorLock());
        Editor& e = Editors()[edit];
        e.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC));
        e.end = std::move(end);
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditorProc));
    }
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The range 0 to -1 selects the whole text, so typing replaces the label.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    return edit;
}

void EndLabelEditor(HWND edit, bool accept)
{
    if (auto end = TakeEnd(edit))
        end(accept);
}

// Drops the callback without running it; the edit window itself is left alone.
void ForgetLabelEditor(HWND edit)
{
    TakeEnd(edit);
}

std::string WindowText(HWND window)
{
    const int length = GetWindowTextLengthA(window);
    // One byte more than the length leaves room for the terminator, which the resize to the copied
    // count removes again.
    std::string text(static_cast<std::size_t>(std::max(0, length)) + 1, '\0');
    const int copied = GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(0, copied)));
    return text;
}

} // namespace lwplatform::controls
