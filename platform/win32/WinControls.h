// The standard controls of the window system: their messages, styles, notifications and records
// with Windows' values, the scroll-bar calls of every window, and the drawing the controls share.
//
// Every class here is a system class (WinControlMessages.h states the rules they all follow:
// colours through WM_CTLCOLOR…, the WM_SETFONT font, notifications to the parent, WM_GETDLGCODE,
// nothing touched after a notification that destroyed the control). Texts are UTF-8; positions in
// texts (edit selections, caret) are byte offsets that always fall on whole characters.
//
// Records that come with a message from a caller are read and written within what they state:
// a text copied into a caller's record (WM_GETTEXT, EM_GETLINE, TVM_GETITEM, HDM_GETITEM,
// LVM_GETITEMTEXT) is cut to the record's size at a whole character and always ends with a zero
// (EM_GETLINE: when there is room for one); an item handle or index that names no item is refused.
// LB_GETTEXT, CB_GETLBTEXT and SB_GETTEXT carry no size, as on Windows: their buffer holds the
// text's length (…GETTEXTLEN…) plus one byte.
//
// Classes and what they carry:
// - "Button": push, default push, check box, auto check box, radio, auto radio, group box and
//   owner-drawn buttons (BS_…). BN_CLICKED for a release inside after a press inside, for Space and
//   for BM_CLICK (synchronous, re-entrant). Auto radio buttons uncheck the radio buttons of their
//   group (from the WS_GROUP window up to the next one). BS_OWNERDRAW sends WM_DRAWITEM (ODT_BUTTON).
// - "Static": text (SS_LEFT, SS_CENTER, SS_RIGHT word-wrapped; SS_LEFTNOWORDWRAP; "&" underlines
//   the next letter unless SS_NOPREFIX), icons (SS_ICON, STM_SETICON/STM_GETICON, SS_CENTERIMAGE
//   centres the icon at its own size, otherwise it fills the control), SS_OWNERDRAW (WM_DRAWITEM,
//   ODT_STATIC) and SS_NOTIFY (STN_CLICKED). Other style bits stay as given (SS_REALSIZEIMAGE).
// - "Edit": single line (ES_AUTOHSCROLL scrolls to the caret) and multi-line (ES_MULTILINE: lines
//   end at CR LF, word-wrapped without ES_AUTOHSCROLL, ES_AUTOVSCROLL, the frame's vertical bar
//   follows the view). Typing, Backspace, Delete, arrows, Home, End, Shift selection, mouse drag,
//   a double click selects a word, Ctrl+C/X/V/A and WM_COPY/WM_CUT/WM_PASTE/WM_CLEAR through the
//   clipboard (CF_TEXT, read within the block's size and up to its first zero; a single line
//   takes the pasted text up to its first line break). EN_CHANGE after every change of the text
//   (for WM_SETTEXT only on a single line, and only when the text differs), EN_SETFOCUS,
//   EN_KILLFOCUS, EN_MAXTEXT. The modification flag (EM_GETMODIFY) is set by the user's changes
//   and cleared by WM_SETTEXT. Typing beyond EM_LIMITTEXT's limit is refused with MessageBeep.
// - "ListBox": single selection, LBS_NOTIFY (LBN_SELCHANGE for the user's changes only,
//   LBN_DBLCLK), LBS_SORT (without regard to case), LBS_NOINTEGRALHEIGHT, keys (arrows, PgUp/PgDn,
//   Home/End, a letter for the next item starting with it) and the frame's vertical bar.
//   Several selected items: LBS_EXTENDEDSEL (a click selects one, Ctrl+click toggles, Shift+click
//   and Shift+arrows extend from the anchor, Ctrl+arrows move the caret only) and LBS_MULTIPLESEL
//   (a click or Space toggles); LBN_SELCHANGE once per user action that changes the selection,
//   never for LB_SETSEL (index -1: every item). LB_GETSELITEMS writes at most its count. The caret
//   item carries the focus rectangle (LB_GETCARETINDEX; LB_GETCURSEL answers it too).
//   LBS_OWNERDRAWFIXED (read from the style whenever the list measures or paints, so a style
//   added after creation counts): WM_MEASUREITEM (ODT_LISTBOX) once, then WM_DRAWITEM for each
//   visible item with ODS_SELECTED/ODS_FOCUS/ODS_DISABLED and the item data, which the list never
//   reads; the strings stay kept for LB_GETTEXT, sorting and the letter search.
//   LB_SETHORIZONTALEXTENT: with WS_HSCROLL the frame's horizontal bar shows while the extent is
//   wider than the client area and scrolls the items sideways.
// - "ComboBox": CBS_DROPDOWN (an "Edit" child, id 1001) and CBS_DROPDOWNLIST, CBS_SORT. The list
//   is a top-level popup of class "ComboLBox" below the field (above it when the work area has no
//   room below) with CB_SETMINVISIBLE lines (30 at most, 8 at first). It opens on a click, F4,
//   Alt+Down or CB_SHOWDROPDOWN and closes on a choice, a click outside, Escape, WM_CANCELMODE or
//   the loss of the focus. CBN_SELCHANGE for the user's choices only (never for CB_SETCURSEL),
//   CBN_EDITCHANGE for typing in the field, CBN_DROPDOWN before the list opens and CBN_CLOSEUP
//   after it closes: a choice that ends the list sends CBN_SELCHANGE (for another item),
//   CBN_SELENDOK (the window text already the chosen item's), then CBN_CLOSEUP; a close without
//   one CBN_SELENDCANCEL, then CBN_CLOSEUP. CB_SELECTSTRING selects the first item after wParam
//   beginning with a text (without case) silently; CB_GETDROPPEDCONTROLRECT gives the screen
//   rectangle of the field with its dropped list, open or not.
// - "ScrollBar" (SB_CTL, SBS_HORZ/SBS_VERT) and the frame scroll bars of windows with
//   WS_VSCROLL/WS_HSCROLL, one drawing and one behaviour; see the scroll-bar calls below.
// - "msctls_statusbar32" (simple mode, SB_SETTEXT, SB_SETBKCOLOR), "msctls_progress32"
//   (PBM_SETRANGE32, PBM_SETPOS/PBM_GETPOS, PBS_SMOOTH).
// - "msctls_trackbar32": TBS_HORZ/TBS_VERT, ticks, TBS_ENABLESELRANGE; the user's input moves the
//   position, then WM_HSCROLL/WM_VSCROLL goes to the parent with the track bar in lParam
//   (TB_THUMBTRACK while dragging, then TB_THUMBPOSITION; TB_PAGEUP/TB_PAGEDOWN for channel
//   clicks, repeated while held; TB_LINEUP/TB_LINEDOWN, TB_TOP/TB_BOTTOM for keys; TB_ENDTRACK
//   after each action). TBM_SETPOS notifies nothing.
// - "msctls_updown32": a press on an arrow reads the buddy's number (UDS_SETBUDDYINT), steps by
//   one (repeating while held), asks UDN_DELTAPOS (non-zero refuses), writes the buddy's text
//   with WM_SETTEXT and sends WM_VSCROLL SB_THUMBPOSITION to the parent (SB_ENDSCROLL at the
//   release). The position stays in the range; UDS_ARROWKEYS lets the buddy's Up and Down keys
//   step too.
// - "SysTreeView32", "SysHeader32", "SysListView32", "SysTabControl32", "tooltips_class32",
//   "SysDateTimePick32" and "RichEdit20A": see their sections.
//
// Held arrows and channels (scroll bars, track bars, up-down buttons) repeat on the window
// system's clock: first after lwplatform::kControlRepeatDelay, then every
// lwplatform::kControlRepeatInterval milliseconds.
#pragma once

