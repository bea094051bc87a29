// The frame of the point effects, whose output pixel depends on the same input pixel alone:
//   - the rectangle is clipped to the maps; an empty one writes nothing and the effect ran;
//   - above 160 000 pixels a progress range of (rows - 1) steps opens, and every row reports its
//     offset from the top (Effect::ProgressStep), from the calling thread and in row order;
//   - rows go in bands to the pixel threads (SetPixelThreadCount); a band never touches another's
//     bytes, so every thread count gives the same bytes;
//   - a pixel whose mask byte is 0 keeps the source's colour bytes; the bytes an operation does
//     not write (alpha, as a rule) keep the destination's.
//
// An operation is a class with
//   static constexpr std::uint32_t kWritten  the pixel bits it writes (0x00FFFFFF for B, G, R);
//   std::uint32_t Scalar(std::uint32_t pixel) const               the plain reference;
// and optionally, giving the same bits lane by lane,
//   S BeginAvx2() const; __m256i Avx2(const S&, __m256i eightPixels) const       (LW_TARGET_AVX2)
//   S BeginAvx512() const; __m512i Avx512(const S&, __m512i sixteenPixels) const (LW_TARGET_AVX512)
// where S is what the operation keeps in registers over a row (its tables, say). A path the
// operation lacks runs the next narrower one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <immintrin.h>

#include "document/Effect.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/Avx512Ops.h"
#include "effects/PixelPath.h"

namespace pointframe {

// The register state of an operation that keeps none.
struct NoState {};

// The lanes flagged in `lanes` of a vector result through the operation's scalar code (for the
// rare inputs a vector path leaves to it).
template <class Op>
LW_TARGET_AVX2 __m256i ScalarLanes(const Op& op, __m256i pixels, __m256i out, unsigned lanes)
{
    alignas(32) std::uint32_t in[8], res[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(in), pixels);
    _mm256_store_si256(reinterpret_cast<__m256i*>(res), out);
    for (int k = 0; k < 8; ++k)
        if (lanes >> k & 1)
            res[k] = op.Scalar(in[k]);
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(res));
}

template <class Op>
LW_TARGET_AVX512 __m512i ScalarLanes(const Op& op, __m512i pixels, __m512i out, unsigned lanes)
{
    alignas(64) std::uint32_t in[16], res[16];
    _mm512_store_si512(in, pixels);
    _mm512_store_si512(res, out);
    for (int k = 0; k < 16; ++k)
        if (lanes >> k & 1)
            res[k] = op.Scalar(in[k]);
    return _mm512_load_si512(res);
}

// Rectangles above this many pixels report progress.
constexpr long long kProgressPixels = 160000;
// Pixels of one band, and the least work worth another thread.
constexpr int kBandPixels = 1 << 16;
constexpr long long kThreadGrain = 1 << 18;

template <class Op>
void RowScalar(const Op& op, const std::uint32_t* s, std::uint32_t* d, const std::uint8_t* m, int n)
{
    constexpr std::uint32_t w = Op::kWritten;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t u = s[i];
        const std::uint32_t t = !m || m[i] != 0 ? op.Scalar(u) : u;
        d[i] = (d[i] & ~w) | (t & w);
    }
}

// The bytes of sixteen pixels (64) that the operation writes: bit k set when byte k is.
template <class Op>
constexpr unsigned long long WrittenBytes()
{
    unsigned long long bits = 0;
    for (int k = 0; k < 64; ++k)
        if ((Op::kWritten >> (8 * (k % 4))) & 0xFFu)
            bits |= 1ull << k;
    return bits;
}

template <class Op>
LW_TARGET_AVX2 void RowAvx2(const Op& op, const std::uint32_t* s, std::uint32_t* d, const std::uint8_t* m, int n)
{
    int i = 0;
    if constexpr (requires { op.BeginAvx2(); }) {
        const auto state = op.BeginAvx2();
        const __m256i written = _mm256_set1_epi32(static_cast<int>(Op::kWritten));
        for (; i + 8 <= n; i += 8) {
            const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
            __m256i t = op.Avx2(state, u);
            if (m) {
                const __m256i bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + i)));
                const __m256i off = _mm256_cmpeq_epi32(bytes, _mm256_setzero_si256());
                t = _mm256_blendv_epi8(t, u, off);
            }
            const __m256i out = _mm256_or_si256(_mm256_and_si256(t, written), _mm256_andnot_si256(written, old));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
        }
    }
    // The scalar rest is compiled without AVX: clear the vector registers' upper halves first.
    _mm256_zeroupper();
    RowScalar(op, s + i, d + i, m ? m + i : nullptr, n - i);
}

