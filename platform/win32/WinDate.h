// Dates and times as text in the user's format: the process locale through Qt's locale data
// (QLocale::system(), which follows LC_ALL, LC_TIME and LANG).
#pragma once

#include "platform/win32/WinTypes.h"

using LCID = DWORD;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD DATE_SHORTDATE = 0x00000001;
constexpr DWORD TIME_NOSECONDS = 0x00000002;

// The date of the system time in the locale's short form (DATE_SHORTDATE; a format string is not
// supported: null only). Returns the characters written with the zero, or with size 0 the size
// needed; 0 for a bad date, an unsupported call or a buffer too small.
int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR text, int size);
// The time in the locale's short form, which has no seconds (TIME_NOSECONDS); as GetDateFormatA.
int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR text, int size);