#include "platform/win32/WinControlMessages.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinUser.h"

#include <functional>

namespace lwplatform {
constexpr UINT kControlRepeatDelay = 400;
constexpr UINT kControlRepeatInterval = 50;
} // namespace lwplatform

using LPINT = int*;

// Common controls' shared messages.
#define CCM_FIRST 0x2000u
#define CCM_SETBKCOLOR (CCM_FIRST + 1u)
#define CCS_TOP 0x00000001u

// ---------------------------------------------------------------------------------------------
// Buttons.
#define BST_PUSHED 0x0004u
#define BST_FOCUS 0x0008u
#define BN_PAINT 1u
#define BN_DOUBLECLICKED 5u
#define BN_SETFOCUS 6u
#define BN_KILLFOCUS 7u

// ---------------------------------------------------------------------------------------------
// Statics.
#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u
#define STN_CLICKED 0u
#define STN_DBLCLK 1u

// ---------------------------------------------------------------------------------------------
// Edits. wParam/lParam of EM_SETSEL are the start and end (-1 end: the text's end; start -1:
// no selection, the caret stays); EM_GETSEL answers MAKELONG(start, end) and writes DWORDs
// through non-null pointers. EM_GETLINE's buffer starts with its size in bytes as a WORD.
#define EM_GETSEL 0x00B0u
#define EM_LINESCROLL 0x00B6u
#define EM_SCROLLCARET 0x00B7u
#define EM_GETMODIFY 0x00B8u
#define EM_SETMODIFY 0x00B9u
#define EM_GETLINECOUNT 0x00BAu
#define EM_LINEINDEX 0x00BBu
#define EM_LINELENGTH 0x00C1u
#define EM_REPLACESEL 0x00C2u
#define EM_GETLINE 0x00C4u
#define EM_LIMITTEXT 0x00C5u
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_LINEFROMCHAR 0x00C9u
#define EM_GETFIRSTVISIBLELINE 0x00CEu
#define EM_SETREADONLY 0x00CFu
#define EM_GETLIMITTEXT 0x00D5u

#define EN_SETFOCUS 0x0100u
#define EN_KILLFOCUS 0x0200u
#define EN_CHANGE 0x0300u
#define EN_UPDATE 0x0400u
#define EN_MAXTEXT 0x0501u
#define EN_HSCROLL 0x0601u
#define EN_VSCROLL 0x0602u

// ---------------------------------------------------------------------------------------------
// List boxes. LB_GETTEXT writes the item's text and a zero into a buffer of LB_GETTEXTLEN + 1
// bytes (the message carries no size, as on Windows).
#define LB_ADDSTRING 0x0180u
#define LB_INSERTSTRING 0x0181u
#define LB_DELETESTRING 0x0182u
#define LB_RESETCONTENT 0x0184u
#define LB_SETCURSEL 0x0186u
#define LB_GETCURSEL 0x0188u
#define LB_GETTEXT 0x0189u
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_GETTOPINDEX 0x018Eu
#define LB_SETTOPINDEX 0x0197u
#define LB_GETITEMRECT 0x0198u
#define LB_GETITEMDATA 0x0199u
#define LB_SETITEMDATA 0x019Au
#define LB_SETITEMHEIGHT 0x01A0u
#define LB_GETITEMHEIGHT 0x01A1u
#define LB_FINDSTRINGEXACT 0x01A2u
#define LB_SETSEL 0x0185u
#define LB_GETSEL 0x0187u
#define LB_GETSELCOUNT 0x0190u
#define LB_GETSELITEMS 0x0191u
#define LB_GETHORIZONTALEXTENT 0x0193u
#define LB_SETHORIZONTALEXTENT 0x0194u
#define LB_SETCARETINDEX 0x019Eu
#define LB_GETCARETINDEX 0x019Fu
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_SELCHANGE 1u
#define LBN_DBLCLK 2u
#define LBN_SETFOCUS 4u
#define LBN_KILLFOCUS 5u

// ---------------------------------------------------------------------------------------------
// Combo boxes. The drop-down field's edit has the id 1001.
#define CB_ADDSTRING 0x0143u
#define CB_DELETESTRING 0x0144u
#define CB_GETCOUNT 0x0146u
#define CB_GETCURSEL 0x0147u
#define CB_GETLBTEXT 0x0148u
#define CB_GETLBTEXTLEN 0x0149u
#define CB_INSERTSTRING 0x014Au
#define CB_RESETCONTENT 0x014Bu
#define CB_SELECTSTRING 0x014Du
#define CB_SETCURSEL 0x014Eu
#define CB_SHOWDROPDOWN 0x014Fu
#define CB_GETITEMDATA 0x0150u
#define CB_GETDROPPEDCONTROLRECT 0x0152u
#define CB_SETITEMDATA 0x0151u
#define CB_SETITEMHEIGHT 0x0153u
#define CB_GETITEMHEIGHT 0x0154u
#define CB_GETDROPPEDSTATE 0x0157u
#define CB_FINDSTRINGEXACT 0x0158u
#define CB_SETMINVISIBLE 0x1701u
#define CB_GETMINVISIBLE 0x1702u
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CBN_SELCHANGE 1u
#define CBN_DBLCLK 2u
#define CBN_SETFOCUS 3u
#define CBN_KILLFOCUS 4u
#define CBN_EDITCHANGE 5u
#define CBN_EDITUPDATE 6u
#define CBN_DROPDOWN 7u
#define CBN_CLOSEUP 8u
#define CBN_SELENDOK 9u
#define CBN_SELENDCANCEL 10u
#define IDC_COMBOEDIT 1001

// ---------------------------------------------------------------------------------------------
// Scroll bars: the "ScrollBar" control (SB_CTL) and the frame bars of a window (SB_HORZ,
// SB_VERT). A frame bar takes its room in the non-client area (the default WM_NCCALCSIZE) while
// the window has WS_VSCROLL/WS_HSCROLL; the default WM_NCHITTEST answers HTVSCROLL/HTHSCROLL
// there. The position is kept within min … max - max(page - 1, 0); the page within 0 … the range
// plus one. A frame bar whose range fits in its page hides itself (its style bit goes) unless
// SIF_DISABLENOSCROLL keeps it shown and disabled, and shows itself again when the range no
// longer fits. The bar moves no position of its own for line and page actions: its owner sets
// it. A thumb drag keeps the track position (SIF_TRACKPOS) that the thumb follows.
// Messages: WM_HSCROLL/WM_VSCROLL with the code in the low word (the position in the high word
// for SB_THUMBTRACK and SB_THUMBPOSITION), to the control's parent with the control in lParam,
// or to the window itself with lParam 0 for frame bars; every action ends with SB_ENDSCROLL.
// A focused "ScrollBar" control answers the arrows, PgUp/PgDn and Home/End.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

