// The common dialogs: the colour chooser (ChooseColorA) and the file open and save dialogs
// (GetOpenFileNameA, GetSaveFileNameA), with CommDlgExtendedError for the reason of a failure.
//
// Colour: a test hook answers when one is set; otherwise a modal dialog of the window system shows
// swatches of the basic and custom colours, Red, Green and Blue fields, OK and Cancel. When nobody
// can answer (no display, no test driving the modal loop) the call answers FALSE at once with error
// 0, as Cancel does. A request without custom colours fails with CDERR_INITIALIZATION.
//
// Files: the dialog is always a real dialog of the window system, because the caller's hook
// procedure and template run inside it. A test hook, when set, is called once the dialog is shown
// and the hook procedure has had WM_INITDIALOG and CDN_INITDONE; its answer is entered as a person
// would enter it (see FileDialogHandler below).
#pragma once

#include "platform/win32/WinControlMessages.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinUser.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Extended errors.
#define CDERR_DIALOGFAILURE 0xFFFFu
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define CDERR_NOTEMPLATE 0x0003u
#define CDERR_FINDRESFAILURE 0x0006u
#define CDERR_LOADRESFAILURE 0x0007u
#define FNERR_SUBCLASSFAILURE 0x3001u
#define FNERR_INVALIDFILENAME 0x3002u
#define FNERR_BUFFERTOOSMALL 0x3003u

DWORD CommDlgExtendedError();

using LPCCHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using LPOFNHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// The colour chooser.
struct CHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors; // 16 colours, read and written back
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook; // not called by this layer
    LPCSTR lpTemplateName;
};
using LPCHOOSECOLORA = CHOOSECOLORA*;

#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
#define CC_PREVENTFULLOPEN 0x00000004u
#define CC_SHOWHELP 0x00000008u
#define CC_ENABLEHOOK 0x00000010u
#define CC_ENABLETEMPLATE 0x00000020u
#define CC_ENABLETEMPLATEHANDLE 0x00000040u
#define CC_SOLIDCOLOR 0x00000080u
#define CC_ANYCOLOR 0x00000100u

// TRUE with rgbResult set when a colour was chosen; FALSE for Cancel (error 0) or a bad request.
BOOL ChooseColorA(LPCHOOSECOLORA request);

// The control ids of the colour dialog of the window system.
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708

namespace lwplatform {

// One colour request as the hook sees it.
struct ColorDialogRequest {
    HWND owner = nullptr;
    COLORREF initial = 0; // rgbResult when CC_RGBINIT is set, else black
    DWORD flags = 0;
    std::vector<COLORREF> customColors; // the 16 custom colours
};

// The chosen colour, or nullopt to cancel.
using ColorDialogHandler = std::function<std::optional<COLORREF>(const ColorDialogRequest&)>;

// Test hook: when set, it answers every colour request and nothing is shown. An empty function
// removes it. Returns the previous hook.
ColorDialogHandler SetColorDialogHook(ColorDialogHandler hook);

} // namespace lwplatform
