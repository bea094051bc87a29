/*
 * Turns icon numbers into cursor handles and can make one current. Positive icons go through one
 * shared table to a cursor resource, while 0 and below go through a fixed switch to system
 * cursors. BuildCursorMap has to run before positive icons can resolve; after FreeCursorMap they
 * yield null again, and the system icons keep working.
 */
#include "kit/GcCursorMap.h"

#include "libs/GCL/GResource.h"
#include "platform/win32/WinSystem.h"

#include <memory>

namespace {

std::unique_ptr<GcCursorMap>& CursorMapSlot()
{
    static std::unique_ptr<GcCursorMap> map;
    return map;
}

// System cursors of icons 0 .. -14 (index = -icon).
LPCSTR SystemCursorName(GMouseCursorIcon icon)
{
    switch (icon) {
    case 0:
    case -2:
        return IDC_ARROW;
    case -1:
        return IDC_APPSTARTING;
    case -3:
        return IDC_CROSS;
    case -4:
        return IDC_HAND;
    case -5:
        return IDC_HELP;
    case -6:
        return IDC_IBEAM;
    case -7:
        return IDC_NO;
    case -8:
        return IDC_SIZEALL;
    case -9:
        return IDC_SIZENESW;
    case -10:
        return IDC_SIZENS;
    case -11:
        return IDC_SIZENWSE;
    case -12:
        return IDC_SIZEWE;
    case -13:
        return IDC_UPARROW;
    case -14:
        return IDC_WAIT;
    default:
        return nullptr;
    }
}

} // namespace

void BuildCursorMap()
{
    if (!CursorMapSlot())
        CursorMapSlot() = std::make_unique<GcCursorMap>();
}

void FreeCursorMap()
{
    CursorMapSlot().reset();
}

GcCursorMap* GetCursorMap()
{
    return CursorMapSlot().get();
}

HCURSOR LoadCursorOfIcon(GMouseCursorIcon icon)
{
    if (icon > 0) {
        const GcCursorMap* map = GetCursorMap();
        if (!map)
            return nullptr;
        auto found = map->find(icon);
        if (found == map->end() || found->second.IsEmpty())
            return nullptr;
        return LoadCursorA(GetResourceModule(), found->second.c_str());
    }
    // Only icons of 0 and below get here. Icon -4 gives IDC_HAND; -15 gives a null name, which
    // must not reach LoadCursorA.
    LPCSTR name = SystemCursorName(icon);
    return name ? LoadCursorA(nullptr, name) : nullptr;
}

bool ApplyCursorIcon(GMouseCursorIcon icon)
{
    HCURSOR cursor = LoadCursorOfIcon(icon);
    if (!cursor)
        return false;
    ::SetCursor(cursor);
    // SetCursor returns the previous cursor, not a success flag, so the result is read back and
    // compared.
    return ::GetCursor() == cursor;
}
