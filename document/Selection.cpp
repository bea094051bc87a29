#include "document/Selection.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "document/GProgressListener.h"
#include "document/PixChannelSoften.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GStream.h"

Selection::Selection(const GSize& size) : PixChannel(size)
{
    if (unsigned char* p = GetBits())
        std::memset(p, 0, static_cast<size_t>(GetByteSize()));
}

Selection::Selection(const Selection& other) : PixChannel(other), bounds(other.bounds) {}

Selection::Selection(GStream& stream, bool& ok) : Selection(GSize(1, 1))
{
    ok = Read(stream);
}

Selection::~Selection() = default;

Selection* Selection::Clone() const
{
    try {
        return new Selection(*this);
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Selection::OnSizeChanged()
{
    // Every operation that replaces the samples with a block of another size ends here; the
    // bounds follow the new samples.
    UpdateBounds();
}

void Selection::UpdateBounds()
{
    bounds.Clear();
    bounds.Unite(PixChannel::GetBounds());
}

bool Selection::SetSize(const GSize& newSize)
{
    if (newSize == size)
        return true;
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(newSize, chunk))
        return false;
    if (chunk)
        std::memset(chunk->GetData(), 0, static_cast<size_t>(chunk->GetSize()));
    ReplacePixels(std::move(chunk), newSize);
    UpdateBounds();
    return true;
}

bool Selection::Write(GStream& stream) const
{
    return bounds.Write(stream) && PixChannel::Write(stream);
}

bool Selection::Read(GStream& stream)
{
    ClipRect stored;
    if (!stored.Read(stream))
        return false;
    // PixMap::Read changes the samples only when the whole record was read.
    if (!PixChannel::Read(stream))
        return false;
    UpdateBounds();
    return true;
}

bool Selection::Rotate90()
{
    const bool ok = PixChannel::Rotate90();
    UpdateBounds();
    return ok;
}

bool Selection::FlipHorizontal()
{
    const bool ok = PixChannel::FlipHorizontal();
    UpdateBounds();
    return ok;
}

bool Selection::FlipVertical()
{
    const bool ok = PixChannel::FlipVertical();
    UpdateBounds();
    return ok;
}

bool Selection::Soften(int radius, bool showProgress)
{
    if (!PixChannel::Soften(radius, showProgress))
        return false;
    UpdateBounds();
    return true;
}

bool Selection::GrowShrink(int radius)
{
    if (!PixChannel::GrowShrink(radius))
        return false;
    UpdateBounds();
    return true;
}

bool Selection::Assign(const PixChannel& other)
{
    const bool ok = PixChannel::Assign(other);
    UpdateBounds();
    return ok;
}

void Selection::CopyRect(const PixChannel& src, const GRect& srcRect, const GPoint& pos)
{
    PixChannel::CopyRect(src, srcRect, pos);
    UpdateBounds();
}

void Selection::CopyAlphaRect(const PixMapARGB32SubPixChannel& src, const GRect& srcRect, const GPoint& pos)
{
    PixChannel::CopyAlphaRect(src, srcRect, pos);
    UpdateBounds();
}

void Selection::FillRect(const GRect& r, unsigned char value)
{
    PixChannel::FillRect(r, value);
    UpdateBounds();
}

void Selection::Fill(unsigned char value)
{
    PixChannel::Fill(value);
    UpdateBounds();
}

bool Selection::Crop(const GRect& r)
{
    const bool ok = PixChannel::Crop(r);
    UpdateBounds();
    return ok;
}

bool Selection::ResizeCanvas(const GSize& newSize, int anchor, unsigned char fill)
{
    const bool ok = PixChannel::ResizeCanvas(newSize, anchor, fill);
    UpdateBounds();
    return ok;
}

bool Selection::Resample(const GSize& newSize, int filter, GProgressListener* progress)
{
    const bool ok = PixChannel::Resample(newSize, filter, progress);
    UpdateBounds();
    return ok;
}

bool Selection::Rotate180()
{
    PixChannel::FlipHorizontal();
    PixChannel::FlipVertical();
    UpdateBounds();
    return true;
}

bool Selection::Rotate270()
{
    PixChannel::FlipHorizontal();
    PixChannel::FlipVertical();
    const bool ok = PixChannel::Rotate90();
    if (!ok) {
        // Undo the half turn so a failed call leaves the mask as it was.
        PixChannel::FlipHorizontal();
        PixChannel::FlipVertical();
    }
    UpdateBounds();
    return ok;
}

bool Selection::ReadRect(GStream& stream, const GRect& r)
{
    const bool ok = PixChannel::ReadRect(stream, r);
    UpdateBounds();
    return ok;
}

bool Selection::SelectAll()
{
    PixChannel::Fill(255);
    UpdateBounds();
    return true;
}

bool Selection::Clear()
{
    PixChannel::Fill(0);
    UpdateBounds();
    return true;
}

bool Selection::Invert()
{
    if (unsigned char* p = GetBits()) {
        const size_t n = static_cast<size_t>(GetByteSize());
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<unsigned char>(~p[i]);
    }
    UpdateBounds();
    return true;
}


// ---------------------------------------------------------------------------------------------
// Rectangle and ellipse

namespace {

// The ellipse inscribed in a normalised rectangle, tested at sample centres after scaling it to a
// circle of radius rx: (x, y) is inside when dx^2 + dy^2 <= rx^2 - 0.5.
struct EllipseTest {
    std::int64_t left, top;
    double rx, ry, q, limit;

    explicit EllipseTest(const GRect& r)
        : left(r.left), top(r.top), rx(static_cast<double>(static_cast<std::int64_t>(r.right) - r.left) / 2),
          ry(static_cast<double>(static_cast<std::int64_t>(r.bottom) - r.top) / 2), q(rx / ry), limit(rx * rx - 0.5)
    {
    }
    double DX2(std::int64_t x) const
    {
        const double dx = static_cast<double>(x - left) - rx + 0.5;
        return dx * dx;
    }
    double DY2(std::int64_t y) const
    {
        const double dy = (static_cast<double>(y - top) - ry + 0.5) * q;
        return dy * dy;
    }
};

inline bool IsSubtract(unsigned char mode)
{
    return mode == SelModeSubtract;
}

} // namespace

bool Selection::SelectRectangle(unsigned char mode, const GRect& r, int feather)
{
    if (feather > kMaxSoftenRadius)
        return false;
    if (feather > 0)
        return Feather(mode, r, feather, false, r);
    if (mode == SelModeNew)
        PixChannel::Fill(0);
    PixChannel::FillRect(r, IsSubtract(mode) ? 0 : 255);
    UpdateBounds();
    return true;
}

bool Selection::SelectEllipse(unsigned char mode, const GRect& rect, int feather)
{
    if (feather > kMaxSoftenRadius)
        return false;
    const GRect r = rect.Normalized();
    if (r.right == r.left || r.bottom == r.top) {
        if (mode == SelModeNew)
            Clear();
        return true;
    }
    if (feather > 0)
        return Feather(mode, r, feather, true, r);
    if (mode == SelModeNew)
        PixChannel::Fill(0);
    const EllipseTest e(r);
    const std::int64_t x0 = std::max<std::int64_t>(r.left, 0), x1 = std::min<std::int64_t>(r.right, size.cx);
    const std::int64_t y0 = std::max<std::int64_t>(r.top, 0), y1 = std::min<std::int64_t>(r.bottom, size.cy);
    if (x0 < x1 && y0 < y1) {
        const unsigned char value = IsSubtract(mode) ? 0 : 255;
        std::vector<double> dx2(static_cast<size_t>(x1 - x0));
        for (std::int64_t x = x0; x < x1; ++x)
            dx2[static_cast<size_t>(x - x0)] = e.DX2(x);
        unsigned char* bits = GetBits();
        for (std::int64_t y = y0; y < y1; ++y) {
            const double dy2 = e.DY2(y);
            unsigned char* row = bits + static_cast<size_t>(y) * size.cx;
            for (std::int64_t x = x0; x < x1; ++x)
                if (dx2[static_cast<size_t>(x - x0)] + dy2 <= e.limit)
                    row[x] = value;
        }
    }
    UpdateBounds();
    return true;
}

// The Gaussian feather: every sample of the region around the shape is raised (lowered in
// subtract mode) by the softened indicator of the shape, in which coordinates outside the mask
// repeat the edge. The softened indicator is the channel soften of an indicator map that extends
// the region by the radius on every side, so each tap of the region's samples reads the
// indicator itself and the soften's arithmetic gives the feather's values exactly.
bool Selection::Feather(unsigned char mode, const GRect& region0, int feather, bool ellipse, const GRect& shape)
{
    const int r = feather;
    const std::int64_t w = size.cx, h = size.cy;
    // Region: the shape grown by feather + 2, both ends inclusive, limited to the mask.
    std::int64_t ry0 = static_cast<std::int64_t>(region0.top) - r - 2;
    std::int64_t ry1 = static_cast<std::int64_t>(region0.bottom) + r + 2;
    std::int64_t rx0 = static_cast<std::int64_t>(region0.left) - r - 2;
    std::int64_t rx1 = static_cast<std::int64_t>(region0.right) + r + 2;
    ry0 = std::max<std::int64_t>(ry0, 0);
    rx0 = std::max<std::int64_t>(rx0, 0);
    ry1 = std::min<std::int64_t>(ry1, h - 1);
    rx1 = std::min<std::int64_t>(rx1, w - 1);
    const bool any = rx0 <= rx1 && ry0 <= ry1;

    // The indicator map, made and softened before the mask is touched.
    std::int64_t iw = 0, ih = 0;
    std::unique_ptr<unsigned char[]> ind;
    if (any) {
        iw = rx1 - rx0 + 1 + 2 * r;
        ih = ry1 - ry0 + 1 + 2 * r;
        if (iw * ih > 0x7FFFFFFF)
            return false;
        ind.reset(new (std::nothrow) unsigned char[static_cast<size_t>(iw * ih)]);
        if (!ind)
            return false;
    }
    if (!any) {
        if (mode == SelModeNew)
            PixChannel::Fill(0);
        SetMainProgressPercent(0);
        SetMainProgressPercent(0);
        UpdateBounds();
        return true;
    }

    // Indicator at mask coordinates (x, y), clamped into the mask.
    auto clampX = [&](std::int64_t x) { return std::clamp<std::int64_t>(x, 0, w - 1); };
    auto clampY = [&](std::int64_t y) { return std::clamp<std::int64_t>(y, 0, h - 1); };
    const std::int64_t ox = rx0 - r, oy = ry0 - r; // mask coordinates of indicator (0, 0)
    if (ellipse) {
        const EllipseTest e(shape);
        std::vector<double> dx2(static_cast<size_t>(iw));
        for (std::int64_t i = 0; i < iw; ++i)
            dx2[static_cast<size_t>(i)] = e.DX2(clampX(ox + i));
        for (std::int64_t j = 0; j < ih; ++j) {
            const double dy2 = e.DY2(clampY(oy + j));
            unsigned char* row = ind.get() + j * iw;
            for (std::int64_t i = 0; i < iw; ++i)
                row[i] = dx2[static_cast<size_t>(i)] + dy2 <= e.limit ? 255 : 0;
        }
    } else {
        std::vector<unsigned char> cols(static_cast<size_t>(iw));
        for (std::int64_t i = 0; i < iw; ++i) {
            const std::int64_t x = clampX(ox + i);
            cols[static_cast<size_t>(i)] = shape.left <= x && x <= shape.right ? 255 : 0;
        }
        for (std::int64_t j = 0; j < ih; ++j) {
            const std::int64_t y = clampY(oy + j);
            unsigned char* row = ind.get() + j * iw;
            if (shape.top <= y && y <= shape.bottom)
                std::memcpy(row, cols.data(), static_cast<size_t>(iw));
            else
                std::memset(row, 0, static_cast<size_t>(iw));
        }
    }
    if (!SoftenChannelSamples(r, false, ind.get(), GSize(static_cast<int>(iw), static_cast<int>(ih)), 1, 0))
        return false;

    // Nothing can fail from here on.
    if (mode == SelModeNew)
        PixChannel::Fill(0);
    SetMainProgressPercent(0);

    const bool subtract = IsSubtract(mode);
    unsigned char* bits = GetBits();
    const std::int64_t rows = ry1 - ry0 + 1;
    for (std::int64_t j = 0; j < rows; ++j) {
        const int p = static_cast<int>(j * 100 / rows);
        if (p % 5 == 0)
            SetMainProgressPercent(p);
        unsigned char* out = bits + static_cast<size_t>(ry0 + j) * static_cast<size_t>(w);
        const unsigned char* v = ind.get() + (j + r) * iw + r;
        if (subtract) {
            for (std::int64_t x = rx0; x <= rx1; ++x)
                out[x] = static_cast<unsigned char>(std::max(0, out[x] - v[x - rx0]));
        } else {
            for (std::int64_t x = rx0; x <= rx1; ++x)
                out[x] = static_cast<unsigned char>(std::min(255, out[x] + v[x - rx0]));
        }
    }
    SetMainProgressPercent(0);
    UpdateBounds();
    return true;
}
