#include "app/PictureView.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "app/Config.h"
#include "document/Blend.h"
#include "document/DVDLayoutPicture.h"
#include "document/Layer.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "effects/FxNegative.h"
#include "effects/ViewEffect.h"
#include "libs/GCL/GExceptions.h"
#include "kit/DisplayGamma.h"
#include "kit/GCanvas.h"

namespace LW {

namespace {

constexpr std::uint32_t kCheckerLight = 0xFFFFFF;
constexpr std::uint32_t kCheckerDark = 0xD0D0D0;

inline std::uint32_t* Row(PixMapARGB32& map, int y) { return map.GetBits() + static_cast<std::size_t>(y) * map.GetWidth(); }
inline const std::uint32_t* Row(const PixMapARGB32& map, int y)
{
    return map.GetBits() + static_cast<std::size_t>(y) * map.GetWidth();
}

// BlendPixelRGB, with normal mode (the common case) inline: k is BlendWeightOfTransparency of the
// layer's transparency, and an opaque pixel without transparency is the source colour itself.
inline std::uint32_t Blend(std::uint32_t under, std::uint32_t over, std::uint8_t mode, int transparency, int k)
{
    if (mode != BlendNormal)
        return BlendPixelRGB(under, over, mode, transparency);
    if (k == 255 && (over >> 24) == 255)
        return over & 0xFFFFFF;
    return BlendWeighted(under, over, over & 0xFFFFFF, k);
}

#ifdef __SSE2__
// Blend in normal mode of four pixels at once, for a layer weight 0 <= k: the integer steps of
// BlendWeighted, each channel written as (wU * u + (256 - wU) * r) >> 8, which stays below 2^16
// and so fits a 16-bit lane. Where keep is all ones the screen pixel stays as it is.
inline __m128i BlendNormal4(__m128i under, __m128i over, __m128i keep, __m128i k32)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i a = _mm_srli_epi32(over, 24);
    a = _mm_add_epi32(a, _mm_srli_epi32(a, 7)); // alpha 128 and above count one more
    // k * a <= 255 * 256 fits the low 16 bits of each lane; the high halves multiply zeros.
    const __m128i wU = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(_mm_mullo_epi16(a, k32), 8));
    const __m128i w2 = _mm_or_si128(wU, _mm_slli_epi32(wU, 16));
    const __m128i c256 = _mm_set1_epi16(256);
    const auto mix = [&](__m128i u, __m128i r, __m128i w) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(u, w), _mm_mullo_epi16(r, _mm_sub_epi16(c256, w))), 8);
    };
    const __m128i lo = mix(_mm_unpacklo_epi8(under, zero), _mm_unpacklo_epi8(over, zero), _mm_unpacklo_epi32(w2, w2));
    const __m128i hi = mix(_mm_unpackhi_epi8(under, zero), _mm_unpackhi_epi8(over, zero), _mm_unpackhi_epi32(w2, w2));
    const __m128i blended = _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00FFFFFF));
    return _mm_or_si128(_mm_and_si128(keep, under), _mm_andnot_si128(keep, blended));
}

// All ones in the lanes whose pixel has alpha 0.
inline __m128i AlphaZero4(__m128i v)
{
    return _mm_cmpeq_epi32(_mm_srli_epi32(v, 24), _mm_setzero_si128());
}
#endif

// Truncation toward zero of a double that fits in 64 bits.
inline std::int64_t Trunc64(double v) { return static_cast<std::int64_t>(v); }

bool PictureDrawable(const Picture* picture) { return picture && picture->GetLayerCount() > 0; }

// Copies `width` x `height` pixels from the top-left of the tile to `at` in the target, clipped to
// the target. A render writes each target pixel once and reads none back, so the rows go out with
// streaming stores: the target's lines are not read in first, and the tile and the source rows
// keep the cache. The stores are fenced before returning, so whoever learns that this block is
// done also sees its pixels.
void StreamTileToTarget(PixMapARGB32& target, const PixMapARGB32& tile, int width, int height, const GPoint& at)
{
    const int x0 = std::max(at.x, 0), y0 = std::max(at.y, 0);
    const int x1 = std::min({at.x + width, target.GetWidth(), at.x + tile.GetWidth()});
    const int y1 = std::min({at.y + height, target.GetHeight(), at.y + tile.GetHeight()});
    if (x1 <= x0 || y1 <= y0)
        return;
    const int n = x1 - x0;
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* to = Row(target, y) + x0;
        const std::uint32_t* from = Row(tile, y - at.y) + (x0 - at.x);
        int i = 0;
#ifdef __SSE2__
        for (; i < n && (reinterpret_cast<std::uintptr_t>(to + i) & 15) != 0; ++i)
            to[i] = from[i];
        for (; i + 4 <= n; i += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
#endif
        for (; i < n; ++i)
            to[i] = from[i];
    }
#ifdef __SSE2__
    _mm_sfence();
#endif
}

} // namespace

// ---- BlockRenderer ----

void BlockRenderer::FillChecker(const LW::RenderBlock& b, int shift)
{
    PixMapARGB32& tile = *b.tile;
    const int bit = 1 << shift;
    const int left = b.pictureArea.left;
    const int n = b.pictureArea.right - left;
    const auto colour = [&](int yy, int j) { return ((yy ^ (b.x + j + b.hpos)) & bit) ? kCheckerLight : kCheckerDark; };
    // Each row is one of two patterns, by the row's bit: both are made once and copied.
    constexpr int kPatternWidth = 256;
    if (n > kPatternWidth) {
        for (int i = b.pictureArea.top; i < b.pictureArea.bottom; ++i)
            for (int j = left; j < b.pictureArea.right; ++j)
                Row(tile, i)[j] = colour(b.y + i + b.vpos, j);
        return;
    }
    std::uint32_t patterns[2][kPatternWidth];
    for (int j = 0; j < n; ++j) {
        patterns[0][j] = colour(0, left + j);
        patterns[1][j] = colour(bit, left + j);
    }
    for (int i = b.pictureArea.top; i < b.pictureArea.bottom; ++i)
        std::memcpy(Row(tile, i) + left, patterns[((b.y + i + b.vpos) & bit) ? 1 : 0], static_cast<std::size_t>(n) * 4);
}

