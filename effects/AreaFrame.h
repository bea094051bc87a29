// The frame of the area effects, whose output pixel reads a neighbourhood or a sample point of the
// source rather than the pixel alone:
//   - the rectangle is clipped to the maps; maps (or a mask) of another size are refused, an empty
//     rectangle writes nothing and the effect ran;
//   - when the destination is the source map, the effect reads a copy taken first, so no pixel
//     reads what another pixel already wrote;
//   - progress: above a pixel count a range opens (rows - 1 steps unless an effect says otherwise)
//     and every row reports its offset from the top, from the calling thread and in row order;
//   - rows go in bands to the pixel threads (SetPixelThreadCount). Every result depends on the
//     source and the position only, so any banding and thread count give the same bytes.
// Also the pieces the area effects share: mask and pixel helpers, and the range test that turns a
// real sample position into a pixel index only when it is within reach.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "document/Effect.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/Avx512Ops.h"
#include "effects/PointFrame.h"

namespace areaframe {

constexpr std::uint32_t kColour = 0x00FFFFFFu;
constexpr std::uint32_t kAlpha = 0xFF000000u;

// The maps of one Apply: the source (a copy when the destination is the source), the destination
// and the mask, all width x height.
struct Maps {
    const std::uint32_t* src;
    std::uint32_t* dst;
    const std::uint8_t* mask; // null: every mask value counts as 255
    int width;
    int height;

    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
    std::uint32_t Src(int x, int y) const { return src[Index(x, y)]; }
    int MaskAt(std::size_t i) const { return mask ? mask[i] : 255; }
    // The destination pixel i takes the colour bytes of c and keeps its alpha.
    void PutColour(std::size_t i, std::uint32_t c) const { dst[i] = (dst[i] & kAlpha) | (c & kColour); }
};

struct Options {
    // A progress range opens when the rectangle holds more pixels than this.
    long long progressPixels = pointframe::kProgressPixels;
    // The range is rows - 1 steps, or rows steps when set.
    bool progressPerRow = false;
    // The least rows of a band: effects whose bands start with costly set-up ask for more.
    int minBandRows = 1;
    // ApplyAreaPixels: a pixel whose mask value is 0 takes the source's alpha byte too.
    bool maskedWhole = false;
};

// The threads a rectangle of this many pixels is shared among.
inline int ThreadsFor(const GRect& r)
{
    return PixelThreadsFor(static_cast<long long>(r.right - r.left) * (r.bottom - r.top), pointframe::kThreadGrain);
}

// Runs rows(maps, worker, y0, y1) over the rectangle's rows in bands within the frame above, on
// `threads` threads (worker 0..threads-1); rect is clipped, not empty. A band never writes
// another band's rows.
template <class Rows>
void RunBands(LW::Effect& effect, const Maps& maps, const GRect& r, const Options& opt, int threads, Rows&& rows)
{
    const int height = r.bottom - r.top;
    const int width = r.right - r.left;
    const long long pixels = static_cast<long long>(width) * height;
    const bool report = pixels > opt.progressPixels;
    if (report)
        effect.ProgressBegin(opt.progressPerRow ? height : height - 1);
    // Small bands balance the threads; at least the effect's least, and a few per thread.
    const int byPixels = std::max(1, pointframe::kBandPixels / std::max(width, 1));
    const int byThreads = std::max(1, height / (threads * 4));
    const int bandRows = std::max(opt.minBandRows, threads > 1 ? std::min(byPixels, byThreads) : byPixels);
    const int bands = (height + bandRows - 1) / bandRows;
    int reported = 0;
    ParallelChunks(threads, bands, 1, [&](int worker, int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const int y0 = b * bandRows;
            const int y1 = std::min(height, y0 + bandRows);
            if (report && worker == 0)
                for (; reported < y1; ++reported)
                    effect.ProgressStep(reported);
            rows(maps, worker, r.top + y0, r.top + y1);
        }
    });
    if (report)
        for (; reported < height; ++reported)
            effect.ProgressStep(reported);
}

} // namespace areaframe

