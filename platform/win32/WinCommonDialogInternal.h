// Shared by the common dialogs' sources: the error CommDlgExtendedError answers (per thread), the
// test hook each dialog keeps, the pieces of their dialog templates and the task-modal run of a
// dialog made from a template.
#pragma once

#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinTypes.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace lwplatform {

void SetCommonDialogError(DWORD error);

// Clears the calling thread's error and checks the caller's record: false, with the error set,
// when there is none or its lStructSize is none of the sizes the call knows.
template <class Record>
bool AcceptCommonDialogRecord(const Record* record, std::initializer_list<DWORD> sizes)
{
    SetCommonDialogError(0);
    if (!record) {
        SetCommonDialogError(CDERR_INITIALIZATION);
        return false;
    }
    if (std::find(sizes.begin(), sizes.end(), record->lStructSize) == sizes.end()) {
        SetCommonDialogError(CDERR_STRUCTSIZE);
        return false;
    }
    return true;
}

// A dialog's test hook: set by a test, taken by the call that shows the dialog, on any thread.
template <class Handler>
class CommonDialogHook {
public:
    // Answers the hook set before.
    Handler Set(Handler hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Handler previous = std::move(m_hook);
        m_hook = std::move(hook);
        return previous;
    }
    Handler Get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hook;
    }

private:
    mutable std::mutex m_mutex;
    Handler m_hook;
};

// A popup dialog with a caption, a system menu and a modal frame, in the dialogs' 8-point font;
// its size in dialog units.
DialogDescription CommonDialogFrame(std::string title, short cx, short cy);

// A visible child control of a dialog template, placed in dialog units.
DialogItemDescription CommonDialogItem(const char* className, WORD id, const char* text, DWORD style, short x,
                                       short y, short cx, short cy);

// Makes the dialog from the template under the owner's top-level window and runs it task-modal
// until `ended` is set: shown and activated, handed to `enterAnswer` (when given) while nothing has
// ended it, then the modal loop with the dialog's keys. The dialog is destroyed afterwards and the
// window active before it is activated again. False, with CDERR_DIALOGFAILURE, when the dialog could
// not be made.
bool RunCommonDialog(HWND owner, const std::vector<BYTE>& dialogTemplate, DLGPROC proc, LPARAM param,
                     const bool& ended, const std::function<void(HWND dialog)>& enterAnswer);

} // namespace lwplatform