void BlockRenderer::DrawLayers(const LW::RenderBlock& b, int shift)
{
    FillChecker(b, shift);
    if (b.layerIndex != -1) {
        if (const Layer* layer = b.picture->GetLayer(b.layerIndex))
            DrawLayer(b, *layer);
        return;
    }
    for (int i = 0; i < b.picture->GetLayerCount(); ++i) {
        const Layer* layer = b.picture->GetLayer(i);
        if (layer && layer->IsVisible())
            DrawLayer(b, *layer);
    }
}

namespace {

void DrawMagnified(const LW::RenderBlock& b, const PixMapARGB32& pix, const GRect& lr, std::uint8_t mode, int transp)
{
    const int k = BlendWeightOfTransparency(transp);
    PixMapARGB32& tile = *b.tile;
    const int w = pix.GetWidth();
    const int h = pix.GetHeight();
    const GRect& pa = b.pictureArea;
    // Layer column of every screen column of the picture area (-1 outside the layer).
    int cols[256];
    const int n = pa.right - pa.left;
    int first = n;
    int last = -1;
    for (int c = 0; c < n; ++c) {
        const std::int64_t lx = ((b.x16 + c * b.step) >> 16) - lr.left;
        cols[c] = (lx >= 0 && lx < w) ? static_cast<int>(lx) : -1;
        if (cols[c] >= 0) {
            first = std::min(first, c);
            last = c;
        }
    }
    if (last < 0)
        return;
#ifdef __SSE2__
    // Normal mode four screen pixels at a time; at zoom 1 the layer columns follow each other.
    const bool wide = mode == BlendNormal && k >= 0;
    const bool contiguous = cols[last] - cols[first] == last - first;
    const __m128i k32 = _mm_set1_epi32(k);
#endif
    for (int r = 0; r < pa.bottom - pa.top; ++r) {
        const std::int64_t ly = ((b.y16 + r * b.step) >> 16) - lr.top;
        if (ly < 0 || ly >= h)
            continue;
        const std::uint32_t* src = Row(pix, static_cast<int>(ly));
        std::uint32_t* dst = Row(tile, pa.top + r) + pa.left;
        int c = first;
#ifdef __SSE2__
        if (wide) {
            for (; c + 4 <= last + 1; c += 4) {
                const __m128i s = contiguous ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + cols[c]))
                                             : _mm_set_epi32(static_cast<int>(src[cols[c + 3]]), static_cast<int>(src[cols[c + 2]]),
                                                             static_cast<int>(src[cols[c + 1]]), static_cast<int>(src[cols[c]]));
                __m128i* d = reinterpret_cast<__m128i*>(dst + c);
                _mm_storeu_si128(d, BlendNormal4(_mm_loadu_si128(d), s, AlphaZero4(s), k32));
            }
        }
#endif
        for (; c <= last; ++c) {
            const std::uint32_t s = src[cols[c]];
            if (s >> 24)
                dst[c] = Blend(dst[c], s, mode, transp, k);
        }
    }
}

// The weights of a reduced span: first (65536 - frac(start)) / 256, inner 256, last
// frac(start + step) / 256, over the source indices lo..hi (already clamped).
struct Span {
    int lo = 0;
    int count = 0; // 0: the screen pixel stays unchanged
    unsigned weights[6] = {};
    unsigned sum = 0;
    double inverse = 0; // 1 / sum
    // Two or four pixels of full weight (every span of a halving or a quartering).
    bool uniform = false;
};

inline Span MakeSpan(std::int64_t s, std::int64_t step, int size)
{
    Span span;
    std::int64_t i0 = s >> 16;
    std::int64_t i1 = (s + step) >> 16;
    if (i0 < 0)
        i0 = 0;
    if (i1 >= size)
        i1 = size - 1;
    if (i1 - i0 > 5)
        i1 = i0 + 5;
    if (i1 <= i0)
        return span;
    span.lo = static_cast<int>(i0);
    span.count = static_cast<int>(i1 - i0) + 1;
    for (int k = 0; k < span.count; ++k)
        span.weights[k] = 256;
    span.weights[0] = static_cast<unsigned>((65536 - (s & 0xFFFF)) >> 8);
    span.weights[span.count - 1] = static_cast<unsigned>(((s + step) & 0xFFFF) >> 8);
    for (int k = 0; k < span.count; ++k)
        span.sum += span.weights[k];
    if (span.sum)
        span.inverse = 1.0 / span.sum;
    // A span ending on a pixel boundary gives its last pixel no weight: it need not be read.
    if (span.weights[span.count - 1] == 0)
        --span.count;
    span.uniform = (span.count == 2 || span.count == 4) && span.sum == 256u * static_cast<unsigned>(span.count);
    return span;
}

// Source columns a tile's spans may cover together and still be summed row-wise in one pass: a
// full tile of six-pixel spans (reductions down to one sixth), plus the last span's end.
constexpr int kRowSumPixels = 256 * 6 + 6;

// One reduced screen pixel from per-channel sums weighted by both spans, blended over dst. Each
// channel is floor(sum / (column sum * row sum)), taken through the spans' reciprocals: with the
// half added, the exact quotient lies at least 0.5 / divisor from an integer, while the rounding
// of the products stays below 2^-18 / divisor (sums below 2^32), so the floor is exact.
inline void PutReduced(std::uint32_t& dst, unsigned sb, unsigned sg, unsigned sr, unsigned sa, double inverse,
                       std::uint8_t mode, int transp, int k)
{
    if (sa == 0)
        return;
    auto mean = [inverse](unsigned sum) { return static_cast<std::uint32_t>((sum + 0.5) * inverse); };
    const std::uint32_t p = mean(sa) << 24 | mean(sr) << 16 | mean(sg) << 8 | mean(sb);
    dst = Blend(dst, p, mode, transp, k);
}

// sums[i] = sum over j of rows[j][i] * weights[j], for i < count. The rows are read side by side,
// which keeps several memory streams in flight; every weight is at most 256, so each product fits
// 16 bits.
inline void SumWeightedRows(std::uint32_t* sums, const std::uint8_t* const* rows, const unsigned* weights, int n,
                            std::size_t count)
{
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    __m128i w[6];
    for (int j = 0; j < n; ++j)
        w[j] = _mm_set1_epi16(static_cast<short>(weights[j]));
    for (; i + 16 <= count; i += 16) {
        __m128i acc[4] = {zero, zero, zero, zero};
        for (int j = 0; j < n; ++j) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + i));
            const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w[j]);
            const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w[j]);
            acc[0] = _mm_add_epi32(acc[0], _mm_unpacklo_epi16(lo, zero));
            acc[1] = _mm_add_epi32(acc[1], _mm_unpackhi_epi16(lo, zero));
            acc[2] = _mm_add_epi32(acc[2], _mm_unpacklo_epi16(hi, zero));
            acc[3] = _mm_add_epi32(acc[3], _mm_unpackhi_epi16(hi, zero));
        }
        for (int q = 0; q < 4; ++q)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 4 * q), acc[q]);
    }