template <class Op>
LW_TARGET_AVX512 void RowAvx512(const Op& op, const std::uint32_t* s, std::uint32_t* d, const std::uint8_t* m,
                                int n)
{
    int i = 0;
    if constexpr (requires { op.BeginAvx512(); }) {
        const auto state = op.BeginAvx512();
        constexpr __mmask64 kept = ~WrittenBytes<Op>();
        for (; i + 16 <= n; i += 16) {
            const __m512i u = _mm512_loadu_si512(s + i);
            const __m512i old = _mm512_loadu_si512(d + i);
            __m512i t = op.Avx512(state, u);
            if (m) {
                const __m512i bytes = avx512::WidenBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i)));
                t = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(bytes, bytes), u, t);
            }
            _mm512_storeu_si512(d + i, _mm512_mask_blend_epi8(kept, t, old));
        }
    } else {
        RowAvx2(op, s, d, m, n);
        return;
    }
    // The scalar rest is compiled without AVX: clear the vector registers' upper halves first.
    _mm256_zeroupper();
    RowScalar(op, s + i, d + i, m ? m + i : nullptr, n - i);
}

template <class Op>
void Row(PixelPath path, const Op& op, const std::uint32_t* s, std::uint32_t* d, const std::uint8_t* m, int n)
{
    switch (path) {
    case PixelPath::Avx512: RowAvx512(op, s, d, m, n); break;
    case PixelPath::Avx2: RowAvx2(op, s, d, m, n); break;
    default: RowScalar(op, s, d, m, n); break;
    }
}

enum class Progress { Report, Silent };

// Runs rows(y0, y1) over the rows top..bottom-1 of the rectangle in bands on at most maxThreads
// threads, with the frame's progress unless silent. The rectangle is not empty.
template <class Rows>
void RunBands(LW::Effect& effect, const GRect& r, Progress progress, int maxThreads, Rows&& rows)
{
    const int height = r.bottom - r.top;
    const int width = r.right - r.left;
    const long long pixels = static_cast<long long>(width) * height;
    const bool report = progress == Progress::Report && pixels > kProgressPixels;
    if (report)
        effect.ProgressBegin(height - 1);
    const int bandRows = std::max(1, kBandPixels / width);
    const int bands = (height + bandRows - 1) / bandRows;
    const int threads = std::min(maxThreads, PixelThreadsFor(pixels, kThreadGrain));
    int reported = 0;
    ParallelChunks(threads, bands, 1, [&](int worker, int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const int y0 = b * bandRows;
            const int y1 = std::min(height, y0 + bandRows);
            // The calling thread reports every row up to the end of the band it takes up.
            if (report && worker == 0)
                for (; reported < y1; ++reported)
                    effect.ProgressStep(reported);
            rows(r.top + y0, r.top + y1);
        }
    });
    if (report)
        for (; reported < height; ++reported)
            effect.ProgressStep(reported);
}

// The rectangle clipped to the map; false when the maps (or the mask) differ in size.
inline bool ClipToMaps(const GRect& rect, const PixMapARGB32& dst, const PixMapARGB32& src, const PixChannel* mask,
                       GRect& clipped)
{
    if (!(dst.GetSize() == src.GetSize()) || (mask && !(mask->GetSize() == dst.GetSize())))
        return false;
    clipped = GRect(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, dst.GetWidth()),
                    std::min(rect.bottom, dst.GetHeight()));
    return true;
}

} // namespace pointframe

// Applies the point operation over the rectangle within the frame above. False (nothing written)
// when the maps or the mask differ in size; true otherwise, also for an empty rectangle.
template <class Op>
bool ApplyPointOp(LW::Effect& effect, const Op& op, const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src,
                  const PixChannel* mask, pointframe::Progress progress = pointframe::Progress::Report)
{
    GRect r;
    if (!pointframe::ClipToMaps(rect, dst, src, mask, r))
        return false;
    if (r.left >= r.right || r.top >= r.bottom)
        return true;
    const PixelPath path = ActivePixelPath();
    const std::size_t width = static_cast<std::size_t>(dst.GetWidth());
    const std::uint32_t* s = src.GetBits();
    std::uint32_t* d = dst.GetBits();
    const std::uint8_t* m = mask ? mask->GetBits() : nullptr;
    pointframe::RunBands(effect, r, progress, GetPixelThreadCount(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(r.left);
            pointframe::Row(path, op, s + at, d + at, m ? m + at : nullptr, r.right - r.left);
        }
    });
    return true;
}
