// Basic types, constants and structures of the emulated Windows API. Every header of
// platform/win32 includes this one; nothing here depends on the host system.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORDLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using COLORREF = DWORD;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260

// Handles are opaque pointers; each kind is a distinct type, as the code expects.
#define LW_DECLARE_HANDLE(name) \
    struct name##__ { int unused; }; \
    using name = name##__*
LW_DECLARE_HANDLE(HWND);
LW_DECLARE_HANDLE(HINSTANCE);
LW_DECLARE_HANDLE(HDC);
LW_DECLARE_HANDLE(HBITMAP);
LW_DECLARE_HANDLE(HBRUSH);
LW_DECLARE_HANDLE(HPEN);
LW_DECLARE_HANDLE(HFONT);
LW_DECLARE_HANDLE(HRGN);
LW_DECLARE_HANDLE(HICON);
LW_DECLARE_HANDLE(HCURSOR);
LW_DECLARE_HANDLE(HMENU);
LW_DECLARE_HANDLE(HMONITOR);
LW_DECLARE_HANDLE(HPALETTE);
LW_DECLARE_HANDLE(HGLOBAL);
LW_DECLARE_HANDLE(HRSRC);
#undef LW_DECLARE_HANDLE
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;
using HANDLE = void*;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

struct POINT { LONG x; LONG y; };
struct SIZE { LONG cx; LONG cy; };
using LPSIZE = SIZE*;
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };
// A rectangle's width and height (negative when its sides are the wrong way round).
inline constexpr int RectWidth(const RECT& r) { return r.right - r.left; }
inline constexpr int RectHeight(const RECT& r) { return r.bottom - r.top; }
using LPRECT = RECT*;
using LPPOINT = POINT*;

struct FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; };

struct SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

inline WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xffff); }
inline WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xffff); }
inline BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xff); }
inline BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xff); }
inline BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xff); }
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
