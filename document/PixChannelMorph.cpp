#include "document/PixChannelMorph.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <immintrin.h>

#include "document/GProgressListener.h"
#include "document/PixChannelParallel.h"

// The window extreme is separable: first the extreme of each column over the window's rows, then
// the extreme of those over the window's columns. Both are computed without the 200-entry ring:
//  - rows: output rows are taken in blocks of K; the rows every window of the block shares are
//    reduced once, and the rows only some windows see are added through running extremes from
//    either end of the block (so a block costs about 2r + 3K row operations instead of K (2r + 1));
//  - columns: by doubling, log2(2r + 1) passes over the row.
// Maximum and minimum do not depend on the order they are taken in, so the result is exactly
// the window extreme of the definition.

namespace {

bool g_forceScalar = false;

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

template <bool Grow>
inline unsigned char Ext1(unsigned char a, unsigned char b)
{
    return Grow ? std::max(a, b) : std::min(a, b);
}

// dst[i] = ext(a[i], b[i]) for i < n.
template <bool Grow, bool Avx2>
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

template <bool Grow>
__attribute__((target("avx2"))) void ExtRowsAvx2(unsigned char* dst, const unsigned char* a, const unsigned char* b,
                                                 size_t n)
{
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), Grow ? _mm256_max_epu8(x, y) : _mm256_min_epu8(x, y));
    }
    for (; i < n; ++i)
        dst[i] = Ext1<Grow>(a[i], b[i]);
}

template <>
void ExtRows<true, true>(unsigned char* dst, const unsigned char* a, const unsigned char* b, size_t n)
{
    ExtRowsAvx2<true>(dst, a, b, n);
}

template <>
void ExtRows<false, true>(unsigned char* dst, const unsigned char* a, const unsigned char* b, size_t n)
{
    ExtRowsAvx2<false>(dst, a, b, n);
}

// The largest block of output rows whose column extremes are built together.
constexpr int kMaxBlock = 64;

struct MorphJob {
    const unsigned char* src;
    unsigned char* out;
    int width;
    int height;
    int r;
};

// Per-thread work rows.
struct MorphBuffers {
    std::unique_ptr<unsigned char[]> pad;    // width + 2r: a row of column extremes, r entries each side
    std::unique_ptr<unsigned char[]> tmp;    // width + 2r: scratch of the doubling
    std::unique_ptr<unsigned char[]> core;   // width: extreme of the rows a whole block shares
    std::unique_ptr<unsigned char[]> right;  // width: running extreme of the rows below the core
    std::unique_ptr<unsigned char[]> suffix; // block x width: running extremes of the rows above it
};

// The extreme over `taps` consecutive entries of pad for each of n outputs, by doubling: after
// the step for length L, tmp[i] is the extreme of pad[i..i+L-1]; the window is then two
// overlapping runs of the largest power-of-two length not above it.
template <bool Grow, bool Avx2>
void WindowExtremes(const unsigned char* pad, int n, int taps, unsigned char* tmp, unsigned char* out)
{
    const int total = n + taps - 1;
    if (taps == 1) {
        std::memcpy(out, pad, static_cast<size_t>(n));
        return;
    }
    int len = 1;
    const unsigned char* from = pad;
    while (len * 2 <= taps) {
        const int valid = total - 2 * len + 1;
        // Forward in place is safe: entry i reads i and i + len, neither written yet this pass.
        ExtRows<Grow, Avx2>(tmp, from, from + len, static_cast<size_t>(valid));
        from = tmp;
        len *= 2;
    }
    ExtRows<Grow, Avx2>(out, tmp, tmp + (taps - len), static_cast<size_t>(n));
}

// Column extremes of the output rows y0..y1-1 (each window rows y-r..y+r, clipped to the channel
// for a grow; wholly inside for a shrink), each handed to `emit(y, extremes)`.
template <bool Grow, bool Avx2, class Emit>
void ColumnExtremes(const MorphJob& j, int y0, int y1, MorphBuffers& buf, int block, Emit&& emit)
{
    const size_t w = static_cast<size_t>(j.width);
    const int r = j.r;
    auto row = [&](int y) -> const unsigned char* {
        return (y < 0 || y >= j.height) ? nullptr : j.src + static_cast<size_t>(y) * w;
    };
    // ext into dst of row y; rows outside are skipped (they never win a maximum, and a shrink
    // never sees them). Returns false when dst was not yet set and the row was outside.
    auto fold = [&](unsigned char* dst, bool set, int y) {
        const unsigned char* p = row(y);
        if (!p)
            return set;
        if (set)
            ExtRows<Grow, Avx2>(dst, dst, p, w);
        else
            std::memcpy(dst, p, w);
        return true;
    };
    unsigned char* col = buf.pad.get() + r;
    for (int b0 = y0; b0 < y1; b0 += block) {
        const int k = std::min(block, y1 - b0);
        // Rows every window of the block sees: b0+k-1-r .. b0+r.
        bool coreSet = false;
        for (int y = b0 + k - 1 - r; y <= b0 + r; ++y)
            coreSet = fold(buf.core.get(), coreSet, y);
        // suffix[i] = ext of rows b0+i-r .. b0+k-2-r (those above the core seen by row b0+i).
        bool suffixSet[kMaxBlock];
        for (int i = k - 2; i >= 0; --i) {
            unsigned char* s = buf.suffix.get() + static_cast<size_t>(i) * w;
            bool set = false;
            if (i + 1 <= k - 2 && suffixSet[i + 1]) {
                std::memcpy(s, buf.suffix.get() + static_cast<size_t>(i + 1) * w, w);
                set = true;
            }
            suffixSet[i] = fold(s, set, b0 + i - r);
        }
        bool rightSet = false;
        for (int i = 0; i < k; ++i) {
            // Rows below the core seen by row b0+i: b0+r+1 .. b0+r+i.
            if (i > 0)
                rightSet = fold(buf.right.get(), rightSet, b0 + r + i);
            const unsigned char* parts[3] = {coreSet ? buf.core.get() : nullptr,
                                             (i <= k - 2 && suffixSet[i]) ? buf.suffix.get() + static_cast<size_t>(i) * w
                                                                         : nullptr,
                                             rightSet ? buf.right.get() : nullptr};
            bool set = false;
            for (const unsigned char* part : parts) {
                if (!part)
                    continue;
                if (set)
                    ExtRows<Grow, Avx2>(col, col, part, w);
                else
                    std::memcpy(col, part, w);
                set = true;
            }
            if (!set)
                std::memset(col, 0, w); // a grow window with no row inside cannot happen; keep it defined
            emit(b0 + i, col);
        }
    }
}