#define ESB_ENABLE_BOTH 0x0000u
#define ESB_DISABLE_LTUP 0x0001u
#define ESB_DISABLE_LEFT 0x0001u
#define ESB_DISABLE_UP 0x0001u
#define ESB_DISABLE_RTDN 0x0002u
#define ESB_DISABLE_RIGHT 0x0002u
#define ESB_DISABLE_DOWN 0x0002u
#define ESB_DISABLE_BOTH 0x0003u

#define SBM_SETPOS 0x00E0u
#define SBM_GETPOS 0x00E1u
#define SBM_SETRANGE 0x00E2u
#define SBM_GETRANGE 0x00E3u
#define SBM_ENABLE_ARROWS 0x00E4u
#define SBM_SETRANGEREDRAW 0x00E6u
#define SBM_SETSCROLLINFO 0x00E9u
#define SBM_GETSCROLLINFO 0x00EAu

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// Answers the new position; 0 for a window without that bar or a record of the wrong size.
int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
// FALSE for a window without that bar (a frame bar never set and never shown) or a bad record.
BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
// Answers the previous position.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum);
// Frame bars: shows or hides the bar (SB_BOTH: both), taking or giving back its room. SB_CTL:
// shows or hides the control window.
BOOL ShowScrollBar(HWND window, int bar, BOOL show);
// Disables the arrows (ESB_…); ESB_DISABLE_BOTH greys the whole bar. FALSE when nothing changed.
BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows);

// Flat scroll bars are the window's frame bars with the same look. Initialising answers TRUE and
// uninitialising 0 (S_OK) for a window. FlatSB_EnableScrollBar acts as EnableScrollBar on the
// frame bars. FlatSB_SetScrollProp sets the width across a frame bar (WSB_PROP_CXVSCROLL,
// WSB_PROP_CYHSCROLL) or its arrows' length (WSB_PROP_CYVSCROLL, WSB_PROP_CXHSCROLL) for that
// window alone (0: the system's; at most 32767), and the client area makes room for it; FALSE for
// another property or value.
#define WSB_PROP_CYVSCROLL 0x00000001u
#define WSB_PROP_CXHSCROLL 0x00000002u
#define WSB_PROP_CYHSCROLL 0x00000004u
#define WSB_PROP_CXVSCROLL 0x00000008u
BOOL InitializeFlatSB(HWND window);
LONG UninitializeFlatSB(HWND window);
BOOL FlatSB_EnableScrollBar(HWND window, int bar, UINT arrows);
BOOL FlatSB_SetScrollProp(HWND window, UINT index, INT_PTR value, BOOL redraw);

// ---------------------------------------------------------------------------------------------
// Status bars and progress bars. A status bar places itself along its parent's bottom edge, as
// wide as the parent's client area, at creation and whenever it receives WM_SIZE (the parent
// passes its own on), unless CCS_NORESIZE. Without simple mode it shows its parts (SB_SETPARTS:
// right edges, -1 runs to the end, at most 256; one part at first), each with its text or, with
// SBT_OWNERDRAW, drawn by the parent through WM_DRAWITEM (the bar as hwndItem, the part as
// itemID, SB_SETTEXT's lParam as itemData). SB_SIMPLE switches between the simple text and the
// parts and keeps both.
#define SB_SETTEXTA (WM_USER + 1u)
#define SB_SETTEXT SB_SETTEXTA
#define SB_GETTEXTA (WM_USER + 2u)
#define SB_GETTEXT SB_GETTEXTA
#define SB_GETTEXTLENGTHA (WM_USER + 3u)
#define SB_GETTEXTLENGTH SB_GETTEXTLENGTHA
#define SB_SETPARTS (WM_USER + 4u)
#define SB_GETPARTS (WM_USER + 6u)
#define SB_GETRECT (WM_USER + 10u)
#define SB_SIMPLE (WM_USER + 9u)
#define SB_ISSIMPLE (WM_USER + 14u)
#define SB_SETBKCOLOR CCM_SETBKCOLOR
#define SB_SIMPLEID 0x00FFu
#define SBT_OWNERDRAW 0x1000u
#define SBT_NOBORDERS 0x0100u
#define SBT_POPOUT 0x0200u
#define SBARS_SIZEGRIP 0x0100u
#define CCS_NORESIZE 0x00000004u
#define CCS_NOPARENTALIGN 0x00000008u

#define PBM_SETPOS (WM_USER + 2u)
#define PBM_SETRANGE32 (WM_USER + 6u)
#define PBM_GETPOS (WM_USER + 8u)
#define PBS_SMOOTH 0x01u
#define PBS_VERTICAL 0x04u

// ---------------------------------------------------------------------------------------------
// Track bars. The numbers are shared with the skinned fader, which answers the same TBM_ messages.
#define TBM_GETPOS (WM_USER + 0u)
#define TBM_GETRANGEMIN (WM_USER + 1u)
#define TBM_GETRANGEMAX (WM_USER + 2u)
#define TBM_SETPOS (WM_USER + 5u)
#define TBM_SETRANGE (WM_USER + 6u)
#define TBM_SETRANGEMIN (WM_USER + 7u)
#define TBM_SETRANGEMAX (WM_USER + 8u)
#define TBM_SETSEL (WM_USER + 10u)
#define TBM_SETSELSTART (WM_USER + 11u)
#define TBM_SETSELEND (WM_USER + 12u)
#define TBM_GETSELSTART (WM_USER + 17u)
#define TBM_GETSELEND (WM_USER + 18u)
#define TBM_CLEARSEL (WM_USER + 19u)
#define TBM_SETTICFREQ (WM_USER + 20u)
#define TBM_SETPAGESIZE (WM_USER + 21u)
#define TBM_GETPAGESIZE (WM_USER + 22u)
#define TBM_SETLINESIZE (WM_USER + 23u)
#define TBM_GETLINESIZE (WM_USER + 24u)
#define TBM_GETTHUMBRECT (WM_USER + 25u)
#define TBM_GETCHANNELRECT (WM_USER + 26u)

#define TBS_AUTOTICKS 0x0001u
#define TBS_VERT 0x0002u
#define TBS_HORZ 0x0000u
#define TBS_TOP 0x0004u
#define TBS_BOTTOM 0x0000u
#define TBS_LEFT 0x0004u
#define TBS_RIGHT 0x0000u
#define TBS_BOTH 0x0008u
#define TBS_NOTICKS 0x0010u
#define TBS_ENABLESELRANGE 0x0020u

#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---------------------------------------------------------------------------------------------
// Up-down buttons. UDM_SETRANGE takes MAKELONG(maximum, minimum); the up arrow steps toward the
// maximum (toward the minimum when the minimum is the larger). UDM_GETRANGE32 writes through
// wParam (minimum) and lParam (maximum); UDM_GETPOS32 writes FALSE through lParam (when not null)
// for a position it could read.
#define UDM_SETRANGE (WM_USER + 101u)
#define UDM_GETRANGE (WM_USER + 102u)
#define UDM_SETPOS (WM_USER + 103u)
#define UDM_GETPOS (WM_USER + 104u)
#define UDM_SETBUDDY (WM_USER + 105u)
#define UDM_GETBUDDY (WM_USER + 106u)
#define UDM_SETRANGE32 (WM_USER + 111u)
#define UDM_GETRANGE32 (WM_USER + 112u)
#define UDM_SETPOS32 (WM_USER + 113u)
#define UDM_GETPOS32 (WM_USER + 114u)

