// The resampler works in two passes per output row: source rows are first resampled horizontally
// into float rows, then those are combined vertically into the output row, which is rounded to
// bytes.
//
// Evaluation order (the results depend on it, so it is fixed here and the tests pin it):
//  - Positions are doubles: the source position of output p on an axis of a source samples and n
//    outputs is u = (p x a) / n (the product first, so whole positions come out exact); e = floor(u)
//    clamped to 0, and t = (float)(u - e).
//  - Sample arithmetic is float. Linear: s[e] + t (s[e+1] - s[e]). Horizontal cubic: the polynomial
//    0.5 (((2 P1 + (P2 - P0) t) + (2 P0 - 5 P1 + 4 P2 - P3) t^2) + (3 P1 - P0 - 3 P2 + P3) t^3) summed
//    in that order, with t^2 = t t and t^3 = t^2 t. Vertical cubic: the weights
//    0.5 ((-t^3 + 2 t^2) - t), 0.5 ((3 t^3 - 5 t^2) + 2), 0.5 ((-3 t^3 + 4 t^2) + t), 0.5 (t^3 - t^2)
//    applied as ((w0 R0 + w1 R1) + w2 R2) + w3 R3.
//  - Area averaging: output p covers [p a / n, (p + 1) a / n); each source sample j inside gets the
//    weight (its covered fraction) / (a / n), computed in double and stored as float; the output is
//    the float sum of sample x weight in ascending j, starting from 0. Rows are accumulated the
//    same way, in ascending source row order.
//  - A float becomes a byte as 0 below 0 (or not a number), 255 above 255, else trunc(v + 0.5).
// Every path (any thread count, any bytes per pixel) performs exactly these operations.
#include "document/Resample.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "document/GProgressListener.h"
#include "document/PixChannelParallel.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

enum class AxisKind { Equal, Enlarge, Shrink };

struct TapResample {
    int index;
    float weight;
};

// Where each output sample of one axis reads its source.
struct AxisPlan {
    AxisKind kind = AxisKind::Equal;
    int sourceCount = 0;
    int outputCount = 0;
    // Enlarging: e and t per output.
    std::vector<int> base;
    std::vector<float> frac;
    // Shrinking: the taps of output p are taps[first[p] .. first[p + 1]).
    std::vector<int> first;
    std::vector<TapResample> taps;
};

