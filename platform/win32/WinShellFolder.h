// The shell namespace's folders over the mapped file system: the desktop folder, folders bound
// from it, their items (enumerated, with attributes and display names), and the special-folder
// lists of the desktop and the desktop directory. Items are named by the chain-form id lists of
// WinShellItems.h; a folder's items are one-element lists relative to it.
//
// The desktop holds the virtual computer item first (its children are the mapped drives, in drive
// order), then the entries of the desktop directory. File-system folders list their entries in the
// name order (letter case aside, then bytewise, so a listing is the same from run to run); hidden
// entries only with SHCONTF_INCLUDEHIDDEN. Strings are UTF-8 (the ANSI forms of the calls).
#pragma once

#include "platform/com/Ole.h"
#include "platform/win32/WinShellItems.h"

constexpr DWORD SHCONTF_FOLDERS = 0x0020;
constexpr DWORD SHCONTF_NONFOLDERS = 0x0040;
constexpr DWORD SHCONTF_INCLUDEHIDDEN = 0x0080;

constexpr ULONG SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr ULONG SFGAO_FOLDER = 0x20000000;
constexpr ULONG SFGAO_FILESYSTEM = 0x40000000;
constexpr ULONG SFGAO_HASSUBFOLDER = 0x80000000;

constexpr DWORD SHGDN_NORMAL = 0;
constexpr DWORD SHGDN_FORPARSING = 0x8000;

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_DRIVES = 0x0011;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// An enumeration of a folder's items: Next hands out up to `count` relative lists (the caller frees
// them); S_FALSE once fewer than asked for remain.
struct IEnumIDList {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT Next(ULONG count, LPITEMIDLIST* lists, ULONG* fetched) = 0;

protected:
    virtual ~IEnumIDList() = default;
};

struct IShellFolder {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // The list of a Windows-form path, relative to the desktop (only the desktop parses), each
    // element in its spelling on disk (found without regard to case); E_FAIL for a path that does
    // not resolve. `attributes` (in: the ones asked for) may be null.
    virtual HRESULT ParseDisplayName(HWND owner, void* reserved, LPCSTR name, ULONG* eaten, LPITEMIDLIST* list,
                                     ULONG* attributes) = 0;
    // The folder of an item (a relative list of one or more elements); E_FAIL for files and items
    // that do not exist.
    virtual HRESULT BindToObject(LPCITEMIDLIST list, void* reserved, IShellFolder** folder) = 0;
    virtual HRESULT EnumObjects(HWND owner, DWORD flags, IEnumIDList** enumerator) = 0;
    // The attributes asked for in *attributes that all the items have.
    virtual HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* lists, ULONG* attributes) = 0;
    // The item's name (at most size - 1 bytes and a zero): as shown (SHGDN_NORMAL: a file's name
    // with its extension, a drive as "C:"), or with SHGDN_FORPARSING the full Windows-form path
    // (a drive root keeps its backslash; the computer item gives its element name).
    virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, LPSTR name, UINT size) = 0;
    // Renames a file-system item of this folder (a one-element relative list) within the folder and
    // answers the new relative list (free it with ILFree) in *newList (may be null). The name is
    // taken as shown: trailing dots and blanks are trimmed as Windows does; an empty name, "." and
    // "..", the characters \ / : * ? " < > | and an existing name (found without regard to case)
    // are refused with an error box owned by the owner window, and nothing changes. A change of
    // letter case alone is allowed. The flags are not used.
    virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST list, const wchar_t* name, DWORD flags,
                              LPITEMIDLIST* newList)
    {
        (void)owner, (void)list, (void)name, (void)flags;
        if (newList)
            *newList = nullptr;
        return E_NOTIMPL;
    }

protected:
    virtual ~IShellFolder() = default;
};

HRESULT SHGetDesktopFolder(IShellFolder** folder);
// The absolute list of the desktop (empty), the computer item or the desktop directory.
HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* list);
// The path of a special folder into `path` (MAX_PATH bytes), without a trailing backslash.
// CSIDL_APPDATA is the user's configuration folder in the user profile on drive C:
// ("C:\users\<login name>\AppData\Roaming"), made with its parents when CSIDL_FLAG_CREATE is
// added; without it a missing folder answers E_FAIL. CSIDL_DESKTOPDIRECTORY is the host desktop
// folder. Other folders answer E_INVALIDARG.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

namespace lwplatform {

// The display names of the virtual items.
constexpr const char* DesktopDisplayName = "Bureaublad";
constexpr const char* ComputerDisplayName = "Deze computer";

} // namespace lwplatform
