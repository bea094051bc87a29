// Free rotation of a 32-bit pixel map (and optionally a mask) about its centre with bilinear
// sampling.
//
// The result is defined by double arithmetic in a fixed order, which every path reproduces:
//   source position  u = cross(e2, d) / cross(e2, e1), v = cross(d, e1) / cross(e2, e1),
//                    J = w u, K = h v   (d = destination pixel - P0);
//   soft border      K < 1 -> K - 2, K > h - 2 -> K + 1 (when e1.y != 0), J likewise with w;
//   weights          column L = trunc(J) weighs 1 - (J - L) (J >= 0) or L - J (J < 0), N = trunc(J + 1)
//                    the rest; rows M, O the same from K;
//   each byte        rowM = (s(L,M) - s(N,M)) wL + s(N,M), rowO likewise,
//                    value = trunc(rowO + (rowM - rowO) wM), samples outside reading the fill byte.
// The source positions of a run of pixels are formed four at a time and the four bytes of a pixel
// go through the bilinear step as the lanes of one vector (two SSE2 vectors where AVX2 is
// missing), which keeps every lane's operations and their order. Where AVX-512 is there and no
// mask is turned along, eight pixels at a time take the same operations lane by lane, one
// channel of eight pixels per vector. Rows are independent and run on several threads.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "document/GProgressListener.h"
#include "document/PixChannel.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GExceptions.h"

namespace {

struct Vec {
    double x, y;
};

inline double Cross(const Vec& a, const Vec& b)
{
    return a.x * b.y - a.y * b.x;
}

// Everything a row of the destination needs.
struct RotateJob {
    int w, h;             // source size
    int nw;               // destination width
    Vec p0, e1, e2;       // placed corner 0 and the two edge vectors
    double den;           // cross(e2, e1)
    bool softK, softJ;    // e1.y != 0, e2.x != 0
    const std::uint32_t* src;
    std::uint32_t* dst;
    const unsigned char* maskSrc; // null without mask
    unsigned char* maskDst;
    std::uint32_t fill;           // B, G, R, A bytes of the fill colour
};

// Column (or row) pair and weight of a source coordinate.
struct Tap {
    int lo, hi;   // L and N (or M and O)
    double wLo;   // weight of lo; hi takes the rest
};

// The per-pixel helpers below are forced inline: the AVX2 row loop must not call code compiled
// without AVX while its vector registers' upper halves are in use (each such call pays a
// state transition), and inlined they are compiled with the loop's own instruction set.
#define LW_ROTATE_INLINE inline __attribute__((always_inline))

LW_ROTATE_INLINE Tap MakeTap(double j, int extent, bool soft, bool edgeIsAxisAligned)
{
    if (soft) {
        if (j < 1)
            j = j - 2;
        else if (j > extent - 2)
            j = j + 1;
    }
    // Positions far outside give taps that both read the fill, whatever the weights; clamping
    // them keeps the conversions defined and leaves every position near the map unchanged.
    j = std::clamp(j, -4.0, static_cast<double>(extent) + 4.0);
    Tap t;
    t.lo = static_cast<int>(j);      // truncation toward zero
    t.hi = static_cast<int>(j + 1);
    if (edgeIsAxisAligned && t.hi == extent)
        t.hi = extent - 1;
    const double lo = t.lo;
    t.wLo = j >= 0 ? 1 - (j - lo) : lo - j;
    return t;
}

inline __m128d LoPair(__m128i px)
{
    return _mm_cvtepi32_pd(px);
}

inline __m128d HiPair(__m128i px)
{
    return _mm_cvtepi32_pd(_mm_shuffle_epi32(px, _MM_SHUFFLE(1, 0, 3, 2)));
}

inline __m128i Widen(std::uint32_t px)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(px)), zero), zero);
}