// Applies an area effect over the rectangle: rows(maps, scratch, y0, y1) computes the rows
// y0..y1-1 of the clipped rectangle, with a Scratch of its thread's own (made once per thread and
// Apply, so bands reuse their work memory). False (nothing written) when the maps or the mask
// differ in size, or when the memory of the source copy of an in-place call or of the scratch
// cannot be had; true otherwise, also for an empty rectangle.
template <class Scratch, class Rows>
bool ApplyAreaWith(LW::Effect& effect, const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src,
                   const PixChannel* mask, const areaframe::Options& opt, Rows&& rows)
{
    GRect r;
    if (!pointframe::ClipToMaps(rect, dst, src, mask, r))
        return false;
    if (r.left >= r.right || r.top >= r.bottom)
        return true;
    const int w = dst.GetWidth(), h = dst.GetHeight();
    std::unique_ptr<std::uint32_t[]> copy;
    const std::uint32_t* s = src.GetBits();
    if (&dst == &src || dst.GetBits() == src.GetBits()) {
        const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        copy.reset(new (std::nothrow) std::uint32_t[n]);
        if (!copy)
            return false;
        std::copy(s, s + n, copy.get());
        s = copy.get();
    }
    const int threads = areaframe::ThreadsFor(r);
    std::vector<Scratch> scratch;
    try {
        scratch.resize(static_cast<std::size_t>(threads));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const areaframe::Maps maps{s, dst.GetBits(), mask ? mask->GetBits() : nullptr, w, h};
    areaframe::RunBands(effect, maps, r, opt, threads, [&](const areaframe::Maps& m, int worker, int y0, int y1) {
        rows(m, scratch[static_cast<std::size_t>(worker)], y0, y1);
    });
    return true;
}

namespace areaframe {
struct NoScratch {};
} // namespace areaframe

// ApplyAreaWith for effects that keep no work memory: rows(maps, y0, y1).
template <class Rows>
bool ApplyArea(LW::Effect& effect, const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src,
               const PixChannel* mask, const areaframe::Options& opt, Rows&& rows)
{
    return ApplyAreaWith<areaframe::NoScratch>(effect, rect, dst, src, mask, opt,
                                               [&](const areaframe::Maps& m, areaframe::NoScratch&, int y0, int y1) {
                                                   rows(m, y0, y1);
                                               });
}

// ApplyArea with a per-pixel operation: op(maps, x, y, i) for the pixels of the rectangle whose
// mask value is not 0 (it writes what it writes; i is the pixel's index); the others take the
// source's colour bytes (the whole pixel with Options::maskedWhole).
template <class PixelOp>
bool ApplyAreaPixels(LW::Effect& effect, const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src,
                     const PixChannel* mask, PixelOp&& op, const areaframe::Options& opt = {})
{
    return ApplyArea(effect, rect, dst, src, mask, opt, [&](const areaframe::Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, m.width);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::size_t i = m.Index(x, y);
                if (m.MaskAt(i) != 0)
                    op(m, x, y, i);
                else if (opt.maskedWhole)
                    m.dst[i] = m.src[i];
                else
                    m.PutColour(i, m.src[i]);
            }
    });
}

namespace areaframe {

} // namespace areaframe

namespace avx512 {

// Stores the colour bytes of sixteen pixels and keeps the destination's alpha bytes. The old
// pixels come in by a plain load and a bitwise select (a masked load or store is much slower on
// memory the cache does not hold yet).
LW_TARGET_AVX512 inline void StoreColour(std::uint32_t* dst, __m512i colour)
{
    const __m512i old = _mm512_loadu_si512(dst);
    _mm512_storeu_si512(dst, _mm512_ternarylogic_epi32(_mm512_set1_epi32(static_cast<int>(areaframe::kAlpha)), old,
                                                       colour, 0xCA));
}

} // namespace avx512

namespace areaframe {

LW_TARGET_AVX2 inline void PutColourRowAvx2(const std::uint32_t* colour, const std::uint32_t* src, std::uint32_t* dst,
                                            const std::uint8_t* mask, int n, int& k)
{
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kAlpha));
    const __m256i zero = _mm256_setzero_si256();
    for (; k + 8 <= n; k += 8) {
        __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + k));
        if (mask) {
            const __m256i mb = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + k)));
            c = _mm256_blendv_epi8(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k)),
                                   _mm256_cmpeq_epi32(mb, zero));
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k),
                            _mm256_or_si256(_mm256_and_si256(d, alpha), _mm256_andnot_si256(alpha, c)));
    }
}

// dst[k] takes the colour bytes of colour[k], or of src[k] where mask[k] is 0 (mask may be
// null), and keeps its alpha; k < n.
inline void PutColourRow(const std::uint32_t* colour, const std::uint32_t* src, std::uint32_t* dst,
                         const std::uint8_t* mask, int n)
{
    int k = 0;
    if (ActivePixelPath() != PixelPath::Scalar)
        PutColourRowAvx2(colour, src, dst, mask, n, k);
    for (; k < n; ++k) {
        const std::uint32_t c = mask && mask[k] == 0 ? src[k] : colour[k];
        dst[k] = (dst[k] & kAlpha) | (c & kColour);
    }
}