#endif
    for (; i < count; ++i) {
        std::uint32_t sum = 0;
        for (int j = 0; j < n; ++j)
            sum += rows[j][i] * weights[j];
        sums[i] = sum;
    }
}

// Each screen row: the span's source rows are first summed, weighted, channel by channel over the
// columns the tile reads; each screen pixel then weighs the few sums under its column span. The
// integer sums are the same as weighing pixel by pixel.
void DrawReducedByRows(const LW::RenderBlock& b, const PixMapARGB32& pix, const Span* cols, int first, int end,
                       std::int64_t sy0, std::uint8_t mode, int transp)
{
    static_assert(std::endian::native == std::endian::little, "channel bytes are read in memory order");
    const int k = BlendWeightOfTransparency(transp);
    const GRect& pa = b.pictureArea;
    const int n = pa.right - pa.left;
    const std::size_t bytes = static_cast<std::size_t>(end - first) * 4;
    std::uint32_t sums[kRowSumPixels * 4];
    for (int r = 0; r < pa.bottom - pa.top; ++r) {
        const Span rs = MakeSpan(sy0 + r * b.step, b.step, pix.GetHeight());
        if (!rs.count)
            continue;
        const std::uint8_t* rows[6];
        for (int j = 0; j < rs.count; ++j)
            rows[j] = reinterpret_cast<const std::uint8_t*>(Row(pix, rs.lo + j) + first);
        SumWeightedRows(sums, rows, rs.weights, rs.count, bytes);
        std::uint32_t* dst = Row(*b.tile, pa.top + r) + pa.left;
        for (int c = 0; c < n; ++c) {
            const Span& cs = cols[c];
            if (!cs.count)
                continue;
            const std::uint32_t* s = sums + static_cast<std::size_t>(cs.lo - first) * 4;
            unsigned sb = 0, sg = 0, sr = 0, sa = 0;
            for (int m = 0; m < cs.count; ++m, s += 4) {
                const unsigned wt = cs.weights[m];
                sb += s[0] * wt;
                sg += s[1] * wt;
                sr += s[2] * wt;
                sa += s[3] * wt;
            }
            PutReduced(dst[c], sb, sg, sr, sa, cs.inverse * rs.inverse, mode, transp, k);
        }
    }
}

#ifdef __SSE2__
// The halving of count screen pixels in normal mode, whose spans are the source pixel pairs
// following each other from row0 and row1 on (two rows of 2 * count pixels), four at a time: the
// 2 x 2 means blended over the screen pixels. The means are the block means' own: floor(sum / 4)
// per channel; a block whose alphas are all 0 leaves its screen pixel as it is. Answers the number
// of screen pixels drawn (count rounded down to four).
int DrawHalvedPairs(std::uint32_t* dst, const std::uint32_t* row0, const std::uint32_t* row1, int count, int k)
{
    const __m128i k32 = _mm_set1_epi32(k);
    const __m128i zero = _mm_setzero_si128();
    int c = 0;
    for (; c + 4 <= count; c += 4) {
        // Eight source pixels of each row; 16-bit lanes hold a channel's sums (at most 4 x 255).
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + 2 * c));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + 2 * c + 4));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + 2 * c));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + 2 * c + 4));
        const __m128i v01 = _mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero)); // pixels 0, 1
        const __m128i v23 = _mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero)); // pixels 2, 3
        const __m128i v45 = _mm_add_epi16(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero));
        const __m128i v67 = _mm_add_epi16(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));
        const __m128i s01 = _mm_add_epi16(_mm_unpacklo_epi64(v01, v23), _mm_unpackhi_epi64(v01, v23)); // means 0, 1
        const __m128i s23 = _mm_add_epi16(_mm_unpacklo_epi64(v45, v67), _mm_unpackhi_epi64(v45, v67)); // means 2, 3
        const __m128i means = _mm_packus_epi16(_mm_srli_epi16(s01, 2), _mm_srli_epi16(s23, 2));
        // The sums saturated to bytes: an alpha byte 0 there is a block of alpha sum 0.
        const __m128i keep = AlphaZero4(_mm_packus_epi16(s01, s23));
        __m128i* d = reinterpret_cast<__m128i*>(dst + c);
        _mm_storeu_si128(d, BlendNormal4(_mm_loadu_si128(d), means, keep, k32));
    }
    return c;
}

// (u * w + (256 - w) * r) >> 8 in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i MixPictureView(__m256i u, __m256i r, __m256i w)
{
    const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(u, w), _mm256_mullo_epi16(r, rest)), 8);
}

// BlendNormal4 on eight pixels.
__attribute__((target("avx2"))) inline __m256i BlendNormal8(__m256i under, __m256i over, __m256i keep, __m256i k32)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i a = _mm256_srli_epi32(over, 24);
    a = _mm256_add_epi32(a, _mm256_srli_epi32(a, 7));
    const __m256i wU = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(_mm256_mullo_epi16(a, k32), 8));
    const __m256i w2 = _mm256_or_si256(wU, _mm256_slli_epi32(wU, 16));
    // The unpacks work within each 128-bit half, alike for the pixels and their weights.
    const __m256i lo = MixPictureView(_mm256_unpacklo_epi8(under, zero), _mm256_unpacklo_epi8(over, zero),
                                      _mm256_unpacklo_epi32(w2, w2));
    const __m256i hi = MixPictureView(_mm256_unpackhi_epi8(under, zero), _mm256_unpackhi_epi8(over, zero),
                                      _mm256_unpackhi_epi32(w2, w2));
    const __m256i blended = _mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0x00FFFFFF));
    return _mm256_or_si256(_mm256_and_si256(keep, under), _mm256_andnot_si256(keep, blended));
}

// The even words of a and b (four each), in the order a0 a2 a4 a6 b0 b2 b4 b6.
__attribute__((target("avx2"))) inline __m256i EvenWordsPictureView(__m256i a, __m256i b)
{
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    return _mm256_permutevar8x32_epi32(_mm256_blend_epi32(a, _mm256_slli_epi64(b, 32), 0xAA), order);
}