// One destination pixel from its four source pixels.
inline std::uint32_t Bilinear(std::uint32_t sLM, std::uint32_t sNM, std::uint32_t sLO, std::uint32_t sNO, double wL,
                              double wM)
{
    const __m128i a = Widen(sLM), b = Widen(sNM), c = Widen(sLO), d = Widen(sNO);
    const __m128d wl = _mm_set1_pd(wL), wm = _mm_set1_pd(wM);
    auto lane = [&](__m128d lm, __m128d nm, __m128d lo, __m128d no) {
        const __m128d rowM = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(lm, nm), wl), nm);
        const __m128d rowO = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(lo, no), wl), no);
        return _mm_cvttpd_epi32(_mm_add_pd(rowO, _mm_mul_pd(_mm_sub_pd(rowM, rowO), wm)));
    };
    const __m128i bg = lane(LoPair(a), LoPair(b), LoPair(c), LoPair(d));
    const __m128i ra = lane(HiPair(a), HiPair(b), HiPair(c), HiPair(d));
    // Lanes hold 0..255: pack B, G, R, A back into one word.
    const __m128i four = _mm_unpacklo_epi64(bg, ra);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(four, four), _mm_setzero_si128());
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
}

LW_ROTATE_INLINE int BilinearMask(int sLM, int sNM, int sLO, int sNO, double wL, double wM)
{
    const double rowM = (sLM - sNM) * wL + sNM;
    const double rowO = (sLO - sNO) * wL + sNO;
    return static_cast<int>(rowO + (rowM - rowO) * wM);
}

// Source positions of destination pixels x0..x0+n-1 of the row at dy = y - P0.y.
inline void SourcePositions(const RotateJob& j, int x0, int n, double dy, double* J, double* K)
{
    for (int i = 0; i < n; ++i) {
        const Vec d{(x0 + i) - j.p0.x, dy};
        if (j.den != 0) {
            J[i] = j.w * (Cross(j.e2, d) / j.den);
            K[i] = j.h * (Cross(d, j.e1) / j.den);
        } else {
            J[i] = K[i] = -1;
        }
    }
}

__attribute__((target("avx2"))) void SourcePositionsAvx2(const RotateJob& j, int x0, int n, double dy, double* J,
                                                          double* K)
{
    if (j.den == 0) {
        SourcePositions(j, x0, n, dy, J, K);
        return;
    }
    const __m256d p0x = _mm256_set1_pd(j.p0.x), vdy = _mm256_set1_pd(dy);
    const __m256d e2x = _mm256_set1_pd(j.e2.x), e2y = _mm256_set1_pd(j.e2.y);
    const __m256d e1x = _mm256_set1_pd(j.e1.x), e1y = _mm256_set1_pd(j.e1.y);
    const __m256d den = _mm256_set1_pd(j.den), w = _mm256_set1_pd(j.w), h = _mm256_set1_pd(j.h);
    // e2.x dy and dy e1.x are the same for the whole row, but each is formed as in the scalar
    // expression so every lane rounds the same way.
    const __m256d e2xdy = _mm256_mul_pd(e2x, vdy), dye1x = _mm256_mul_pd(vdy, e1x);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d x = _mm256_setr_pd(x0 + i, x0 + i + 1, x0 + i + 2, x0 + i + 3);
        const __m256d dx = _mm256_sub_pd(x, p0x);
        const __m256d u = _mm256_div_pd(_mm256_sub_pd(e2xdy, _mm256_mul_pd(e2y, dx)), den);
        const __m256d v = _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(dx, e1y), dye1x), den);
        _mm256_storeu_pd(J + i, _mm256_mul_pd(w, u));
        _mm256_storeu_pd(K + i, _mm256_mul_pd(h, v));
    }
    if (i < n)
        SourcePositions(j, x0 + i, n - i, dy, J + i, K + i);
}

__attribute__((target("avx2"))) inline __m256d WidenAvx2(std::uint32_t px)
{
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(px))));
}

__attribute__((target("avx2"))) inline std::uint32_t BilinearAvx2(std::uint32_t sLM, std::uint32_t sNM,
                                                                   std::uint32_t sLO, std::uint32_t sNO, double wL,
                                                                   double wM)
{
    const __m256d a = WidenAvx2(sLM), b = WidenAvx2(sNM), c = WidenAvx2(sLO), d = WidenAvx2(sNO);
    const __m256d wl = _mm256_set1_pd(wL), wm = _mm256_set1_pd(wM);
    const __m256d rowM = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(a, b), wl), b);
    const __m256d rowO = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(c, d), wl), d);
    const __m128i v = _mm256_cvttpd_epi32(_mm256_add_pd(rowO, _mm256_mul_pd(_mm256_sub_pd(rowM, rowO), wm)));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
}

