/*
 * Wraps GDI calls on a borrowed device context, so that painting code gets a plain failure result
 * instead of a call on a missing handle. Pixel transfers all pass through StretchBits, which
 * completes the header prepared by the constructor; DrawBitmap only supplies it with a bitmap's
 * size and buffer.
 */
#include "kit/GCanvas.h"

#include "kit/GBitmap.h"

GCanvas::GCanvas(HDC dc) : m_dc(dc), m_header{}
{
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biPlanes = 1;
    m_header.biBitCount = 32;
    m_header.biCompression = BI_RGB;
}

GCanvas::~GCanvas() = default;

GRect GCanvas::GetClipBox() const
{
    RECT r{};
    if (!m_dc || ::GetClipBox(m_dc, &r) == 0)
        return GRect();
    return GRect(r.left, r.top, r.right, r.bottom);
}

bool GCanvas::StretchBits(const GRect& dest, const GRect& src, const void* pixels, const GSize& blockSize)
{
    if (!m_dc || !pixels || blockSize.cx <= 0 || blockSize.cy <= 0)
        return false;
    m_header.biWidth = blockSize.cx;
    // A negative height tells GDI that the first row is the top one: a block of 10 x 20 gets -20.
    m_header.biHeight = -blockSize.cy;
    const GSize d = dest.Size();
    const GSize s = src.Size();
    const int lines = ::StretchDIBits(m_dc, dest.left, dest.top, d.cx, d.cy, src.left, src.top, s.cx, s.cy, pixels,
                                      reinterpret_cast<const BITMAPINFO*>(&m_header), DIB_RGB_COLORS, SRCCOPY);
    return lines > 0;
}

bool GCanvas::DrawBitmap(const GPoint& at, const GBitmap& bitmap)
{
    const GSize size = bitmap.GetSize();
    // GetPixels fills a pending bitmap here; if that leaves it without pixels, the null pointer
    // makes StretchBits return false.
    return StretchBits(GRect(at, size), GRect(size), bitmap.GetPixels(), size);
}

bool GCanvas::FillRect(const GRect& rect, const GColor& color)
{
    if (!m_dc)
        return false;
    HBRUSH brush = ::CreateSolidBrush(color.ToColorRef());
    if (!brush)
        return false;
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    const bool ok = ::FillRect(m_dc, &r, brush) != 0;
    ::DeleteObject(brush);
    return ok;
}

int GCanvas::GetTextWidth(const GString& text) const
{
    SIZE size{};
    if (!m_dc || !::GetTextExtentPoint32A(m_dc, text.c_str(), text.GetLength(), &size))
        return 0;
    return size.cx;
}

// The background mode and text colour stay set on the device context afterwards.
void GCanvas::DrawText(const GString& text, const GPoint& at, const GColor& color)
{
    if (!m_dc)
        return;
    ::SetBkMode(m_dc, TRANSPARENT);
    ::SetTextColor(m_dc, color.ToColorRefAlpha());
    ::TextOutA(m_dc, at.x, at.y, text.c_str(), text.GetLength());
}