// DrawHalvedPairs eight screen pixels at a time. Each pixel's blue and red bytes (and its green
// and alpha bytes) are two 16-bit lanes; the two rows are added lane by lane, then each pixel's
// word is added to its right neighbour's, so the even words hold the 2 x 2 sums. A block whose
// mean is opaque in a layer of full opacity is its own blend. The source rows the next screen row
// reads (`ahead` pixels on, 0 when there are none) are asked for meanwhile: each row's part is
// short, too short for the processor to see it coming. Answers the number of screen pixels drawn
// (count rounded down to eight).
__attribute__((target("avx2"))) int DrawHalvedPairsAvx2(std::uint32_t* dst, const std::uint32_t* row0,
                                                        const std::uint32_t* row1, int count, int k,
                                                        std::size_t ahead)
{
    const __m256i k32 = _mm256_set1_epi32(k);
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i zero = _mm256_setzero_si256();
    int c = 0;
    for (; c + 8 <= count; c += 8) {
        if (ahead) {
            _mm_prefetch(reinterpret_cast<const char*>(row0 + 2 * c + ahead), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(row1 + 2 * c + ahead), _MM_HINT_T0);
        }
        __m256i sums[2][2]; // [half][blue and red, green and alpha]
        for (int h = 0; h < 2; ++h) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + 2 * c + 8 * h));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + 2 * c + 8 * h));
            const __m256i even = _mm256_add_epi16(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
            const __m256i odd = _mm256_add_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
            sums[h][0] = _mm256_add_epi16(even, _mm256_srli_epi64(even, 32));
            sums[h][1] = _mm256_add_epi16(odd, _mm256_srli_epi64(odd, 32));
        }
        const __m256i br = EvenWordsPictureView(sums[0][0], sums[1][0]);
        const __m256i ga = EvenWordsPictureView(sums[0][1], sums[1][1]);
        const __m256i means = _mm256_or_si256(_mm256_srli_epi16(br, 2), _mm256_slli_epi16(_mm256_srli_epi16(ga, 2), 8));
        __m256i* d = reinterpret_cast<__m256i*>(dst + c);
        if (k == 255 && _mm256_testc_si256(means, _mm256_andnot_si256(rgb, ones))) {
            _mm256_storeu_si256(d, _mm256_and_si256(means, rgb));
            continue;
        }
        const __m256i keep = _mm256_cmpeq_epi32(_mm256_srli_epi32(ga, 16), zero); // alpha sum 0
        if (_mm256_testc_si256(keep, ones))
            continue;
        _mm256_storeu_si256(d, BlendNormal8(_mm256_loadu_si256(d), means, keep, k32));
    }
    return c;
}

bool HaveAvx2PictureView()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

// The quartering of a run of screen pixels from the start of a row, as the halving above: while
// the spans are four adjacent source pixels each and the 4 x 4 means come out opaque.
int DrawQuarteredOpaqueRun(std::uint32_t* dst, const std::uint32_t* const* rows, const Span* cols, int n)
{
    const __m128i zero = _mm_setzero_si128();
    int c = 0;
    for (; c < n; ++c) {
        const int lo = cols[c].lo;
        if (!cols[c].uniform || cols[c].count != 4 || (c > 0 && lo != cols[c - 1].lo + 4))
            break;
        // 16-bit lanes hold a channel's sums (at most 16 x 255).
        __m128i sum = zero;
        for (int j = 0; j < 4; ++j) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + lo));
            sum = _mm_add_epi16(sum, _mm_add_epi16(_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)));
        }
        sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
        const std::uint32_t mean =
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srli_epi16(sum, 4), zero)));
        if (mean >> 24 != 255)
            break;
        dst[c] = mean & 0xFFFFFF;
    }
    return c;
}
#endif

// Halvings and quarterings (block means) and strong reductions, whose spans lie far apart: each
// screen pixel sums its own source pixels.
void DrawReducedByPixels(const LW::RenderBlock& b, const PixMapARGB32& pix, const Span* cols, std::int64_t sy0,
                         std::uint8_t mode, int transp)
{
    const int k = BlendWeightOfTransparency(transp);
    const GRect& pa = b.pictureArea;
    const int n = pa.right - pa.left;
    // The screen columns pairFirst .. pairEnd - 1 whose spans are source pixel pairs following each
    // other (in a halving, every column inside the layer but its last): the same for every row.
    int pairFirst = 0;
    int pairEnd = 0;
#ifdef __SSE2__
    if (mode == BlendNormal && k >= 0) {
        const auto pair = [&](int c) { return cols[c].uniform && cols[c].count == 2; };
        while (pairFirst < n && !pair(pairFirst))
            ++pairFirst;
        pairEnd = pairFirst;
        while (pairEnd < n && pair(pairEnd) && cols[pairEnd].lo == cols[pairFirst].lo + 2 * (pairEnd - pairFirst))
            ++pairEnd;
    }
#endif
    for (int r = 0; r < pa.bottom - pa.top; ++r) {
        const Span rs = MakeSpan(sy0 + r * b.step, b.step, pix.GetHeight());
        if (!rs.count)
            continue;
        std::uint32_t* dst = Row(*b.tile, pa.top + r) + pa.left;
        // The screen pixel c from its own source pixels.
        const auto drawPixel = [&](int c) {
            const Span& cs = cols[c];
            if (!cs.count)
                return;
            if (rs.uniform && cs.uniform && rs.count == cs.count) {
                // The mean of a 2 x 2 or 4 x 4 block, two channels a word (sums stay below 2^16).
                constexpr std::uint32_t m = 0x00FF00FF;
                std::uint32_t br = 0, ga = 0;
                for (int j = 0; j < rs.count; ++j) {
                    const std::uint32_t* src = Row(pix, rs.lo + j) + cs.lo;
                    for (int i = 0; i < cs.count; ++i) {
                        br += src[i] & m;
                        ga += (src[i] >> 8) & m;
                    }
                }
                if ((ga >> 16) == 0)
                    return;
                const int shift = cs.count == 2 ? 2 : 4;
                dst[c] = Blend(dst[c], ((br >> shift) & m) | ((ga >> shift) & m) << 8, mode, transp, k);
                return;
            }
            unsigned sb = 0, sg = 0, sr = 0, sa = 0;
            for (int j = 0; j < rs.count; ++j) {
                const std::uint32_t* src = Row(pix, rs.lo + j) + cs.lo;
                unsigned rb = 0, rg = 0, rr = 0, ra = 0;
                for (int m = 0; m < cs.count; ++m) {
                    const std::uint32_t p = src[m];
                    const unsigned wt = cs.weights[m];
                    rb += (p & 0xFF) * wt;
                    rg += ((p >> 8) & 0xFF) * wt;
                    rr += ((p >> 16) & 0xFF) * wt;
                    ra += (p >> 24) * wt;
                }
                const unsigned wr = rs.weights[j];
                sb += rb * wr;
                sg += rg * wr;
                sr += rr * wr;
                sa += ra * wr;
            }
            PutReduced(dst[c], sb, sg, sr, sa, cs.inverse * rs.inverse, mode, transp, k);
        };
        int c = 0;
#ifdef __SSE2__
        if (rs.uniform && rs.count == 2 && pairEnd > pairFirst) {
            for (; c < pairFirst; ++c)
                drawPixel(c);
            const std::uint32_t* row0 = Row(pix, rs.lo) + cols[pairFirst].lo;
            const std::uint32_t* row1 = Row(pix, rs.lo + 1) + cols[pairFirst].lo;
            const int count = pairEnd - pairFirst;
            // The next screen row reads the two source rows after these.
            const std::size_t ahead = rs.lo + 3 < pix.GetHeight() ? 2 * static_cast<std::size_t>(pix.GetWidth()) : 0;
            int done = HaveAvx2PictureView() ? DrawHalvedPairsAvx2(dst + c, row0, row1, count, k, ahead) : 0;
            done += DrawHalvedPairs(dst + c + done, row0 + 2 * done, row1 + 2 * done, count - done, k);
            c += done;
        }
        if (rs.uniform && rs.count == 4 && mode == BlendNormal && k == 255) {
            const std::uint32_t* rows[4] = {Row(pix, rs.lo), Row(pix, rs.lo + 1), Row(pix, rs.lo + 2), Row(pix, rs.lo + 3)};
            c = DrawQuarteredOpaqueRun(dst, rows, cols, n);
        }
#endif
        for (; c < n; ++c)
            drawPixel(c);
    }
}

