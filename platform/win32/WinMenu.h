// Menus (HMENU) and popup menus tracked by the user.
//
// Handles: every menu made gets a handle never given to any other menu, so a stale handle never
// names a newer menu; every call on a stale or foreign handle, DestroyMenu included, fails
// harmlessly (FALSE, -1 or null, with ERROR_INVALID_MENU_HANDLE). DestroyMenu destroys the
// sub-menus of the menu's popup entries with it; DeleteMenu destroys a popup entry's sub-menu,
// RemoveMenu keeps it. An entry found by command (MF_BYCOMMAND) is searched through the sub-menus
// too; a popup entry's command is its sub-menu's handle value. No window has a menu bar: menus
// exist for popups only.
//
// Texts are UTF-8. In a shown entry "&" underlines the next letter (the entry's key), "&&" shows
// one ampersand, and the text after a tab is drawn right-aligned in a column of its own (the
// shortcut text).
//
// Tracking (TrackPopupMenu, TrackPopupMenuEx) is a modal menu loop on lwplatform::RunModalLoop:
// the popup is a top-level popup window of the class "#32768" that the screen shows, placed by the
// TPM_…ALIGN flags and kept inside the work area. The owner window receives WM_ENTERMENULOOP,
// WM_INITMENUPOPUP for each popup before it is measured and shown, WM_MEASUREITEM (ODT_MENU, once
// per owner-drawn entry, owner-drawn separators included) and WM_DRAWITEM (each paint of such an
// entry), WM_MENUSELECT when an entry is highlighted and (0xFFFF, null) when the menu closes, and
// WM_EXITMENULOOP; TPM_NONOTIFY
// leaves out all but the owner-draw messages. Mouse: hovering highlights an entry, a click
// chooses, and a sub-menu opens on hover or click; a press outside the popups cancels. Keys: Up
// and Down; Right opens a sub-menu, Left closes it; Enter chooses; Esc closes one level; Alt
// cancels; a letter after "&" chooses its entry (or highlights the next of several). The choice is
// returned with TPM_RETURNCMD, otherwise posted to the owner as WM_COMMAND, so that it arrives
// after TrackPopupMenu has returned. Only one menu is tracked at a time: a second call while one
// is open fails (ERROR_POPUP_ALREADY_ACTIVE). WM_CANCELMODE to the owner (DefWindowProc) and
// EndMenu end the menu with no choice; timers of other windows keep running meanwhile. When nobody
// can answer the menu (lwplatform::ModalWindowCanBeAnswered false) it cancels at once; when the
// owner is destroyed while the menu is open, the menu closes and touches nothing of the owner.
#pragma once

#include "platform/win32/WinControlMessages.h"
#include "platform/win32/WinUser.h"

#include <functional>
#include <string>
#include <vector>

// Entry flags of the menu calls (MF_) and of the item records (MFT_ types, MFS_ states).
#define MF_INSERT 0x00000000u
#define MF_CHANGE 0x00000080u
#define MF_APPEND 0x00000100u
#define MF_DELETE 0x00000200u
#define MF_REMOVE 0x00001000u
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_USECHECKBITMAPS 0x00000200u
#define MF_STRING 0x00000000u
#define MF_BITMAP 0x00000004u
#define MF_OWNERDRAW 0x00000100u
#define MF_POPUP 0x00000010u
#define MF_MENUBARBREAK 0x00000020u
#define MF_MENUBREAK 0x00000040u
#define MF_UNHILITE 0x00000000u
#define MF_HILITE 0x00000080u
#define MF_DEFAULT 0x00001000u
#define MF_SYSMENU 0x00002000u
#define MF_HELP 0x00004000u
#define MF_RIGHTJUSTIFY 0x00004000u
#define MF_MOUSESELECT 0x00008000u
#define MF_END 0x00000080u

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200u
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000u
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY

#define MFS_GRAYED 0x00000003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

// MENUITEMINFOA masks.
#define MIIM_STATE 0x00000001u
#define MIIM_ID 0x00000002u
#define MIIM_SUBMENU 0x00000004u
#define MIIM_CHECKMARKS 0x00000008u
#define MIIM_TYPE 0x00000010u
#define MIIM_DATA 0x00000020u
#define MIIM_STRING 0x00000040u
#define MIIM_BITMAP 0x00000080u
#define MIIM_FTYPE 0x00000100u

// MENUINFO masks.
#define MIM_MAXHEIGHT 0x00000001u
#define MIM_BACKGROUND 0x00000002u
#define MIM_HELPID 0x00000004u
#define MIM_MENUDATA 0x00000008u
#define MIM_STYLE 0x00000010u
#define MIM_APPLYTOSUBMENUS 0x80000000u

// GetMenuDefaultItem.
#define GMDI_USEDISABLED 0x0001u
#define GMDI_GOINTOPOPUPS 0x0002u

// TrackPopupMenu flags besides those of WinUser.h (TPM_LEFTBUTTON, TPM_LEFTALIGN,
// TPM_CENTERALIGN, TPM_RIGHTALIGN, TPM_NONOTIFY, TPM_RETURNCMD).
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_HORIZONTAL 0x0000u
#define TPM_VERTICAL 0x0040u

#define ERROR_INVALID_MENU_HANDLE 1401u
#define ERROR_POPUP_ALREADY_ACTIVE 1446u

