/*
 * Copies the current cursor image of an X display into a plain struct, over a connection opened
 * and closed within the one call.
 */
#include "tests/support/XCursorProbe.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace lwtest {

std::optional<DisplayCursor> CursorOfDisplay(const std::string& display)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return std::nullopt;
    int eventBase = 0;
    int errorBase = 0;
    std::optional<DisplayCursor> shown;
    // The extension must be queried before other XFixes requests; if it or the image is missing,
    // shown stays empty and the connection is still closed.
    if (XFixesQueryExtension(connection, &eventBase, &errorBase)) {
        if (XFixesCursorImage* image = XFixesGetCursorImage(connection)) {
            DisplayCursor cursor;
            cursor.width = image->width;
            cursor.height = image->height;
            cursor.hotX = image->xhot;
            cursor.hotY = image->yhot;
            const std::size_t count = static_cast<std::size_t>(image->width) * image->height;
            cursor.pixels.reserve(count);
            // The pixels come as longs, one ARGB value each.
            for (std::size_t i = 0; i < count; ++i)
                cursor.pixels.push_back(static_cast<std::uint32_t>(image->pixels[i]));
            // The pixels lie in the same allocation as the image, so they are copied before this
            // single free.
            XFree(image);
            shown = std::move(cursor);
        }
    }
    XCloseDisplay(connection);
    return shown;
}

} // namespace lwtest