// A real sample coordinate truncated towards zero when it lies within reach (above -2^30 and
// below 2^30); a farther or non-finite one gives kFar with the sign of the coordinate (NaN
// negative), which lies outside every map and leaves room for the neighbour index.
constexpr int kFar = 1 << 30;

template <class Real>
inline int TruncIndex(Real v)
{
    if (v > static_cast<Real>(-kFar) && v < static_cast<Real>(kFar))
        return static_cast<int>(v);
    return v >= 0 ? kFar : -kFar;
}

// A sample point's corner and weight the way the wave and dent effects take them: c0 = trunc(v),
// the weight v - c0, raised by 1 when negative; weight 0 for coordinates out of reach.
template <class Real>
struct TruncCorner {
    int c0;
    Real f;
};

template <class Real>
inline TruncCorner<Real> CornerByTrunc(Real v)
{
    const int c = TruncIndex(v);
    if (c == kFar || c == -kFar)
        return {c, Real(0)};
    Real f = v - static_cast<Real>(c);
    if (f < 0)
        f += 1;
    return {c, f};
}

// The corner and weight of the lens effects: c0 = trunc(v), and for a negative v the weight
// v - c0 + 1 with c0 lowered by 1 (so the weight lies in 0..1 and may reach 1).
template <class Real>
inline TruncCorner<Real> CornerByFloor(Real v)
{
    const int c = TruncIndex(v);
    if (c == kFar || c == -kFar)
        return {c, Real(0)};
    if (v < 0)
        return {c - 1, v - static_cast<Real>(c) + 1};
    return {c, v - static_cast<Real>(c)};
}

inline int Byte(std::uint32_t p, int k)
{
    return static_cast<int>(p >> (8 * k) & 0xFF);
}

// One byte of the bilinear blend: top = c00 + (c10 - c00) fx, bottom = c01 + (c11 - c01) fx,
// result trunc(top + (bottom - top) fy), in the precision of Real.
template <class Real>
inline std::uint32_t Lerp2(int c00, int c10, int c01, int c11, Real fx, Real fy)
{
    const Real top = static_cast<Real>(c00) + static_cast<Real>(c10 - c00) * fx;
    const Real bottom = static_cast<Real>(c01) + static_cast<Real>(c11 - c01) * fx;
    return static_cast<std::uint32_t>(static_cast<int>(top + (bottom - top) * fy));
}

// The bytes k of `bytes` (a bit mask of byte numbers) blended from four pixels.
template <class Real>
inline std::uint32_t Blend4(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11, Real fx,
                            Real fy, int bytes)
{
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
        if (bytes >> k & 1)
            out |= Lerp2(Byte(p00, k), Byte(p10, k), Byte(p01, k), Byte(p11, k), fx, fy) << (8 * k);
    return out;
}

// The bilinear sample of the dent/bump and wave effects at (sx, sy) for the pixel (x, y): corners
// by truncation; a corner column outside the map takes x, a row outside takes y. Colour bytes.
inline std::uint32_t SampleOwnEdge(const Maps& m, double sx, double sy, int x, int y)
{
    const TruncCorner<double> cx = CornerByTrunc(sx), cy = CornerByTrunc(sy);
    auto col = [&](int c) { return c < 0 || c >= m.width ? x : c; };
    auto row = [&](int c) { return c < 0 || c >= m.height ? y : c; };
    const int x0 = col(cx.c0), x1 = col(cx.c0 + 1), y0 = row(cy.c0), y1 = row(cy.c0 + 1);
    return Blend4(m.Src(x0, y0), m.Src(x1, y0), m.Src(x0, y1), m.Src(x1, y1), cx.f, cy.f, 7);
}

// The bilinear sample of the lens effects at (sx, sy): corners by flooring; a corner outside the
// map reads `background`. The bytes of `bytes` (bit k for byte k) are blended.
template <class Real>
inline std::uint32_t SampleBackground(const Maps& m, Real sx, Real sy, std::uint32_t background, int bytes)
{
    const TruncCorner<Real> cx = CornerByFloor(sx), cy = CornerByFloor(sy);
    auto at = [&](int x, int y) {
        return x < 0 || x >= m.width || y < 0 || y >= m.height ? background : m.Src(x, y);
    };
    return Blend4(at(cx.c0, cy.c0), at(cx.c0 + 1, cy.c0), at(cx.c0, cy.c0 + 1), at(cx.c0 + 1, cy.c0 + 1), cx.f,
                  cy.f, bytes);
}

} // namespace areaframe
