#include "effects/MedianEffect.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <immintrin.h>

#include "document/PixChannelMorph.h"
#include "effects/AreaFrame.h"
#include "effects/Avx512Ops.h"
#include "effects/NeighbourKernels.h"
#include "effects/RankNetwork.h"

// The median runs one of two ways, both giving the rank rule's value exactly:
//  - square windows of radius 1 and 2 inside the map: the 3 x 3 kernel (NeighbourKernels.h), or
//    a selection network over the 25 neighbours, byte-wise on 8 or 16 pixels at a time; the
//    pixels whose window is cut by the map's edges take the rank from their own samples;
//  - every other window: running histograms (Perreault and Hebert). Each column keeps the
//    histogram of its samples in the window's rows, moved down one row at a time; the window's
//    histogram is the sum of its columns' and moves right one column at a time. Histograms come
//    in 16 coarse bins of 16 fine ones; the window keeps the coarse sums always and brings a
//    bin's fine counts up to date only when the rank falls into it.

namespace {

using areaframe::Byte;
using areaframe::Maps;

// A channel's value, or the median where it differs from the source by more than the threshold.
std::uint32_t Decide(std::uint32_t source, std::uint32_t median, bool spot, int threshold)
{
    if (!spot)
        return median;
    std::uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        const int s = Byte(source, k), m = Byte(median, k);
        out |= static_cast<std::uint32_t>(std::abs(s - m) > threshold ? m : s) << (8 * k);
    }
    return out;
}

// The median of the cut window from the window's own samples (at most 25 of them here).
std::uint32_t WindowMedian(const Maps& m, int x, int y, int a, int b)
{
    const int xa = std::max(0, x - a), xb = std::min(m.width - 1, x + a);
    const int ya = std::max(0, y - b), yb = std::min(m.height - 1, y + b);
    const int n = (xb - xa + 1) * (yb - ya + 1);
    const int h = n / 2;
    if (h == 0)
        return m.Src(x, y);
    std::uint8_t v[3][25];
    int k = 0;
    for (int yy = ya; yy <= yb; ++yy)
        for (int xx = xa; xx <= xb; ++xx, ++k) {
            const std::uint32_t p = m.Src(xx, yy);
            for (int c = 0; c < 3; ++c)
                v[c][k] = static_cast<std::uint8_t>(Byte(p, c));
        }
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        std::nth_element(v[c], v[c] + h - 1, v[c] + n);
        out |= static_cast<std::uint32_t>(v[c][h - 1]) << (8 * c);
    }
    return out;
}

struct Job {
    Maps m;
    int a;
    int b;
    bool spot;
    int threshold;
    int x0; // the rectangle's columns
    int x1;
};

void ScalarPixel(const Job& j, int x, int y)
{
    const std::size_t i = j.m.Index(x, y);
    const std::uint32_t s = j.m.src[i];
    j.m.PutColour(i, j.m.MaskAt(i) == 0 ? s : Decide(s, WindowMedian(j.m, x, y, j.a, j.b), j.spot, j.threshold));
}

// --- Selection networks -------------------------------------------------------------------------

// The lanes whose byte differs from the median by more than the threshold take the median.
LW_TARGET_AVX512 __m512i Spot512(__m512i s, __m512i med, int threshold)
{
    if (threshold < 0)
        return med;
    if (threshold >= 255)
        return s;
    const __m512i diff = _mm512_or_si512(_mm512_subs_epu8(s, med), _mm512_subs_epu8(med, s));
    const __m512i over = _mm512_subs_epu8(diff, _mm512_set1_epi8(static_cast<char>(threshold)));
    return _mm512_mask_blend_epi8(_mm512_test_epi8_mask(over, over), s, med);
}