bool MakePlan(int a, int n, AxisPlan& plan)
{
    try {
        plan.sourceCount = a;
        plan.outputCount = n;
        if (a == n) {
            plan.kind = AxisKind::Equal;
            return true;
        }
        if (a < n) {
            plan.kind = AxisKind::Enlarge;
            plan.base.resize(static_cast<std::size_t>(n));
            plan.frac.resize(static_cast<std::size_t>(n));
            for (int p = 0; p < n; ++p) {
                const double u = static_cast<double>(p) * a / n;
                double e = std::floor(u);
                if (e < 0)
                    e = 0;
                plan.base[static_cast<std::size_t>(p)] = static_cast<int>(e);
                plan.frac[static_cast<std::size_t>(p)] = static_cast<float>(u - e);
            }
            return true;
        }
        plan.kind = AxisKind::Shrink;
        const double c = static_cast<double>(a) / n;
        plan.first.resize(static_cast<std::size_t>(n) + 1);
        plan.taps.reserve(static_cast<std::size_t>(a) + static_cast<std::size_t>(n));
        for (int p = 0; p < n; ++p) {
            plan.first[static_cast<std::size_t>(p)] = static_cast<int>(plan.taps.size());
            const double start = static_cast<double>(p) * a / n;
            const double end = static_cast<double>(p + 1) * a / n;
            int j = static_cast<int>(std::floor(start));
            for (; j < a && j < end; ++j) {
                const double lo = start > j ? start : static_cast<double>(j);
                const double hi = end < j + 1 ? end : static_cast<double>(j + 1);
                if (hi > lo)
                    plan.taps.push_back({j, static_cast<float>((hi - lo) / c)});
            }
        }
        plan.first[static_cast<std::size_t>(n)] = static_cast<int>(plan.taps.size());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

#ifdef __SSE2__
// Four bytes (one 4-byte pixel) as four floats.
inline __m128 Load4(const unsigned char* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    const __m128i zero = _mm_setzero_si128();
    __m128i x = _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(x, zero));
}
#endif

// The float row operations of the vertical pass. The vector forms do per element exactly the
// float operations of the scalar tails (no fused multiply-add), so every path gives the same bits.

// out[x] += row[x] x w
void AccumulateScaled(float* out, const float* row, float w, std::size_t n)
{
    std::size_t x = 0;
#ifdef __SSE2__
    const __m128 wv = _mm_set1_ps(w);
    for (; x + 4 <= n; x += 4)
        _mm_storeu_ps(out + x, _mm_add_ps(_mm_loadu_ps(out + x), _mm_mul_ps(_mm_loadu_ps(row + x), wv)));
#endif
    for (; x < n; ++x)
        out[x] += row[x] * w;
}

// out[x] = r0[x] + t (r1[x] - r0[x])
void Lerp(float* out, const float* r0, const float* r1, float t, std::size_t n)
{
    std::size_t x = 0;
#ifdef __SSE2__
    const __m128 tv = _mm_set1_ps(t);
    for (; x + 4 <= n; x += 4) {
        const __m128 a = _mm_loadu_ps(r0 + x);
        _mm_storeu_ps(out + x, _mm_add_ps(a, _mm_mul_ps(tv, _mm_sub_ps(_mm_loadu_ps(r1 + x), a))));
    }
#endif
    for (; x < n; ++x)
        out[x] = r0[x] + t * (r1[x] - r0[x]);
}

// out[x] = ((w0 r0[x] + w1 r1[x]) + w2 r2[x]) + w3 r3[x]
void Weigh4(float* out, const float* r0, const float* r1, const float* r2, const float* r3, const float* w,
            std::size_t n)
{
    std::size_t x = 0;
#ifdef __SSE2__
    const __m128 w0 = _mm_set1_ps(w[0]), w1 = _mm_set1_ps(w[1]), w2 = _mm_set1_ps(w[2]), w3 = _mm_set1_ps(w[3]);
    for (; x + 4 <= n; x += 4) {
        __m128 v = _mm_add_ps(_mm_mul_ps(w0, _mm_loadu_ps(r0 + x)), _mm_mul_ps(w1, _mm_loadu_ps(r1 + x)));
        v = _mm_add_ps(v, _mm_mul_ps(w2, _mm_loadu_ps(r2 + x)));
        _mm_storeu_ps(out + x, _mm_add_ps(v, _mm_mul_ps(w3, _mm_loadu_ps(r3 + x))));
    }
#endif
    for (; x < n; ++x)
        out[x] = w[0] * r0[x] + w[1] * r1[x] + w[2] * r2[x] + w[3] * r3[x];
}

inline unsigned char ToByteResample(float v)
{
    v = v > 0.0f ? v : 0.0f;  // also catches a value that is not a number
    v = v < 255.0f ? v : 255.0f;
    return static_cast<unsigned char>(static_cast<int>(v + 0.5f));
}

void ToBytes(unsigned char* d, const float* v, std::size_t n)
{
    std::size_t x = 0;
#ifdef __SSE2__
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    auto one = [&](const float* p) {
        // max(v, 0) gives 0 for a value that is not a number, as the scalar form does.
        const __m128 c = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(p), zero), top);
        return _mm_cvttps_epi32(_mm_add_ps(c, half));
    };
    for (; x + 16 <= n; x += 16) {
        const __m128i lo = _mm_packs_epi32(one(v + x), one(v + x + 4));
        const __m128i hi = _mm_packs_epi32(one(v + x + 8), one(v + x + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x)
        d[x] = ToByteResample(v[x]);
}

// Horizontal pass over one source row into floats; BPP is the pixel size when known at compile
// time, 0 for the general case.
template <int BPP>
void ResampleRow(const unsigned char* src, float* out, const AxisPlan& plan, int bppRuntime, char filter)
{
    const int bpp = BPP ? BPP : bppRuntime;
    const int a = plan.sourceCount;
    const int n = plan.outputCount;
    switch (plan.kind) {
    case AxisKind::Equal:
        for (std::size_t i = 0, count = static_cast<std::size_t>(n) * bpp; i < count; ++i)
            out[i] = static_cast<float>(src[i]);
        return;
    case AxisKind::Shrink:
#ifdef __SSE2__
        if constexpr (BPP == 4) {
            for (int p = 0; p < n; ++p) {
                __m128 acc = _mm_setzero_ps();
                for (int k = plan.first[static_cast<std::size_t>(p)]; k < plan.first[static_cast<std::size_t>(p) + 1];
                     ++k) {
                    const TapResample tap = plan.taps[static_cast<std::size_t>(k)];
                    acc = _mm_add_ps(acc, _mm_mul_ps(Load4(src + static_cast<std::size_t>(tap.index) * 4),
                                                     _mm_set1_ps(tap.weight)));
                }
                _mm_storeu_ps(out + static_cast<std::size_t>(p) * 4, acc);
            }
            return;
        }
#endif
        for (int p = 0; p < n; ++p) {
            float* o = out + static_cast<std::size_t>(p) * bpp;
            for (int ch = 0; ch < bpp; ++ch)
                o[ch] = 0.0f;
            for (int k = plan.first[static_cast<std::size_t>(p)]; k < plan.first[static_cast<std::size_t>(p) + 1]; ++k) {
                const TapResample tap = plan.taps[static_cast<std::size_t>(k)];
                const unsigned char* s = src + static_cast<std::size_t>(tap.index) * bpp;
                for (int ch = 0; ch < bpp; ++ch)
                    o[ch] += static_cast<float>(s[ch]) * tap.weight;
            }
        }
        return;
    case AxisKind::Enlarge:
        break;
    }
    if (filter < 0 || filter > 2)
        return;  // an unknown filter writes nothing
    for (int p = 0; p < n; ++p) {
        const int e = plan.base[static_cast<std::size_t>(p)];
        const float t = plan.frac[static_cast<std::size_t>(p)];
        float* o = out + static_cast<std::size_t>(p) * bpp;
        const unsigned char* s1 = src + static_cast<std::size_t>(e) * bpp;
        if (filter == 0) {
            for (int ch = 0; ch < bpp; ++ch)
                o[ch] = static_cast<float>(s1[ch]);
        } else if (filter == 1) {
#ifdef __SSE2__
            if constexpr (BPP == 4) {
                const __m128 p1 = Load4(s1);
                if (e < a - 1)
                    _mm_storeu_ps(o, _mm_add_ps(p1, _mm_mul_ps(_mm_set1_ps(t), _mm_sub_ps(Load4(s1 + 4), p1))));
                else
                    _mm_storeu_ps(o, p1);
                continue;
            }
#endif
            if (e < a - 1) {
                const unsigned char* s2 = s1 + bpp;
                for (int ch = 0; ch < bpp; ++ch) {
                    const float p1 = static_cast<float>(s1[ch]);
                    o[ch] = p1 + t * (static_cast<float>(s2[ch]) - p1);
                }
            } else {
                for (int ch = 0; ch < bpp; ++ch)
                    o[ch] = static_cast<float>(s1[ch]);
            }
        } else {
            const unsigned char* s0 = e < 1 ? s1 : s1 - bpp;
            const unsigned char* s2 = e >= a - 1 ? s1 : s1 + bpp;
            const unsigned char* s3 = e >= a - 2 ? s1 : s1 + 2 * bpp;
            const float t2 = t * t;
            const float t3 = t2 * t;
#ifdef __SSE2__
            if constexpr (BPP == 4) {
                const __m128 P0 = Load4(s0), P1 = Load4(s1), P2 = Load4(s2), P3 = Load4(s3);
                const __m128 two = _mm_set1_ps(2.0f), three = _mm_set1_ps(3.0f);
                const __m128 four = _mm_set1_ps(4.0f), five = _mm_set1_ps(5.0f);
                // ((2 P0 - 5 P1) + 4 P2) - P3 and ((3 P1 - P0) - 3 P2) + P3, as the scalar form.
                const __m128 c2 = _mm_sub_ps(
                    _mm_add_ps(_mm_sub_ps(_mm_mul_ps(two, P0), _mm_mul_ps(five, P1)), _mm_mul_ps(four, P2)), P3);
                const __m128 c3 =
                    _mm_add_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(three, P1), P0), _mm_mul_ps(three, P2)), P3);
                __m128 v = _mm_add_ps(_mm_mul_ps(two, P1), _mm_mul_ps(_mm_sub_ps(P2, P0), _mm_set1_ps(t)));
                v = _mm_add_ps(v, _mm_mul_ps(c2, _mm_set1_ps(t2)));
                v = _mm_add_ps(v, _mm_mul_ps(c3, _mm_set1_ps(t3)));
                _mm_storeu_ps(o, _mm_mul_ps(_mm_set1_ps(0.5f), v));
                continue;
            }
#endif
            for (int ch = 0; ch < bpp; ++ch) {
                const float P0 = static_cast<float>(s0[ch]), P1 = static_cast<float>(s1[ch]);
                const float P2 = static_cast<float>(s2[ch]), P3 = static_cast<float>(s3[ch]);
                o[ch] = 0.5f * (2.0f * P1 + (P2 - P0) * t + (2.0f * P0 - 5.0f * P1 + 4.0f * P2 - P3) * t2 +
                                (3.0f * P1 - P0 - 3.0f * P2 + P3) * t3);
            }
        }
    }
}

