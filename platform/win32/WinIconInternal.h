// Icons and cursors as the icon, cursor and screen sources share them (not for use outside
// platform/win32).
#pragma once

#include "platform/win32/WinImageList.h"

#include <QImage>

#include <cstddef>
#include <optional>

namespace lwplatform::detail {

// The pictures of an icon or cursor: colour (Format_ARGB32) and mask (Format_Grayscale8, 255 where
// transparent), of one size.
struct IconPicture {
    QImage color;
    QImage mask;
    POINT hotSpot{0, 0};
    bool icon = true;
    // The colour picture carries alpha: its alpha values are neither all 0 nor all 255.
    bool alpha = false;
};

// Whether a 32-bit picture's alpha values are neither all 0 nor all 255.
bool HasAlpha(const QImage& color);

// A new icon or cursor handle holding the picture; shared ones survive DestroyIcon/DestroyCursor.
HICON RegisterIcon(IconPicture picture, bool shared);
// A copy of the picture behind a handle (the images are shared, not copied), or nullopt.
std::optional<IconPicture> FindIcon(HICON icon);
bool ForgetIcon(HICON icon);

// Draws a picture at (x, y) in logical units, scaled to cx x cy, with DI_MASK and DI_IMAGE.
bool DrawIconPicture(HDC dc, int x, int y, int cx, int cy, const IconPicture& picture, UINT flags);

// Reads a .cur file (bounded by size): the entry of 32 x 32 when there is one, else the first.
// False for anything else than a cursor file with a monochrome, palette or true-colour entry.
bool ReadCursorFile(const unsigned char* data, std::size_t size, IconPicture& out);

// A cursor of a module's RT_GROUP_CURSOR resource (one handle per resource until destroyed).
HCURSOR LoadCursorResource(HINSTANCE module, LPCSTR name);

// The cursor's picture as the screen shows it (transparent where masked; inverted pixels black)
// and its hot spot; a null image for the standard cursors and unknown handles.
QImage CursorImage(HCURSOR cursor, POINT* hotSpot);

} // namespace lwplatform::detail
