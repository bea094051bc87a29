// System information: the Windows version (this system answers 0.0, platform 0: no Windows
// version), and the screen and cursor queries. The screen queries go to a replaceable back end;
// until the window system installs its own, the default answers: cursor at (0, 0), one monitor,
// screen and work area 1024 x 768, and cursors that are remembered but never shown.
#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>
#include <string>

using PVOID = void*;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize; // sizeof(OSVERSIONINFOA) on entry
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u

// FALSE (ERROR_INSUFFICIENT_BUFFER) when dwOSVersionInfoSize is smaller than the record.
BOOL GetVersionExA(LPOSVERSIONINFOA versionInfo);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

#define SPI_SETDESKWALLPAPER 0x0014u
#define SPI_GETWORKAREA 0x0030u
#define SPIF_UPDATEINIFILE 0x01u
#define SPIF_SENDCHANGE 0x02u

#define IDC_ARROW (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32512)))
#define IDC_IBEAM (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32513)))
#define IDC_WAIT (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32514)))
#define IDC_CROSS (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32515)))
#define IDC_UPARROW (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32516)))
#define IDC_SIZENWSE (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32642)))
#define IDC_SIZENESW (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32643)))
#define IDC_SIZEWE (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32644)))
#define IDC_SIZENS (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32645)))
#define IDC_SIZEALL (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32646)))
#define IDC_NO (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32648)))
#define IDC_HAND (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32649)))
#define IDC_APPSTARTING (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32650)))
#define IDC_HELP (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32651)))
// The platform's own cursor for a bar between two side-by-side panes.
#define IDC_HSPLIT (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32700)))

BOOL GetCursorPos(LPPOINT point);
int GetSystemMetrics(int index);
// SPI_GETWORKAREA fills the RECT at param. SPI_SETDESKWALLPAPER makes the file named by the text
// at param (a Windows path) the desktop's wallpaper, drawn as "Control Panel\desktop" of the
// current user's registry says (TileWallpaper "1": tiled; else WallpaperStyle "2": stretched; else
// centred): on a desktop of the GNOME family its setting program is started with an argument list;
// where no such desktop is found the call fails (ERROR_NOT_SUPPORTED). Other actions fail.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID param, UINT winIni);
// Returns the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The standard cursors (IDC_…) with a null instance; with a module, the cursor resource
// (RT_GROUP_CURSOR, a .cur file) of that name or number (see WinImageList.h); null otherwise.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName);

// The system's locale: German (Germany), 0x0407, unless a test sets another.
using LCID = DWORD;
LCID GetSystemDefaultLCID();

// number * numerator / denominator through a 64-bit product, halves rounded away from zero; -1
// when the denominator is 0 or the result does not fit in 32 bits.
int MulDiv(int number, int numerator, int denominator);

namespace lwplatform {

// The screen as the system sees it. The window system installs its own back end; the default one
// answers as described above.
class ScreenBackend {
public:
    virtual ~ScreenBackend();
    virtual POINT CursorPosition();
    virtual int SystemMetric(int index);
    virtual RECT WorkArea();
    // Shows the cursor (null hides it) and returns the previous one.
    virtual HCURSOR SetCursor(HCURSOR cursor);
    virtual HCURSOR GetCursor();
    // A standard cursor by its IDC_ number; null when unknown.
    virtual HCURSOR LoadStandardCursor(UINT id);

private:
    HCURSOR m_cursor = nullptr;
};

// Installs a back end (not owned; null restores the default). Returns the previous one.
ScreenBackend* SetScreenBackend(ScreenBackend* backend);
ScreenBackend& CurrentScreenBackend();

// Test hook: GetVersionExA answers with these numbers (the size field is ignored); null restores
// the system's answer.
void SetVersionInfoForTesting(const OSVERSIONINFOA* info);
// Test hook: GetSystemDefaultLCID answers this locale; 0 restores the system's answer.
void SetSystemDefaultLCIDForTesting(LCID locale);

namespace test {
// Answers SPI_SETDESKWALLPAPER in place of the desktop, with the Windows path and the update
// flags the caller gave. An empty function removes the hook. Returns the previous hook.
using DeskWallpaperHook = std::function<BOOL(const std::string& path, UINT winIni)>;
DeskWallpaperHook SetDeskWallpaperHook(DeskWallpaperHook hook);
} // namespace test

} // namespace lwplatform