#define UDS_WRAP 0x0001u
#define UDS_SETBUDDYINT 0x0002u
#define UDS_ALIGNRIGHT 0x0004u
#define UDS_ALIGNLEFT 0x0008u
#define UDS_AUTOBUDDY 0x0010u
#define UDS_ARROWKEYS 0x0020u
#define UDS_HORZ 0x0040u
#define UDS_NOTHOUSANDS 0x0080u

#define UDN_FIRST (0u - 721u)
#define UDN_DELTAPOS (UDN_FIRST - 1u)

struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

// ---------------------------------------------------------------------------------------------
// Tree views. Item handles are checked: a handle of no item (deleted, or never made) is refused.
// The user's expansion (the button, a double click, + - Left Right) asks TVN_ITEMEXPANDING each
// time; TVM_EXPAND asks only until the item is expanded once (TVIS_EXPANDEDONCE), which
// TVE_COLLAPSERESET clears along with the children. An item whose cChildren is 1 and that has no
// children shows an expand button (its children are filled when it is expanded); an expansion
// that finds no children afterwards clears the button. TVN_DELETEITEM comes for every deleted
// item, children first. WM_SETREDRAW FALSE holds painting until WM_SETREDRAW TRUE, which repaints
// once. TVM_SETINDENT sets the step between levels (5 to 255 pixels; 19 at first). With
// TVS_TRACKSELECT the item under the pointer is drawn underlined in COLOR_HOTLIGHT.
// Label editing (TVS_EDITLABELS, and in list views LVS_EDITLABELS) starts by TVM_EDITLABEL or by a
// click on the label of the item already selected, after the double-click time (a double click
// does not start it). TVN_BEGINLABELEDIT comes first (non-zero refuses); the editor is an "Edit"
// child over the label with its text selected (TVM_GETEDITCONTROL). Enter, or a click elsewhere
// that takes the focus, ends it with TVN_ENDLABELEDIT carrying the new text (a TRUE answer makes
// it the label); Escape ends it with a null text; the editor is destroyed after the notice.
struct HTREEITEM__ {
    int unused;
};
using HTREEITEM = HTREEITEM__*;

#define TV_FIRST 0x1100u
#define TVM_INSERTITEMA (TV_FIRST + 0u)
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_DELETEITEM (TV_FIRST + 1u)
#define TVM_EXPAND (TV_FIRST + 2u)
#define TVM_GETITEMRECT (TV_FIRST + 4u)
#define TVM_GETCOUNT (TV_FIRST + 5u)
#define TVM_GETIMAGELIST (TV_FIRST + 8u)
#define TVM_SETIMAGELIST (TV_FIRST + 9u)
#define TVM_GETNEXTITEM (TV_FIRST + 10u)
#define TVM_SELECTITEM (TV_FIRST + 11u)
#define TVM_GETITEMA (TV_FIRST + 12u)
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEMA (TV_FIRST + 13u)
#define TVM_SETITEM TVM_SETITEMA
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16u)
#define TVM_HITTEST (TV_FIRST + 17u)
#define TVM_SORTCHILDREN (TV_FIRST + 19u)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20u)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28u)
#define TVM_GETINDENT (TV_FIRST + 6u)
#define TVM_SETINDENT (TV_FIRST + 7u)
#define TVM_EDITLABELA (TV_FIRST + 14u)
#define TVM_EDITLABEL TVM_EDITLABELA
#define TVM_GETEDITCONTROL (TV_FIRST + 15u)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22u)

#define TVS_HASBUTTONS 0x0001u
#define TVS_HASLINES 0x0002u
#define TVS_LINESATROOT 0x0004u
#define TVS_EDITLABELS 0x0008u
#define TVS_DISABLEDRAGDROP 0x0010u
#define TVS_SHOWSELALWAYS 0x0020u
#define TVS_TRACKSELECT 0x0200u

#define TVIF_TEXT 0x0001u
#define TVIF_IMAGE 0x0002u
#define TVIF_PARAM 0x0004u
#define TVIF_STATE 0x0008u
#define TVIF_HANDLE 0x0010u
#define TVIF_SELECTEDIMAGE 0x0020u
#define TVIF_CHILDREN 0x0040u

#define TVIS_SELECTED 0x0002u
#define TVIS_CUT 0x0004u
#define TVIS_DROPHILITED 0x0008u
#define TVIS_BOLD 0x0010u
#define TVIS_EXPANDED 0x0020u
#define TVIS_EXPANDEDONCE 0x0040u

#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))

#define TVE_COLLAPSE 0x0001u
#define TVE_EXPAND 0x0002u
#define TVE_TOGGLE 0x0003u
#define TVE_ACTIONMASK 0x0003u
#define TVE_COLLAPSERESET 0x8000u

#define TVGN_ROOT 0x0000u
#define TVGN_NEXT 0x0001u
#define TVGN_PREVIOUS 0x0002u
#define TVGN_PARENT 0x0003u
#define TVGN_CHILD 0x0004u
#define TVGN_FIRSTVISIBLE 0x0005u
#define TVGN_NEXTVISIBLE 0x0006u
#define TVGN_PREVIOUSVISIBLE 0x0007u
#define TVGN_DROPHILITE 0x0008u
#define TVGN_CARET 0x0009u

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVHT_NOWHERE 0x0001u
#define TVHT_ONITEMICON 0x0002u
#define TVHT_ONITEMLABEL 0x0004u
#define TVHT_ONITEMINDENT 0x0008u
#define TVHT_ONITEMBUTTON 0x0010u
#define TVHT_ONITEMRIGHT 0x0020u
#define TVHT_ONITEMSTATEICON 0x0040u
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100u
#define TVHT_BELOW 0x0200u
#define TVHT_TORIGHT 0x0400u
#define TVHT_TOLEFT 0x0800u

#define TVC_UNKNOWN 0x0000u
#define TVC_BYMOUSE 0x0001u
#define TVC_BYKEYBOARD 0x0002u

#define TVN_FIRST (0u - 400u)
#define TVN_SELCHANGINGA (TVN_FIRST - 1u)
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGEDA (TVN_FIRST - 2u)
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5u)
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6u)
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_BEGINDRAGA (TVN_FIRST - 7u)
#define TVN_BEGINDRAG TVN_BEGINDRAGA
#define TVN_DELETEITEMA (TVN_FIRST - 9u)
#define TVN_DELETEITEM TVN_DELETEITEMA
#define TVN_BEGINLABELEDITA (TVN_FIRST - 10u)
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITA
#define TVN_ENDLABELEDITA (TVN_FIRST - 11u)
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITA

// A text the parent would give on request; the controls here keep texts themselves and take it
// as an empty text.
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<LONG_PTR>(-1)))