LW_TARGET_AVX2 __m256i Spot256(__m256i s, __m256i med, int threshold)
{
    if (threshold < 0)
        return med;
    if (threshold >= 255)
        return s;
    const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(s, med), _mm256_subs_epu8(med, s));
    const __m256i over = _mm256_subs_epu8(diff, _mm256_set1_epi8(static_cast<char>(threshold)));
    const __m256i same = _mm256_cmpeq_epi8(over, _mm256_setzero_si256());
    return _mm256_blendv_epi8(med, s, same);
}

template <int R>
LW_TARGET_AVX512 void NetworkRun512(const Job& j, int x, int y, int count)
{
    constexpr int N = (2 * R + 1) * (2 * R + 1);
    const std::size_t w = static_cast<std::size_t>(j.m.width);
    // A row end short of a whole vector takes the last sixteen columns again: the columns already
    // done get the same bytes once more.
    const int e = x + count;
    for (bool last = false; !last && count >= 16; x += 16) {
        if (x + 16 >= e) {
            x = e - 16;
            last = true;
        }
        __m512i v[N];
        ranknet::LoadWindow<R>(j.m.src, w, x, y, v);
        const std::size_t i = j.m.Index(x, y);
        const __m512i s = _mm512_loadu_si512(j.m.src + i);
        __m512i t = ranknet::Select<N, N / 2 - 1>(v);
        if (j.spot)
            t = Spot512(s, t, j.threshold);
        if (j.m.mask) {
            const __m512i mb = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.m.mask + i)));
            t = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(mb, mb), s, t);
        }
        avx512::StoreColour(j.m.dst + i, t);
    }
}

template <int R>
LW_TARGET_AVX2 void NetworkRun256(const Job& j, int x, int y, int count)
{
    constexpr int N = (2 * R + 1) * (2 * R + 1);
    const std::size_t w = static_cast<std::size_t>(j.m.width);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(areaframe::kAlpha));
    const int e = x + count;
    for (bool last = false; !last && count >= 8; x += 8) {
        if (x + 8 >= e) {
            x = e - 8;
            last = true;
        }
        __m256i v[N];
        ranknet::LoadWindow<R>(j.m.src, w, x, y, v);
        const std::size_t i = j.m.Index(x, y);
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(j.m.src + i));
        __m256i t = ranknet::Select<N, N / 2 - 1>(v);
        if (j.spot)
            t = Spot256(s, t, j.threshold);
        if (j.m.mask) {
            const __m256i mb = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(j.m.mask + i)));
            t = _mm256_blendv_epi8(t, s, _mm256_cmpeq_epi32(mb, _mm256_setzero_si256()));
        }
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(j.m.dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(j.m.dst + i),
                            _mm256_or_si256(_mm256_and_si256(old, alpha), _mm256_andnot_si256(alpha, t)));
    }
}

// The columns x..x+count-1 of row y, every window inside the map; returns the columns done.
template <int R>
int NetworkSpan(PixelPath path, const Job& j, int x, int y, int count)
{
    if constexpr (R == 1) {
        const std::size_t w = static_cast<std::size_t>(j.m.width);
        const std::uint32_t* row = j.m.src + static_cast<std::size_t>(y) * w;
        const nbkernels::Rows3 rows{row - w, row, row + w, j.m.width};
        nbkernels::FourthOfNineRow(rows, x, x + count, j.spot, j.threshold,
                                   {j.m.dst + static_cast<std::size_t>(y) * w,
                                    j.m.mask ? j.m.mask + static_cast<std::size_t>(y) * w : nullptr});
        return count;
    }
    if (path == PixelPath::Avx512) {
        NetworkRun512<R>(j, x, y, count);
        return count >= 16 ? count : 0;
    }
    if (path == PixelPath::Avx2) {
        NetworkRun256<R>(j, x, y, count);
        return count >= 8 ? count : 0;
    }
    return 0;
}

