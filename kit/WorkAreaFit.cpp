/*
 * Limits the size before the position, so each position clamp has a lower bound no greater than
 * its upper one.
 */
#include "kit/WorkAreaFit.h"

#include <algorithm>

#include "platform/win32/WinSystem.h"

GRect FitIntoWorkArea(int left, int top, int width, int height)
{
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    const int w = std::clamp(width, 0, static_cast<int>(area.right - area.left));
    const int h = std::clamp(height, 0, static_cast<int>(area.bottom - area.top));
    // In a work area from 0 to 1920, a left of 1500 with width 800 becomes 1120.
    const int x = std::clamp(left, static_cast<int>(area.left), static_cast<int>(area.right) - w);
    const int y = std::clamp(top, static_cast<int>(area.top), static_cast<int>(area.bottom) - h);
    return GRect(x, y, x + w, y + h);
}
