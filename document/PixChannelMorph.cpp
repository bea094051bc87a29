#include "document/PixChannelMorph.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "document/ByteRowKernels.h"
#include "document/GProgressListener.h"
#include "document/PixChannelParallel.h"

// The window extreme is separable: first the extreme of each column over the window's rows, then
// the extreme of those over the window's columns. Both are computed without a column ring:
//  - rows: output rows are taken in blocks of K; the rows every window of the block shares are
//    reduced once, and the rows only some windows see are added through running extremes from
//    either end of the block (so a block costs about 2r + 3K row operations instead of K (2r + 1));
//  - columns: by doubling, log2(2r + 1) passes over the row.
// Maximum and minimum do not depend on the order they are taken in, so the result is exactly
// the window extreme of the definition. Rows and columns outside the map are left out: rows are
// skipped, columns padded with the value that never wins (0 for a maximum, 255 for a minimum).
// The extremes work on bytes, so the bytes of 32-bit pixels take their extremes side by side.

namespace {

bool g_forceScalarPixChannelMorph = false;

// dst[i] = ext(a[i], b[i]) for i < n.
template <bool Grow, bool Vectors>
void ExtRows(unsigned char* dst, const unsigned char* a, const unsigned char* b, size_t n);

template <>
void ExtRows<true, false>(unsigned char* dst, const unsigned char* a, const unsigned char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        dst[i] = std::max(a[i], b[i]);
}

template <>
void ExtRows<false, false>(unsigned char* dst, const unsigned char* a, const unsigned char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        dst[i] = std::min(a[i], b[i]);
}

// The vector form: the byte-row kernel on the widest instruction set the processor has.
template <>
void ExtRows<true, true>(unsigned char* dst, const unsigned char* a, const unsigned char* b, size_t n)
{
    byterows::ExtremeBytes(true, dst, a, b, n);
}

template <>
void ExtRows<false, true>(unsigned char* dst, const unsigned char* a, const unsigned char* b, size_t n)
{
    byterows::ExtremeBytes(false, dst, a, b, n);
}

// The largest block of output rows whose column extremes are built together.
constexpr int kMaxBlock = 64;

int BlockRows(int ry)
{
    return ry < 3 ? 1 : std::min(2 * ry + 1, kMaxBlock);
}

using RowFn = std::function<void(int, const unsigned char*)>;

} // namespace

struct WindowExtremeBuffers::Rows {
    std::vector<unsigned char> pad;    // the result row's columns with rx entries each side
    std::vector<unsigned char> tmp;    // scratch of the doubling, as long as pad
    std::vector<unsigned char> core;   // extreme of the rows a whole block shares
    std::vector<unsigned char> right;  // running extreme of the rows below the core
    std::vector<unsigned char> suffix; // block rows: running extremes of the rows above it
    std::vector<unsigned char> out;    // the result row
};

