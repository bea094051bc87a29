/*
 * Builds, reshapes, copies, fills and streams a map of one byte per sample, where sample (x, y)
 * sits at y * width + x. Operations that may change the size fill a new block from NewChunkFor and
 * hand it to ReplacePixels last, so a failed allocation leaves the old samples and size in place.
 * Flips, fills and copies work directly on the current block. Both copy methods first let PlanCopy
 * clip the request in 64-bit arithmetic, and their row loops then rely on that plan without
 * further bounds checks. Softening and growing are passed on to functions that take the raw
 * samples.
 */
#include "document/PixChannel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "document/PixChannelMorph.h"
#include "document/PixChannelSoften.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GStream.h"

namespace {

// A rectangle in 64-bit edges, so positions plus sizes never overflow.
struct Span {
    std::int64_t left, top, right, bottom;
    bool Empty() const { return left >= right || top >= bottom; }
};

// Intersects two spans with exclusive right and bottom edges. Spans that do not meet give inverted
// edges: 0..3 clipped to 5..9 becomes 5..3, which is why callers test Empty before using the
// result.
Span Clip(Span a, const Span& b)
{
    a.left = std::max(a.left, b.left);
    a.top = std::max(a.top, b.top);
    a.right = std::min(a.right, b.right);
    a.bottom = std::min(a.bottom, b.bottom);
    return a;
}

// The part of a copy of srcRect (of a source w x h) to pos that lies inside both the source and
// the destination (dw x dh), as destination coordinates; the source sample of destination (x, y)
// is (x + dx, y + dy).
struct CopyPlan {
    Span dst;
    std::int64_t dx, dy;
};

// Clips twice, first against the source and then, after the shift, against the destination.
// Example in x: source columns 2..6 of a 5 wide source, copied to x = 0, give dx = 2; clipping
// leaves 2..5, and the shift makes that destination columns 0..3.
CopyPlan PlanCopy(const GRect& srcRect, std::int64_t sw, std::int64_t sh, const GPoint& pos, std::int64_t dw,
                  std::int64_t dh)
{
    CopyPlan plan;
    // Widening the first operand makes the whole subtraction 64-bit, so far-apart coordinates
    // cannot overflow.
    plan.dx = static_cast<std::int64_t>(srcRect.left) - pos.x;
    plan.dy = static_cast<std::int64_t>(srcRect.top) - pos.y;
    // The source rectangle limited to the source, moved to destination coordinates.
    Span src = Clip(Span{srcRect.left, srcRect.top, srcRect.right, srcRect.bottom}, Span{0, 0, sw, sh});
    Span moved{src.left - plan.dx, src.top - plan.dy, src.right - plan.dx, src.bottom - plan.dy};
    plan.dst = Clip(moved, Span{0, 0, dw, dh});
    return plan;
}

// hi must not be negative, because std::clamp requires its lower bound not to exceed its upper
// one.
std::int32_t ClampEdge(std::int32_t v, std::int32_t hi)
{
    return std::clamp<std::int32_t>(v, 0, hi);
}

} // namespace

PixChannel::PixChannel() : PixChannel(GSize(1, 1)) {}

PixChannel::PixChannel(const GSize& size) : PixChannel(size, false) {}

PixChannel::PixChannel(const GSize& size, bool zero) : PixMap(PixFormatChannel, size)
{
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(size, chunk, zero))
        throw GExNoMemory();
    pixels = std::move(chunk);
}

PixChannel::PixChannel(const PixChannel& other) : PixMap(other), PixMapChannel()
{
    // A source without a block is not an error and nothing is cloned; a null Clone result is
    // reported as lack of memory.
    if (other.pixels) {
        pixels.reset(other.pixels->Clone());
        if (!pixels)
            throw GExNoMemory();
    }
}

PixChannel::~PixChannel() = default;

bool PixChannel::Assign(const PixChannel& other)
{
    if (&other == this)
        return true;
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(other.size, chunk))
        return false;
    // The byte count comes from the new block, which was sized from other.size, so the copy fits
    // the destination.
    if (chunk && other.pixels)
        std::memcpy(chunk->GetData(), other.pixels->GetData(), static_cast<size_t>(chunk->GetSize()));
    ReplacePixels(std::move(chunk), other.size);
    return true;
}

// Example: a 3 x 2 channel becomes 2 x 3, and its top right sample, old (2, 0), lands at new (0,
// 0).
bool PixChannel::Rotate90()
{
    const int w = size.cx;
    const int h = size.cy;
    const GSize turned(h, w);
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(turned, chunk))
        return false;
    if (chunk) {
        const unsigned char* src = GetBytes();
        unsigned char* dst = static_cast<unsigned char*>(chunk->GetData());
        // new (x', y') = old (w - 1 - y', x'); tiles keep both sides in cache.
        constexpr int tile = 64;
        for (int ty = 0; ty < w; ty += tile) {
            for (int tx = 0; tx < h; tx += tile) {
                const int yEnd = std::min(w, ty + tile);
                const int xEnd = std::min(h, tx + tile);
                for (int ny = ty; ny < yEnd; ++ny) {
                    unsigned char* out = dst + static_cast<size_t>(ny) * h;
                    // New row ny is old column w - 1 - ny read from top to bottom, so each step in
                    // nx moves one old row, w bytes, further.
                    const unsigned char* col = src + (w - 1 - ny);
                    for (int nx = tx; nx < xEnd; ++nx)
                        out[nx] = col[static_cast<size_t>(nx) * w];
                }
            }
        }
    }
    ReplacePixels(std::move(chunk), turned);
    return true;
}

