// The shell's folder chooser. SHBrowseForFolderA goes to the test hook when one is set, else it
// shows a modal dialog of the window system: the title, the sub-folders of the current folder
// (".." first, to go up), OK and Cancel; a double click or Enter on a line enters that folder, OK
// chooses the current folder (or the selected line's folder). The answer is an item id list
// (allocated with CoTaskMemAlloc: free it with CoTaskMemFree) that SHGetPathFromIDListA turns into a
// path in Windows form ("Z:\" is the host root; a drive root keeps its backslash, other folders
// have none at the end). The lists have the chain form of WinShellItems.h.
#pragma once

#include "platform/win32/WinShellItems.h"
#include "platform/win32/WinUser.h"

#include <functional>
#include <optional>
#include <string>


using BFFCALLBACK = int(CALLBACK*)(HWND window, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot; // null: the desktop (every drive)
    LPSTR pszDisplayName;   // receives the chosen folder's name (MAX_PATH characters)
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn; // called once with BFFM_INITIALIZED before the chooser shows (see below)
    LPARAM lParam;
    int iImage;
};
using LPBROWSEINFOA = BROWSEINFOA*;

#define BIF_RETURNONLYFSDIRS 0x00000001u
#define BIF_DONTGOBELOWDOMAIN 0x00000002u
#define BIF_STATUSTEXT 0x00000004u
#define BIF_RETURNFSANCESTORS 0x00000008u
#define BIF_EDITBOX 0x00000010u
#define BIF_VALIDATE 0x00000020u
#define BIF_NEWDIALOGSTYLE 0x00000040u
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_NONEWFOLDERBUTTON 0x00000200u

// The callback's messages. BFFM_INITIALIZED comes once, before the chooser shows; the callback
// names the folder shown first by sending BFFM_SETSELECTIONA to the window it was given (wParam
// TRUE: lParam is a path; FALSE: an item id list). A folder that does not exist, or lies outside
// the root, is ignored. Other messages sent to that window do nothing.
#define BFFM_INITIALIZED 1
#define BFFM_SETSELECTIONA (WM_USER + 102)

// The chosen folder's id list, or null when cancelled (or for a null info).
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info);

namespace lwplatform {

// One folder request as the hook sees it (a null title arrives as "").
struct FolderDialogRequest {
    HWND owner = nullptr;
    std::string title;
    UINT flags = 0;
    // The root's path when pidlRoot was given, else "" (the desktop).
    std::string root;
    // The folder the caller's callback asked to show first (BFFM_SETSELECTIONA), else "".
    std::string start;
};

// The chosen folder as a Windows-form path, or nullopt to cancel.
using FolderDialogHandler = std::function<std::optional<std::string>(const FolderDialogRequest&)>;

// Test hook: when set, it answers every folder request and nothing is shown. An empty function
// removes it. Returns the previous hook.
FolderDialogHandler SetFolderDialogHook(FolderDialogHandler hook);

// An id list for a Windows-form path as it is spelled (CoTaskMemAlloc'd; null for an empty,
// relative or over-long path).
LPITEMIDLIST MakeFolderIdList(const std::string& path);

} // namespace lwplatform