void ResampleRowAny(const unsigned char* src, float* out, const AxisPlan& plan, int bpp, char filter)
{
    switch (bpp) {
    case 1: ResampleRow<1>(src, out, plan, bpp, filter); break;
    case 3: ResampleRow<3>(src, out, plan, bpp, filter); break;
    case 4: ResampleRow<4>(src, out, plan, bpp, filter); break;
    default: ResampleRow<0>(src, out, plan, bpp, filter); break;
    }
}

// Whole-number shrinks by powers of two (2, 4, 8, 16 on an axis, 1 on the other allowed): every
// weight is 1/K exactly and every partial sum a multiple of 1/K below 256, so the float passes
// above compute S / (Kx Ky) without rounding, S being the integer sum of the covered samples, and
// the byte is trunc(S / (Kx Ky) + 0.5) = (S + Kx Ky / 2) >> log2(Kx Ky). This path computes that
// integer form directly; the tests compare it with the float path.
struct BoxPlan {
    int shiftX = -1, shiftY = -1;
};

int PowerOfTwoShrink(int a, int n)
{
    if (n <= 0 || a < n || a % n != 0)
        return -1;
    for (int shift = 0; shift <= 4; ++shift)
        if (a / n == 1 << shift)
            return shift;
    return -1;
}

bool MakeBoxPlan(int oldW, int oldH, int newW, int newH, BoxPlan& box)
{
    box.shiftX = PowerOfTwoShrink(oldW, newW);
    box.shiftY = PowerOfTwoShrink(oldH, newH);
    return box.shiftX >= 0 && box.shiftY >= 0 && box.shiftX + box.shiftY > 0;
}