bool PixChannel::FlipHorizontal()
{
    unsigned char* p = GetBytes();
    if (!p)
        return true;
    for (int y = 0; y < size.cy; ++y) {
        unsigned char* row = p + static_cast<size_t>(y) * size.cx;
        std::reverse(row, row + size.cx);
    }
    return true;
}

bool PixChannel::FlipVertical()
{
    unsigned char* p = GetBytes();
    if (!p)
        return true;
    const size_t w = static_cast<size_t>(size.cx);
    // Only the upper half is walked, since each swap settles two rows. With 5 rows, 0 swaps with 4
    // and 1 with 3, while row 2 stays; running over all rows would undo the flip.
    for (int y = 0; y < size.cy / 2; ++y)
        std::swap_ranges(p + y * w, p + (y + 1) * w, p + static_cast<size_t>(size.cy - 1 - y) * w);
    return true;
}

int PixChannel::GetPixel(const GPoint& p)
{
    // This test also covers a channel with a zero side: no point passes it, so the samples are not
    // touched.
    if (p.x < 0 || p.y < 0 || p.x >= size.cx || p.y >= size.cy)
        return 0;
    return GetBytes()[static_cast<size_t>(p.y) * size.cx + p.x];
}

GRect PixChannel::GetBounds()
{
    return NonZeroBounds(GetBytes(), size, 1, 0);
}

bool PixChannel::Soften(int radius, bool showProgress)
{
    return SoftenChannelSamples(radius, showProgress, GetBytes(), size, 1, 0);
}

bool PixChannel::GrowShrink(int radius)
{
    if (radius == 0)
        return true;
    // Without samples the radius still decides the result, so an out-of-range radius fails here as
    // it does for a channel with content.
    if (!GetBytes())
        return radius >= -kMaxGrowShrinkRadius && radius <= kMaxGrowShrinkRadius;
    return GrowShrinkChannelSamples(radius, GetBytes(), size);
}

void PixChannel::CopyRect(const PixChannel& src, const GRect& srcRect, const GPoint& pos)
{
    const CopyPlan plan = PlanCopy(srcRect, src.size.cx, src.size.cy, pos, size.cx, size.cy);
    if (plan.dst.Empty())
        return;
    const size_t n = static_cast<size_t>(plan.dst.right - plan.dst.left);
    const unsigned char* from = src.GetBytes();
    unsigned char* to = GetBytes();
    auto copyRow = [&](std::int64_t y) {
        const unsigned char* s = from + static_cast<size_t>(y + plan.dy) * src.size.cx + (plan.dst.left + plan.dx);
        unsigned char* d = to + static_cast<size_t>(y) * size.cx + plan.dst.left;
        // memmove rather than memcpy, because with dy == 0 inside one channel the source and
        // destination parts of a row can overlap.
        std::memmove(d, s, n);
    };
    // Within one channel, rows are moved in the order that reads each source row before it is
    // overwritten.
    if (&src == this && plan.dy < 0) {
        // Content moves down here, so the lowest row goes first. Moving rows 0..3 down by one
        // gives dy = -1: row 4 takes row 3, then row 3 takes row 2. From the top, row 1 would be
        // overwritten before row 2 had read it.
        for (std::int64_t y = plan.dst.bottom - 1; y >= plan.dst.top; --y)
            copyRow(y);
    } else {
        for (std::int64_t y = plan.dst.top; y < plan.dst.bottom; ++y)
            copyRow(y);
    }
}

void PixChannel::CopyAlphaRect(const PixMapARGB32SubPixChannel& src, const GRect& srcRect, const GPoint& pos)
{
    const PixMapARGB32* map = src.GetMap();
    if (!map || !map->GetBytes())
        return;
    const CopyPlan plan = PlanCopy(srcRect, map->GetWidth(), map->GetHeight(), pos, size.cx, size.cy);
    if (plan.dst.Empty())
        return;
    // Starting at the channel's own byte of the first pixel keeps every later step of 4 on that
    // channel; for channel number 3, the sample of column 2 is byte 11 of its row.
    const unsigned char* from = map->GetBytes() + src.GetChannelNumber();
    const size_t srcRow = static_cast<size_t>(map->GetWidth()) * 4;
    unsigned char* to = GetBytes();
    for (std::int64_t y = plan.dst.top; y < plan.dst.bottom; ++y) {
        const unsigned char* s = from + static_cast<size_t>(y + plan.dy) * srcRow + (plan.dst.left + plan.dx) * 4;
        unsigned char* d = to + static_cast<size_t>(y) * size.cx;
        for (std::int64_t x = plan.dst.left; x < plan.dst.right; ++x, s += 4)
            d[x] = *s;
    }
}

