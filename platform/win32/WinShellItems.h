// The shell's item-id lists. A list is a chain of items, each a 16-bit little-endian byte count
// (the count's own two bytes included) followed by one path element in UTF-8; a count of 0 ends
// the list. Absolute lists start at the desktop: the empty list is the desktop itself (the user's
// desktop folder); its virtual "computer" item has no file-system path and holds the drives
// ("Z:\"), under which the folders and files follow element by element. A list whose first item
// is not the computer item names an element of the desktop folder. Lists are allocated with
// CoTaskMemAlloc (free them with ILFree or CoTaskMemFree).
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

struct SHITEMID {
    WORD cb;   // size of this item, cb included; 0 ends the list
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

// The item after this one; null for a null item or the terminator. A count below 2 ends the walk,
// so a damaged list cannot loop.
LPITEMIDLIST ILGetNext(LPCITEMIDLIST item);
// The list's bytes with the terminator; 0 for null.
UINT ILGetSize(LPCITEMIDLIST list);
// A copy of the list; null for null or when memory cannot be had.
LPITEMIDLIST ILClone(LPCITEMIDLIST list);
// The items of first, then those of second with its terminator; either may be null (the result is
// then a copy of the other). Null when memory cannot be had.
LPITEMIDLIST ILCombine(LPCITEMIDLIST first, LPCITEMIDLIST second);
void ILFree(LPITEMIDLIST list);

// The list of a Windows-form path, each existing element in its spelling on disk (the file layer's
// case rule); null for a path that is empty, relative or cannot be resolved.
LPITEMIDLIST ILCreateFromPathA(LPCSTR path);

// The list's file-system path (at most MAX_PATH characters with the zero) in path; FALSE and an
// empty path for null, for the computer item and for a damaged list. The desktop gives the
// desktop folder.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);

// What SHGetFileInfoA reports of an item: the type name and the index of its kind's icon.
struct SHFILEINFOA {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    CHAR szDisplayName[MAX_PATH];
    CHAR szTypeName[80];
};
constexpr UINT SHGFI_SYSICONINDEX = 0x000004000;
constexpr UINT SHGFI_SMALLICON = 0x000000001;
constexpr UINT SHGFI_TYPENAME = 0x000000400;
constexpr UINT SHGFI_PIDL = 0x000000008;

// The item's type name (SHGFI_TYPENAME) and icon index (SHGFI_SYSICONINDEX). With SHGFI_PIDL the
// path is an item-id list. With SHGFI_SYSICONINDEX the answer is the system image list the index
// belongs to: the large-icon list, or the small-icon list with SHGFI_SMALLICON; the empty path
// answers that list alone. Type names come from the MIME database in the user's language: a folder
// is "Bestandsmap", a file of unknown type "<EXT>-bestand". Nonzero on success.
DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT size, UINT flags);

namespace lwplatform {

// The fixed icon indexes of the system image lists: one a kind, at its icon's place
// (lwplatform::SmallIcon, WinImageList.h).
enum ShellIconKind : int { IconDrive = 0, IconFolder = 1, IconPicture = 5, IconText = 6, IconOtherFile = 7 };

// The element of the computer item.
constexpr const char* ComputerItemName = "::computer";

// The desktop folder in Windows form (the user's "Desktop" folder).
std::string DesktopFolder();
// The list of the elements of a Windows-form path as given (no lookup); null when it is empty,
// relative or longer than MAX_PATH.
LPITEMIDLIST MakeIdListOfPath(const std::string& windowsPath);
// The file-system path of a list (see SHGetPathFromIDListA); empty when it has none.
std::string PathOfIdList(LPCITEMIDLIST list);

} // namespace lwplatform