void NetworkRows(const Job& j, int y0, int y1)
{
    const int r = j.a;
    const PixelPath path = ActivePixelPath();
    for (int y = y0; y < y1; ++y) {
        int x = j.x0;
        if (y - r >= 0 && y + r < j.m.height) {
            const int xs = std::max(j.x0, r), xe = std::min(j.x1, j.m.width - r);
            for (; x < xs; ++x)
                ScalarPixel(j, x, y);
            if (xs < xe)
                x += r == 1 ? NetworkSpan<1>(path, j, x, y, xe - xs) : NetworkSpan<2>(path, j, x, y, xe - xs);
        }
        for (; x < j.x1; ++x)
            ScalarPixel(j, x, y);
    }
}

// --- Running histograms -------------------------------------------------------------------------

constexpr int kStripe = 256; // result columns of one pass: their column histograms stay in cache

// The window's histogram of one channel: coarse sums always current; the fine counts of coarse
// bin k describe the window of columns flo[k]..fhi[k] (none while fhi[k] < 0).
struct WindowHistogram {
    std::uint16_t coarse[16];
    std::uint16_t fine[16][16];
    int flo[16];
    int fhi[16];
};

inline void Add16(std::uint16_t* to, const std::uint16_t* from)
{
    for (int k = 0; k < 16; ++k)
        to[k] = static_cast<std::uint16_t>(to[k] + from[k]);
}

inline void Sub16(std::uint16_t* to, const std::uint16_t* from)
{
    for (int k = 0; k < 16; ++k)
        to[k] = static_cast<std::uint16_t>(to[k] - from[k]);
}

// The work memory of one thread, kept from band to band.
class HistogramMedian {
public:
    void Rows(const Job& job, int y0, int y1)
    {
        jp = &job;
        for (int sx0 = job.x0; sx0 < job.x1; sx0 += kStripe)
            Stripe(sx0, std::min(job.x1, sx0 + kStripe), y0, y1);
    }

private:
    void Stripe(int sx0, int sx1, int y0, int y1)
    {
        const Job& j = *jp;
        const int H = j.m.height;
        nx0 = std::max(0, sx0 - j.a);
        const int nx1 = std::min(j.m.width, sx1 + j.a);
        ncol = nx1 - nx0;
        for (int c = 0; c < 3; ++c) {
            colFine[c].assign(static_cast<std::size_t>(ncol) * 256, 0);
            colCoarse[c].assign(static_cast<std::size_t>(ncol) * 16, 0);
        }
        for (int y = std::max(0, y0 - j.b); y <= std::min(H - 1, y0 + j.b); ++y)
            CountRow(y, 1);
        for (int y = y0; y < y1; ++y) {
            if (y > y0) {
                if (y - j.b - 1 >= 0)
                    CountRow(y - j.b - 1, 0xFFFF);
                if (y + j.b < H)
                    CountRow(y + j.b, 1);
            }
            const int rowsIn = std::min(y + j.b, H - 1) - std::max(0, y - j.b) + 1;
            if (ActivePixelPath() == PixelPath::Scalar)
                Row(y, sx0, sx1, rowsIn);
            else
                RowAvx2(y, sx0, sx1, rowsIn);
        }
    }

    // Adds row y to the column histograms (delta 1), or takes it out (delta 0xFFFF, -1 modulo 2^16).
    void CountRow(int y, std::uint16_t delta)
    {
        const Job& j = *jp;
        const std::uint32_t* p = j.m.src + j.m.Index(nx0, y);
        for (int c = 0; c < 3; ++c) {
            std::uint16_t* fine = colFine[c].data();
            std::uint16_t* coarse = colCoarse[c].data();
            for (int col = 0; col < ncol; ++col) {
                const int v = Byte(p[col], c);
                fine[col * 256 + v] = static_cast<std::uint16_t>(fine[col * 256 + v] + delta);
                coarse[col * 16 + (v >> 4)] = static_cast<std::uint16_t>(coarse[col * 16 + (v >> 4)] + delta);
            }
        }
    }