void DrawReduced(const LW::RenderBlock& b, const PixMapARGB32& pix, const GRect& lr, std::uint8_t mode, int transp)
{
    const int n = b.pictureArea.right - b.pictureArea.left;
    Span cols[256];
    const std::int64_t sx0 = b.x16 - (static_cast<std::int64_t>(lr.left) << 16);
    const std::int64_t sy0 = b.y16 - (static_cast<std::int64_t>(lr.top) << 16);
    int first = pix.GetWidth();
    int end = 0;
    for (int c = 0; c < n; ++c) {
        cols[c] = MakeSpan(sx0 + c * b.step, b.step, pix.GetWidth());
        if (cols[c].count) {
            first = std::min(first, cols[c].lo);
            end = std::max(end, cols[c].lo + cols[c].count);
        }
    }
    if (end <= first)
        return;
    const bool blockMeans = (b.step == 2 << 16 || b.step == 4 << 16) && !(sx0 & 0xFFFF) && !(sy0 & 0xFFFF);
    if (!blockMeans && end - first <= kRowSumPixels)
        DrawReducedByRows(b, pix, cols, first, end, sy0, mode, transp);
    else
        DrawReducedByPixels(b, pix, cols, sy0, mode, transp);
}

} // namespace

void BlockRenderer::DrawLayer(const LW::RenderBlock& b, const Layer& layer)
{
    const GRect lr = layer.GetRect();
    if (GRect::Intersect(lr, b.source).IsEmpty())
        return;
    const PixMapARGB32* pix = layer.GetPixMap();
    if (!pix || pix->GetWidth() <= 0 || pix->GetHeight() <= 0)
        return;
    const std::uint8_t mode = layer.GetMixOp();
    const int transp = layer.GetMixTransp();
    if (b.step <= 65536)
        DrawMagnified(b, *pix, lr, mode, transp);
    else
        DrawReduced(b, *pix, lr, mode, transp);
}

GRect BlockRenderer::PictureRectToBlock(const LW::RenderBlock& b, const GRect& r)
{
    auto cx = [&](int v) { return static_cast<int>((static_cast<std::int64_t>(v) * 65536 - b.hpos16) / b.step) - b.x; };
    auto cy = [&](int v) { return static_cast<int>((static_cast<std::int64_t>(v) * 65536 - b.vpos16) / b.step) - b.y; };
    return GRect(cx(r.left), cy(r.top), cx(r.right), cy(r.bottom));
}

void BlockRenderer::DrawSelectionOutline(const LW::RenderBlock& b, int phase)
{
    const Picture& picture = *b.picture;
    if (picture.GetActiveObject() || !picture.HasSelection())
        return;
    const Selection* sel = picture.GetSelection();
    const int mw = sel->GetWidth();
    const int mh = sel->GetHeight();
    const unsigned char* mask = sel->GetBits();
    auto selected = [&](std::int64_t row, std::int64_t col) {
        return row >= 0 && col >= 0 && row < mh && col < mw && mask[row * mw + col] != 0;
    };
    PixMapARGB32& tile = *b.tile;
    const GRect& pa = b.pictureArea;
    const std::int64_t x16 = std::max<std::int64_t>(b.x16, 0);
    const std::int64_t y16 = std::max<std::int64_t>(b.y16, 0);
    const int base = b.x + b.y - phase;
    for (int r = 0; r < pa.bottom - pa.top; ++r) {
        const int i = pa.top + r;
        const std::int64_t sy = y16 + r * b.step;
        const std::int64_t mrow = sy >> 16;
        const std::int64_t prevRow = (sy - b.step) >> 16;
        const std::int64_t nextRow = (sy + b.step) >> 16;
        std::uint32_t* row = Row(tile, i);
        bool inside = false;
        for (int c = 0; c < pa.right - pa.left; ++c) {
            const int j = pa.left + c;
            const std::int64_t sx = x16 + c * b.step;
            const std::int64_t mcol = sx >> 16;
            bool paint = false;
            if (!inside && selected(mrow, mcol)) {
                inside = true;
                const std::int64_t prevCol = (sx - b.step) >> 16;
                paint = !selected(mrow, prevCol);
            }
            if (inside) {
                const std::int64_t nextCol = (sx + b.step) >> 16;
                if (selected(mrow, nextCol)) {
                    paint = paint || !selected(prevRow, mcol) || !selected(nextRow, mcol);
                } else {
                    paint = true;
                    inside = false;
                }
            }
            if (paint)
                row[j] = ((i + j + base) & 4) ? kCheckerLight : 0;
        }
    }
}