constexpr int kRun = 256; // destination pixels whose source positions are formed at once

// The four source pixels (fill outside) and the weights of one destination pixel; the mask
// sample when there is a mask.
struct PixelTaps {
    std::uint32_t lm, nm, lo, no;
    double wL, wM;

    LW_ROTATE_INLINE PixelTaps(const RotateJob& j, double J, double K, unsigned char* maskOut)
    {
        if (J >= 1 && J <= j.w - 2 && K >= 1 && K <= j.h - 2 && !maskOut) {
            // Well inside: no border push, every tap inside, and the taps and weights formed as
            // in the general form below (N = trunc(J + 1) may exceed L + 1 when J + 1 rounds up).
            const int l = static_cast<int>(J), n = static_cast<int>(J + 1);
            const int m = static_cast<int>(K), o = static_cast<int>(K + 1);
            wL = 1 - (J - l);
            wM = 1 - (K - m);
            const std::uint32_t* rowM = j.src + static_cast<size_t>(m) * j.w;
            const std::uint32_t* rowO = j.src + static_cast<size_t>(o) * j.w;
            lm = rowM[l];
            nm = rowM[n];
            lo = rowO[l];
            no = rowO[n];
            return;
        }
        const Tap c = MakeTap(J, j.w, j.softJ, j.e2.x == 0);
        const Tap r = MakeTap(K, j.h, j.softK, j.e1.y == 0);
        const bool inL = static_cast<unsigned>(c.lo) < static_cast<unsigned>(j.w);
        const bool inN = static_cast<unsigned>(c.hi) < static_cast<unsigned>(j.w);
        const bool inM = static_cast<unsigned>(r.lo) < static_cast<unsigned>(j.h);
        const bool inO = static_cast<unsigned>(r.hi) < static_cast<unsigned>(j.h);
        const size_t rowM = static_cast<size_t>(inM ? r.lo : 0) * j.w;
        const size_t rowO = static_cast<size_t>(inO ? r.hi : 0) * j.w;
        wL = c.wLo;
        wM = r.wLo;
        if (inL && inN && inM && inO) {
            lm = j.src[rowM + c.lo];
            nm = j.src[rowM + c.hi];
            lo = j.src[rowO + c.lo];
            no = j.src[rowO + c.hi];
        } else {
            lm = inL && inM ? j.src[rowM + c.lo] : j.fill;
            nm = inN && inM ? j.src[rowM + c.hi] : j.fill;
            lo = inL && inO ? j.src[rowO + c.lo] : j.fill;
            no = inN && inO ? j.src[rowO + c.hi] : j.fill;
        }
        if (maskOut) {
            const unsigned char* m = j.maskSrc;
            const int v = BilinearMask(inL && inM ? m[rowM + c.lo] : 0, inN && inM ? m[rowM + c.hi] : 0,
                                       inL && inO ? m[rowO + c.lo] : 0, inN && inO ? m[rowO + c.hi] : 0, wL, wM);
            *maskOut = static_cast<unsigned char>(std::clamp(v, 0, 255));
        }
    }
};

void RotateRowsPortable(const RotateJob& j, int y0, int y1)
{
    double J[kRun], K[kRun];
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* out = j.dst + static_cast<size_t>(y) * j.nw;
        unsigned char* mout = j.maskDst ? j.maskDst + static_cast<size_t>(y) * j.nw : nullptr;
        for (int x0 = 0; x0 < j.nw; x0 += kRun) {
            const int n = std::min(kRun, j.nw - x0);
            SourcePositions(j, x0, n, y - j.p0.y, J, K);
            for (int i = 0; i < n; ++i) {
                const PixelTaps t(j, J[i], K[i], mout ? mout + x0 + i : nullptr);
                out[x0 + i] = Bilinear(t.lm, t.nm, t.lo, t.no, t.wL, t.wM);
            }
        }
    }
}

