#include "kit/GBitmap.h"

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"

#include <algorithm>
#include <cstring>
#include <new>

GBitmap::GBitmap(int width, int height)
{
    Allocate(width, height);
}

GBitmap::GBitmap(const LW::Picture* picture, const GRect& rect)
{
    CopyFromPicture(picture, rect);
}

GBitmap::GBitmap(const LW::Picture* picture)
{
    if (picture)
        CopyFromPicture(picture, GRect(0, 0, picture->GetWidth(), picture->GetHeight()));
    else
        Allocate(0, 0);
}

GBitmap::GBitmap(const GBitmap& other) : TGraphic()
{
    if (Allocate(other.m_width, other.m_height) && m_pixels)
        std::memcpy(m_pixels.get(), other.m_pixels.get(),
                    static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4);
}

GBitmap::~GBitmap() = default;

bool GBitmap::Allocate(int width, int height)
{
    m_width = 0;
    m_height = 0;
    m_pixels.reset();
    m_header = BITMAPINFOHEADER{};
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biPlanes = 1;
    m_header.biBitCount = 32;
    m_header.biCompression = BI_RGB;

    if (width < 0 || height < 0)
        return false;
    const std::int64_t count = static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height);
    if (count > kMaxPixels)
        return false;
    if (count > 0) {
        m_pixels.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(count)]());
        if (!m_pixels)
            return false;
        m_width = width;
        m_height = height;
    }
    m_header.biWidth = m_width;
    m_header.biHeight = -m_height;
    return true;
}

void GBitmap::CopyFromPicture(const LW::Picture* picture, const GRect& rect)
{
    Allocate(0, 0);
    if (!picture)
        return;
    const LW::Layer* layer = picture->GetLayer(0);
    const PixMapARGB32* map = layer ? layer->GetPixMap() : nullptr;
    const std::uint32_t* src = map ? map->GetBits() : nullptr;
    if (!src)
        return;
    // Only the part of the rectangle that lies on the layer is copied: a rectangle reaching past
    // an edge (skin descriptors give them) must never read outside the pixel map.
    // An inverted rectangle has no pixels and gives an empty bitmap.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const GRect area = GRect::Intersect(GRect(0, 0, map->GetWidth(), map->GetHeight()), rect);
    if (area.IsEmpty() || !Allocate(area.right - area.left, area.bottom - area.top) || !m_pixels)
        return;
    const std::size_t stride = static_cast<std::size_t>(map->GetWidth());
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 4;
    for (int y = 0; y < m_height; ++y) {
        const std::uint32_t* from = src + static_cast<std::size_t>(area.top + y) * stride + area.left;
        std::memcpy(m_pixels.get() + static_cast<std::size_t>(y) * m_width, from, rowBytes);
    }
}

void GBitmap::Draw(TCanvas* canvas, const TRect& rect)
{
    if (!canvas || !m_pixels)
        return;
    HDC dc = canvas->Handle();
    if (!dc)
        return;
    ::StretchDIBits(dc, rect.left, rect.top, rect.Width(), rect.Height(), 0, 0, m_width, m_height, m_pixels.get(),
                    reinterpret_cast<const BITMAPINFO*>(&m_header), DIB_RGB_COLORS, SRCCOPY);
}

GBitmap* GBitmap::Clone() const
{
    return new GBitmap(*this);
}

GBitmap* GBitmap::RotatedCopy() const
{
    auto* turned = new GBitmap(m_height, m_width);
    if (!m_pixels || !turned->m_pixels)
        return turned;
    const std::size_t outWidth = static_cast<std::size_t>(m_height);
    for (int y = 0; y < m_height; ++y) {
        const std::uint32_t* row = m_pixels.get() + static_cast<std::size_t>(y) * m_width;
        const std::size_t outX = static_cast<std::size_t>(m_height - 1 - y);
        for (int x = 0; x < m_width; ++x)
            turned->m_pixels[static_cast<std::size_t>(x) * outWidth + outX] = row[x];
    }
    return turned;
}
