// What a screenshot must show, checked on its pixels: a window's place in the picture, the pixels of
// a colour in an area (a swatch, a frame, text) and how many of them there are.
#pragma once

#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <QImage>
#include <QRect>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace lwtest {

// The rectangle of `window` in a picture whose pixel (0, 0) lies at the screen point `origin`.
inline QRect WindowRectIn(HWND window, const QPoint& origin)
{
    RECT r{};
    GetWindowRect(window, &r);
    return QRect(r.left - origin.x(), r.top - origin.y(), r.right - r.left, r.bottom - r.top);
}

// The rectangle of `window` in the presented image of the top-level window `top`.
inline QRect WindowRectIn(HWND window, HWND top)
{
    RECT t{};
    GetWindowRect(top, &t);
    return WindowRectIn(window, QPoint(t.left, t.top));
}

// The screen rectangles of the visible top-level windows other than `except` (menus and other
// pop-ups open over it).
inline std::vector<QRect> OtherTopLevelRects(HWND except)
{
    std::vector<QRect> rects;
    for (HWND w : lwplatform::TopLevelWindows(true))
        if (w != except)
            rects.push_back(WindowRectIn(w, QPoint(0, 0)));
    return rects;
}

// The visible descendants of `parent`, each with its class name and text.
struct ChildWindow {
    HWND window;
    std::string className;
    std::string text;
};
inline std::vector<ChildWindow> VisibleChildWindows(HWND parent)
{
    std::vector<ChildWindow> children;
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM list) -> BOOL {
            if (!IsWindowVisible(w))
                return TRUE;
            char name[128] = {};
            GetClassNameA(w, name, sizeof name);
            char text[256] = {};
            GetWindowTextA(w, text, sizeof text);
            reinterpret_cast<std::vector<ChildWindow>*>(list)->push_back({w, name, text});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

// Whether each channel of the pixel lies within `tolerance` of the colour's (alpha ignored).
inline bool NearColour(QRgb pixel, QRgb colour, int tolerance = 0)
{
    return std::abs(qRed(pixel) - qRed(colour)) <= tolerance &&
           std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

// The pixels of the area (clipped to the image) for which `test` holds.
inline int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test)
{
    const QRect inside = area & image.rect();
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// The pixels of the area within `tolerance` of the colour.
inline int CountColour(const QImage& image, const QRect& area, QRgb colour, int tolerance = 0)
{
    return CountPixels(image, area, [&](QRgb p) { return NearColour(p, colour, tolerance); });
}

// Dark pixels (every channel at most `level`): the ink of dark text on a light ground.
inline int CountDark(const QImage& image, const QRect& area, int level = 90)
{
    return CountPixels(image, area, [&](QRgb p) { return qRed(p) <= level && qGreen(p) <= level && qBlue(p) <= level; });
}

// The number of different colours in the area: 1 for a flat fill, more where something is drawn.
inline int ColourCount(const QImage& image, const QRect& area)
{
    const QRect inside = area & image.rect();
    std::vector<QRgb> seen;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFFu;
            bool known = false;
            for (QRgb s : seen)
                known = known || s == p;
            if (!known)
                seen.push_back(p);
            if (seen.size() > 64)
                return static_cast<int>(seen.size());
        }
    return static_cast<int>(seen.size());
}

} // namespace lwtest