__attribute__((target("avx2"))) void RotateRowsAvx2(const RotateJob& j, int y0, int y1)
{
    double J[kRun], K[kRun];
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* out = j.dst + static_cast<size_t>(y) * j.nw;
        unsigned char* mout = j.maskDst ? j.maskDst + static_cast<size_t>(y) * j.nw : nullptr;
        for (int x0 = 0; x0 < j.nw; x0 += kRun) {
            const int n = std::min(kRun, j.nw - x0);
            SourcePositionsAvx2(j, x0, n, y - j.p0.y, J, K);
            for (int i = 0; i < n; ++i) {
                const PixelTaps t(j, J[i], K[i], mout ? mout + x0 + i : nullptr);
                out[x0 + i] = BilinearAvx2(t.lm, t.nm, t.lo, t.no, t.wL, t.wM);
            }
        }
    }
}

#define LW_ROTATE_AVX512 __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512vbmi")))

// Whole rows eight pixels at a time, for maps without a mask whose pixel count stays below 2^31
// (so a sample's index fits 32 bits) and whose placed edges are not parallel (den != 0). The
// source positions are formed as in SourcePositions, lane by lane. Where every lane of a group
// lies well inside (the first branch of PixelTaps) or so far outside that all four taps read the
// fill (the result is then the fill itself: every difference is 0), the group goes through the
// vectors: the taps and weights as in PixelTaps, the samples gathered, and the bilinear step of
// BilinearAvx2 done for eight pixels per channel. Other groups, the border crossings, and the
// last pixels of a row go through PixelTaps one by one.
LW_ROTATE_AVX512 void RotateRowsAvx512(const RotateJob& j, int y0, int y1)
{
    const __m512d lanes = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    const __m512d p0x = _mm512_set1_pd(j.p0.x);
    const __m512d e2y = _mm512_set1_pd(j.e2.y), e1y = _mm512_set1_pd(j.e1.y);
    const __m512d den = _mm512_set1_pd(j.den), w = _mm512_set1_pd(j.w), h = _mm512_set1_pd(j.h);
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d innerJ = _mm512_set1_pd(j.w - 2), innerK = _mm512_set1_pd(j.h - 2);
    // A position beyond these lies at least 6 outside: the border push only moves it further out
    // and the clamp keeps both taps outside.
    const __m512d farLow = _mm512_set1_pd(-6.0), farJ = _mm512_set1_pd(j.w + 6.0), farK = _mm512_set1_pd(j.h + 6.0);
    const __m256i wv = _mm256_set1_epi32(j.w);
    const __m256i fill = _mm256_set1_epi32(static_cast<int>(j.fill));
    // Byte c of each of sixteen pixels into the low byte of its own 32-bit lane.
    __m512i pick[4];
    for (int c = 0; c < 4; ++c) {
        alignas(64) unsigned char idx[64];
        for (int b = 0; b < 64; ++b)
            idx[b] = static_cast<unsigned char>(b % 4 == 0 ? b + c : 0);
        pick[c] = _mm512_load_si512(idx);
    }
    constexpr __mmask64 kLowBytes = 0x1111111111111111ULL;
    // Pairs of pixels (first, second, first, second, ...) to the firsts and then the seconds.
    const __m512i split = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m256i one32 = _mm256_set1_epi32(1);
    alignas(64) double Js[8], Ks[8];
    // Columns of kTile pixels down the rows, so the source band a tile reads, a turned tile,
    // stays in the cache from one row to the next.
    constexpr int kTile = 1024;
    // The groups of a tile's row that go through the vectors: first their taps and weights are
    // formed, then their samples gathered, so the gathers follow one another closely.
    struct alignas(64) RotateGroup {
        double wL[8], wM[8];
        int atM[16]; // the indices of L then N in row M: one 16-lane gather
        int atO[16]; // the same in row O
        int x;
        __mmask8 inside, outside;
        bool adjacent;
    };
    std::vector<RotateGroup> groups(kTile / 8);
    for (int tx = 0; tx < j.nw; tx += kTile) {
        for (int y = y0; y < y1; ++y) {
            std::uint32_t* out = j.dst + static_cast<size_t>(y) * j.nw;
            const double dy = y - j.p0.y;
            const __m512d e2xdy = _mm512_set1_pd(j.e2.x * dy), dye1x = _mm512_set1_pd(dy * j.e1.x);
            const int tileEnd = std::min(j.nw, tx + kTile);
            int x = tx, count = 0;
            for (; x + 8 <= tileEnd; x += 8) {
                const __m512d dx = _mm512_sub_pd(_mm512_add_pd(_mm512_set1_pd(x), lanes), p0x);
                const __m512d J = _mm512_mul_pd(w, _mm512_div_pd(_mm512_sub_pd(e2xdy, _mm512_mul_pd(e2y, dx)), den));
                const __m512d K = _mm512_mul_pd(h, _mm512_div_pd(_mm512_sub_pd(_mm512_mul_pd(dx, e1y), dye1x), den));
                const __mmask8 inside = _mm512_cmp_pd_mask(J, one, _CMP_GE_OQ) & _mm512_cmp_pd_mask(J, innerJ, _CMP_LE_OQ) &
                                        _mm512_cmp_pd_mask(K, one, _CMP_GE_OQ) & _mm512_cmp_pd_mask(K, innerK, _CMP_LE_OQ);
                const __mmask8 outside = _mm512_cmp_pd_mask(J, farLow, _CMP_LT_OQ) | _mm512_cmp_pd_mask(J, farJ, _CMP_GT_OQ) |
                                         _mm512_cmp_pd_mask(K, farLow, _CMP_LT_OQ) | _mm512_cmp_pd_mask(K, farK, _CMP_GT_OQ);
                if (static_cast<__mmask8>(inside | outside) != 0xFF) {
                    _mm512_store_pd(Js, J);
                    _mm512_store_pd(Ks, K);
                    for (int i = 0; i < 8; ++i) {
                        const PixelTaps t(j, Js[i], Ks[i], nullptr);
                        out[x + i] = BilinearAvx2(t.lm, t.nm, t.lo, t.no, t.wL, t.wM);
                    }
                    continue;
                }
                if (inside == 0) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), fill);
                    continue;
                }
                const __m256i l = _mm512_maskz_cvttpd_epi32(inside, J), n = _mm512_maskz_cvttpd_epi32(inside, _mm512_add_pd(J, one));
                const __m256i m = _mm512_maskz_cvttpd_epi32(inside, K), o = _mm512_maskz_cvttpd_epi32(inside, _mm512_add_pd(K, one));
                RotateGroup& gr = groups[count++];
                gr.x = x;
                gr.inside = inside;
                gr.outside = outside;
                _mm512_store_pd(gr.wL, _mm512_sub_pd(one, _mm512_sub_pd(J, _mm512_maskz_cvtepi32_pd(0xFF, l))));
                _mm512_store_pd(gr.wM, _mm512_sub_pd(one, _mm512_sub_pd(K, _mm512_maskz_cvtepi32_pd(0xFF, m))));
                const __m256i rowM = _mm256_mullo_epi32(m, wv), rowO = _mm256_mullo_epi32(o, wv);
                gr.adjacent = (_mm256_mask_cmpeq_epi32_mask(inside, n, _mm256_add_epi32(l, one32)) &
                               _mm256_mask_cmpeq_epi32_mask(inside, o, _mm256_add_epi32(m, one32))) == inside;
                _mm256_store_si256(reinterpret_cast<__m256i*>(gr.atM), _mm256_add_epi32(rowM, l));
                _mm256_store_si256(reinterpret_cast<__m256i*>(gr.atM + 8), _mm256_add_epi32(rowM, n));
                _mm256_store_si256(reinterpret_cast<__m256i*>(gr.atO), _mm256_add_epi32(rowO, l));
                _mm256_store_si256(reinterpret_cast<__m256i*>(gr.atO + 8), _mm256_add_epi32(rowO, n));
            }
            // The groups inside, their samples gathered one group after another.
            for (int g = 0; g < count; ++g) {
                const RotateGroup& gr = groups[g];
                const __mmask8 inside = gr.inside;
                const __m512d wL = _mm512_load_pd(gr.wL), wM = _mm512_load_pd(gr.wM);
                const __m512i zero = _mm512_setzero_si512();
                // Row M: L then N; row O likewise.
                __m512i pm, po;
                if (gr.adjacent) {
                    // N = L + 1 and O = M + 1 in every lane: each pair of taps is one 64-bit load,
                    // its two pixels then split to the lane layout above.
                    const __m512i pairsM = _mm512_mask_i32gather_epi64(
                        zero, inside, _mm256_load_si256(reinterpret_cast<const __m256i*>(gr.atM)), j.src, 4);
                    const __m512i pairsO = _mm512_mask_i32gather_epi64(
                        zero, inside, _mm256_load_si256(reinterpret_cast<const __m256i*>(gr.atO)), j.src, 4);
                    pm = _mm512_maskz_permutexvar_epi32(0xFFFF, split, pairsM);
                    po = _mm512_maskz_permutexvar_epi32(0xFFFF, split, pairsO);
                } else {
                    const __mmask16 both = static_cast<__mmask16>(inside | inside << 8);
                    pm = _mm512_mask_i32gather_epi32(zero, both, _mm512_load_si512(gr.atM), j.src, 4);
                    po = _mm512_mask_i32gather_epi32(zero, both, _mm512_load_si512(gr.atO), j.src, 4);
                }
                __m256i result = _mm256_setzero_si256();
                for (int c = 0; c < 4; ++c) {
                    const __m512i bm = _mm512_maskz_permutexvar_epi8(kLowBytes, pick[c], pm);
                    const __m512i bo = _mm512_maskz_permutexvar_epi8(kLowBytes, pick[c], po);
                    const __m512d lm = _mm512_maskz_cvtepi32_pd(0xFF, _mm512_maskz_extracti64x4_epi64(0xFF, bm, 0));
                    const __m512d nm = _mm512_maskz_cvtepi32_pd(0xFF, _mm512_maskz_extracti64x4_epi64(0xFF, bm, 1));
                    const __m512d lo = _mm512_maskz_cvtepi32_pd(0xFF, _mm512_maskz_extracti64x4_epi64(0xFF, bo, 0));
                    const __m512d no = _mm512_maskz_cvtepi32_pd(0xFF, _mm512_maskz_extracti64x4_epi64(0xFF, bo, 1));
                    const __m512d rm = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(lm, nm), wL), nm);
                    const __m512d ro = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(lo, no), wL), no);
                    // Weights within 0..1 keep every value within its samples' range: no clamping.
                    const __m256i v = _mm512_maskz_cvttpd_epi32(0xFF, _mm512_add_pd(ro, _mm512_mul_pd(_mm512_sub_pd(rm, ro), wM)));
                    result = _mm256_or_si256(result, _mm256_slli_epi32(v, 8 * c));
                }
                result = _mm256_mask_blend_epi32(gr.outside, result, fill);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + gr.x), result);
            }
            if (x < tileEnd) {
                const int rest = tileEnd - x;
                double J[8], K[8];
                SourcePositions(j, x, rest, dy, J, K);
                for (int i = 0; i < rest; ++i) {
                    const PixelTaps t(j, J[i], K[i], nullptr);
                    out[x + i] = BilinearAvx2(t.lm, t.nm, t.lo, t.no, t.wL, t.wM);
                }
            }
        }
    }
}

