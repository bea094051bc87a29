#include "document/Selection.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "document/GProgressListener.h"
#include "document/PixChannelParallel.h"
#include "document/PixChannelSoften.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GStream.h"

// The mask is asked for zero rather than cleared here: a picture's mask stays untouched, and a
// block fresh from the system takes no memory, until something is selected.
Selection::Selection(const GSize& size) : PixChannel(size, true) {}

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

void Selection::GrowBounds(const GRect& r)
{
    const GRect area = GRect::Intersect(GetRect(), r.Normalized());
    const unsigned char* bits = GetBits();
    if (area.IsEmpty() || !bits)
        return;
    const std::size_t stride = static_cast<std::size_t>(GetWidth());
    int minX = area.right, minY = area.bottom, maxX = area.left - 1, maxY = area.top - 1;
    for (int y = area.top; y < area.bottom; ++y) {
        const unsigned char* row = bits + static_cast<std::size_t>(y) * stride;
        int x = area.left;
        while (x < area.right && row[x] == 0)
            ++x;
        if (x == area.right)
            continue;
        int last = area.right - 1;
        while (row[last] == 0)
            --last;
        minX = std::min(minX, x);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        maxY = y;
    }
    if (maxY >= minY)
        bounds.Unite(GRect(minX, minY, maxX + 1, maxY + 1));
}

void Selection::RaiseBounds(const GRect& nonZeroBox)
{
    const GRect area = GRect::Intersect(GetRect(), nonZeroBox.Normalized());
    if (!area.IsEmpty())
        bounds.Unite(area);
}

void Selection::LowerBounds(const GRect& touched)
{
    const GRect old = bounds;
    if (old.IsEmpty() || GRect::Intersect(old, touched.Normalized()).IsEmpty())
        return;
    const unsigned char* bits = GetBits();
    const std::size_t stride = static_cast<std::size_t>(GetWidth());
    const auto rowUsed = [&](int y) {
        const unsigned char* row = bits + static_cast<std::size_t>(y) * stride;
        for (int x = old.left; x < old.right; ++x)
            if (row[x] != 0)
                return true;
        return false;
    };
    // Rows from the top and the bottom until one holds a sample; then, within those rows, the
    // columns from either side.
    int top = old.top;
    while (top < old.bottom && !rowUsed(top))
        ++top;
    bounds.Clear();
    if (top == old.bottom)
        return;
    int bottom = old.bottom - 1;
    while (!rowUsed(bottom))
        --bottom;
    const auto columnUsed = [&](int x) {
        for (int y = top; y <= bottom; ++y)
            if (bits[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] != 0)
                return true;
        return false;
    };
    int left = old.left;
    while (!columnUsed(left))
        ++left;
    int right = old.right - 1;
    while (!columnUsed(right))
        --right;
    bounds = ClipRect(left, top, right + 1, bottom + 1);
}

bool Selection::SetSize(const GSize& newSize)
{
    if (newSize == size)
        return true;
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(newSize, chunk, true))
        return false;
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
// repeat the edge.
//
// The softened value of a sample depends only on the indicator in the (2r+1) x (2r+1) window
// around it, and the channel soften gives exactly the defined value for every sample whose window
// lies inside the map it softens. In each row the indicator's inside columns form one interval
// (the shapes are convex and clamping keeps that), so the region is cut into bands of rows, and in
// each band the columns whose window is all outside (value 0), all inside (the value of a softened
// all-255 window) or mixed are found from the rows' intervals. Only the mixed columns are
// softened, each stretch as a small indicator map grown by r on every side.
namespace {

struct RowSpan {
    std::int64_t a = 0, b = 0; // inside columns a..b-1 (indicator coordinates); empty when a >= b
};

struct FeatherPiece {
    std::int64_t y0, y1;   // mask rows of the piece
    std::int64_t x0, x1;   // mask columns
    std::int64_t bw, bh;   // size of its indicator map (grown by r on every side)
    std::unique_ptr<unsigned char[]> map;
};

} // namespace

