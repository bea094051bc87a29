// What a screenshot of a dialog or panel must show, checked on its pixels: every visible control
// drawn where it stands, and the text of every control that has one.
#pragma once

#include "tests/support/ScreenshotChecks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace lwtest {

// The pixels of the area unlike its most common colour by more than `tolerance` in a channel:
// the ink of a text, a frame or a picture on the control's ground.
inline int InkOnGround(const QImage& image, const QRect& area, int tolerance = 40)
{
    const QRect inside = area & image.rect();
    if (inside.isEmpty())
        return 0;
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFFu];
    const QRgb ground =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    return CountPixels(image, inside, [&](QRgb p) { return !NearColour(p, ground, tolerance); });
}

// The screen point of a window's top-left corner: pixel (0, 0) of its presented image.
inline QPoint ScreenOriginOf(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    return QPoint(r.left, r.top);
}

// Every visible window inside `parent` that holds no visible window of its own (a control, not a
// container) shows more than its ground in `image`, whose pixel (0, 0) lies at the screen point
// `origin`; one with a window text shows more than `textInk` pixels of ink (four a sign for
// shorter texts). Returns how many controls were checked.
inline int ExpectControlsDrawn(const QImage& image, const QPoint& origin, HWND parent, int textInk = 12)
{
    const std::vector<ChildWindow> children = VisibleChildWindows(parent);
    int checked = 0;
    for (const ChildWindow& child : children) {
        const bool container = std::any_of(children.begin(), children.end(), [&](const ChildWindow& other) {
            return ::GetParent(other.window) == child.window;
        });
        const QRect area = WindowRectIn(child.window, origin) & image.rect();
        if (container || area.width() < 4 || area.height() < 4)
            continue;
        ++checked;
        const std::string what = child.className + " \"" + child.text + "\" at " + std::to_string(area.left()) + "," +
                                 std::to_string(area.top());
        // A text of one or two signs ("°", "%") has less ink than a word.
        const int ink = child.text.empty() ? 3 : std::min<int>(textInk, 4 * static_cast<int>(child.text.size()));
        EXPECT_GT(InkOnGround(image, area), ink) << what << " is not drawn";
    }
    return checked;
}

} // namespace lwtest