void BlockRenderer::DrawOverlays(const LW::RenderBlock& b)
{
    if (!b.overlays)
        return;
    const GPoint origin(b.x, b.y);
    for (const OverlayObjectVector* list : *b.overlays) {
        if (!list)
            continue;
        for (OverlayObject* ov : *list) {
            if (!ov || !ov->IsVisible())
                continue;
            if (GRect::Intersect(b.block, ov->GetBounds() - origin).IsEmpty())
                continue;
            ov->Paint(OverlayDrawContext{b.x, b.y, b.tile});
        }
    }
}

void BlockRenderer::ApplyDisplayTables(const LW::RenderBlock& b)
{
    const std::uint8_t* t = GetDisplayGammaTables();
    PixMapARGB32& tile = *b.tile;
    std::uint32_t* p = tile.GetBits();
    const std::size_t count = static_cast<std::size_t>(tile.GetWidth()) * tile.GetHeight();
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t v = p[k];
        p[k] = static_cast<std::uint32_t>(t[(v >> 16) & 0xFF]) << 16 | static_cast<std::uint32_t>(t[256 + ((v >> 8) & 0xFF)]) << 8 |
               t[512 + (v & 0xFF)];
    }
}

// ---- FrameBlockRenderer ----

void FrameBlockRenderer::Compose(LW::RenderBlock& b)
{
    // The workspace colour around the picture area; the checkerboard fills the area itself.
    const GRect all = b.tile->GetRect();
    const GRect& pa = b.pictureArea;
    if (pa.IsEmpty()) {
        b.tile->FillRect(all, Config.workspaceColor);
        return;
    }
    b.tile->FillRect(GRect(all.left, all.top, all.right, pa.top), Config.workspaceColor);
    b.tile->FillRect(GRect(all.left, pa.bottom, all.right, all.bottom), Config.workspaceColor);
    b.tile->FillRect(GRect(all.left, pa.top, pa.left, pa.bottom), Config.workspaceColor);
    b.tile->FillRect(GRect(pa.right, pa.top, all.right, pa.bottom), Config.workspaceColor);
    DrawLayers(b, 3);
    if (foreground && b.picture->GetKind() == 2) {
        const auto* dvd = dynamic_cast<const DVDLayoutBackgroundPicture*>(b.picture);
        if (dvd && dvd->GetOverlay())
            DrawLayer(b, *dvd->GetOverlay());
    }
}

void FrameBlockRenderer::Finish(LW::RenderBlock& b)
{
    if (!b.pictureArea.IsEmpty()) {
        const GRect tileRect(0, 0, b.tile->GetWidth(), b.tile->GetHeight());
        if (highlights && negative) {
            for (const ShapeRectVector* list : b.picture->GetShapeRectVectors()) {
                if (!list)
                    continue;
                for (const ShapeRect& s : *list) {
                    const GRect r = GRect::Intersect(
                        tileRect, PictureRectToBlock(b, GRect(s.x, s.y, s.x + s.width, s.y + s.height)));
                    if (!r.IsEmpty())
                        negative->Apply(r, *b.tile, *b.tile, nullptr);
                }
            }
        }
        if (b.viewEffects) {
            for (ViewEffect* fx : *b.viewEffects) {
                GRect pr;
                fx->GetRect(pr);
                const GRect r = GRect::Intersect(tileRect, PictureRectToBlock(b, pr));
                if (!r.IsEmpty())
                    fx->Render(r, *b.tile);
            }
        }
        if (Config.gamma.on)
            ApplyDisplayTables(b);
    }
    if (buffer)
        buffer->CopyRect(*b.tile, b.block, GPoint(b.x + b.block.left, b.y + b.block.top));
    if (bufferOnly)
        return;
    if (outline && !b.pictureArea.IsEmpty())
        DrawSelectionOutline(b, phase);
    DrawOverlays(b);
}

bool FrameBlockRenderer::FinishesAnywhere(const LW::RenderBlock& b) const
{
    if (!b.pictureArea.IsEmpty()) {
        if (highlights && negative)
            for (const ShapeRectVector* list : b.picture->GetShapeRectVectors())
                if (list && !list->empty())
                    return false;
        if ((b.viewEffects && !b.viewEffects->empty()) || Config.gamma.on)
            return false;
    }
    if (bufferOnly)
        return true;
    if (outline && !b.pictureArea.IsEmpty() && !b.picture->GetActiveObject() && b.picture->HasSelection())
        return false;
    if (b.overlays)
        for (const OverlayObjectVector* list : *b.overlays)
            if (list && !list->empty())
                return false;
    return true;
}

// ---- SelectionBlockRenderer ----

void SelectionBlockRenderer::Finish(LW::RenderBlock& b)
{
    if (buffer)
        b.tile->CopyRect(*buffer, b.block + GPoint(b.x, b.y), GPoint(b.block.left, b.block.top));
    if (outline && !b.pictureArea.IsEmpty())
        DrawSelectionOutline(b, phase);
    DrawOverlays(b);
}

// ---- ThumbnailBlockRenderer ----

void ThumbnailBlockRenderer::Compose(LW::RenderBlock& b) { DrawLayers(b, 2); }

void ThumbnailBlockRenderer::Finish(LW::RenderBlock& b)
{
    if (Config.gamma.on && !b.pictureArea.IsEmpty())
        ApplyDisplayTables(b);
}

// ---- PictureView ----

PictureView::PictureView() : negative(std::make_unique<FxNegative>())
{
    tiles.push_back(std::make_unique<PixMapARGB32>(GSize(tileWidth, tileHeight)));
}

PictureView::~PictureView() = default;

bool PictureView::SetBufferSize(const GSize& size)
{
    buffer.reset();
    if (size.cx <= 0 || size.cy <= 0)
        return true;
    try {
        buffer = std::make_unique<PixMapARGB32>(size);
    } catch (const GExNoMemory&) {
        return false;
    }
    return true;
}

bool PictureView::ScrollBuffer(int dx, int dy)
{
    if (buffer)
        buffer->CopyRect(*buffer, buffer->GetRect(), GPoint(dx, dy));
    return true;
}

void PictureView::AddViewEffect(ViewEffect* effect) { viewEffects.push_back(effect); }

