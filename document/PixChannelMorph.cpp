#include "document/PixChannelMorph.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <immintrin.h>

#include "document/GProgressListener.h"
#include "document/PixChannelParallel.h"

namespace {

bool g_forceScalar = false;

struct MorphJob {
    const unsigned char* src;
    unsigned char* out; // zero-filled result
    int width;
    int height;
    int r;
    bool grow;
};

// The extreme of each column over rows a..b into col[0..width).
void ColumnExtremesScalar(const MorphJob& j, int a, int b, unsigned char* col)
{
    const size_t w = static_cast<size_t>(j.width);
    std::memcpy(col, j.src + static_cast<size_t>(a) * w, w);
    for (int row = a + 1; row <= b; ++row) {
        const unsigned char* p = j.src + static_cast<size_t>(row) * w;
        if (j.grow) {
            for (size_t c = 0; c < w; ++c)
                col[c] = std::max(col[c], p[c]);
        } else {
            for (size_t c = 0; c < w; ++c)
                col[c] = std::min(col[c], p[c]);
        }
    }
}

// out[i] = extreme of pad[i..i+taps-1] for i in [0, n).
void WindowExtremesScalar(const unsigned char* pad, int n, int taps, bool grow, unsigned char* out)
{
    for (int i = 0; i < n; ++i) {
        unsigned char v = pad[i];
        for (int t = 1; t < taps; ++t)
            v = grow ? std::max(v, pad[i + t]) : std::min(v, pad[i + t]);
        out[i] = v;
    }
}

template <bool Grow>
__attribute__((target("avx2"))) inline __m256i Ext(__m256i a, __m256i b)
{
    return Grow ? _mm256_max_epu8(a, b) : _mm256_min_epu8(a, b);
}

template <bool Grow>
__attribute__((target("avx2"))) void ColumnExtremesAvx2(const MorphJob& j, int a, int b, unsigned char* col)
{
    const size_t w = static_cast<size_t>(j.width);
    size_t c = 0;
    for (; c + 64 <= w; c += 64) {
        const unsigned char* p = j.src + static_cast<size_t>(a) * w + c;
        __m256i e0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i e1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        for (int row = a + 1; row <= b; ++row) {
            p += w;
            e0 = Ext<Grow>(e0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
            e1 = Ext<Grow>(e1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(col + c), e0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(col + c + 32), e1);
    }
    for (; c < w; ++c) {
        unsigned char v = j.src[static_cast<size_t>(a) * w + c];
        for (int row = a + 1; row <= b; ++row) {
            const unsigned char s = j.src[static_cast<size_t>(row) * w + c];
            v = Grow ? std::max(v, s) : std::min(v, s);
        }
        col[c] = v;
    }
}

// The extreme over a window of `taps` entries, built by doubling: after the step for length L the
// buffer holds the extreme of L consecutive entries; the window is then covered by two
// overlapping runs of the largest power-of-two length not above it.
template <bool Grow>
__attribute__((target("avx2"))) void WindowExtremesAvx2(unsigned char* pad, int n, int taps, unsigned char* tmp,
                                                       unsigned char* out)
{
    // tmp[i] = extreme of pad[i..i+len-1]; valid for i + len <= n + taps - 1.
    const int total = n + taps - 1;
    std::memcpy(tmp, pad, static_cast<size_t>(total));
    int len = 1;
    while (len * 2 <= taps) {
        const int valid = total - 2 * len + 1;
        int i = 0;
        for (; i + 32 <= valid; i += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tmp + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tmp + i + len));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(tmp + i), Ext<Grow>(a, b));
        }
        for (; i < valid; ++i)
            tmp[i] = Grow ? std::max(tmp[i], tmp[i + len]) : std::min(tmp[i], tmp[i + len]);
        len *= 2;
    }
    const int second = taps - len;
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tmp + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tmp + i + second));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), Ext<Grow>(a, b));
    }
    for (; i < n; ++i)
        out[i] = Grow ? std::max(tmp[i], tmp[i + second]) : std::min(tmp[i], tmp[i + second]);
}

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

struct MorphBuffers {
    std::unique_ptr<unsigned char[]> pad; // width + 2r: the column extremes with r entries each side
    std::unique_ptr<unsigned char[]> tmp; // same length, scratch of the doubling
};

void MorphRows(const MorphJob& j, int y0, int y1, MorphBuffers& buf, bool avx2)
{
    const int r = j.r;
    const int taps = 2 * r + 1;
    unsigned char* pad = buf.pad.get();
    unsigned char* col = pad + r;
    for (int y = y0; y < y1; ++y) {
        unsigned char* out = j.out + static_cast<size_t>(y) * static_cast<size_t>(j.width);
        int a = y - r;
        int b = y + r;
        int x0 = 0;
        int n = j.width;
        if (j.grow) {
            // Samples outside the channel are ignored: clip the rows, pad the columns with 0,
            // which never wins a maximum.
            a = std::max(a, 0);
            b = std::min(b, j.height - 1);
        } else {
            // An edge row is 0 throughout (the result buffer already is); an inner row is 0 in
            // its edge columns and the minimum of a window wholly inside elsewhere.
            if (a < 0 || b >= j.height || taps > j.width)
                continue;
            x0 = r;
            n = j.width - 2 * r;
        }
        if (avx2) {
            if (j.grow)
                ColumnExtremesAvx2<true>(j, a, b, col);
            else
                ColumnExtremesAvx2<false>(j, a, b, col);
        } else {
            ColumnExtremesScalar(j, a, b, col);
        }
        // The windows of output columns x0..x0+n-1 start at pad[x0 .. x0+n-1] (pad[i] is column i - r).
        if (avx2) {
            if (j.grow)
                WindowExtremesAvx2<true>(pad + x0, n, taps, buf.tmp.get(), out + x0);
            else
                WindowExtremesAvx2<false>(pad + x0, n, taps, buf.tmp.get(), out + x0);
        } else {
            WindowExtremesScalar(pad + x0, n, taps, j.grow, out + x0);
        }
    }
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
    std::memset(out.get(), 0, count);

    const int threads = PixelThreadsFor(static_cast<long long>(count) * (r + 1), 1 << 20);
    const size_t padLen = static_cast<size_t>(width) + 2 * static_cast<size_t>(r);
    std::vector<MorphBuffers> buffers;
    try {
        buffers.resize(static_cast<size_t>(threads));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (auto& b : buffers) {
        b.pad.reset(new (std::nothrow) unsigned char[padLen]);
        b.tmp.reset(new (std::nothrow) unsigned char[padLen]);
        if (!b.pad || !b.tmp)
            return false;
        std::memset(b.pad.get(), 0, padLen);
    }
    const MorphJob job{bytes, out.get(), width, height, r, grow};
    const bool avx2 = HaveAvx2() && !g_forceScalar;

    SetMainProgressPercent(0);
    const int band = std::max(1, height / 20);
    for (int y0 = 0; y0 < height; y0 += band) {
        const int y1 = std::min(height, y0 + band);
        for (int y = y0; y < y1; ++y) {
            const int p = static_cast<int>(static_cast<long long>(y) * 100 / height);
            if (p % 5 == 0)
                SetMainProgressPercent(p);
        }
        ParallelChunks(threads, y1 - y0, 8, [&](int worker, int b, int e) {
            MorphRows(job, y0 + b, y0 + e, buffers[static_cast<size_t>(worker)], avx2);
        });
    }
    SetMainProgressPercent(0);

    if (count > 0)
        std::memcpy(bytes, out.get(), count);
    return true;
}
