// The kit's drawing surface: a thin wrapper round a device context with the few drawing calls that
// components use while painting (solid rectangles, transparent text, text width and transfers of
// 32-bit pixel blocks).
#pragma once

#include "libs/GCL/GColor.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"
#include "platform/win32/WinGdi.h"

class GBitmap;

class GCanvas {
public:
    // The handle is borrowed: the canvas never releases it.
    explicit GCanvas(HDC dc = nullptr);
    GCanvas(const GCanvas&) = delete;
    GCanvas& operator=(const GCanvas&) = delete;
    ~GCanvas();

    // Re-points the canvas at another device context (e.g. when the host's canvas handle changed).
    void SetHandle(HDC dc) { m_dc = dc; }
    HDC GetHandle() const { return m_dc; }

    // The device context's clip box; an empty rectangle when there is none or no handle.
    GRect GetClipBox() const;

    // Stretches the source rectangle of a block of 32-bit top-down pixels (B, G, R, A; blockSize.cx
    // x blockSize.cy values, rows of blockSize.cx values) onto the destination rectangle with a
    // plain copy. True when lines were drawn; false for a null block, an empty or negative block
    // size, or no device context.
    bool StretchBits(const GRect& dest, const GRect& src, const void* pixels, const GSize& blockSize);
    // A one-to-one copy of the whole bitmap with its top-left corner at the point.
    bool DrawBitmap(const GPoint& at, const GBitmap& bitmap);

    // Fills the rectangle with a solid brush of the colour's red, green and blue; true on success.
    bool FillRect(const GRect& rect, const GColor& color);
    // Width in pixels of the text in the font selected into the device context; 0 on failure.
    int GetTextWidth(const GString& text) const;
    // Writes the text with a transparent background, its top-left corner at the point, in the
    // colour's ToColorRefAlpha (a ColorVCL answers without alpha, which is what the text colour
    // wants).
    void DrawText(const GString& text, const GPoint& at, const GColor& color);

private:
    HDC m_dc;
    // Prepared once for every pixel transfer: 40 bytes, one plane, 32 bits, uncompressed; width and
    // height are set by each transfer.
    BITMAPINFOHEADER m_header;
};