bool HaveAvx512Rotate()
{
    static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi");
    return have;
}

bool g_rotatePortable = false;
bool g_rotateAvx2 = false;

void RotateRows(const RotateJob& j, int y0, int y1)
{
    static const bool haveAvx2 = __builtin_cpu_supports("avx2");
    if (!haveAvx2 || g_rotatePortable)
        RotateRowsPortable(j, y0, y1);
    else if (HaveAvx512Rotate() && !g_rotateAvx2 && !j.maskDst && j.den != 0 &&
             static_cast<std::int64_t>(j.w) * j.h < (std::int64_t{1} << 31))
        RotateRowsAvx512(j, y0, y1);
    else
        RotateRowsAvx2(j, y0, y1);
}

constexpr double kHalfPi = std::numbers::pi / 2;

// The angle brought into [0, pi) by adding or subtracting pi. Very large angles are first
// reduced with fmod so the loop stays short.
double ReduceHalfTurn(double r)
{
    if (std::fabs(r) > 64 * std::numbers::pi)
        r = std::fmod(r, std::numbers::pi);
    while (r < 0)
        r += std::numbers::pi;
    while (r >= std::numbers::pi)
        r -= std::numbers::pi;
    return r;
}

bool IsQuarterTurn(double angle, double reduced)
{
    return reduced == kHalfPi || angle == kHalfPi || angle == -kHalfPi || angle == 3 * kHalfPi ||
           angle == -3 * kHalfPi;
}