// An output row from the ky source rows from top on.
void BoxRow(const unsigned char* top, unsigned char* d, int newW, int oldW, int bpp, const BoxPlan& box)
{
    const int kx = 1 << box.shiftX, ky = 1 << box.shiftY;
    const int shift = box.shiftX + box.shiftY;
    const unsigned half = 1u << (shift - 1);
    const std::size_t srcRowBytes = static_cast<std::size_t>(oldW) * bpp;
    int p = 0;
#ifdef __SSE2__
    if (bpp == 4 && kx == 2 && ky == 2) {
        // Four output pixels from two rows of eight source pixels, in 16-bit lanes.
        const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(2);
        const unsigned char* r1 = top + srcRowBytes;
        for (; p + 4 <= newW; p += 4) {
            const std::size_t at = static_cast<std::size_t>(p) * 8;
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + at));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + at + 16));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + at));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + at + 16));
            // Column sums of the two rows: pixels 0-1, 2-3, 4-5, 6-7.
            const __m128i s01 = _mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero));
            const __m128i s23 = _mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero));
            const __m128i s45 = _mm_add_epi16(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero));
            const __m128i s67 = _mm_add_epi16(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));
            // Pairs of neighbouring pixels: (0 + 1, 2 + 3) and (4 + 5, 6 + 7).
            __m128i lo = _mm_add_epi16(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
            __m128i hi = _mm_add_epi16(_mm_unpacklo_epi64(s45, s67), _mm_unpackhi_epi64(s45, s67));
            lo = _mm_srli_epi16(_mm_add_epi16(lo, round), 2);
            hi = _mm_srli_epi16(_mm_add_epi16(hi, round), 2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + static_cast<std::size_t>(p) * 4), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; p < newW; ++p)
        for (int ch = 0; ch < bpp; ++ch) {
            unsigned sum = 0;
            for (int dy = 0; dy < ky; ++dy) {
                const unsigned char* s = top + dy * srcRowBytes + static_cast<std::size_t>(p) * kx * bpp + ch;
                for (int dx = 0; dx < kx; ++dx)
                    sum += s[static_cast<std::size_t>(dx) * bpp];
            }
            d[static_cast<std::size_t>(p) * bpp + ch] = static_cast<unsigned char>((sum + half) >> shift);
        }
}