    void Row(int y, int sx0, int sx1, int rowsIn)
    {
        const Job& j = *jp;
        const int W = j.m.width;
        int lo = std::max(0, sx0 - j.a), hi = std::min(W - 1, sx0 + j.a);
        for (int c = 0; c < 3; ++c) {
            WindowHistogram& h = win[c];
            std::memset(h.coarse, 0, sizeof h.coarse);
            for (int col = lo; col <= hi; ++col)
                Add16(h.coarse, Coarse(c, col));
            std::fill(h.fhi, h.fhi + 16, -1);
            std::fill(h.flo, h.flo + 16, 0);
        }
        for (int x = sx0; x < sx1; ++x) {
            if (x > sx0) {
                if (x + j.a < W) {
                    ++hi;
                    for (int c = 0; c < 3; ++c)
                        Add16(win[c].coarse, Coarse(c, hi));
                }
                if (x - j.a - 1 >= 0) {
                    for (int c = 0; c < 3; ++c)
                        Sub16(win[c].coarse, Coarse(c, lo));
                    ++lo;
                }
            }
            const std::size_t i = j.m.Index(x, y);
            const std::uint32_t s = j.m.src[i];
            if (j.m.MaskAt(i) == 0) {
                j.m.PutColour(i, s);
                continue;
            }
            const int rank = rowsIn * (hi - lo + 1) / 2;
            if (rank == 0) {
                j.m.PutColour(i, s);
                continue;
            }
            std::uint32_t median = 0;
            for (int c = 0; c < 3; ++c)
                median |= static_cast<std::uint32_t>(Find(c, rank, lo, hi)) << (8 * c);
            j.m.PutColour(i, Decide(s, median, j.spot, j.threshold));
        }
    }

    // The smallest value whose count with those below reaches `rank` in the window lo..hi.
    int Find(int c, int rank, int lo, int hi)
    {
        WindowHistogram& h = win[c];
        int acc = 0, k = 0;
        for (; k < 15 && acc + h.coarse[k] < rank; ++k)
            acc += h.coarse[k];
        std::uint16_t* f = h.fine[k];
        const int moves = (hi - h.fhi[k]) + (lo - h.flo[k]);
        if (h.fhi[k] < lo || moves > hi - lo + 1) {
            std::memset(f, 0, sizeof h.fine[k]);
            for (int col = lo; col <= hi; ++col)
                Add16(f, Fine(c, col, k));
        } else {
            for (int col = h.fhi[k] + 1; col <= hi; ++col)
                Add16(f, Fine(c, col, k));
            for (int col = h.flo[k]; col < lo; ++col)
                Sub16(f, Fine(c, col, k));
        }
        h.flo[k] = lo;
        h.fhi[k] = hi;
        for (int v = 0; v < 15; ++v) {
            acc += f[v];
            if (acc >= rank)
                return 16 * k + v;
        }
        return 16 * k + 15;
    }

    // Row and Find with the sixteen bins of a coarse histogram or of a fine segment in one
    // register: the coarse sums stay in registers along the row, and a bin is found by prefix
    // sums compared all at once.
    LW_TARGET_AVX2 void RowAvx2(int y, int sx0, int sx1, int rowsIn)
    {
        const Job& j = *jp;
        const int W = j.m.width;
        int lo = std::max(0, sx0 - j.a), hi = std::min(W - 1, sx0 + j.a);
        __m256i coarse[3];
        for (int c = 0; c < 3; ++c) {
            coarse[c] = _mm256_setzero_si256();
            for (int col = lo; col <= hi; ++col)
                coarse[c] = _mm256_add_epi16(coarse[c], Load16(Coarse(c, col)));
            std::fill(win[c].fhi, win[c].fhi + 16, -1);
            std::fill(win[c].flo, win[c].flo + 16, 0);
        }
        for (int x = sx0; x < sx1; ++x) {
            if (x > sx0) {
                if (x + j.a < W) {
                    ++hi;
                    for (int c = 0; c < 3; ++c)
                        coarse[c] = _mm256_add_epi16(coarse[c], Load16(Coarse(c, hi)));
                }
                if (x - j.a - 1 >= 0) {
                    for (int c = 0; c < 3; ++c)
                        coarse[c] = _mm256_sub_epi16(coarse[c], Load16(Coarse(c, lo)));
                    ++lo;
                }
            }
            const std::size_t i = j.m.Index(x, y);
            const std::uint32_t s = j.m.src[i];
            const int rank = rowsIn * (hi - lo + 1) / 2;
            if (j.m.MaskAt(i) == 0 || rank == 0) {
                j.m.PutColour(i, s);
                continue;
            }
            std::uint32_t median = 0;
            for (int c = 0; c < 3; ++c)
                median |= static_cast<std::uint32_t>(FindAvx2(c, coarse[c], rank, lo, hi)) << (8 * c);
            j.m.PutColour(i, Decide(s, median, j.spot, j.threshold));
        }
    }