// TVGN/insert sentinels aside, a text longer than cchTextMax - 1 bytes is cut at a whole
// character when read back.
struct TVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
using TVITEM = TVITEMA;
using LPTVITEMA = TVITEMA*;

struct TVINSERTSTRUCTA {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMA item;
};
using TVINSERTSTRUCT = TVINSERTSTRUCTA;
using LPTVINSERTSTRUCTA = TVINSERTSTRUCTA*;

struct NMTREEVIEWA {
    NMHDR hdr;
    UINT action;
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
};
using NMTREEVIEW = NMTREEVIEWA;
using LPNMTREEVIEWA = NMTREEVIEWA*;

// TVN_BEGINLABELEDIT and TVN_ENDLABELEDIT: the item, with pszText the label (at the end the
// edited text, null when the edit was cancelled).
struct NMTVDISPINFOA {
    NMHDR hdr;
    TVITEMA item;
};
using NMTVDISPINFO = NMTVDISPINFOA;
using LPNMTVDISPINFOA = NMTVDISPINFOA*;

struct TVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};
using LPTVHITTESTINFO = TVHITTESTINFO*;

// ---------------------------------------------------------------------------------------------
// Headers. Columns have an index (the order of insertion, HDM_GETITEM) and an order (their place
// from the left, HDI_ORDER). A divider drag (the last pixels of a column, or the first pixels
// right of a column 0 pixels wide: HHT_ONDIVOPEN) asks HDN_BEGINTRACK (non-zero refuses), sends
// HDN_TRACK while moving (HDN_ITEMCHANGING/HDN_ITEMCHANGED too with HDS_FULLDRAG) and HDN_ENDTRACK
// with HDN_ITEMCHANGING/HDN_ITEMCHANGED at the release. With HDS_DRAGDROP a column dragged
// further than the drag distance asks HDN_BEGINDRAG (non-zero leaves the drag to the owner) and at
// the drop HDN_ENDDRAG (non-zero keeps the order). HDS_BUTTONS: a click sends HDN_ITEMCLICK.
// HDF_BITMAP draws the column's HDI_BITMAP beside its caption (HDF_BITMAP_ON_RIGHT: right of
// it), HDF_IMAGE its HDI_IMAGE from the HDM_SETIMAGELIST list; the bitmap stays the caller's.
// An HDF_OWNERDRAW column whose WM_DRAWITEM the parent answers FALSE is drawn as any other.
#define HDM_FIRST 0x1200u
#define HDM_GETITEMCOUNT (HDM_FIRST + 0u)
#define HDM_INSERTITEMA (HDM_FIRST + 1u)
#define HDM_INSERTITEM HDM_INSERTITEMA
#define HDM_DELETEITEM (HDM_FIRST + 2u)
#define HDM_GETITEMA (HDM_FIRST + 3u)
#define HDM_GETITEM HDM_GETITEMA
#define HDM_SETITEMA (HDM_FIRST + 4u)
#define HDM_SETITEM HDM_SETITEMA
#define HDM_HITTEST (HDM_FIRST + 6u)
#define HDM_GETITEMRECT (HDM_FIRST + 7u)
#define HDM_SETIMAGELIST (HDM_FIRST + 8u)
#define HDM_GETIMAGELIST (HDM_FIRST + 9u)
#define HDM_ORDERTOINDEX (HDM_FIRST + 15u)
#define HDM_GETORDERARRAY (HDM_FIRST + 17u)
#define HDM_SETORDERARRAY (HDM_FIRST + 18u)

#define HDS_HORZ 0x0000u
#define HDS_BUTTONS 0x0002u
#define HDS_HOTTRACK 0x0004u
#define HDS_HIDDEN 0x0008u
#define HDS_DRAGDROP 0x0040u
#define HDS_FULLDRAG 0x0080u

#define HDI_WIDTH 0x0001u
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002u
#define HDI_FORMAT 0x0004u
#define HDI_LPARAM 0x0008u
#define HDI_BITMAP 0x0010u
#define HDI_IMAGE 0x0020u
#define HDI_ORDER 0x0080u

#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
#define HDF_JUSTIFYMASK 0x0003
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_SORTDOWN 0x0200
#define HDF_SORTUP 0x0400
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

#define HHT_NOWHERE 0x0001u
#define HHT_ONHEADER 0x0002u
#define HHT_ONDIVIDER 0x0004u
#define HHT_ONDIVOPEN 0x0008u
#define HHT_ABOVE 0x0100u
#define HHT_BELOW 0x0200u
#define HHT_TORIGHT 0x0400u
#define HHT_TOLEFT 0x0800u

#define HDN_FIRST (0u - 300u)
#define HDN_ITEMCHANGINGA (HDN_FIRST - 0u)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGA
#define HDN_ITEMCHANGEDA (HDN_FIRST - 1u)
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDA
#define HDN_ITEMCLICKA (HDN_FIRST - 2u)
#define HDN_ITEMCLICK HDN_ITEMCLICKA
#define HDN_BEGINTRACKA (HDN_FIRST - 6u)
#define HDN_BEGINTRACK HDN_BEGINTRACKA
#define HDN_ENDTRACKA (HDN_FIRST - 7u)
#define HDN_ENDTRACK HDN_ENDTRACKA
#define HDN_TRACKA (HDN_FIRST - 8u)
#define HDN_TRACK HDN_TRACKA
#define HDN_BEGINDRAG (HDN_FIRST - 10u)
#define HDN_ENDDRAG (HDN_FIRST - 11u)

struct HDITEMA {
    UINT mask;
    int cxy;
    LPSTR pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
};
using HDITEM = HDITEMA;
using LPHDITEMA = HDITEMA*;

// iButton: 0 for the left mouse button, 1 for the right. pitem: the changed fields (width for
// tracking; the new order for HDN_ENDDRAG), valid during the notification.
struct NMHEADERA {
    NMHDR hdr;
    int iItem;
    int iButton;
    HDITEMA* pitem;
};
using NMHEADER = NMHEADERA;
using LPNMHEADERA = NMHEADERA*;

struct HDHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
};
using LPHDHITTESTINFO = HDHITTESTINFO*;

// ---------------------------------------------------------------------------------------------
// Custom drawing (NM_CUSTOMDRAW): the control asks at CDDS_PREPAINT; an answer with
// CDRF_NOTIFYITEMDRAW asks again for each item (CDDS_ITEMPREPAINT), whose answer may skip the
// item's drawing, keep the font the handler selected (CDRF_NEWFONT) or ask for CDDS_ITEMPOSTPAINT.
// Unknown answer bits are ignored.
#define CDDS_PREPAINT 0x00000001u
#define CDDS_POSTPAINT 0x00000002u
#define CDDS_PREERASE 0x00000003u
#define CDDS_POSTERASE 0x00000004u
#define CDDS_ITEM 0x00010000u
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000u

#define CDRF_DODEFAULT 0x00000000u
#define CDRF_NEWFONT 0x00000002u
#define CDRF_SKIPDEFAULT 0x00000004u
#define CDRF_NOTIFYPOSTPAINT 0x00000010u
#define CDRF_NOTIFYITEMDRAW 0x00000020u
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020u
#define CDRF_NOTIFYPOSTERASE 0x00000040u

