// Icons, cursors and image lists.
//
// An icon (HICON) or a cursor (HCURSOR, the same kind of object) is a colour picture with a mask
// (1 = transparent) and, for a cursor, a hot spot. Drawing is Windows' masked drawing: the target
// is ANDed with the mask, then the colour is XORed over it, so a black colour under a set mask
// leaves the target and a white one inverts it; a 32-bit colour picture with alpha (alpha values
// that are neither all 0 nor all 255) is blended by its alpha instead.
//
// Cursor resources are .cur files as they stand, registered as RT_GROUP_CURSOR resources
// (WinResource.h); LoadCursorA reads one of the entries (the 32 x 32 one when there is one):
// monochrome, or colour with a mask; the file is read no further than the resource holds. The
// standard cursors (IDC_…) and icons (IDI_…) with a null module are the system's own. Icon
// resources of modules do not exist here.
//
// An image list (HIMAGELIST) holds pictures of one size with masks (ILC_MASK). Adding a picture
// with a mask blackens its masked pixels, so that masked drawing shows the target there.
#pragma once

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

struct ImageListHandle__;
using HIMAGELIST = ImageListHandle__*;

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;  // monochrome; twice the height (AND above XOR) when hbmColor is null
    HBITMAP hbmColor; // may be null
};
using PICONINFO = ICONINFO*;

// The standard icons (null module).
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// DrawIconEx.
#define DI_MASK 0x0001u
#define DI_IMAGE 0x0002u
#define DI_NORMAL 0x0003u
#define DI_COMPAT 0x0004u
#define DI_DEFAULTSIZE 0x0008u

// Image lists.
#define ILC_MASK 0x00000001u
#define ILC_COLOR 0x00000000u
#define ILC_COLORDDB 0x000000FEu
#define ILC_COLOR4 0x00000004u
#define ILC_COLOR8 0x00000008u
#define ILC_COLOR16 0x00000010u
#define ILC_COLOR24 0x00000018u
#define ILC_COLOR32 0x00000020u
#define ILD_NORMAL 0x00000000u
#define ILD_TRANSPARENT 0x00000001u
#define ILD_BLEND25 0x00000002u
#define ILD_BLEND50 0x00000004u
#define ILD_SELECTED ILD_BLEND50
#define ILD_MASK 0x00000010u
#define ILD_IMAGE 0x00000020u
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u

// The standard icon (null module); icons of modules do not exist here (null,
// ERROR_RESOURCE_TYPE_NOT_FOUND). The standard icons are shared: DestroyIcon leaves them.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// An icon (fIcon) or cursor from a colour bitmap (or none) and a monochrome mask; the bitmaps stay
// the caller's.
HICON CreateIconIndirect(PICONINFO info);
// New bitmaps of the icon's mask and colour (the caller deletes them).
BOOL GetIconInfo(HICON icon, PICONINFO info);
BOOL DestroyIcon(HICON icon);
// Frees a cursor loaded from a module's resource (the standard cursors stay).
BOOL DestroyCursor(HCURSOR cursor);
// DrawIcon draws at the system icon size (SM_CXICON); DrawIconEx at cx x cy, or at the icon's own
// size for 0 (or the system size with DI_DEFAULTSIZE). DI_MASK ANDs the mask, DI_IMAGE copies the
// colour (XORs it after DI_MASK).
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree, UINT flags);

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Adds the pictures of a bitmap (as many as its width holds, side by side) with the masks of a
// monochrome bitmap (null: opaque); the index of the first, or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Adds pictures whose pixels of the mask colour become transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
// Replaces picture i (-1: appends) by an icon, scaled to the list's size; its index or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int i, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
// Removes picture i, or every picture with -1.
BOOL ImageList_Remove(HIMAGELIST list, int i);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// ILD_NORMAL and ILD_TRANSPARENT draw masked; ILD_NORMAL with a background colour (not CLR_NONE
// or CLR_DEFAULT) fills the masked pixels with it; ILD_MASK draws the mask, ILD_IMAGE the picture
// alone. dx and dy draw only part of the picture (0: all of it). ILD_SELECTED (ILD_BLEND50) blends
// the picture's own pixels half with the foreground colour (CLR_DEFAULT, and always for
// ImageList_Draw: the highlight colour; CLR_NONE: no blend); transparent pixels stay untouched.
BOOL ImageList_Draw(HIMAGELIST list, int i, HDC dc, int x, int y, UINT style);
BOOL ImageList_DrawEx(HIMAGELIST list, int i, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style);
// A new icon of picture i (delete it with DestroyIcon).
HICON ImageList_GetIcon(HIMAGELIST list, int i, UINT flags);

namespace lwplatform {

// The platform's own small icons (16 x 16, with masks), drawn at build time, at fixed indexes of
// the system's small-icon image list (and, 32 x 32, of the large one). The file dialog and the
// shell's system image list use them.
enum class SmallIcon : int {
    Drive = 0,
    Folder = 1,
    OpenFolder = 2,
    Desktop = 3,
    Computer = 4,
    Picture = 5,
    TextFile = 6,
    OtherFile = 7,
};
inline constexpr int kSmallIconCount = 8;

// The system's small-icon image list, shared: its users never destroy or change it
// (ImageList_Destroy and the calls that add, replace or remove pictures refuse it).
HIMAGELIST SystemSmallIconList();
// The system's large-icon image list (32 x 32, with masks): the same kinds at the same indexes,
// shared as the small one.
HIMAGELIST SystemLargeIconList();

// The live count of icon and cursor handles that DestroyIcon/DestroyCursor would free (shared ones
// excluded), for leak tests.
int IconHandleCount();

} // namespace lwplatform
