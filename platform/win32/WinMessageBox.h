// Message boxes. MessageBoxA goes, in this order, to the test hook (when set), to a presenter
// (when one is installed), or to the box window of the window system: a captioned popup drawn
// through GDI with its icon, text and buttons, run in a modal loop and answered with the mouse or
// the keyboard (Enter: the focused button, initially the default one; Esc and the close box:
// Cancel, or OK on a lone OK button; Tab and the arrows move between buttons; a button's letter
// answers with it). The window is shown when someone can answer it: on a real display, or in a
// test that feeds a modal loop on the manual clock through the idle hook. Otherwise (no display,
// or a thread other than the GUI thread) the caption and text go to standard error and the answer
// is the default button.
//
// Modality, whoever answers: a task-modal or system-modal box disables every top-level window of
// the GUI thread while it is open; a box with an owner disables the owner's top-level window.
// Windows disabled before stay disabled afterwards. The call shape is final.
#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

// Buttons.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
// Icons.
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_USERICON 0x00000080u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONMASK 0x000000F0u
// Default button.
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_DEFMASK 0x00000F00u
// Modality and the rest.
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_NOFOCUS 0x00008000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000u
#define MB_TOPMOST 0x00040000u
#define MB_RIGHT 0x00080000u
#define MB_RTLREADING 0x00100000u

// Answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11
// The "Yes to All" button, which only ShowButtonBox offers (no MB_ type names it).
#define IDYESTOALL 12

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace lwplatform {

// One request as the hook or presenter sees it (a null text or caption arrives as "" or "Error").
struct MessageBoxRequest {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0;
};

// Returns the ID of the button chosen.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Test hook: when set, it answers every box and nothing is shown. An empty function removes it.
// Returns the previous hook.
MessageBoxHandler SetMessageBoxHook(MessageBoxHandler hook);

// The window system's presenter, used when no hook is set. Returns the previous presenter.
MessageBoxHandler SetMessageBoxPresenter(MessageBoxHandler presenter);

// A box of the window system with the buttons given (answers of this header, left to right; the
// first is the default), for the platform's own questions whose buttons no MB_ type names. It is
// shown and answered as MessageBoxA's window is (the icon of request.type, modality, keys and
// clicks; Esc and the close box answer Cancel when it is one of the buttons). No hook or
// presenter is asked: the caller has its own hook. When nobody can answer a window, the caption
// and text go to standard error and the answer is the first button.
int ShowButtonBox(const MessageBoxRequest& request, const std::vector<int>& buttons);

// The ID of the default button of a box type (MB_DEFBUTTONn of the buttons MB_OK … MB_CANCELTRYCONTINUE;
// the first button when n is beyond the buttons).
int DefaultMessageBoxAnswer(UINT type);

} // namespace lwplatform