#define CDIS_SELECTED 0x0001u
#define CDIS_GRAYED 0x0002u
#define CDIS_DISABLED 0x0004u
#define CDIS_CHECKED 0x0008u
#define CDIS_FOCUS 0x0010u
#define CDIS_DEFAULT 0x0020u
#define CDIS_HOT 0x0040u

struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
};
using LPNMCUSTOMDRAW = NMCUSTOMDRAW*;

struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
};
using LPNMLVCUSTOMDRAW = NMLVCUSTOMDRAW*;

// ---------------------------------------------------------------------------------------------
// List views: the list (LVS_LIST), icon (LVS_ICON: large images, LVSIL_NORMAL, labels below),
// small-icon (LVS_SMALLICON) and report (LVS_REPORT) views, switched at run time through the
// style. In list mode small icons and labels run in columns top to bottom and scroll sideways;
// the icon views run left to right in rows (LVA_ALIGNLEFT: top to bottom) and arrange again when
// the view is resized; the report view shows rows under a "SysHeader32" child (none with
// LVS_NOCOLUMNHEADER) whose column drags (LVS_EX_HEADERDRAGDROP) and divider drags change the
// columns' order and widths. The header's notifications go to the list view's own window
// procedure first, then on to its parent; a click on a column sends LVN_COLUMNCLICK, and the
// header's WM_DRAWITEM goes on to the parent (an undrawn FALSE answer leaves the column to the
// header's own drawing).
// Several items may be selected (a click selects one, Ctrl+click toggles, Shift+click selects the
// range from the anchor) unless LVS_SINGLESEL; LVN_ITEMCHANGED comes for every change of an item's
// state, none for a state set to what it was. The arrows, Home/End and PgUp/PgDn move the focus
// and the selection in every view. NM_CLICK and NM_RCLICK (NMITEMACTIVATE) come when the button
// goes up without a drag; LVN_BEGINDRAG when the pointer leaves the drag rectangle with the left
// button held on an item. A double click sends NM_DBLCLK, Enter NM_RETURN.
// Texts and images given as LPSTR_TEXTCALLBACKA and I_IMAGECALLBACK are asked for through
// LVN_GETDISPINFOA with a buffer of cchTextMax bytes, read back within it; a sub-item's text is
// asked for with the sub-item's own number (iSubItem), wherever its column stands. LVM_SORTITEMS is a
// stable merge sort that keeps every item once whatever the comparison answers.
// LVS_OWNERDRAWFIXED report rows are drawn by the parent (WM_DRAWITEM, ODT_LISTVIEW); otherwise
// NM_CUSTOMDRAW (NMLVCUSTOMDRAW) lets the parent set an item's colours and state before it is
// drawn: an item whose CDIS_SELECTED the handler cleared is painted in clrText on clrTextBk.
// With LVS_EX_INFOTIP a tool tip of the view ("tooltips_class32") waits over the item under the
// pointer; after its initial delay LVN_GETINFOTIPA asks the parent for the text (the buffer holds
// the item's text on entry) and the tip shows it (nothing for an empty text).
#define LVM_FIRST 0x1000u
#define LVM_SETIMAGELIST (LVM_FIRST + 3u)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4u)
#define LVM_INSERTITEMA (LVM_FIRST + 7u)
#define LVM_INSERTITEM LVM_INSERTITEMA
#define LVM_DELETEALLITEMS (LVM_FIRST + 9u)
#define LVM_GETNEXTITEM (LVM_FIRST + 12u)
#define LVM_GETITEMRECT (LVM_FIRST + 14u)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19u)
#define LVM_SETITEMSTATE (LVM_FIRST + 43u)
#define LVM_GETITEMSTATE (LVM_FIRST + 44u)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45u)
#define LVM_GETITEMTEXT LVM_GETITEMTEXTA
#define LVM_GETIMAGELIST (LVM_FIRST + 2u)
#define LVM_GETITEMA (LVM_FIRST + 5u)
#define LVM_GETITEM LVM_GETITEMA
#define LVM_SETITEMA (LVM_FIRST + 6u)
#define LVM_SETITEM LVM_SETITEMA
#define LVM_DELETEITEM (LVM_FIRST + 8u)
#define LVM_HITTEST (LVM_FIRST + 18u)
#define LVM_SCROLL (LVM_FIRST + 20u)
#define LVM_REDRAWITEMS (LVM_FIRST + 21u)
#define LVM_ARRANGE (LVM_FIRST + 22u)
#define LVM_EDITLABELA (LVM_FIRST + 23u)
#define LVM_EDITLABEL LVM_EDITLABELA
#define LVM_GETEDITCONTROL (LVM_FIRST + 24u)
#define LVM_GETCOLUMNA (LVM_FIRST + 25u)
#define LVM_GETCOLUMN LVM_GETCOLUMNA
#define LVM_SETCOLUMNA (LVM_FIRST + 26u)
#define LVM_SETCOLUMN LVM_SETCOLUMNA
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27u)
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNA
#define LVM_DELETECOLUMN (LVM_FIRST + 28u)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29u)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30u)
#define LVM_GETHEADER (LVM_FIRST + 31u)
#define LVM_GETTOPINDEX (LVM_FIRST + 39u)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40u)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46u)
#define LVM_SETITEMTEXT LVM_SETITEMTEXTA
#define LVM_SORTITEMS (LVM_FIRST + 48u)
#define LVM_SETICONSPACING (LVM_FIRST + 53u)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54u)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55u)
#define LVM_SETCOLUMNORDERARRAY (LVM_FIRST + 58u)
#define LVM_GETCOLUMNORDERARRAY (LVM_FIRST + 59u)

#define LVS_ICON 0x0000u
#define LVS_REPORT 0x0001u
#define LVS_SMALLICON 0x0002u
#define LVS_LIST 0x0003u
#define LVS_TYPEMASK 0x0003u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_SHAREIMAGELISTS 0x0040u
#define LVS_EDITLABELS 0x0200u
#define LVS_OWNERDRAWFIXED 0x0400u
#define LVS_NOCOLUMNHEADER 0x4000u

#define LVS_EX_HEADERDRAGDROP 0x00000010u
#define LVS_EX_FULLROWSELECT 0x00000020u
#define LVS_EX_INFOTIP 0x00000400u

#define LVA_DEFAULT 0x0000u
#define LVA_ALIGNLEFT 0x0001u
#define LVA_ALIGNTOP 0x0002u
#define LVA_SNAPTOGRID 0x0005u

#define LVCF_FMT 0x0001u
#define LVCF_WIDTH 0x0002u
#define LVCF_TEXT 0x0004u
#define LVCF_SUBITEM 0x0008u
#define LVCF_IMAGE 0x0010u
#define LVCF_ORDER 0x0020u

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003
#define LVCFMT_IMAGE 0x0800
#define LVCFMT_BITMAP_ON_RIGHT 0x1000
#define LVCFMT_COL_HAS_IMAGES 0x8000

