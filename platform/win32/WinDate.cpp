/*
 * Turns the date or the time of a system time into the system locale's short text, refusing null
 * input and unsupported flags or formats, and passes it to CopyOut, which answers size queries and
 * fills buffers for both functions.
 */
#include "platform/win32/WinDate.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cstring>
#include <string>

namespace {

int CopyOut(const std::string& value, LPSTR text, int size)
{
    const int needed = static_cast<int>(value.size()) + 1;
    if (size == 0)
        return needed;
    // All or nothing: a text of 8 bytes needs a size of at least 9, and a smaller buffer is left
    // untouched.
    if (!text || size < needed)
        return 0;
    std::memcpy(text, value.c_str(), value.size() + 1);
    return needed;
}

} // namespace

int GetDateFormatA(LCID, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR text, int size)
{
    if (!date || format || size < 0 || (flags & ~DATE_SHORTDATE))
        return 0;
    const QDate day(date->wYear, date->wMonth, date->wDay);
    if (!day.isValid())
        return 0;
    return CopyOut(QLocale::system().toString(day, QLocale::ShortFormat).toStdString(), text, size);
}

int GetTimeFormatA(LCID, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR text, int size)
{
    if (!time || format || size < 0 || (flags & ~TIME_NOSECONDS))
        return 0;
    const QTime clock(time->wHour, time->wMinute, 0);
    if (!clock.isValid())
        return 0;
    return CopyOut(QLocale::system().toString(clock, QLocale::ShortFormat).toStdString(), text, size);
}