namespace {

// The sizes of one job's rows.
struct Geometry {
    int e;         // bytes a sample
    int n;         // result columns
    int cx0;       // first column read from the map
    size_t cbytes; // bytes of the columns read from the map
    size_t lead;   // bytes of pad before the first column read
    size_t padBytes;
    int block;
};

Geometry Measure(const WindowExtremeJob& j, int x0, int x1)
{
    Geometry g;
    g.e = j.sampleBytes;
    g.n = x1 - x0;
    g.cx0 = std::max(0, x0 - j.rx);
    const int cx1 = std::min(j.width, x1 + j.rx);
    g.cbytes = static_cast<size_t>(cx1 - g.cx0) * static_cast<size_t>(g.e);
    g.lead = static_cast<size_t>(g.cx0 - (x0 - j.rx)) * static_cast<size_t>(g.e);
    g.padBytes = (static_cast<size_t>(g.n) + 2 * static_cast<size_t>(j.rx)) * static_cast<size_t>(g.e);
    g.block = BlockRows(j.ry);
    return g;
}

void Grow(std::vector<unsigned char>& v, size_t n)
{
    if (v.size() < n)
        v.resize(n);
}

// The extreme over `taps` consecutive samples of pad (e bytes each) for each of n outputs, by
// doubling: after the step for length L, tmp[i] is the extreme of pad[i..i+L-1]; the window is then
// two overlapping runs of the largest power-of-two length not above it.
template <bool Grow, bool Vectors>
void WindowExtremes(const unsigned char* pad, int n, int taps, int e, unsigned char* tmp, unsigned char* out)
{
    const size_t se = static_cast<size_t>(e);
    const size_t bytes = static_cast<size_t>(n) * se;
    if (taps == 1) {
        std::memcpy(out, pad, bytes);
        return;
    }
    // Short windows directly: each further tap is one pass over the result row.
    if (taps <= 5) {
        ExtRows<Grow, Vectors>(out, pad, pad + se, bytes);
        for (int t = 2; t < taps; ++t)
            ExtRows<Grow, Vectors>(out, out, pad + static_cast<size_t>(t) * se, bytes);
        return;
    }
    const int total = n + taps - 1;
    int len = 1;
    const unsigned char* from = pad;
    while (len * 2 <= taps) {
        const int valid = total - 2 * len + 1;
        // Forward in place is safe: entry i reads i and i + len, neither written yet this pass.
        ExtRows<Grow, Vectors>(tmp, from, from + static_cast<size_t>(len) * se, static_cast<size_t>(valid) * se);
        from = tmp;
        len *= 2;
    }
    ExtRows<Grow, Vectors>(out, tmp, tmp + static_cast<size_t>(taps - len) * se, bytes);
}

template <bool Grow, bool Vectors>
void ExtremeRows(const WindowExtremeJob& j, int x0, int x1, int y0, int y1, WindowExtremeBuffers::Rows& buf,
                 const RowFn& emit)
{
    const Geometry g = Measure(j, x0, x1);
    const size_t w = g.cbytes;
    const int r = j.ry;
    const unsigned char neutral = Grow ? 0 : 0xFF;
    unsigned char* pad = buf.pad.data();
    std::memset(pad, neutral, g.lead);
    std::memset(pad + g.lead + w, neutral, g.padBytes - g.lead - w);
    unsigned char* col = pad + g.lead;
    const unsigned char* first = j.src + static_cast<size_t>(g.cx0) * static_cast<size_t>(g.e);
    auto row = [&](int y) -> const unsigned char* {
        return (y < 0 || y >= j.height) ? nullptr : first + static_cast<size_t>(y) * j.stride;
    };
    // ext into dst of row y; rows outside are skipped. Returns false when dst was not yet set and
    // the row was outside.
    auto fold = [&](unsigned char* dst, bool set, int y) {
        const unsigned char* p = row(y);
        if (!p)
            return set;
        if (set)
            ExtRows<Grow, Vectors>(dst, dst, p, w);
        else
            std::memcpy(dst, p, w);
        return true;
    };
    // ext into dst of the rows ya..yb; the first two present rows are combined in one pass.
    auto foldRange = [&](unsigned char* dst, int ya, int yb) {
        ya = std::max(ya, 0);
        yb = std::min(yb, j.height - 1);
        if (ya > yb)
            return false;
        if (ya == yb) {
            std::memcpy(dst, row(ya), w);
            return true;
        }
        ExtRows<Grow, Vectors>(dst, row(ya), row(ya + 1), w);
        for (int y = ya + 2; y <= yb; ++y)
            ExtRows<Grow, Vectors>(dst, dst, row(y), w);
        return true;
    };
    unsigned char* core = buf.core.data();
    unsigned char* right = buf.right.data();
    unsigned char* suffix = buf.suffix.data();
    if (g.block == 1) {
        // Each window's rows straight into the column row.
        for (int y = y0; y < y1; ++y) {
            if (!foldRange(col, y - r, y + r))
                std::memset(col, neutral, w);
            WindowExtremes<Grow, Vectors>(pad, g.n, 2 * j.rx + 1, g.e, buf.tmp.data(), buf.out.data());
            emit(y, buf.out.data());
        }
        return;
    }
    for (int b0 = y0; b0 < y1; b0 += g.block) {
        const int k = std::min(g.block, y1 - b0);
        // Rows every window of the block sees: b0+k-1-r .. b0+r.
        const bool coreSet = foldRange(core, b0 + k - 1 - r, b0 + r);
        // suffix[i] = ext of rows b0+i-r .. b0+k-2-r (those above the core seen by row b0+i).
        bool suffixSet[kMaxBlock];
        for (int i = k - 2; i >= 0; --i) {
            unsigned char* s = suffix + static_cast<size_t>(i) * w;
            bool set = false;
            if (i + 1 <= k - 2 && suffixSet[i + 1]) {
                std::memcpy(s, suffix + static_cast<size_t>(i + 1) * w, w);
                set = true;
            }
            suffixSet[i] = fold(s, set, b0 + i - r);
        }
        bool rightSet = false;
        for (int i = 0; i < k; ++i) {
            // Rows below the core seen by row b0+i: b0+r+1 .. b0+r+i.
            if (i > 0)
                rightSet = fold(right, rightSet, b0 + r + i);
            const unsigned char* parts[3] = {coreSet ? core : nullptr,
                                             (i <= k - 2 && suffixSet[i]) ? suffix + static_cast<size_t>(i) * w
                                                                         : nullptr,
                                             rightSet ? right : nullptr};
            bool set = false;
            for (const unsigned char* part : parts) {
                if (!part)
                    continue;
                if (set)
                    ExtRows<Grow, Vectors>(col, col, part, w);
                else
                    std::memcpy(col, part, w);
                set = true;
            }
            if (!set)
                std::memset(col, neutral, w); // a window always holds its own row; keep it defined
            WindowExtremes<Grow, Vectors>(pad, g.n, 2 * j.rx + 1, g.e, buf.tmp.data(), buf.out.data());
            emit(b0 + i, buf.out.data());
        }
    }
}

} // namespace

