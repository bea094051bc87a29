// The dialog manager: dialogs made from templates (WinDialogTemplate.h) of the dialog class
// "#32770", their window procedure DefDlgProcA, modal dialog boxes, dialog units, the item calls
// and the keyboard interface of IsDialogMessageA.
//
// Making a dialog: the template is read with bounds. A template in a module's resource or in a
// global memory block (GlobalHandle, GlobalSize) is read no further than that block, and one that
// runs past it is refused; a template in other memory was built by our own code and is trusted,
// as Windows trusts it. The dialog window is made of the template's class ("#32770" unless it
// names one) with the template's style (DS_CONTROL: a child dialog without caption that joins its
// parent's tab order, WS_EX_CONTROLPARENT; DS_MODALFRAME: a dialog frame; DS_3DLOOK: no effect);
// the rectangle is in dialog units. With DS_SETFONT the dialog makes the font, sends it to itself
// and to every control (WM_SETFONT) and deletes it when it is destroyed. Each control is created
// with its class (an item whose class is not registered makes the dialog fail, as on Windows),
// WS_CHILD, its id and its creation data. Then WM_INITDIALOG carries the creation parameter; a
// TRUE answer puts the focus on the first tab stop (not for DS_CONTROL child dialogs, whose
// parent keeps the focus). A template with WS_VISIBLE is shown afterwards.
//
// Dialog units: base units are measured from the dialog's font as Windows measures them (the
// average width of the 52 letters, and the character height). The face the dialogs were designed
// in, "MS Sans Serif" at 8 points, answers 6 x 13: there MapDialogRect of (1000, 1000, 10000,
// 10000) gives (1500, 1625, 15000, 16250). A dialog without DS_SETFONT uses the system's units
// (GetDialogBaseUnits).
//
// Window data: DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER are pointer-sized slots of the dialog
// window, whichever form of SetWindowLong writes them. DefDlgProcA calls the dialog procedure
// first; when it answers TRUE the message's result is DWLP_MSGRESULT (for WM_CTLCOLOR…,
// WM_COMPAREITEM, WM_VKEYTOASCII, WM_CHARTOITEM, WM_QUERYDRAGICON and WM_INITDIALOG: its answer
// itself); otherwise the dialog's default handling runs (background from WM_CTLCOLORDLG, the focus
// kept across activation, WM_CLOSE as IDCANCEL, WM_NEXTDLGCTL, DM_GETDEFID/DM_SETDEFID,
// WM_GETFONT/WM_SETFONT).
//
// A modal dialog box disables its owner and runs lwplatform::RunModalLoop with IsDialogMessageA
// until EndDialog; it answers EndDialog's value. When nobody can answer it (no display and no
// test driving the modal loop, lwplatform::ModalWindowCanBeAnswered) or the loop is abandoned, the
// dialog is destroyed and the call answers -1, Windows' failure value. A dialog destroyed while
// one of its procedures runs (an owner closing it on a control's WM_COMMAND) is never touched
// afterwards.
#pragma once

#include "platform/win32/WinControlMessages.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinUser.h"

using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// Windows' template records, for code that reads a template's header in place.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
using LPCDLGTEMPLATEA = const DLGTEMPLATE*;

// The dialog's window slots (pointer-sized) and the extra bytes of a dialog class.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30

// Dialog messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534Bu

// The dialog class.
#define WC_DIALOG (MAKEINTATOM(0x8002))

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                DLGPROC proc, LPARAM initParam);
// The template is the RT_DIALOG resource of the module (null: the program's module).
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam);
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                DLGPROC proc, LPARAM initParam);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM initParam);
// Ends a dialog: a modal dialog box returns the result once its procedure has returned. FALSE for
// a window that is no dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);

// Dialog units into pixels with the dialog's base units.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The system's base units: the width in the low word, the height in the high word.
LONG GetDialogBaseUnits();

// Items. GetDlgItemTextA copies at most size - 1 bytes, never cutting a UTF-8 sequence, and
// always ends the text with a zero.
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// The item's text as a number; translated (may be null) is FALSE for no number, trailing
// characters or a value beyond the range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks the button `check` and clears the others of first … last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// The next (or previous) visible, enabled control with WS_TABSTOP after `control` in tab order,
// entering the children of WS_EX_CONTROLPARENT windows (child dialogs); it wraps around. The tab
// order is the controls' creation order (the template's order), which is the z-order from the
// bottom: this window system puts a new child window on top of its siblings.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) visible, enabled control of the group that holds `control` (from a
// WS_GROUP control up to the next one), wrapping within the group.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// The keyboard interface for a message of the dialog or one of its controls: Tab and Shift+Tab
// move among the tab stops, the arrows within a group (an automatic radio button is clicked), Enter
// sends the default button's WM_COMMAND (DM_GETDEFID, else IDOK; a focused push button is the
// default), Esc sends IDCANCEL, and a letter after "&" in a control's text goes to that control.
// WM_GETDLGCODE is asked first: a control that wants the key keeps it. Every other message of the
// dialog is translated and dispatched. FALSE for a message of another window.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