    LW_TARGET_AVX2 static __m256i Load16(const std::uint16_t* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }

    // The inclusive prefix sums of sixteen counts (each sum below 2^15).
    LW_TARGET_AVX2 static __m256i Prefix16(__m256i v)
    {
        v = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
        v = _mm256_add_epi16(v, _mm256_slli_si256(v, 4));
        v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
        // The low half's total, added to every count of the high half.
        const __m256i low = _mm256_permute2x128_si256(v, v, 0x08);
        return _mm256_add_epi16(v, _mm256_shuffle_epi8(low, _mm256_set1_epi16(0x0F0E)));
    }

    // The first of sixteen prefix sums that reaches `need` (some does), and the sum before it.
    LW_TARGET_AVX2 static int FirstReaching(__m256i prefix, int need, int& before)
    {
        const unsigned bits = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpgt_epi16(prefix, _mm256_set1_epi16(static_cast<short>(need - 1)))));
        const int k = std::min(__builtin_ctz(bits | 0x80000000u) / 2, 15);
        alignas(32) std::uint16_t sums[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums), prefix);
        before = k > 0 ? sums[k - 1] : 0;
        return k;
    }

    LW_TARGET_AVX2 int FindAvx2(int c, __m256i coarse, int rank, int lo, int hi)
    {
        WindowHistogram& h = win[c];
        int acc = 0;
        const int k = FirstReaching(Prefix16(coarse), rank, acc);
        std::uint16_t* segment = h.fine[k];
        __m256i f;
        const int moves = (hi - h.fhi[k]) + (lo - h.flo[k]);
        if (h.fhi[k] < lo || moves > hi - lo + 1) {
            f = _mm256_setzero_si256();
            for (int col = lo; col <= hi; ++col)
                f = _mm256_add_epi16(f, Load16(Fine(c, col, k)));
        } else {
            f = Load16(segment);
            for (int col = h.fhi[k] + 1; col <= hi; ++col)
                f = _mm256_add_epi16(f, Load16(Fine(c, col, k)));
            for (int col = h.flo[k]; col < lo; ++col)
                f = _mm256_sub_epi16(f, Load16(Fine(c, col, k)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(segment), f);
        h.flo[k] = lo;
        h.fhi[k] = hi;
        int below = 0;
        return 16 * k + FirstReaching(Prefix16(f), rank - acc, below);
    }

    const std::uint16_t* Coarse(int c, int col) const
    {
        return colCoarse[c].data() + static_cast<std::size_t>(col - nx0) * 16;
    }
    const std::uint16_t* Fine(int c, int col, int k) const
    {
        return colFine[c].data() + static_cast<std::size_t>(col - nx0) * 256 + static_cast<std::size_t>(k) * 16;
    }

    const Job* jp = nullptr;
    int nx0 = 0;
    int ncol = 0;
    std::vector<std::uint16_t> colFine[3];
    std::vector<std::uint16_t> colCoarse[3];
    WindowHistogram win[3];
};

GRect Columns(const GRect& rect, int width)
{
    return GRect(std::max(rect.left, 0), 0, std::min(rect.right, width), 0);
}

} // namespace