void PixChannel::FillRect(const GRect& r, unsigned char value)
{
    const std::int32_t left = ClampEdge(r.left, size.cx);
    const std::int32_t right = ClampEdge(r.right, size.cx);
    const std::int32_t top = ClampEdge(r.top, size.cy);
    const std::int32_t bottom = ClampEdge(r.bottom, size.cy);
    // Edges are not normalised, so a rectangle with left and right exchanged fills nothing. One
    // reaching outside is cut: columns -5..3 set columns 0..2.
    if (left >= right || top >= bottom)
        return;
    unsigned char* p = GetBytes();
    for (std::int32_t y = top; y < bottom; ++y)
        std::memset(p + static_cast<size_t>(y) * size.cx + left, value, static_cast<size_t>(right - left));
}

void PixChannel::Fill(unsigned char value)
{
    FillRect(GetRect(), value);
}

bool PixChannel::Crop(const GRect& r)
{
    const GRect n = r.Normalized();
    const GRect c(ClampEdge(n.left, size.cx), ClampEdge(n.top, size.cy), ClampEdge(n.right, size.cx),
                  ClampEdge(n.bottom, size.cy));
    // Tested before emptiness, so a channel with no area that is cropped to itself succeeds
    // instead of failing.
    if (c == GetRect())
        return true;
    if (c.IsEmpty())
        return false;
    const GSize newSize = c.Size();
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(newSize, chunk) || !chunk)
        return false;
    unsigned char* dst = static_cast<unsigned char*>(chunk->GetData());
    const unsigned char* src = GetBytes();
    for (int y = 0; y < newSize.cy; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * newSize.cx,
                    src + static_cast<size_t>(c.top + y) * size.cx + c.left, static_cast<size_t>(newSize.cx));
    // The old block has to stay until this point, since src points into it.
    ReplacePixels(std::move(chunk), newSize);
    return true;
}

bool PixChannel::ResizeCanvas(const GSize& newSize, int anchor, unsigned char fill)
{
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(newSize, chunk))
        return false;
    if (chunk) {
        unsigned char* dst = static_cast<unsigned char*>(chunk->GetData());
        // The whole canvas gets the fill value first; the old content then overwrites its part,
        // and the margins keep the fill.
        std::memset(dst, fill, static_cast<size_t>(chunk->GetSize()));
        const std::int64_t dw = static_cast<std::int64_t>(newSize.cx) - size.cx;
        const std::int64_t dh = static_cast<std::int64_t>(newSize.cy) - size.cy;
        // Halving truncates toward zero. Going from 4 to 7 columns, the centred offset is 3 / 2 =
        // 1; from 7 to 4 it is -1, so old column 1 lands in new column 0. Selectors other than 1
        // and 2 give offset 0.
        auto offset = [](int sel, std::int64_t d) -> std::int64_t { return sel == 1 ? d / 2 : sel == 2 ? d : 0; };
        const std::int64_t ox = offset(anchor / 3, dw);
        const std::int64_t oy = offset(anchor % 3, dh);
        // Old sample (x, y) goes to (x + ox, y + oy) where that lies inside the new size.
        const Span inside = Clip(Span{ox, oy, ox + size.cx, oy + size.cy}, Span{0, 0, newSize.cx, newSize.cy});
        const unsigned char* src = GetBytes();
        if (!inside.Empty() && src) {
            for (std::int64_t y = inside.top; y < inside.bottom; ++y)
                std::memcpy(dst + static_cast<size_t>(y) * newSize.cx + inside.left,
                            src + static_cast<size_t>(y - oy) * size.cx + (inside.left - ox),
                            static_cast<size_t>(inside.right - inside.left));
        }
    }
    ReplacePixels(std::move(chunk), newSize);
    return true;
}

bool PixChannel::WriteRect(GStream& stream, const GRect& r) const
{
    // A rectangle reaching outside is refused, not clipped. The rows carry no header, so a reader
    // must use a rectangle of the same width and height; 3 x 2 moves exactly 6 bytes.
    if (!GetRect().Contains(r))
        return false;
    const std::int32_t n = r.right - r.left;
    const unsigned char* p = GetBytes();
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        if (stream.Write(p + static_cast<size_t>(y) * size.cx + r.left, n) != n || stream.HasError())
            return false;
    }
    return stream.IsOk();
}

bool PixChannel::ReadRect(GStream& stream, const GRect& r)
{
    if (!GetRect().Contains(r))
        return false;
    const std::int32_t n = r.right - r.left;
    unsigned char* p = GetBytes();
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        // Rows land directly in the live samples, so a caller that needs the old content after a
        // failure must save it beforehand.
        if (stream.Read(p + static_cast<size_t>(y) * size.cx + r.left, n) != n || stream.HasError())
            return false;
    }
    return stream.IsOk();
}