// The item record of InsertMenuItemA, GetMenuItemInfoA and SetMenuItemInfoA (natural layout). A
// text is read from dwTypeData (MIIM_STRING, or MIIM_TYPE with a string type); GetMenuItemInfoA
// copies at most cch - 1 bytes (never cutting a UTF-8 sequence) and answers the text's length in
// cch (with a null dwTypeData: only the length).
struct MENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};
using LPMENUITEMINFOA = MENUITEMINFOA*;
using LPCMENUITEMINFOA = const MENUITEMINFOA*;

// The menu record of SetMenuInfo and GetMenuInfo. A background brush given with MIM_BACKGROUND
// stays the caller's: the menu draws with it and never deletes it.
struct MENUINFO {
    DWORD cbSize;
    DWORD fMask;
    DWORD dwStyle;
    UINT cyMax;
    HBRUSH hbrBack;
    DWORD dwContextHelpID;
    ULONG_PTR dwMenuData;
};
using LPMENUINFO = MENUINFO*;
using LPCMENUINFO = const MENUINFO*;

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude; // the popup is placed so that it does not cover this rectangle (screen)
};
using LPTPMPARAMS = TPMPARAMS*;

// Windows' standard menu template: a header (version 0, offset 0), then the entries: each has its
// option word (MF_ flags, MF_END on the last entry of a level), a command word unless it is a
// popup entry, and its UTF-16 text ending in a zero; a popup entry is followed by its own entries.
struct MENUITEMTEMPLATEHEADER {
    WORD versionNumber;
    WORD offset;
};
using MENUTEMPLATEA = void;
using LPCMENUTEMPLATEA = const void*;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// newItem is the command id, or with MF_POPUP the sub-menu's handle (which the menu then owns).
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR text);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text);
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);

// The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED, or MF_CHECKED/MF_UNCHECKED), -1 (as
// DWORD for CheckMenuItem) when there is no such entry.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// Checks `check` as a radio entry (MFT_RADIOCHECK, MFS_CHECKED) and unchecks the other entries
// from `first` to `last` (positions with MF_BYPOSITION, otherwise commands, both in one menu).
// FALSE when the range is not in one menu or `check` is not in it.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
int GetMenuItemCount(HMENU menu);
// The entry's command; -1 for a popup entry or no entry.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// The entry's state and type flags; for a popup entry the sub-menu's entry count in the high byte
// with MF_POPUP. -1 when there is no such entry.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the entry's text (at most maxCount - 1 bytes, whole UTF-8 characters); its length. A null
// text buffer answers the length only.
int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags);
// The default entry's command, or its position with byPosition; -1 when there is none. Disabled
// entries count only with GMDI_USEDISABLED; with GMDI_GOINTOPOPUPS a default popup entry answers
// its sub-menu's default entry (when it has one).
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
// -1 as item clears the default entry.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);

// Optional function "SetMenuInfo" (lwplatform::SetOptionalFunctionAvailable): FALSE while
// switched off. MIM_APPLYTOSUBMENUS gives the sub-menus the same values.
BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info);
BOOL GetMenuInfo(HMENU menu, LPMENUINFO info);

// Menus from the standard menu template: RT_MENU resources of a module (null: the program's) or a
// template in memory. A template in a module's resource or a global memory block is read no
// further than that block, and one that runs past it is refused (null). The result is a menu
// whose entries are the template's top-level entries (a menu bar's titles, each with its popup).
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU LoadMenuIndirectA(LPCMENUTEMPLATEA menuTemplate);

// With TPM_RETURNCMD the chosen command (0 when cancelled); otherwise TRUE (the choice goes to the
// owner as WM_COMMAND). FALSE on failure: no menu, no owner window, or another menu being tracked.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// Ends the menu being tracked, with no choice.
BOOL EndMenu();
// The screen rectangle of an entry of a menu shown as a popup of the menu being tracked (window
// may be null); FALSE when the menu is not shown.
BOOL GetMenuItemRect(HWND window, HMENU menu, UINT position, LPRECT rect);

namespace lwplatform {

// One entry of a popup menu as the hook sees it.
struct PopupMenuEntry {
    UINT id = 0;           // the command; 0 for a separator or a popup entry
    std::string text;      // as given, with its "&" and tab
    UINT type = 0;         // MFT_ flags
    UINT state = 0;        // MFS_ flags
    HMENU subMenu = nullptr;
    std::vector<PopupMenuEntry> subEntries; // the sub-menu's entries
};

// One popup request: after WM_ENTERMENULOOP and WM_INITMENUPOPUP for the popup.
struct PopupMenuRequest {
    HWND owner = nullptr;
    HMENU menu = nullptr;
    POINT point{0, 0};
    UINT flags = 0;
    std::vector<PopupMenuEntry> entries;
};

// The hook's answer: an entry's command (chosen as a person would choose it, sub-menus on the way
// opened with WM_INITMENUPOPUP first), 0 to cancel, or kShowPopupMenu to let the real popup run so
// that a test drives it with injected input from the modal loop's idle hook. A command that is
// missing or whose entry is disabled cancels the menu, as a person could not choose it.
inline constexpr UINT kShowPopupMenu = 0xFFFFFFFFu;
using PopupMenuHandler = std::function<UINT(const PopupMenuRequest&)>;

// Test hook for every tracked popup menu. An empty function removes it. Returns the previous hook.
PopupMenuHandler SetPopupMenuHook(PopupMenuHandler hook);

} // namespace lwplatform