// Where the line through a and b meets the diagonal y = g x.
Vec MeetDiagonal(const Vec& a, const Vec& b, double g)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double den = dy - g * dx;
    if (den == 0)
        return Vec{HUGE_VAL, HUGE_VAL};
    const double t = (g * a.x - a.y) / den;
    const double x = a.x + t * dx;
    return Vec{x, g * x};
}

int TruncToInt(double v)
{
    // Rotated corners of a map lie within +-(w + h); the clamp only keeps the conversion defined.
    return static_cast<int>(std::clamp(v, -2147483647.0, 2147483647.0));
}

} // namespace

#undef LW_ROTATE_INLINE
#undef LW_ROTATE_AVX512

void RotateForcePortablePath(bool portable)
{
    g_rotatePortable = portable;
}

void RotateForceAvx2Path(bool avx2)
{
    g_rotateAvx2 = avx2;
}

RotatedHalfSize RotatedInnerSize(int width, int height, double angle)
{
    double p = width / 2.0;
    double q = height / 2.0;
    if (width <= 0 || height <= 0 || !std::isfinite(angle))
        return RotatedHalfSize{p > 0 ? p : 0.0, q > 0 ? q : 0.0};
    const double g = static_cast<double>(height) / width;
    double r = ReduceHalfTurn(angle);
    if (IsQuarterTurn(angle, r)) {
        // A quarter turn: the map's height becomes the room across; the rectangle of the map's
        // proportions is limited by whichever side runs out first.
        const double hw = std::min(q, p * p / q);
        return RotatedHalfSize{hw, hw * g};
    }
    if (r >= kHalfPi) {
        r -= kHalfPi;
        std::swap(p, q);
    }
    if (r == 0)
        return RotatedHalfSize{p, q};
    const double cr = std::cos(r), sr = std::sin(r);
    const Vec c1{-p * cr + q * sr, p * sr + q * cr};
    const Vec c2{p * cr + q * sr, -p * sr + q * cr};
    const Vec a = MeetDiagonal(c1, c2, g);
    const Vec b = MeetDiagonal(Vec{-c1.x, c1.y}, Vec{c2.x, -c2.y}, g);
    const Vec& best = a.y <= b.y ? a : b;
    return RotatedHalfSize{best.x, best.y};
}