WindowExtremeBuffers::WindowExtremeBuffers() = default;
WindowExtremeBuffers::~WindowExtremeBuffers() = default;
WindowExtremeBuffers::WindowExtremeBuffers(WindowExtremeBuffers&&) noexcept = default;
WindowExtremeBuffers& WindowExtremeBuffers::operator=(WindowExtremeBuffers&&) noexcept = default;

bool WindowExtremeBuffers::Reserve(const WindowExtremeJob& job, int x0, int x1)
{
    const Geometry g = Measure(job, x0, x1);
    try {
        if (!rows)
            rows = std::make_unique<Rows>();
        Grow(rows->pad, g.padBytes);
        Grow(rows->tmp, g.padBytes);
        Grow(rows->core, g.cbytes + 1);
        Grow(rows->right, g.cbytes + 1);
        Grow(rows->suffix, g.cbytes * static_cast<size_t>(g.block) + 1);
        Grow(rows->out, static_cast<size_t>(g.n) * static_cast<size_t>(g.e) + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool WindowExtremeRows(const WindowExtremeJob& job, int x0, int x1, int y0, int y1, WindowExtremeBuffers& buffers,
                       const RowFn& row)
{
    if (x0 >= x1 || y0 >= y1)
        return true;
    if (!buffers.Reserve(job, x0, x1))
        return false;
    const bool vectors = !g_forceScalarPixChannelMorph;
    WindowExtremeBuffers::Rows& buf = *buffers.rows;
    if (job.maximum)
        vectors ? ExtremeRows<true, true>(job, x0, x1, y0, y1, buf, row)
                : ExtremeRows<true, false>(job, x0, x1, y0, y1, buf, row);
    else
        vectors ? ExtremeRows<false, true>(job, x0, x1, y0, y1, buf, row)
                : ExtremeRows<false, false>(job, x0, x1, y0, y1, buf, row);
    return true;
}

namespace {

// Radius 1 without the block machinery: per output row the extreme of the three source rows
// (those inside the map) into a row padded by one neutral sample each side, then of three
// neighbours along it, both by the byte-row kernel. A shrink's window reaching outside gives 0,
// so its border samples are 0.
//
// One output row from the source rows above (a), at (b) and below (c) the row; a row outside the
// map is given as b (no change to the extreme). edge: the row lies on the map's top or bottom.
void RadiusOneRowMorph(bool grow, const unsigned char* a, const unsigned char* b, const unsigned char* c, size_t w,
                       bool edge, unsigned char* column, unsigned char* out)
{
    if (!grow && edge) {
        std::memset(out, 0, w);
        return;
    }
    // column[1 + x] = extreme of the rows at x; column[0] and column[w + 1] neutral.
    const unsigned char neutral = grow ? 0 : 255;
    column[0] = neutral;
    column[w + 1] = neutral;
    byterows::ExtremeBytes3(grow, column + 1, a, b, c, w);
    byterows::ExtremeBytes3(grow, out, column, column + 1, column + 2, w);
    if (!grow) {
        out[0] = 0;
        out[w - 1] = 0;
    }
}

// Radius 1 in place. Rows go in chunks of kRadiusOneChunk; the source rows on each side of every
// chunk boundary are kept first, since the neighbouring chunk may overwrite them before they are
// read, and within a chunk each row's source is kept before its result replaces it.
constexpr int kRadiusOneChunk = 64;

bool GrowShrinkRadiusOne(bool grow, unsigned char* bytes, int width, int height)
{
    const size_t w = static_cast<size_t>(width);
    const int threads = PixelThreadsFor(static_cast<long long>(w) * static_cast<long long>(height) * 8, 1 << 20);
    const int chunks = (height - 1) / kRadiusOneChunk + 1;
    std::unique_ptr<unsigned char[]> edges(new (std::nothrow) unsigned char[2 * w * static_cast<size_t>(chunks)]);
    std::vector<std::unique_ptr<unsigned char[]>> work(static_cast<size_t>(threads));
    if (!edges)
        return false;
    for (auto& b : work) {
        b.reset(new (std::nothrow) unsigned char[3 * w + 2]);
        if (!b)
            return false;
    }
    // edges[2k]: source row k * chunk - 1, edges[2k + 1]: source row k * chunk (k >= 1).
    for (int k = 1; k < chunks; ++k) {
        const size_t y = static_cast<size_t>(k) * kRadiusOneChunk;
        std::memcpy(edges.get() + 2 * static_cast<size_t>(k) * w, bytes + (y - 1) * w, 2 * w);
    }
    ParallelRows(threads, height, kRadiusOneChunk, true, [&](int worker, int y0, int y1) {
        unsigned char* prev = work[static_cast<size_t>(worker)].get();
        unsigned char* cur = prev + w;
        unsigned char* column = cur + w;
        const unsigned char* above = nullptr;
        if (y0 > 0) {
            std::memcpy(prev, edges.get() + 2 * static_cast<size_t>(y0 / kRadiusOneChunk) * w, w);
            above = prev;
        }
        for (int y = y0; y < y1; ++y) {
            unsigned char* row = bytes + static_cast<size_t>(y) * w;
            std::memcpy(cur, row, w);
            const unsigned char* below = nullptr;
            if (y + 1 < y1)
                below = row + w;
            else if (y + 1 < height)
                below = edges.get() + (2 * static_cast<size_t>(y1 / kRadiusOneChunk) + 1) * w;
            const bool edge = y == 0 || y + 1 == height;
            RadiusOneRowMorph(grow, above ? above : cur, cur, below ? below : cur, w, edge, column, row);
            std::swap(prev, cur);
            above = prev;
        }
    });
    return true;
}

} // namespace

void GrowShrinkForceScalarPath(bool scalar)
{
    g_forceScalarPixChannelMorph = scalar;
}

bool GrowShrinkChannelSamples(int radius, unsigned char* bytes, const GSize& size)
{
    if (radius == 0)
        return true;
    if (radius > kMaxGrowShrinkRadius || radius < -kMaxGrowShrinkRadius)
        return false;
    const int r = radius < 0 ? -radius : radius;
    const bool grow = radius > 0;
    const int width = std::max(size.cx, 0);
    const int height = std::max(size.cy, 0);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (r == 1 && width >= 3 && height >= 3 && !g_forceScalarPixChannelMorph)
        return GrowShrinkRadiusOne(grow, bytes, width, height);

    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[count == 0 ? 1 : count]);
    if (!out)
        return false;

    // A shrink window reaching outside gives 0, so a shrink computes only the samples at least r
    // inside; there its window is the cut window of the minimum.
    const int x0 = grow ? 0 : r, x1 = grow ? width : width - r;
    const int first = grow ? 0 : r, last = grow ? height : height - r; // rows, last exclusive
    const bool any = x0 < x1 && first < last;
    const WindowExtremeJob job{bytes, static_cast<size_t>(width), width, height, 1, r, r, grow};
    const int threads = PixelThreadsFor(static_cast<long long>(count) * 8, 1 << 20);
    std::vector<WindowExtremeBuffers> buffers;
    try {
        buffers = std::vector<WindowExtremeBuffers>(static_cast<size_t>(threads));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (auto& b : buffers)
        if (any && !b.Reserve(job, x0, x1))
            return false;
    const size_t w = static_cast<size_t>(width);

    // Rows are handed out in whole blocks, so the shared rows of a block are reduced once.
    ParallelRows(threads, height, std::max(BlockRows(r), 8), true, [&](int worker, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            if (!any || y < first || y >= last)
                std::memset(out.get() + static_cast<size_t>(y) * w, 0, w);
        const int a = std::max(y0, first), b = std::min(y1, last);
        if (!any || a >= b)
            return;
        WindowExtremeRows(job, x0, x1, a, b, buffers[static_cast<size_t>(worker)],
                          [&](int y, const unsigned char* samples) {
                              unsigned char* o = out.get() + static_cast<size_t>(y) * w;
                              std::memset(o, 0, static_cast<size_t>(x0));
                              std::memcpy(o + x0, samples, static_cast<size_t>(x1 - x0));
                              std::memset(o + x1, 0, w - static_cast<size_t>(x1));
                          });
    });

    // The result replaces the samples only when every row is done (the windows read the old
    // samples); the copy is split over the same threads.
    ParallelChunks(threads, height, 64, [&](int, int y0, int y1) {
        std::memcpy(bytes + static_cast<size_t>(y0) * w, out.get() + static_cast<size_t>(y0) * w,
                    static_cast<size_t>(y1 - y0) * w);
    });
    return true;
}
