// The messages and records every standard window class shares, with Windows' values.
//
// The system's window classes are registered by the window system under Windows' names, compared
// without case, and stay registered across lwplatform::test::ResetWindowSystem: the desktop
// "#32769", the dialog "#32770" (WinDialog.h) and the popup menu "#32768" (WinMenu.h); the standard
// controls ("Button", "Static", "Edit", "ListBox", "ComboBox" with its list "ComboLBox",
// "ScrollBar", "msctls_statusbar32", "msctls_progress32", "msctls_trackbar32", "msctls_updown32",
// "SysTreeView32", "SysHeader32", "SysListView32", "SysTabControl32", "tooltips_class32",
// "SysDateTimePick32", "RichEdit20A") join them.
//
// Rules every class of the system follows:
// - Painting: with the system colours and the font given by WM_SETFONT (DEFAULT_GUI_FONT until
//   then), which WM_GETFONT answers. Statics, buttons, edits, list boxes and scroll bars ask their
//   parent for colours with the WM_CTLCOLOR… message of their kind before painting. A disabled
//   control paints greyed and takes no input.
// - Notifications go to the parent, synchronously: WM_COMMAND (id in the low word, code in the
//   high word, the control in lParam); WM_NOTIFY with an NMHDR (or a record that begins with one),
//   answered through the result; WM_HSCROLL/WM_VSCROLL with the control in lParam (0 for a
//   window's own frame bars); WM_MEASUREITEM/WM_DRAWITEM for owner-drawn controls and menu entries.
// - Keys: WM_GETDLGCODE answers with the DLGC_ bits below, so that the dialog manager routes Tab,
//   Enter, Esc and the arrows past the controls that do not want them.
// - A control whose parent destroys it while handling one of its notifications touches nothing of
//   itself afterwards (it checks IsWindow after every notification and nested modal loop).
//
// Records that hold pointers or handles use the natural 64-bit layout: both sides are ours.
#pragma once

#include "platform/win32/WinUser.h"

// ---------------------------------------------------------------------------------------------
// Messages.
#define WM_NEXTDLGCTL 0x0028u
#define WM_VKEYTOASCII 0x002Eu
#define WM_CHARTOITEM 0x002Fu
#define WM_QUERYDRAGICON 0x0037u
#define WM_COMPAREITEM 0x0039u

// ---------------------------------------------------------------------------------------------
// WM_NOTIFY: the header every notification record begins with.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

// Common notification codes (negative numbers as unsigned codes).
#define NM_FIRST 0u
#define NM_OUTOFMEMORY (NM_FIRST - 1u)
#define NM_CLICK (NM_FIRST - 2u)
#define NM_DBLCLK (NM_FIRST - 3u)
#define NM_RETURN (NM_FIRST - 4u)
#define NM_RCLICK (NM_FIRST - 5u)
#define NM_RDBLCLK (NM_FIRST - 6u)
#define NM_SETFOCUS (NM_FIRST - 7u)
#define NM_KILLFOCUS (NM_FIRST - 8u)
#define NM_CUSTOMDRAW (NM_FIRST - 12u)
#define NM_HOVER (NM_FIRST - 13u)

// ---------------------------------------------------------------------------------------------
// Owner-drawn controls and menu entries.
struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// For a menu entry hwndItem holds the menu's handle (HMENU).
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

#define ODT_MENU 1u
#define ODT_LISTBOX 2u
#define ODT_COMBOBOX 3u
#define ODT_BUTTON 4u
#define ODT_STATIC 5u
#define ODT_HEADER 100u
#define ODT_TAB 101u
#define ODT_LISTVIEW 102u

#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODA_FOCUS 0x0004u

#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u
#define ODS_DEFAULT 0x0020u
#define ODS_HOTLIGHT 0x0040u
#define ODS_INACTIVE 0x0080u
#define ODS_NOACCEL 0x0100u
#define ODS_NOFOCUSRECT 0x0200u
#define ODS_COMBOBOXEDIT 0x1000u

// ---------------------------------------------------------------------------------------------
// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

// ---------------------------------------------------------------------------------------------
// Button messages and styles the dialog manager uses (check boxes, radio groups, the default
// button).
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_SETSTYLE 0x00F4u
#define BM_CLICK 0x00F5u
#define BST_UNCHECKED 0x0000u
#define BST_CHECKED 0x0001u
#define BST_INDETERMINATE 0x0002u
#define BN_CLICKED 0u
// (The other button styles are in WinUser.h.)
#define BS_PUSHBUTTON 0x00000000u
#define BS_TYPEMASK 0x0000000Fu
#define SS_LEFT 0x00000000u
// Edit selection (the dialog manager selects an edit's text when Tab brings the focus to it).
#define EM_SETSEL 0x00B1u

// ---------------------------------------------------------------------------------------------
// The common-controls start-up: the classes exist from the start, so both answer TRUE.
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
using LPINITCOMMONCONTROLSEX = INITCOMMONCONTROLSEX*;
#define ICC_LISTVIEW_CLASSES 0x00000001u
#define ICC_TREEVIEW_CLASSES 0x00000002u
#define ICC_BAR_CLASSES 0x00000004u
#define ICC_TAB_CLASSES 0x00000008u
#define ICC_UPDOWN_CLASS 0x00000010u
#define ICC_PROGRESS_CLASS 0x00000020u
#define ICC_WIN95_CLASSES 0x000000FFu
#define ICC_STANDARD_CLASSES 0x00004000u

void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