template <bool Grow, bool Avx2>
void MorphRows(const MorphJob& j, int y0, int y1, MorphBuffers& buf, int block)
{
    const int r = j.r;
    const int taps = 2 * r + 1;
    const size_t w = static_cast<size_t>(j.width);
    if (!Grow) {
        // A shrink window reaching outside gives 0: edge rows entirely, and the r edge columns
        // of every other row.
        const int first = std::max(y0, r);
        const int last = std::min(y1, j.height - r); // exclusive
        for (int y = y0; y < y1; ++y)
            if (y < first || y >= last || taps > j.width)
                std::memset(j.out + static_cast<size_t>(y) * w, 0, w);
        if (first >= last || taps > j.width)
            return;
        ColumnExtremes<false, Avx2>(j, first, last, buf, block, [&](int y, const unsigned char*) {
            unsigned char* out = j.out + static_cast<size_t>(y) * w;
            std::memset(out, 0, static_cast<size_t>(r));
            std::memset(out + w - r, 0, static_cast<size_t>(r));
            // Output column x (r <= x < width - r) takes the window pad[x .. x + 2r].
            WindowExtremes<false, Avx2>(buf.pad.get() + r, j.width - 2 * r, taps, buf.tmp.get(), out + r);
        });
        return;
    }
    // Grow: columns outside are padded with 0, which never wins a maximum.
    ColumnExtremes<true, Avx2>(j, y0, y1, buf, block, [&](int y, const unsigned char*) {
        WindowExtremes<true, Avx2>(buf.pad.get(), j.width, taps, buf.tmp.get(), j.out + static_cast<size_t>(y) * w);
    });
}

} // namespace

void GrowShrinkForceScalarPath(bool scalar)
{
    g_forceScalar = scalar;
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

    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[count == 0 ? 1 : count]);
    if (!out)
        return false;

    // Blocks of output rows share their common rows; small radii gain nothing from it.
    const int block = r < 3 ? 1 : std::min(2 * r + 1, kMaxBlock);
    const int threads = PixelThreadsFor(static_cast<long long>(count) * 8, 1 << 20);
    const size_t w = static_cast<size_t>(width);
    const size_t padLen = w + 2 * static_cast<size_t>(r);
    std::vector<MorphBuffers> buffers;
    try {
        buffers.resize(static_cast<size_t>(threads));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (auto& b : buffers) {
        b.pad.reset(new (std::nothrow) unsigned char[padLen]);
        b.tmp.reset(new (std::nothrow) unsigned char[padLen]);
        b.core.reset(new (std::nothrow) unsigned char[w + 1]);
        b.right.reset(new (std::nothrow) unsigned char[w + 1]);
        b.suffix.reset(new (std::nothrow) unsigned char[w * static_cast<size_t>(block) + 1]);
        if (!b.pad || !b.tmp || !b.core || !b.right || !b.suffix)
            return false;
        std::memset(b.pad.get(), 0, padLen);
    }
    const MorphJob job{bytes, out.get(), width, height, r};
    const bool avx2 = HaveAvx2() && !g_forceScalar;

    // Rows are handed out in whole blocks, so the shared rows of a block are reduced once.
    ParallelRows(threads, height, std::max(block, 8), true, [&](int worker, int y0, int y1) {
        MorphBuffers& buf = buffers[static_cast<size_t>(worker)];
        if (grow)
            avx2 ? MorphRows<true, true>(job, y0, y1, buf, block) : MorphRows<true, false>(job, y0, y1, buf, block);
        else
            avx2 ? MorphRows<false, true>(job, y0, y1, buf, block) : MorphRows<false, false>(job, y0, y1, buf, block);
    });

    // The result replaces the samples only when every row is done (the windows read the old
    // samples); the copy is split over the same threads.
    ParallelChunks(threads, height, 64, [&](int, int y0, int y1) {
        std::memcpy(bytes + static_cast<size_t>(y0) * w, out.get() + static_cast<size_t>(y0) * w,
                    static_cast<size_t>(y1 - y0) * w);
    });
    return true;
}