namespace {

struct ExtremeScratch {
    WindowExtremeBuffers buffers;
    std::vector<std::uint32_t> row;
};

// The colour bytes of the extremes, the source's where the mask is 0; alpha stays.
void PutExtremes(const Maps& m, std::size_t at, const unsigned char* bytes, std::vector<std::uint32_t>& row)
{
    std::memcpy(row.data(), bytes, row.size() * 4);
    areaframe::PutColourRow(row.data(), m.src + at, m.dst + at, m.mask ? m.mask + at : nullptr,
                            static_cast<int>(row.size()));
}

} // namespace

bool MedianEffect::ApplyMinMax(bool maximum, int a, int b, const GRect& rect, PixMapARGB32& dst,
                               const PixMapARGB32& src, PixChannel* mask)
{
    a = std::clamp(a, 0, kMaxRadius);
    b = std::clamp(b, 0, kMaxRadius);
    if (a == 1 && b == 1) {
        // Rows beyond the map repeat its edge rows: they change no extreme.
        return ApplyArea(*this, rect, dst, src, mask, {}, [&](const Maps& m, int y0, int y1) {
            const GRect cols = Columns(rect, m.width);
            for (int y = y0; y < y1; ++y) {
                const nbkernels::Rows3 rows{m.src + m.Index(0, std::max(y - 1, 0)), m.src + m.Index(0, y),
                                            m.src + m.Index(0, std::min(y + 1, m.height - 1)), m.width};
                nbkernels::ExtremeRow3x3(maximum, rows, cols.left, cols.right,
                                         {m.dst + m.Index(0, y), m.mask ? m.mask + m.Index(0, y) : nullptr});
            }
        });
    }
    std::atomic<bool> failed{false};
    areaframe::Options opt;
    opt.minBandRows = std::max(16, 2 * b + 1);
    const bool ran = ApplyAreaWith<ExtremeScratch>(
        *this, rect, dst, src, mask, opt, [&](const Maps& m, ExtremeScratch& scratch, int y0, int y1) {
            const GRect cols = Columns(rect, m.width);
            const WindowExtremeJob job{reinterpret_cast<const unsigned char*>(m.src),
                                       static_cast<std::size_t>(m.width) * 4, m.width, m.height, 4, a, b, maximum};
            try {
                scratch.row.resize(static_cast<std::size_t>(cols.right - cols.left));
            } catch (const std::bad_alloc&) {
                failed = true;
                return;
            }
            const bool done = WindowExtremeRows(job, cols.left, cols.right, y0, y1, scratch.buffers,
                                                [&](int y, const unsigned char* bytes) {
                                                    PutExtremes(m, m.Index(cols.left, y), bytes, scratch.row);
                                                });
            if (!done)
                failed = true;
        });
    return ran && !failed;
}

bool MedianEffect::ApplyMedian(bool spot, int a, int b, int threshold, const GRect& rect, PixMapARGB32& dst,
                               const PixMapARGB32& src, PixChannel* mask)
{
    a = std::clamp(a, 0, kMaxRadius);
    b = std::clamp(b, 0, kMaxRadius);
    std::atomic<bool> failed{false};
    areaframe::Options opt;
    opt.minBandRows = std::max(16, 4 * b);
    const bool network = a == b && (a == 1 || a == 2);
    const bool ran = ApplyAreaWith<HistogramMedian>(
        *this, rect, dst, src, mask, opt, [&](const Maps& m, HistogramMedian& histograms, int y0, int y1) {
            const GRect cols = Columns(rect, m.width);
            const Job job{m, a, b, spot, threshold, cols.left, cols.right};
            try {
                if (network)
                    NetworkRows(job, y0, y1);
                else
                    histograms.Rows(job, y0, y1);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        });
    return ran && !failed;
}
