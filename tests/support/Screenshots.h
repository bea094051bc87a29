// Screenshots for review, written as PNG files into "screenshots/" in the working folder, and the
// presented images of several top-level windows (a dialog with its open menus, say) composed into
// one picture.
#pragma once

#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace lwtest {

// Writes the image as "screenshots/<name>"; false when it could not be written.
inline bool SaveScreenshot(const QImage& shot, const std::string& name)
{
    std::filesystem::create_directories("screenshots");
    return shot.save(QString::fromStdString("screenshots/" + name), "PNG");
}

// The presented images of the top-level windows (bottom to top), once everything waiting is
// painted, in one picture of the screen area they cover with a margin of 8 pixels; `area`
// receives that area's screen rectangle.
inline QImage ComposeTopLevels(const std::vector<HWND>& windows, QRect* area)
{
    lwplatform::PaintPendingWindows();
    QRect bounds;
    for (HWND w : windows) {
        RECT r{};
        GetWindowRect(w, &r);
        bounds |= QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    bounds.adjust(-8, -8, 8, 8);
    QImage picture(bounds.size(), QImage::Format_ARGB32);
    picture.fill(0xFF3A6EA5u);
    QPainter p(&picture);
    for (HWND w : windows) {
        RECT r{};
        GetWindowRect(w, &r);
        p.drawImage(QPoint(r.left - bounds.left(), r.top - bounds.top()), lwplatform::PresentedTopLevelImage(w));
    }
    p.end();
    *area = bounds;
    return picture;
}

// The visible top-level windows, bottom to top, in one picture of the screen from the origin, once
// everything waiting is painted.
inline QImage ScreenFromOrigin(int width, int height)
{
    lwplatform::PaintPendingWindows();
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(0xFF3A6EA5u);
    QPainter p(&picture);
    const std::vector<HWND> windows = lwplatform::TopLevelWindows(true);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        RECT r{};
        GetWindowRect(*it, &r);
        p.drawImage(QPoint(r.left, r.top), lwplatform::PresentedTopLevelImage(*it));
    }
    return picture;
}

} // namespace lwtest