// The work memory of one thread: four horizontally resampled source rows (kept by source row
// index so each is computed once per window) and the output float row.
struct WorkerResample {
    std::size_t rowFloats = 0;
    float* memory = nullptr;
    int cached[4] = {-1, -1, -1, -1};

    ~WorkerResample() { std::free(memory); }

    bool Allocate(std::size_t floats)
    {
        rowFloats = floats;
        memory = static_cast<float*>(std::calloc(floats * 5, sizeof(float)));
        return memory != nullptr;
    }
    float* Out() { return memory + 4 * rowFloats; }

    // Source row `row` resampled horizontally; rows(first, count) gives the source's rows.
    template <class Rows>
    const float* SourceRow(int row, Rows& rows, const AxisPlan& plan, int bpp, char filter)
    {
        for (int s = 0; s < 4; ++s)
            if (cached[s] == row)
                return memory + static_cast<std::size_t>(s) * rowFloats;
        // Replace the slot holding the lowest row: rows are asked for in ascending windows.
        int slot = 0;
        for (int s = 1; s < 4; ++s)
            if (cached[s] < cached[slot])
                slot = s;
        float* dst = memory + static_cast<std::size_t>(slot) * rowFloats;
        ResampleRowAny(rows(row, 1), dst, plan, bpp, filter);
        cached[slot] = row;
        return dst;
    }
};

bool boxPathEnabled = true;

}  // namespace

void ResampleUseIntegerBoxPath(bool enabled)
{
    boxPathEnabled = enabled;
}

