// Geometry values of the class library: points, sizes and rectangles as the window system's POINT,
// SIZE and RECT with constructors, so they pass straight to window and drawing calls.
#pragma once

#include "platform/win32/WinTypes.h"

struct TPoint : POINT {
    TPoint() : POINT{0, 0} {}
    TPoint(int x, int y) : POINT{x, y} {}
    TPoint(const POINT& p) : POINT(p) {}
    friend bool operator==(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }
};

struct TSize : SIZE {
    TSize() : SIZE{0, 0} {}
    TSize(int width, int height) : SIZE{width, height} {}
    TSize(const SIZE& s) : SIZE(s) {}
    friend bool operator==(const TSize& a, const TSize& b) { return a.cx == b.cx && a.cy == b.cy; }
};

// Left and top inclusive, right and bottom exclusive.
struct TRect : RECT {
    TRect() : RECT{0, 0, 0, 0} {}
    TRect(int left, int top, int right, int bottom) : RECT{left, top, right, bottom} {}
    TRect(const TPoint& topLeft, const TPoint& bottomRight)
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}
    {
    }
    TRect(const RECT& r) : RECT(r) {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    TPoint TopLeft() const { return TPoint(left, top); }
    TPoint BottomRight() const { return TPoint(right, bottom); }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(const TPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const TRect& a, const TRect& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

inline TPoint Point(int x, int y) { return TPoint(x, y); }
inline TRect Rect(int left, int top, int right, int bottom) { return TRect(left, top, right, bottom); }
inline TRect Bounds(int left, int top, int width, int height)
{
    return TRect(left, top, left + width, top + height);
}