bool Selection::Feather(unsigned char mode, const GRect& region0, int feather, bool ellipse, const GRect& shape)
{
    const int r = feather;
    const std::int64_t w = size.cx, h = size.cy;
    // Region: the shape grown by feather + 2, both ends inclusive, limited to the mask.
    const std::int64_t ry0 = std::max<std::int64_t>(static_cast<std::int64_t>(region0.top) - r - 2, 0);
    const std::int64_t ry1 = std::min<std::int64_t>(static_cast<std::int64_t>(region0.bottom) + r + 2, h - 1);
    const std::int64_t rx0 = std::max<std::int64_t>(static_cast<std::int64_t>(region0.left) - r - 2, 0);
    const std::int64_t rx1 = std::min<std::int64_t>(static_cast<std::int64_t>(region0.right) + r + 2, w - 1);
    if (rx0 > rx1 || ry0 > ry1) {
        if (mode == SelModeNew)
            PixChannel::Fill(0);
        SetMainProgressPercent(0);
        SetMainProgressPercent(0);
        UpdateBounds();
        return true;
    }

    // Indicator coordinates: (0, 0) is mask (rx0 - r, ry0 - r); the region is r..r+coreW-1.
    const std::int64_t ox = rx0 - r, oy = ry0 - r;
    const std::int64_t coreW = rx1 - rx0 + 1, coreH = ry1 - ry0 + 1;
    const std::int64_t iw = coreW + 2 * r, ih = coreH + 2 * r;
    auto clampX = [&](std::int64_t x) { return std::clamp<std::int64_t>(x, 0, w - 1); };
    auto clampY = [&](std::int64_t y) { return std::clamp<std::int64_t>(y, 0, h - 1); };

    // The inside interval of every indicator row.
    std::vector<RowSpan> spans;
    std::vector<double> dx2;
    try {
        spans.resize(static_cast<size_t>(ih));
        if (ellipse)
            dx2.resize(static_cast<size_t>(iw));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (ellipse) {
        const EllipseTest e(shape);
        size_t m = 0;
        for (std::int64_t i = 0; i < iw; ++i) {
            dx2[static_cast<size_t>(i)] = e.DX2(clampX(ox + i));
            if (dx2[static_cast<size_t>(i)] < dx2[m])
                m = static_cast<size_t>(i);
        }
        // dx^2 falls up to column m and rises after it, so the columns with dx^2 + dy^2 <= limit
        // form an interval around m; its ends are found by bisection on the same comparisons.
        for (std::int64_t j = 0; j < ih; ++j) {
            const double dy2 = e.DY2(clampY(oy + j));
            auto in = [&](size_t i) { return dx2[i] + dy2 <= e.limit; };
            if (!in(m))
                continue;
            size_t lo = 0, hi = m; // first inside column in [0, m]
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                if (in(mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            size_t lo2 = m, hi2 = static_cast<size_t>(iw) - 1; // last inside column in [m, iw)
            while (lo2 < hi2) {
                const size_t mid = (lo2 + hi2 + 1) / 2;
                if (in(mid))
                    lo2 = mid;
                else
                    hi2 = mid - 1;
            }
            spans[static_cast<size_t>(j)] = RowSpan{static_cast<std::int64_t>(lo), static_cast<std::int64_t>(lo2) + 1};
        }
    } else {
        // left <= clamped x <= right: all columns from left (or from the first when left <= 0)
        // to right (or to the last when right >= width - 1).
        const std::int64_t left = shape.left, right = shape.right;
        RowSpan row;
        if (left <= right && right >= 0 && left <= w - 1) {
            row.a = left <= 0 ? 0 : left - ox;
            row.b = right >= w - 1 ? iw : right - ox + 1;
            row.a = std::clamp<std::int64_t>(row.a, 0, iw);
            row.b = std::clamp<std::int64_t>(row.b, 0, iw);
        }
        for (std::int64_t j = 0; j < ih; ++j) {
            const std::int64_t y = clampY(oy + j);
            if (shape.top <= y && y <= shape.bottom)
                spans[static_cast<size_t>(j)] = row;
        }
    }

    // The value of a window that is inside everywhere.
    unsigned char full = 0;
    {
        const int n = 2 * r + 1;
        std::vector<unsigned char> window;
        try {
            window.assign(static_cast<size_t>(n) * n, 255);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!SoftenChannelSamples(r, false, window.data(), GSize(n, n), 1, 0))
            return false;
        full = window[static_cast<size_t>(r) * n + r];
    }

    // Bands of rows; in each, the mixed stretches become pieces and the full stretch is noted.
    const std::int64_t band = std::max<std::int64_t>(64, 4 * r);
    std::vector<FeatherPiece> pieces;
    struct FullStretch {
        std::int64_t y0, y1, x0, x1;
    };
    std::vector<FullStretch> fulls;
    try {
        for (std::int64_t y0 = ry0; y0 <= ry1; y0 += band) {
            const std::int64_t y1 = std::min(ry1 + 1, y0 + band); // rows y0..y1-1
            std::int64_t minA = iw, maxA = 0, minB = iw, maxB = 0;
            bool anyEmpty = false, anyInside = false;
            for (std::int64_t y = y0 - r; y < y1 + r; ++y) {
                const RowSpan& s = spans[static_cast<size_t>(y - oy)];
                if (s.a >= s.b) {
                    anyEmpty = true;
                    continue;
                }
                anyInside = true;
                minA = std::min(minA, s.a);
                maxA = std::max(maxA, s.a);
                minB = std::min(minB, s.b);
                maxB = std::max(maxB, s.b);
            }
            if (!anyInside)
                continue; // every window of the band is outside: nothing changes
            // Indicator columns c with window [c - r, c + r]: outside everywhere when c + r < minA
            // or c - r >= maxB; inside everywhere when no row is empty, c - r >= maxA and
            // c + r < minB.
            std::int64_t mixed0 = std::max<std::int64_t>(minA - r, r), mixed1 = std::min<std::int64_t>(maxB + r, r + coreW);
            std::int64_t full0 = maxA + r, full1 = minB - r; // full stretch c in [full0, full1)
            const bool hasFull = !anyEmpty && full0 < full1;
            auto addPiece = [&](std::int64_t c0, std::int64_t c1) {
                c0 = std::max<std::int64_t>(c0, r);
                c1 = std::min<std::int64_t>(c1, r + coreW);
                if (c0 >= c1)
                    return;
                FeatherPiece p;
                p.y0 = y0;
                p.y1 = y1;
                p.x0 = c0 + ox;
                p.x1 = c1 + ox;
                p.bw = c1 - c0 + 2 * r;
                p.bh = y1 - y0 + 2 * r;
                pieces.push_back(std::move(p));
            };
            if (hasFull) {
                addPiece(mixed0, std::min(full0, mixed1));
                addPiece(std::max(full1, mixed0), mixed1);
                const std::int64_t f0 = std::max<std::int64_t>(full0, r), f1 = std::min<std::int64_t>(full1, r + coreW);
                if (f0 < f1)
                    fulls.push_back(FullStretch{y0, y1, f0 + ox, f1 + ox});
            } else {
                addPiece(mixed0, mixed1);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    // Every piece's indicator map first, then the softens; nothing of the mask changes before all
    // of them succeeded.
    for (FeatherPiece& p : pieces) {
        if (p.bw * p.bh > 0x7FFFFFFF)
            return false;
        p.map.reset(new (std::nothrow) unsigned char[static_cast<size_t>(p.bw * p.bh)]);
        if (!p.map)
            return false;
    }
    std::atomic<bool> failed{false};
    const int threads = PixelThreadsFor(static_cast<long long>(pieces.size()), 1);
    ParallelChunks(threads, static_cast<int>(pieces.size()), 1, [&](int, int begin, int end) {
        for (int k = begin; k < end; ++k) {
            FeatherPiece& p = pieces[static_cast<size_t>(k)];
            // Piece column 0 is mask column x0 - r, row 0 is mask row y0 - r.
            const std::int64_t c0 = p.x0 - r - ox;
            for (std::int64_t row = 0; row < p.bh; ++row) {
                const RowSpan& s = spans[static_cast<size_t>(p.y0 - r + row - oy)];
                unsigned char* out = p.map.get() + row * p.bw;
                const std::int64_t a = std::clamp<std::int64_t>(s.a - c0, 0, p.bw);
                const std::int64_t b = std::clamp<std::int64_t>(s.b - c0, 0, p.bw);
                std::memset(out, 0, static_cast<size_t>(p.bw));
                if (a < b)
                    std::memset(out + a, 255, static_cast<size_t>(b - a));
            }
            if (!SoftenChannelSamples(r, false, p.map.get(), GSize(static_cast<int>(p.bw), static_cast<int>(p.bh)), 1, 0))
                failed = true;
        }
    });
    if (failed)
        return false;

    // Nothing can fail from here on.
    if (mode == SelModeNew)
        PixChannel::Fill(0);
    const bool subtract = IsSubtract(mode);
    unsigned char* bits = GetBits();
    auto apply = [&](unsigned char* out, const unsigned char* v, std::int64_t n) {
        if (subtract) {
            for (std::int64_t x = 0; x < n; ++x)
                out[x] = static_cast<unsigned char>(std::max(0, out[x] - v[x]));
        } else {
            for (std::int64_t x = 0; x < n; ++x)
                out[x] = static_cast<unsigned char>(std::min(255, out[x] + v[x]));
        }
    };
    auto applyConstant = [&](unsigned char* out, int v, std::int64_t n) {
        if (subtract) {
            for (std::int64_t x = 0; x < n; ++x)
                out[x] = static_cast<unsigned char>(std::max(0, out[x] - v));
        } else {
            for (std::int64_t x = 0; x < n; ++x)
                out[x] = static_cast<unsigned char>(std::min(255, out[x] + v));
        }
    };
    for (const FeatherPiece& p : pieces)
        for (std::int64_t y = p.y0; y < p.y1; ++y)
            apply(bits + static_cast<size_t>(y) * static_cast<size_t>(w) + p.x0,
                  p.map.get() + (y - p.y0 + r) * p.bw + r, p.x1 - p.x0);
    if (full != 0)
        for (const FullStretch& f : fulls)
            for (std::int64_t y = f.y0; y < f.y1; ++y)
                applyConstant(bits + static_cast<size_t>(y) * static_cast<size_t>(w) + f.x0, full, f.x1 - f.x0);

    // Progress over the region's rows: 0, every multiple of 5 per cent, 0.
    SetMainProgressPercent(0);
    for (std::int64_t j = 0; j < coreH; ++j) {
        const int percent = static_cast<int>(j * 100 / coreH);
        if (percent % 5 == 0)
            SetMainProgressPercent(percent);
    }
    SetMainProgressPercent(0);
    UpdateBounds();
    return true;
}