void PictureView::RemoveViewEffect(ViewEffect* effect)
{
    auto it = std::find(viewEffects.begin(), viewEffects.end(), effect);
    if (it != viewEffects.end())
        viewEffects.erase(it);
}

void PictureView::Render(const RenderRequest& request)
{
    if (!PictureDrawable(request.picture))
        return;
    Loop loop;
    loop.picture = request.picture;
    loop.canvas = request.canvas;
    loop.target = request.target;
    loop.overlays = request.overlays;
    loop.viewEffects = &viewEffects;
    loop.area = GRect::Intersect(GRect(request.clientSize), request.rect);
    loop.zoom = request.zoom;
    loop.hpos = request.hpos;
    loop.vpos = request.vpos;
    FrameBlockRenderer renderer;
    renderer.foreground = request.foreground;
    renderer.showSelection = request.showSelection;
    renderer.phase = request.phase;
    renderer.buffer = buffer.get();
    renderer.bufferOnly = !request.canvas && !request.target;
    renderer.negative = negative.get();
    RenderBlocks(loop, renderer);
}

void PictureView::RenderSelection(const RenderRequest& request)
{
    if (request.rect.IsEmpty() || !PictureDrawable(request.picture))
        return;
    Loop loop;
    loop.picture = request.picture;
    loop.canvas = request.canvas;
    loop.target = request.target;
    loop.overlays = request.overlays;
    loop.area = GRect::Intersect(GRect(request.clientSize), request.rect);
    loop.zoom = request.zoom;
    loop.hpos = request.hpos;
    loop.vpos = request.vpos;
    SelectionBlockRenderer renderer;
    renderer.showSelection = request.showSelection;
    renderer.phase = request.phase;
    renderer.buffer = buffer.get();
    RenderBlocks(loop, renderer);
}

void PictureView::RenderThumbnail(const ThumbnailRequest& request)
{
    Picture* picture = request.picture;
    if (!PictureDrawable(picture) || request.width <= 0 || request.height <= 0)
        return;
    const int pw = picture->GetWidth();
    const int ph = picture->GetHeight();
    if (pw <= 0 || ph <= 0)
        return;
    Loop loop;
    loop.picture = picture;
    loop.canvas = request.canvas;
    loop.target = request.target;
    loop.zoom = std::max(static_cast<double>(request.width) / pw, static_cast<double>(request.height) / ph);
    loop.offset = GPoint(request.x, request.y);
    loop.limit = GSize(request.width, request.height);
    loop.layerIndex = request.layerIndex;
    const GRect clip = request.clip - loop.offset;
    loop.area = GRect::Intersect(GRect(loop.limit), GRect(std::max(clip.left, 0), std::max(clip.top, 0),
                                                          std::max(clip.right, 0), std::max(clip.bottom, 0)));
    ThumbnailBlockRenderer renderer;
    RenderBlocks(loop, renderer);
}

int PictureView::EnsureTiles(int count)
{
    while (static_cast<int>(tiles.size()) < count) {
        try {
            tiles.push_back(std::make_unique<PixMapARGB32>(GSize(tileWidth, tileHeight)));
        } catch (const GExNoMemory&) {
            break;
        }
    }
    return static_cast<int>(tiles.size());
}

