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

GBitmap::GBitmap(int width, int height, PixelFiller filler)
{
    // The size is checked now, so an empty bitmap is known before its pixels are needed.
    if (!filler || !Allocate(0, 0) || width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height) > kMaxPixels)
        return;
    m_width = width;
    m_height = height;
    m_header.biWidth = width;
    m_header.biHeight = -height;
    m_filler = std::move(filler);
}

void GBitmap::FillNow() const
{
    // Taken first: a filler that reaches this bitmap again finds its pixels being made.
    const PixelFiller filler = std::move(m_filler);
    m_filler = nullptr;
    const int width = m_width;
    const int height = m_height;
    // The members are mutable: a pending bitmap is only ever made by the constructor above.
    auto* self = const_cast<GBitmap*>(this);
    if (self->Allocate(width, height) && m_pixels)
        filler(m_pixels.get(), width, height);
}

namespace {

// The one fill of a pending bitmap that was copied: the source and the copy both stay pending, and
// the first of them to need its pixels runs the filler for both. The result is kept until the
// other one has taken its copy of it (or is gone).
class SharedFillOfBitmap {
public:
    SharedFillOfBitmap(GBitmap::PixelFiller filler, int width, int height)
        : m_filler(std::move(filler)), m_width(width), m_height(height)
    {
    }

    void FillInto(std::uint32_t* pixels)
    {
        if (m_running || (m_done && !m_result)) {
            // A filler that reaches the bitmaps sharing it again (a skin filling all its pieces
            // on its first decode) gives their pixels straight away.
            m_filler(pixels, m_width, m_height);
            return;
        }
        const std::size_t count = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
        if (!m_done) {
            m_result.reset(new (std::nothrow) std::uint32_t[count]());
            m_done = true;
            if (!m_result) {
                m_filler(pixels, m_width, m_height);
                return;
            }
            m_running = true;
            m_filler(m_result.get(), m_width, m_height);
            m_running = false;
        }
        std::memcpy(pixels, m_result.get(), count * 4);
    }

private:
    GBitmap::PixelFiller m_filler;
    int m_width;
    int m_height;
    std::unique_ptr<std::uint32_t[]> m_result;
    bool m_running = false;
    bool m_done = false;
};

} // namespace

GBitmap::GBitmap(const GBitmap& other) : TGraphic()
{
    if (other.m_filler) {
        // A pending bitmap gives a pending copy: copying a skin's piece does not decode the
        // skin's picture before the piece is drawn.
        if (!Allocate(0, 0))
            return;
        auto shared = std::make_shared<SharedFillOfBitmap>(std::move(other.m_filler), other.m_width, other.m_height);
        other.m_filler = [shared](std::uint32_t* pixels, int, int) { shared->FillInto(pixels); };
        m_width = other.m_width;
        m_height = other.m_height;
        m_header.biWidth = m_width;
        m_header.biHeight = -m_height;
        m_filler = [shared](std::uint32_t* pixels, int, int) { shared->FillInto(pixels); };
        return;
    }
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
    if (canvas)
        FillPending();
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

namespace {

// Turns the width x height pixels 90 degrees clockwise into the height x width pixels of out.
void TurnPixelsOfBitmap(const std::uint32_t* in, int width, int height, std::uint32_t* out)
{
    const std::size_t outWidth = static_cast<std::size_t>(height);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = in + static_cast<std::size_t>(y) * width;
        const std::size_t outX = static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x)
            out[static_cast<std::size_t>(x) * outWidth + outX] = row[x];
    }
}

} // namespace

GBitmap* GBitmap::RotatedCopy() const
{
    if (m_filler) {
        // A pending bitmap gives a pending turned copy: the source's pixels are made for it when
        // the copy's are needed.
        const int width = m_width;
        const int height = m_height;
        return new GBitmap(height, width, [filler = m_filler, width, height](std::uint32_t* out, int, int) {
            GBitmap source(width, height, filler);
            if (const std::uint32_t* in = source.GetPixels())
                TurnPixelsOfBitmap(in, width, height, out);
        });
    }
    auto* turned = new GBitmap(m_height, m_width);
    if (!m_pixels || !turned->m_pixels)
        return turned;
    TurnPixelsOfBitmap(m_pixels.get(), m_width, m_height, turned->m_pixels.get());
    return turned;
}