namespace {

// The resampling of a source whose rows rows(first, count) gives (count consecutive rows, each
// oldWidth x bytesPerPixel bytes, contiguous) on that many threads.
template <class Rows>
bool ResampleFromRows(Rows& rows, unsigned char* dst, int newWidth, int newHeight, int oldWidth, int oldHeight,
                      int bytesPerPixel, char filter, GProgressListener* progress, int threads)
{
    const std::size_t rowFloats = static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(bytesPerPixel);
    AxisPlan horizontal, vertical;
    std::vector<std::unique_ptr<WorkerResample>> workers;
    bool ok = MakePlan(oldWidth, newWidth, horizontal) && MakePlan(oldHeight, newHeight, vertical);
    if (ok) {
        try {
            for (int w = 0; w < threads && ok; ++w) {
                workers.push_back(std::make_unique<WorkerResample>());
                ok = workers.back()->Allocate(rowFloats);
            }
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        if (progress)
            progress->End();
        return false;
    }

    if (progress)
        progress->Begin(static_cast<unsigned>(newHeight));
    std::atomic<int> rowsDone{0};
    int reported = 0;
    // Counts a finished row; progress is reported from the calling thread only (worker 0).
    auto ReportRow = [&](int workerIndex) {
        const int done = rowsDone.fetch_add(1) + 1;
        if (progress && workerIndex == 0 && done > reported) {
            reported = done;
            progress->Step(static_cast<unsigned>(done));
        }
    };

    BoxPlan box;
    const bool useBox = boxPathEnabled && MakeBoxPlan(oldWidth, oldHeight, newWidth, newHeight, box);

    auto body = [&](int workerIndex, int begin, int end) {
        WorkerResample& w = *workers[static_cast<std::size_t>(workerIndex)];
        float* out = w.Out();
        for (int i = begin; i < end; ++i) {
            if (useBox) {
                const int ky = 1 << box.shiftY;
                BoxRow(rows(i * ky, ky), dst + static_cast<std::size_t>(i) * rowFloats, newWidth, oldWidth, bytesPerPixel,
                       box);
                ReportRow(workerIndex);
                continue;
            }
            const float* result = out;
            switch (vertical.kind) {
            case AxisKind::Equal:
                result = w.SourceRow(i, rows, horizontal, bytesPerPixel, filter);
                break;
            case AxisKind::Shrink: {
                std::memset(out, 0, rowFloats * sizeof(float));
                const int k0 = vertical.first[static_cast<std::size_t>(i)];
                const int k1 = vertical.first[static_cast<std::size_t>(i) + 1];
                for (int k = k0; k < k1; ++k) {
                    const TapResample tap = vertical.taps[static_cast<std::size_t>(k)];
                    const float* row = w.SourceRow(tap.index, rows, horizontal, bytesPerPixel, filter);
                    AccumulateScaled(out, row, tap.weight, rowFloats);
                }
                break;
            }
            case AxisKind::Enlarge: {
                const int h = vertical.base[static_cast<std::size_t>(i)];
                const float t = vertical.frac[static_cast<std::size_t>(i)];
                if (filter == 0) {
                    result = w.SourceRow(h, rows, horizontal, bytesPerPixel, filter);
                } else if (filter == 1) {
                    if (h < oldHeight - 1) {
                        const float* r0 = w.SourceRow(h, rows, horizontal, bytesPerPixel, filter);
                        const float* r1 = w.SourceRow(h + 1, rows, horizontal, bytesPerPixel, filter);
                        Lerp(out, r0, r1, t, rowFloats);
                    } else {
                        result = w.SourceRow(h, rows, horizontal, bytesPerPixel, filter);
                    }
                } else if (filter == 2) {
                    const int i0 = h < 1 ? h : h - 1;
                    const int i2 = h >= oldHeight - 1 ? h : h + 1;
                    const int i3 = h >= oldHeight - 2 ? h : h + 2;
                    const float* r0 = w.SourceRow(i0, rows, horizontal, bytesPerPixel, filter);
                    const float* r1 = w.SourceRow(h, rows, horizontal, bytesPerPixel, filter);
                    const float* r2 = w.SourceRow(i2, rows, horizontal, bytesPerPixel, filter);
                    const float* r3 = w.SourceRow(i3, rows, horizontal, bytesPerPixel, filter);
                    const float t2 = t * t;
                    const float t3 = t2 * t;
                    const float weights[4] = {0.5f * (-t3 + 2.0f * t2 - t), 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f),
                                              0.5f * (-3.0f * t3 + 4.0f * t2 + t), 0.5f * (t3 - t2)};
                    Weigh4(out, r0, r1, r2, r3, weights, rowFloats);
                }
                // An unknown filter leaves the float row as it was.
                break;
            }
            }
            ToBytes(dst + static_cast<std::size_t>(i) * rowFloats, result, rowFloats);
            ReportRow(workerIndex);
        }
    };
    // Bands of whole output rows; each thread keeps its own row cache, so a source row at a band
    // edge may be resampled twice, always to the same floats.
    ParallelChunks(threads, newHeight, threads > 1 ? 32 : newHeight, body);
    if (progress) {
        if (reported < newHeight)
            progress->Step(static_cast<unsigned>(newHeight));
        progress->End();
    }
    return true;
}

} // namespace

bool ResampleBitmap(const unsigned char* src, unsigned char* dst, int newWidth, int newHeight, int oldWidth,
                    int oldHeight, int bytesPerPixel, char filter, GProgressListener* progress)
{
    // An empty source has no row to read, an empty target nothing to fill.
    if (!src || !dst || newWidth <= 0 || newHeight <= 0 || oldWidth <= 0 || oldHeight <= 0 || bytesPerPixel <= 0)
        return false;
    const std::size_t srcRowBytes = static_cast<std::size_t>(oldWidth) * static_cast<std::size_t>(bytesPerPixel);
    const auto rows = [src, srcRowBytes](int first, int) { return src + static_cast<std::size_t>(first) * srcRowBytes; };
    return ResampleFromRows(rows, dst, newWidth, newHeight, oldWidth, oldHeight, bytesPerPixel, filter, progress,
                            PixelThreadsFor(static_cast<long long>(newWidth) * newHeight, 1 << 17));
}

bool ResampleBitmapRows(const ResampleRowSource& rows, unsigned char* dst, int newWidth, int newHeight, int oldWidth,
                        int oldHeight, int bytesPerPixel, char filter, GProgressListener* progress)
{
    if (!rows || !dst || newWidth <= 0 || newHeight <= 0 || oldWidth <= 0 || oldHeight <= 0 || bytesPerPixel <= 0)
        return false;
    return ResampleFromRows(rows, dst, newWidth, newHeight, oldWidth, oldHeight, bytesPerPixel, filter, progress, 1);
}