void PictureView::RenderBlocks(const Loop& loop, BlockRenderer& renderer)
{
    if (loop.area.IsEmpty() || loop.area.right <= loop.area.left || loop.area.bottom <= loop.area.top)
        return;
    if (!(loop.zoom > 0.0) || !std::isfinite(loop.zoom))
        return;
    renderer.tileShift = tileShift;
    renderer.tileWidth = tileWidth;
    renderer.tileHeight = tileHeight;

    const Picture& picture = *loop.picture;
    const std::int64_t step = std::max<std::int64_t>(Trunc64(65536.0 / loop.zoom), 1);
    const std::int64_t hpos16 = Trunc64(loop.hpos * 65536.0 / loop.zoom);
    const std::int64_t vpos16 = Trunc64(loop.vpos * 65536.0 / loop.zoom);
    const GRect extent(-loop.hpos, -loop.vpos, static_cast<int>(Trunc64(picture.GetWidth() * loop.zoom - loop.hpos)),
                       static_cast<int>(Trunc64(picture.GetHeight() * loop.zoom - loop.vpos)));

    // The blocks of the area, row by row from its top-left corner.
    const int across = (loop.area.right - loop.area.left - 1) / tileWidth + 1;
    const int down = (loop.area.bottom - loop.area.top - 1) / tileHeight + 1;
    const int total = across * down;
    const int threads = std::min(PixelThreadsFor(static_cast<long long>(total) * tileWidth * tileHeight, 65536), total);
    // Blocks are composed on any thread and finished and put out on this one, in block order,
    // while later blocks are composed: block i uses tile i % slots, free again once block
    // i - slots is finished.
    const int slots = std::max(1, EnsureTiles(threads > 1 ? std::min(2 * threads, total) : 1));
    batch.resize(static_cast<std::size_t>(slots));

    const auto prepare = [&](LW::RenderBlock& b, int index) {
        b = LW::RenderBlock{};
        b.x = loop.area.left + (index % across) * tileWidth;
        b.y = loop.area.top + (index / across) * tileHeight;
        b.picture = loop.picture;
        b.tile = tiles[static_cast<std::size_t>(index % slots)].get();
        b.layerIndex = loop.layerIndex;
        b.overlays = loop.overlays;
        b.viewEffects = loop.viewEffects;
        b.extent = extent;
        b.hpos = loop.hpos;
        b.vpos = loop.vpos;
        b.step = step;
        b.hpos16 = hpos16;
        b.vpos16 = vpos16;
        const GRect block = GRect::Intersect(loop.area, GRect(b.x, b.y, b.x + tileWidth, b.y + tileHeight));
        const GRect pictureArea = GRect::Intersect(extent, block);
        const GPoint origin(b.x, b.y);
        b.block = block - origin;
        b.pictureArea = pictureArea.IsEmpty() ? GRect() : pictureArea - origin;
        if (!b.pictureArea.IsEmpty()) {
            const std::int64_t left = ((b.x + b.pictureArea.left) * step + hpos16) >> 16;
            std::int64_t right = ((b.x + b.pictureArea.right) * step + hpos16) >> 16;
            const std::int64_t top = ((b.y + b.pictureArea.top) * step + vpos16) >> 16;
            std::int64_t bottom = ((b.y + b.pictureArea.bottom) * step + vpos16) >> 16;
            if (right == left)
                right = left + 1;
            if (bottom == top)
                bottom = top + 1;
            b.source = GRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
            b.x16 = (b.x + b.pictureArea.left) * step + hpos16;
            b.y16 = (b.y + b.pictureArea.top) * step + vpos16;
        }
    };

    std::atomic<int> next{0};     // the next block to compose
    std::atomic<int> finished{0}; // blocks finished so far
    // Per block: kComposed, or more once the composing thread has also finished it (and put it out
    // when that goes to memory), which leaves the tile's copies to the threads that made them.
    enum : std::uint8_t { kWaiting, kComposed, kFinished, kPutOut };
    const std::unique_ptr<std::atomic<std::uint8_t>[]> composed(
        new std::atomic<std::uint8_t>[static_cast<std::size_t>(total)]());
    // Takes the next block if it is below limit; -1 when there is none to take now.
    const auto take = [&](int limit) {
        int n = next.load(std::memory_order_relaxed);
        while (n < total && n < limit)
            if (next.compare_exchange_weak(n, n + 1, std::memory_order_relaxed))
                return n;
        return -1;
    };
    // The first exception thrown by a block's work, passed on once every thread is done; the
    // other threads stop taking blocks.
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    const auto fail = [&] {
        {
            const std::lock_guard<std::mutex> lock(errorLock);
            if (!error)
                error = std::current_exception();
        }
        failed.store(true, std::memory_order_release);
        next.store(total, std::memory_order_relaxed);
    };
    const auto compose = [&](int index) {
        LW::RenderBlock& b = batch[static_cast<std::size_t>(index % slots)];
        prepare(b, index);
        std::uint8_t state = kComposed;
        if (!b.block.IsEmpty()) {
            renderer.Compose(b);
            if (renderer.FinishesAnywhere(b)) {
                renderer.Finish(b);
                state = kFinished;
                if (!loop.canvas) {
                    Output(loop, b);
                    state = kPutOut;
                }
            }
        }
        composed[static_cast<std::size_t>(index)].store(state, std::memory_order_release);
    };
    // When every block is finished on the thread that composes it and goes to memory (or nowhere),
    // the blocks need no order: each thread composes into a tile of its own and puts the block out
    // itself, so no thread waits for the calling thread to finish the blocks before it, nor for a
    // tile another thread still holds.
    bool unordered = threads > 1 && !loop.canvas && slots >= threads;
    for (int index = 0; unordered && index < total; ++index) {
        LW::RenderBlock& b = batch.front();
        prepare(b, index);
        unordered = b.block.IsEmpty() || renderer.FinishesAnywhere(b);
    }
    const auto workUnordered = [&](int worker) {
        try {
            LW::RenderBlock& b = batch[static_cast<std::size_t>(worker)];
            for (;;) {
                const int index = next.fetch_add(1, std::memory_order_relaxed);
                if (index >= total)
                    return;
                prepare(b, index);
                if (b.block.IsEmpty())
                    continue;
                b.tile = tiles[static_cast<std::size_t>(worker)].get();
                renderer.Compose(b);
                renderer.Finish(b);
                Output(loop, b);
            }
        } catch (...) {
            fail();
        }
    };
    if (unordered) {
        const PixelWork runUnordered = [](void* context, int worker) noexcept {
            (*static_cast<decltype(workUnordered)*>(context))(worker);
        };
        RunOnPixelWorkers(threads, runUnordered, const_cast<void*>(static_cast<const void*>(&workUnordered)));
        if (error)
            std::rethrow_exception(error);
        return;
    }
    const auto work = [&](int worker) {
        try {
            if (worker != 0) {
                while (next.load(std::memory_order_relaxed) < total) {
                    const int index = take(finished.load(std::memory_order_acquire) + slots);
                    if (index >= 0)
                        compose(index);
                    else
                        std::this_thread::yield();
                }
                return;
            }
            // This thread: finishes the blocks in order, composing blocks itself while the next
            // one to finish is not taken by another thread; it never waits for a block nobody took.
            for (int done = 0; done < total && !failed.load(std::memory_order_acquire);) {
                if (const std::uint8_t state = composed[static_cast<std::size_t>(done)].load(std::memory_order_acquire)) {
                    LW::RenderBlock& b = batch[static_cast<std::size_t>(done % slots)];
                    if (!b.block.IsEmpty() && state != kPutOut) {
                        if (state == kComposed)
                            renderer.Finish(b);
                        Output(loop, b);
                    }
                    finished.store(++done, std::memory_order_release);
                    continue;
                }
                const int index = take(done + slots);
                if (index >= 0)
                    compose(index);
                else
                    std::this_thread::yield();
            }
        } catch (...) {
            fail();
        }
    };
    const PixelWork run = [](void* context, int worker) noexcept { (*static_cast<decltype(work)*>(context))(worker); };
    RunOnPixelWorkers(threads, run, const_cast<void*>(static_cast<const void*>(&work)));
    if (error)
        std::rethrow_exception(error);
}

void PictureView::Output(const Loop& loop, const LW::RenderBlock& b)
{
    if (!loop.canvas && !loop.target)
        return;
    int width = std::min(tileWidth, loop.area.right - b.x);
    int height = std::min(tileHeight, loop.area.bottom - b.y);
    if (loop.limit.cx > 0 || loop.limit.cy > 0) {
        // Thumbnails: never past the destination, nor past the scaled picture, whose tile part
        // was not drawn.
        width = std::min({width, loop.limit.cx - b.x, b.extent.right - b.x});
        height = std::min({height, loop.limit.cy - b.y, b.extent.bottom - b.y});
    }
    if (width <= 0 || height <= 0)
        return;
    const GPoint at(b.x + loop.offset.x, b.y + loop.offset.y);
    if (loop.target) {
        StreamTileToTarget(*loop.target, *b.tile, width, height, at);
        return;
    }
    loop.canvas->StretchBits(GRect(at.x, at.y, at.x + width, at.y + height), GRect(0, 0, width, height),
                             b.tile->GetBits(), GSize(b.tile->GetWidth(), b.tile->GetHeight()));
}

void InstallPictureViewFactory(bool install)
{
    if (install)
        SetPictureViewFactory([]() -> PictureViewBase* { return new PictureView; });
    else
        SetPictureViewFactory({});
}

} // namespace LW
