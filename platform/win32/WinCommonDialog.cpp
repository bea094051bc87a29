// What the common dialogs share: the extended error of the calling thread's last dialog call, the
// frame and items of their templates, and the task-modal run of a dialog that a test hook answers
// by entering its answer as a person would.
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinCommonDialogInternal.h"

#include "platform/win32/WinModal.h"

namespace {

thread_local DWORD t_extendedError = 0;

} // namespace

namespace lwplatform {

void SetCommonDialogError(DWORD error)
{
    t_extendedError = error;
}

DialogDescription CommonDialogFrame(std::string title, short cx, short cy)
{
    DialogDescription d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    d.cx = cx;
    d.cy = cy;
    d.title = std::move(title);
    d.pointSize = 8;
    d.face = "MS Sans Serif";
    return d;
}

DialogItemDescription CommonDialogItem(const char* className, WORD id, const char* text, DWORD style, short x,
                                       short y, short cx, short cy)
{
    DialogItemDescription item;
    item.className = className;
    item.id = id;
    item.text = text;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

bool RunCommonDialog(HWND owner, const std::vector<BYTE>& dialogTemplate, DLGPROC proc, LPARAM param,
                     const bool& ended, const std::function<void(HWND dialog)>& enterAnswer)
{
    HWND root = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
    HWND dialog = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.data()), root,
                                             proc, param);
    if (!dialog || !IsWindow(dialog)) {
        SetCommonDialogError(CDERR_DIALOGFAILURE);
        return false;
    }
    HWND previousActive = GetActiveWindow();
    {
        TaskModalScope modality(dialog);
        if (!ended && IsWindow(dialog)) {
            ShowWindow(dialog, SW_SHOWNORMAL);
            SetActiveWindow(dialog);
            UpdateWindow(dialog);
        }
        if (enterAnswer && !ended && IsWindow(dialog))
            enterAnswer(dialog);
        if (!ended && IsWindow(dialog)) {
            ModalLoopOptions options;
            options.watchWindow = dialog;
            options.filter = [dialog](MSG& msg) { return IsWindow(dialog) && IsDialogMessageA(dialog, &msg); };
            RunModalLoop([&] { return ended; }, options);
        }
        if (IsWindow(dialog))
            DestroyWindow(dialog);
    }
    if (previousActive && IsWindow(previousActive) && IsWindowEnabled(previousActive))
        SetActiveWindow(previousActive);
    return true;
}

} // namespace lwplatform

DWORD CommDlgExtendedError()
{
    return t_extendedError;
}