bool PixMapARGB32::Rotate(bool cropInner, double angle, int progressFrom, int progressTo, const GColor& fill,
                          PixChannel* mask)
{
    if (angle == 0)
        return true;
    if (!std::isfinite(angle))
        return false;
    if (mask && !(mask->GetSize() == size))
        return false;
    const int w = size.cx, h = size.cy;
    if (w <= 0 || h <= 0)
        return true; // nothing to turn

    const double cx = w / 2.0, cy = h / 2.0;
    const double ca = std::cos(angle), sa = std::sin(angle);
    const Vec offsets[4] = {{0 - cx, 0 - cy}, {w - cx, 0 - cy}, {w - cx, h - cy}, {0 - cx, h - cy}};
    Vec P[4];
    for (int i = 0; i < 4; ++i)
        P[i] = Vec{ca * offsets[i].x - sa * offsets[i].y, sa * offsets[i].x + ca * offsets[i].y};

    std::int64_t nw64, nh64;
    if (!cropInner) {
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int i = 0; i < 4; ++i) {
            const int tx = TruncToInt(P[i].x), ty = TruncToInt(P[i].y);
            P[i] = Vec{static_cast<double>(tx), static_cast<double>(ty)};
            if (i == 0 || tx < minX) minX = tx;
            if (i == 0 || tx > maxX) maxX = tx;
            if (i == 0 || ty < minY) minY = ty;
            if (i == 0 || ty > maxY) maxY = ty;
        }
        nw64 = static_cast<std::int64_t>(maxX) - minX;
        nh64 = static_cast<std::int64_t>(maxY) - minY;
        for (Vec& c : P)
            c = Vec{c.x - minX, c.y - minY};
    } else {
        const RotatedHalfSize inner = RotatedInnerSize(w, h, angle);
        nw64 = static_cast<std::int64_t>(std::clamp(2 * inner.halfWidth, 0.0, 2147483647.0));
        nh64 = static_cast<std::int64_t>(std::clamp(2 * inner.halfHeight, 0.0, 2147483647.0));
        for (Vec& c : P)
            c = Vec{c.x + inner.halfWidth, c.y + inner.halfHeight};
    }
    nw64 = std::max<std::int64_t>(nw64, 1);
    nh64 = std::max<std::int64_t>(nh64, 1);
    if (nw64 > 0x7FFFFFFF || nh64 > 0x7FFFFFFF)
        return false;
    const GSize newSize(static_cast<int>(nw64), static_cast<int>(nh64));

    // Everything is allocated before anything changes.
    std::unique_ptr<MemChunk> chunk;
    if (!NewChunkFor(newSize, chunk) || !chunk)
        return false;
    // A selection without a selected sample turns into one without any: it is given the new size
    // instead of being sampled (a mask turned along keeps every pixel on the slower rows).
    Selection* const emptySelection = [mask] {
        auto* selection = dynamic_cast<Selection*>(mask);
        return selection && selection->IsEmpty() ? selection : nullptr;
    }();
    std::unique_ptr<PixChannel> rotatedMask;
    if (mask && !emptySelection) {
        try {
            rotatedMask = std::make_unique<PixChannel>(newSize);
        } catch (const GExNoMemory&) {
            return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    RotateJob job;
    job.w = w;
    job.h = h;
    job.nw = newSize.cx;
    job.p0 = P[0];
    job.e1 = Vec{P[1].x - P[0].x, P[1].y - P[0].y};
    job.e2 = Vec{P[3].x - P[0].x, P[3].y - P[0].y};
    job.den = Cross(job.e2, job.e1);
    job.softK = job.e1.y != 0;
    job.softJ = job.e2.x != 0;
    job.src = GetBits();
    job.dst = static_cast<std::uint32_t*>(chunk->GetData());
    job.maskSrc = rotatedMask ? mask->GetBits() : nullptr;
    job.maskDst = rotatedMask ? rotatedMask->GetBits() : nullptr;
    job.fill = (static_cast<std::uint32_t>(fill.alpha >> 8) << 24) | (static_cast<std::uint32_t>(fill.red >> 8) << 16) |
               (static_cast<std::uint32_t>(fill.green >> 8) << 8) | static_cast<std::uint32_t>(fill.blue >> 8);

    // Progress after each row y with y % 5 == 0, reported from the calling thread in row order.
    const int nh = newSize.cy;
    int reported = 0;
    auto reportUpTo = [&](int rows) {
        for (; reported < rows; ++reported) {
            if (reported % 5 == 0)
                SetMainProgress(static_cast<int>(progressFrom + static_cast<std::int64_t>(reported) *
                                                                    (progressTo - progressFrom) / nh),
                                100);
        }
    };
    const std::int64_t work = static_cast<std::int64_t>(newSize.cx) * nh;
    const int threads = PixelThreadsFor(work, 1 << 17);
    const int chunkRows = std::max(1, std::min(64, nh / (threads * 8) + 1));
    ParallelChunks(threads, nh, chunkRows, [&](int worker, int begin, int end) {
        if (worker == 0)
            reportUpTo(begin);
        RotateRows(job, begin, end);
    });
    reportUpTo(nh);

    // Commit: the mask first (its copy or new size is the only step that can still fail), then the
    // pixels.
    if (emptySelection) {
        if (!emptySelection->SetSize(newSize))
            return false;
    } else if (mask) {
        if (!mask->Assign(*rotatedMask))
            return false;
        if (Selection* sel = dynamic_cast<Selection*>(mask))
            sel->UpdateBounds();
    }
    ReplacePixels(std::move(chunk), newSize);
    return true;
}