#define LVHT_NOWHERE 0x0001u
#define LVHT_ONITEMICON 0x0002u
#define LVHT_ONITEMLABEL 0x0004u
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL)
#define LVHT_ABOVE 0x0008u
#define LVHT_BELOW 0x0010u
#define LVHT_TORIGHT 0x0020u
#define LVHT_TOLEFT 0x0040u

#define I_IMAGECALLBACK (-1)
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVIF_TEXT 0x0001u
#define LVIF_IMAGE 0x0002u
#define LVIF_PARAM 0x0004u
#define LVIF_STATE 0x0008u

#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
#define LVIS_CUT 0x0004u
#define LVIS_DROPHILITED 0x0008u

#define LVNI_ALL 0x0000u
#define LVNI_FOCUSED 0x0001u
#define LVNI_SELECTED 0x0002u

#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2

#define LVN_FIRST (0u - 100u)
#define LVN_ITEMCHANGING (LVN_FIRST - 0u)
#define LVN_ITEMCHANGED (LVN_FIRST - 1u)
#define LVN_INSERTITEM (LVN_FIRST - 2u)
#define LVN_DELETEITEM (LVN_FIRST - 3u)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4u)
#define LVN_BEGINLABELEDITA (LVN_FIRST - 5u)
#define LVN_BEGINLABELEDIT LVN_BEGINLABELEDITA
#define LVN_ENDLABELEDITA (LVN_FIRST - 6u)
#define LVN_ENDLABELEDIT LVN_ENDLABELEDITA
#define LVN_COLUMNCLICK (LVN_FIRST - 8u)
#define LVN_BEGINDRAG (LVN_FIRST - 9u)
#define LVN_BEGINRDRAG (LVN_FIRST - 11u)
#define LVN_GETDISPINFOA (LVN_FIRST - 50u)
#define LVN_GETDISPINFO LVN_GETDISPINFOA
#define LVN_GETINFOTIPA (LVN_FIRST - 57u)
#define LVN_GETINFOTIP LVN_GETINFOTIPA

struct LVITEMA {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
using LVITEM = LVITEMA;
using LPLVITEMA = LVITEMA*;

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;

struct LVCOLUMNA {
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
};
using LVCOLUMN = LVCOLUMNA;
using LPLVCOLUMNA = LVCOLUMNA*;

struct LVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
};
using LPLVHITTESTINFO = LVHITTESTINFO*;

// NM_CLICK and NM_RCLICK: the item under the pointer (-1 on empty space) and the point.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;

struct NMLVDISPINFOA {
    NMHDR hdr;
    LVITEMA item;
};
using LV_DISPINFO = NMLVDISPINFOA;

// LVN_GETINFOTIPA: pszText is a buffer of cchTextMax bytes (the item's text on entry).
struct NMLVGETINFOTIPA {
    NMHDR hdr;
    DWORD dwFlags;
    LPSTR pszText;
    int cchTextMax;
    int iItem;
    int iSubItem;
    LPARAM lParam;
};

using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);

// ---------------------------------------------------------------------------------------------
// Tab controls ("SysTabControl32"): tabs with a text, an image (TCM_SETIMAGELIST) and data, in
// one row or in several (TCS_MULTILINE), the selected one raised over the display area below.
// A click on a tab, or Left/Right while the control has the focus, asks TCN_SELCHANGING
// (non-zero refuses), then changes the selection and sends TCN_SELCHANGE; TCM_SETCURSEL sends
// nothing. TCM_ADJUSTRECT turns a window rectangle into its display area (FALSE) or back (TRUE).
#define TCM_FIRST 0x1300u
#define TCM_GETIMAGELIST (TCM_FIRST + 2u)
#define TCM_SETIMAGELIST (TCM_FIRST + 3u)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4u)
#define TCM_GETITEMA (TCM_FIRST + 5u)
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEMA (TCM_FIRST + 6u)
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEMA (TCM_FIRST + 7u)
#define TCM_INSERTITEM TCM_INSERTITEMA
#define TCM_DELETEITEM (TCM_FIRST + 8u)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9u)
#define TCM_GETITEMRECT (TCM_FIRST + 10u)
#define TCM_GETCURSEL (TCM_FIRST + 11u)
#define TCM_SETCURSEL (TCM_FIRST + 12u)
#define TCM_HITTEST (TCM_FIRST + 13u)
#define TCM_ADJUSTRECT (TCM_FIRST + 40u)
#define TCM_GETROWCOUNT (TCM_FIRST + 44u)

#define TCS_TABS 0x0000u
#define TCS_BUTTONS 0x0100u
#define TCS_MULTILINE 0x0200u
#define TCS_FOCUSNEVER 0x8000u

#define TCIF_TEXT 0x0001u
#define TCIF_IMAGE 0x0002u
#define TCIF_PARAM 0x0008u
#define TCIF_STATE 0x0010u

#define TCHT_NOWHERE 0x0001u
#define TCHT_ONITEMICON 0x0002u
#define TCHT_ONITEMLABEL 0x0004u
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

#define TCN_FIRST (0u - 550u)
#define TCN_KEYDOWN (TCN_FIRST - 0u)
#define TCN_SELCHANGE (TCN_FIRST - 1u)
#define TCN_SELCHANGING (TCN_FIRST - 2u)

