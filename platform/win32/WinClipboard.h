// The clipboard and the clipboard formats. Registered formats are numbered from 0xC000 (the same
// name, without regard to case, gives the same number). The clipboard holds one handle per format,
// owned by the clipboard once placed: global memory blocks, and bitmaps for CF_BITMAP.
//
// Other programs see the clipboard through the desktop's clipboard (Qt) with these types:
//   CF_TEXT (UTF-8, NUL-terminated)          <-> text/plain
//   CF_DIB / CF_BITMAP                        <-> an image
//   CF_HDROP (file list, Windows paths)       <-> text/uri-list (local files; host paths), also
//                                                offered as x-special/gnome-copied-files
//   "Lumidarwell Layer 1.0" (registered)      <-> application/x-lumidarwell-layer-1.0
// What the program places is published when it closes the clipboard; what another program placed
// is converted when it is read, and checked against its sizes first. As on Windows, CF_DIB and
// CF_BITMAP stand in for each other: either one placed makes both available.
// Without a Qt GUI application the clipboard is private to the process.
//
// The clipboard belongs to the GUI thread.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

class QMimeData;

#define CF_TEXT 1u
#define CF_BITMAP 2u
#define CF_DIB 8u
#define CF_UNICODETEXT 13u
#define CF_HDROP 15u

#define ERROR_CLIPBOARD_NOT_OPEN 1418u

// Null or empty name: 0 (ERROR_INVALID_PARAMETER).
UINT RegisterClipboardFormatA(LPCSTR name);
// The name of a registered format, cut to size - 1 characters; 0 for other formats.
int GetClipboardFormatNameA(UINT format, LPSTR name, int size);

// FALSE (ERROR_ACCESS_DENIED) while another window has the clipboard open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees everything on the clipboard; the opener becomes the owner. Needs the clipboard open.
BOOL EmptyClipboard();
// Places a handle (the clipboard owns it from now on, also when it replaces an earlier one of the
// same format). Null on failure: clipboard not open (ERROR_CLIPBOARD_NOT_OPEN), format 0 or a null
// handle (delayed rendering is not supported); the caller keeps the handle then.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard's handle for the format (owned by the clipboard: the caller must not free it);
// null when the format is not there or the clipboard is not open.
HANDLE GetClipboardData(UINT format);
// The checks of what is on the clipboard (this one, CountClipboardFormats, EnumClipboardFormats,
// GetClipboardOwner) go by the formats' names: another program's picture is not decoded for them.
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
int CountClipboardFormats();
// The formats on the clipboard, in the order placed: 0 starts, 0 ends.
UINT EnumClipboardFormats(UINT format);

// ---------------------------------------------------------------------------------------------
// Dropped file lists (CF_HDROP): a DROPFILES header followed by NUL-terminated names (8-bit UTF-8,
// or UTF-16 when fWide) and a final empty name.
using HDROP = HGLOBAL;

struct DROPFILES {
    DWORD pFiles; // offset of the first name from the start of the block
    POINT pt;     // drop point
    BOOL fNC;     // dropped on the non-client area
    BOOL fWide;   // names are UTF-16
};

// index 0xFFFFFFFF: the number of files. Else the length of name number index (without the NUL)
// when name is null, or the characters copied (cut to size - 1). 0 for a bad block or index.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR name, UINT size);
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees a file list received with WM_DROPFILES.
void DragFinish(HDROP drop);

namespace lwplatform {

// The names of a CF_HDROP block of size bytes, read within those bytes (names cut short by the end
// of the block are dropped, UTF-16 converted to UTF-8). False when the header does not fit.
bool ParseFileDrop(const void* data, std::size_t size, std::vector<std::string>* names, POINT* point = nullptr);
// A new movable CF_HDROP block (8-bit names) for the Windows paths; null when memory fails.
HGLOBAL MakeFileDrop(const std::vector<std::string>& windowsPaths, POINT point = {0, 0});

// The Windows paths of the local files in a text/uri-list (lines starting with # and non-file
// URLs skipped; host paths without a Windows form skipped).
std::vector<std::string> WindowsPathsFromUriList(const std::string& uriList);
// A text/uri-list (CRLF lines) of file URLs for Windows paths (paths without a host form skipped).
std::string UriListFromWindowsPaths(const std::vector<std::string>& windowsPaths);

// Whether the clipboard holds another program's data (found by their formats' names, as the checks
// above; their data are read, a picture decoded, by GetClipboardData).
bool ClipboardHoldsForeignData();

// The MIME type that carries a format to other programs; empty when the format stays private.
std::string MimeTypeOfFormat(UINT format);

// Conversions between the clipboard's formats and a MIME payload, shared by the clipboard and by
// drags with other programs. The block made is movable and owned by the caller; null when the
// MIME data does not hold the format, its data are malformed or memory fails.
HGLOBAL GlobalFromMimeData(const QMimeData& mime, UINT format);
// Adds the block's data in the format to the MIME data; false when the format has no MIME form or
// the block is malformed (sizes checked against GlobalSize).
bool AddGlobalToMimeData(QMimeData* mime, UINT format, HGLOBAL block);
// The formats a MIME payload offers (CF_DIB and CF_BITMAP for an image).
std::vector<UINT> FormatsOfMimeData(const QMimeData& mime);

// A CF_DIB block (BITMAPINFOHEADER, colour table, pixels) for a bitmap: 32 bits, rows bottom-up,
// alpha kept; null for a bad bitmap. And the bitmap for a DIB block read within its size (a new
// 32-bit top-down DIB section; null for a header that does not fit the block).
HGLOBAL DibFromBitmap(HBITMAP bitmap);
HBITMAP BitmapFromDib(const void* dib, std::size_t size);

namespace test {
// Empties and closes the clipboard and forgets the registered formats' owners (names stay).
void ResetClipboard();
} // namespace test

} // namespace lwplatform