struct TCITEMA {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
using TCITEM = TCITEMA;
using LPTCITEMA = TCITEMA*;

struct TCHITTESTINFO {
    POINT pt;
    UINT flags;
};

// ---------------------------------------------------------------------------------------------
// Tool tips ("tooltips_class32"): a top-level popup (control id 0) made by its owner. Tools are
// a window (TTF_IDISHWND: uId is its handle) or a rectangle of a window with an id, with a text
// or LPSTR_TEXTCALLBACKA. With TTF_SUBCLASS the tip watches the tool window's mouse messages
// through its window procedure; otherwise the owner passes them on with TTM_RELAYEVENT. When the
// pointer rests over a tool for the initial delay (the double-click time unless
// TTM_SETDELAYTIME), a callback text is asked once with TTN_NEEDTEXTA (NMTTDISPINFOA; hwndFrom is
// the tip, idFrom the tool's id) of the tool's owner; a non-empty text shows below the pointer.
// The tip hides when the pointer leaves the tool, on a click or key (and shows again only after
// the pointer left), after the auto-pop delay and on TTM_POP. A tool whose window is destroyed is
// forgotten.
#define TOOLTIPS_CLASSA "tooltips_class32"
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA

#define TTS_ALWAYSTIP 0x01u
#define TTS_NOPREFIX 0x02u

#define TTF_IDISHWND 0x0001u
#define TTF_CENTERTIP 0x0002u
#define TTF_SUBCLASS 0x0010u
#define TTF_TRACK 0x0020u
#define TTF_TRANSPARENT 0x0100u

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define TTM_ACTIVATE (WM_USER + 1u)
#define TTM_SETDELAYTIME (WM_USER + 3u)
#define TTM_ADDTOOLA (WM_USER + 4u)
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOLA (WM_USER + 5u)
#define TTM_DELTOOL TTM_DELTOOLA
#define TTM_NEWTOOLRECTA (WM_USER + 6u)
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTA
#define TTM_RELAYEVENT (WM_USER + 7u)
#define TTM_UPDATETIPTEXTA (WM_USER + 12u)
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTA
#define TTM_GETTOOLCOUNT (WM_USER + 13u)
#define TTM_GETDELAYTIME (WM_USER + 21u)
#define TTM_POP (WM_USER + 28u)

#define TTN_FIRST (0u - 520u)
#define TTN_GETDISPINFOA (TTN_FIRST - 0u)
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define TTN_NEEDTEXT TTN_NEEDTEXTA
#define TTN_SHOW (TTN_FIRST - 1u)
#define TTN_POP (TTN_FIRST - 2u)

struct TOOLINFOA {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};
using TOOLINFO = TOOLINFOA;
using TTTOOLINFOA = TOOLINFOA;
using LPTOOLINFOA = TOOLINFOA*;

// TTN_NEEDTEXTA: the owner writes at most 80 bytes into szText or points lpszText at its own
// text.
struct NMTTDISPINFOA {
    NMHDR hdr;
    LPSTR lpszText;
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using NMTTDISPINFO = NMTTDISPINFOA;
using LPNMTTDISPINFOA = NMTTDISPINFOA*;
using TOOLTIPTEXTA = NMTTDISPINFOA;

// ---------------------------------------------------------------------------------------------
// Rich edits ("RichEdit20A", the class of the built-in module "RICHED20.DLL"): plain text on the
// edit's engine (typing, selection, the clipboard, the frame bars and their scroll information;
// ES_MULTILINE as for edits), no formatting. It asks no WM_CTLCOLOR…: it paints on its own
// background colour (EM_SETBKGNDCOLOR: a non-zero wParam takes COLOR_WINDOW, else the colour in
// lParam; the answer is the previous colour) in COLOR_WINDOWTEXT. Its event mask (0 at first)
// decides the notifications: EN_CHANGE only with ENM_CHANGE, EN_UPDATE only with ENM_UPDATE,
// EN_HSCROLL/EN_VSCROLL only with ENM_SCROLL; the other bits (ENM_REQUESTRESIZE) are kept.
// EM_AUTOURLDETECT keeps its flag (answer 0), which EM_GETAUTOURLDETECT reads.
#define RICHEDIT_CLASSA "RichEdit20A"
#define EM_GETEVENTMASK (WM_USER + 59u)
#define EM_SETBKGNDCOLOR (WM_USER + 67u)
#define EM_SETEVENTMASK (WM_USER + 69u)
#define EM_AUTOURLDETECT (WM_USER + 91u)
#define EM_GETAUTOURLDETECT (WM_USER + 92u)
#define ENM_NONE 0x00000000u
#define ENM_CHANGE 0x00000001u
#define ENM_UPDATE 0x00000002u
#define ENM_SCROLL 0x00000004u
#define ENM_REQUESTRESIZE 0x00040000u

// ---------------------------------------------------------------------------------------------
// Date-time pickers ("SysDateTimePick32"): a date shown in the short date form of the user's
// locale (QLocale's default, the desktop's unless the program sets one), whose day, month and year
// fields are chosen by a click, Left/Right, and stepped by Up/Down (day and month wrap) and by
// typed digits. With DTS_UPDOWN an "msctls_updown32" child, the picker's only child window,
// steps the focused field (through its UDN_DELTAPOS, which the picker refuses so the arrows never
// run out). Without it, a strip of the client rectangle SM_CXVSCROLL wide at its right edge is a
// drop-down arrow: a press there (injected, or a WM_LBUTTONDOWN another window sends) creates the
// calendar, sends DTN_DROPDOWN and shows it; the release leaves it open. The calendar is a
// top-level popup holding the capture: a month grid with days of the previous and next month and
// arrows to them. A click on a day chooses it: the calendar closes, DTN_DATETIMECHANGE comes when
// the date changed, then DTN_CLOSEUP. A click outside, Escape, WM_CANCELMODE or the picker's loss
// of the focus closes it unchanged (DTN_CLOSEUP). DTN_DATETIMECHANGE comes for the user's changes
// only, never for DTM_SETSYSTEMTIME. The picker erases its client area on WM_ERASEBKGND (with the
// WM_CTLCOLOREDIT brush) and paints its text over it, and takes its client area from the default
// WM_NCCALCSIZE, so a subclass may change both.
#define DATETIMEPICK_CLASSA "SysDateTimePick32"
#define DTS_SHORTDATEFORMAT 0x0000u
#define DTS_UPDOWN 0x0001u
#define DTS_SHOWNONE 0x0002u

#define DTM_FIRST 0x1000u
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1u)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2u)
#define DTM_GETMONTHCAL (DTM_FIRST + 8u)

#define GDT_ERROR (-1)
#define GDT_VALID 0
#define GDT_NONE 1

#define DTN_FIRST2 (0u - 753u)
#define DTN_CLOSEUP (DTN_FIRST2)
#define DTN_DROPDOWN (DTN_FIRST2 - 1u)
#define DTN_DATETIMECHANGE (DTN_FIRST2 - 6u)

// DTM_GETSYSTEMTIME writes the date through lParam and answers GDT_VALID (GDT_ERROR for a null
// record). DTM_SETSYSTEMTIME with GDT_VALID takes a valid date of the years 1601 to 9999 (TRUE);
// other dates and GDT_NONE change nothing (FALSE). DTM_GETMONTHCAL: the open calendar, or null.
struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags; // GDT_VALID
    SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;

namespace lwplatform {

// Test hook for the date-time picker's calendar, called when it opens (after DTN_DROPDOWN) with
// the picker and its date. The answer chooses a date (as a click on that day would), cancels (as
// Escape would), or shows the real calendar for the test to drive with injected input.
struct DateCalendarRequest {
    HWND picker = nullptr;
    SYSTEMTIME date{};
};
struct DateCalendarAnswer {
    enum Kind { Choose, Cancel, Show };
    Kind kind = Cancel;
    SYSTEMTIME date{}; // for Choose
};
using DateCalendarHandler = std::function<DateCalendarAnswer(const DateCalendarRequest&)>;
// An empty function removes the hook. Returns the previous hook.
DateCalendarHandler SetDateCalendarHook(DateCalendarHandler hook);

} // namespace lwplatform

// ---------------------------------------------------------------------------------------------
// The drawing the controls share, for windows that draw the same looks themselves.
namespace lwplatform {

// The look of a push button in a rectangle: the face, a raised edge (sunken while pressed), the
// default button's dark outline, the label centred on one line (one pixel down and right while
// pressed; "&" underlines the next letter), the focus rectangle, a grey label when disabled.
// The label is drawn in the DC's selected font.
enum PushButtonLook : UINT {
    kPushPressed = 0x1,
    kPushDefault = 0x2,
    kPushFocused = 0x4,
    kPushDisabled = 0x8,
};
void DrawPushButton(HDC dc, const RECT& rect, const char* label, UINT look);

// The 13 x 13 check box with its top-left corner at (x, y): white (the face colour when
// disabled) inside a grey frame, ticked with three-pixel strokes when checked (grey when
// disabled).
constexpr int kCheckBoxSize = 13;
void DrawCheckBox(HDC dc, int x, int y, bool checked, bool enabled);

} // namespace lwplatform
