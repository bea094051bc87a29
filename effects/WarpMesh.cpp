/*
 * Warps a layer through a mesh of two float planes that hold, for each target pixel, the position
 * in the layer its colour comes from. Brush applications change only the mesh, each one sampling
 * the mesh left by those before it, so strokes add up; the brush's last centre links one
 * application to the next. Rendering runs separately: bands of rows go to worker threads, and each
 * row takes the widest vector path, then narrower ones, then scalar code, all with the same
 * arithmetic. Nothing works on a mesh whose construction failed, which the valid flag records.
 */
#include "effects/WarpMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <numbers>

#include <immintrin.h>

#include "document/GProgressListener.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "effects/PixelPath.h"
#include "libs/GCL/GExceptions.h"

// Evaluation order the warp depends on (doubles throughout, in the order written):
//   - mesh sampling: top = P00 + (P10 - P00) x fx, bottom = P01 + (P11 - P01) x fx,
//     result = top + (bottom - top) x fy, the float planes widened to double before subtracting;
//     at whole-numbered points inside the last row and column this is exactly the mesh element,
//     which the application reads directly;
//   - pixel resampling: the sampled position divided by 1.00001, x0 = trunc, the neighbours
//     clamped to the layer, fx and fy held within 0..1 (points left of or above the layer take the
//     edge pixels), each byte trunc(top + (bottom - top) x fy) with top and bottom as above.

namespace {

constexpr long long kThreadGrainWarpMesh = 1 << 15;

// Entry i is the brush weight where the squared distance from the centre is i hundredths of the
// squared radius; the square root turns that back into a plain distance. Entry 0 is 1, entry 25 is
// cos(pi/4) = 0.707, entry 99 is about 0.008.
const std::array<float, 100>& FalloffTable()
{
    // Built on the first call; the language makes this initialisation run once even if several
    // threads arrive together.
    static const std::array<float, 100> table = [] {
        std::array<float, 100> f{};
        for (int i = 0; i < 100; ++i)
            f[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(std::sqrt(i * 0.01) * std::numbers::pi * 0.5));
        return f;
    }();
    return table;
}

// Gives null instead of throwing when memory runs out, which the constructor tests for. The floats
// start uninitialised.
std::unique_ptr<float[]> Plane(std::size_t n)
{
    return std::unique_ptr<float[]>(new (std::nothrow) float[n]);
}

// Byte k of the bilinear mix of four pixels.
inline int Mix(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11, int k, double fx, double fy)
{
    // Held as doubles because a difference such as s10 - s00 may be negative, which unsigned
    // arithmetic would wrap.
    const double s00 = p00 >> (8 * k) & 255, s10 = p10 >> (8 * k) & 255;
    const double s01 = p01 >> (8 * k) & 255, s11 = p11 >> (8 * k) & 255;
    const double top = s00 + (s10 - s00) * fx;
    const double bottom = s01 + (s11 - s01) * fx;
    // Truncates, never rounds. With s00 = 10, s10 = 20, s01 = 30, s11 = 40, fx = 0.5 and fy =
    // 0.25, top is 15, bottom 35 and the result 20.
    return static_cast<int>(top + (bottom - top) * fy);
}

// The pixel of S (w x h) at the mesh position (X, Y).
inline std::uint32_t Resample(const std::uint32_t* S, int w, int h, double X, double Y)
{
    // Positions far outside take the edge pixels either way; holding them near keeps the
    // conversions defined.
    const double sx = std::clamp(X / 1.00001, -2.0, w + 1.0), sy = std::clamp(Y / 1.00001, -2.0, h + 1.0);
    // For X = 50 in a wide layer sx is about 49.9995, so x0 is 49, x1 is 50 and fx is about
    // 0.9995: nearly all the weight falls on pixel 50.
    const int x0 = std::clamp(static_cast<int>(sx), 0, w - 1), y0 = std::clamp(static_cast<int>(sy), 0, h - 1);
    // At the lower limit sx = -2 the right neighbour would be -1, hence the test against 0. Past
    // the right edge x0 and x1 both become w - 1.
    const int x1 = std::min(static_cast<int>(sx) + 1 < 0 ? 0 : static_cast<int>(sx) + 1, w - 1);
    const int y1 = std::min(static_cast<int>(sy) + 1 < 0 ? 0 : static_cast<int>(sy) + 1, h - 1);
    // Measured from the clamped x0, so sx = -1.5 gives -1.5, held at 0, and sx = w + 0.5 gives
    // 1.5, held at 1. Unclamped fractions would extrapolate past 255 and spill into the
    // neighbouring byte.
    const double fx = std::clamp(sx - x0, 0.0, 1.0), fy = std::clamp(sy - y0, 0.0, 1.0);
    const std::size_t r0 = static_cast<std::size_t>(y0) * w, r1 = static_cast<std::size_t>(y1) * w;
    const std::uint32_t p00 = S[r0 + x0], p10 = S[r0 + x1], p01 = S[r1 + x0], p11 = S[r1 + x1];
    std::uint32_t out = 0;
    // The top byte is mixed just like the three below it; no byte weights another.
    for (int k = 0; k < 4; ++k)
        out |= static_cast<std::uint32_t>(Mix(p00, p10, p01, p11, k, fx, fy)) << (8 * k);
    return out;
}

// The vector paths below perform the operations of Resample lane by lane, in its order (no
// fused multiply-add), on the mesh elements of a row's inner part: the same bytes. The byte
// differences are taken in integers, which is exact, before they become doubles.

// Four pixels from the mesh elements X[0..3], Y[0..3].
LW_TARGET_AVX2 inline void ResampleAvx2(const std::uint32_t* S, int w, int h, const float* X, const float* Y,
                                        std::uint32_t* out)
{
    const __m256d divisor = _mm256_set1_pd(1.00001);
    // Floats are widened before the division, since Resample receives its positions as doubles and
    // divides in that precision.
    const __m256d sx = _mm256_min_pd(_mm256_max_pd(_mm256_div_pd(_mm256_cvtps_pd(_mm_loadu_ps(X)), divisor),
                                                   _mm256_set1_pd(-2.0)),
                                     _mm256_set1_pd(w + 1.0));
    const __m256d sy = _mm256_min_pd(_mm256_max_pd(_mm256_div_pd(_mm256_cvtps_pd(_mm_loadu_ps(Y)), divisor),
                                                   _mm256_set1_pd(-2.0)),
                                     _mm256_set1_pd(h + 1.0));
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1);
    // Truncates toward zero as the scalar cast does; the limits just applied keep the values
    // within int range for layer sizes that fit.
    const __m128i xi = _mm256_cvttpd_epi32(sx), yi = _mm256_cvttpd_epi32(sy);
    const __m128i xMax = _mm_set1_epi32(w - 1), yMax = _mm_set1_epi32(h - 1);
    const __m128i x0 = _mm_min_epi32(_mm_max_epi32(xi, zero), xMax);
    const __m128i y0 = _mm_min_epi32(_mm_max_epi32(yi, zero), yMax);
    const __m128i x1 = _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(xi, one), zero), xMax);
    const __m128i y1 = _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(yi, one), zero), yMax);
    const __m256d zeroD = _mm256_setzero_pd(), oneD = _mm256_set1_pd(1.0);
    const __m256d fx = _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(sx, _mm256_cvtepi32_pd(x0)), zeroD), oneD);
    const __m256d fy = _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(sy, _mm256_cvtepi32_pd(y0)), zeroD), oneD);
    const __m128i width = _mm_set1_epi32(w);
    // These products keep only their low 32 bits and the gathers read indices as signed, so the
    // layer must have fewer than 2^31 pixels; WarpRows checks that before choosing a vector path.
    const __m128i r0 = _mm_mullo_epi32(y0, width), r1 = _mm_mullo_epi32(y1, width);
    const int* base = reinterpret_cast<const int*>(S);
    const __m128i p00 = _mm_i32gather_epi32(base, _mm_add_epi32(r0, x0), 4);
    const __m128i p10 = _mm_i32gather_epi32(base, _mm_add_epi32(r0, x1), 4);
    const __m128i p01 = _mm_i32gather_epi32(base, _mm_add_epi32(r1, x0), 4);
    const __m128i p11 = _mm_i32gather_epi32(base, _mm_add_epi32(r1, x1), 4);
    const __m128i mask = _mm_set1_epi32(255);
    __m128i result = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
        // This form of shift takes one count from a register for all lanes, so the count can
        // depend on the loop variable.
        const __m128i shift = _mm_cvtsi32_si128(8 * k);
        const __m128i b00 = _mm_and_si128(_mm_srl_epi32(p00, shift), mask);
        const __m128i b01 = _mm_and_si128(_mm_srl_epi32(p01, shift), mask);
        const __m256d s00 = _mm256_cvtepi32_pd(b00), s01 = _mm256_cvtepi32_pd(b01);
        // Subtracting in signed lanes gives -255..255, which a double holds exactly, so this
        // equals the scalar difference of doubles.
        const __m256d d0 = _mm256_cvtepi32_pd(_mm_sub_epi32(_mm_and_si128(_mm_srl_epi32(p10, shift), mask), b00));
        const __m256d d1 = _mm256_cvtepi32_pd(_mm_sub_epi32(_mm_and_si128(_mm_srl_epi32(p11, shift), mask), b01));
        const __m256d top = _mm256_add_pd(s00, _mm256_mul_pd(d0, fx));
        const __m256d bottom = _mm256_add_pd(s01, _mm256_mul_pd(d1, fx));
        const __m256d value = _mm256_add_pd(top, _mm256_mul_pd(_mm256_sub_pd(bottom, top), fy));
        // Each value lies within 0..255 after truncation, so the shifted lanes fill separate bytes
        // and an OR joins them.
        result = _mm_or_si128(result, _mm_sll_epi32(_mm256_cvttpd_epi32(value), shift));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
}

// The AVX-512 double operations in their zero-masking form with every lane selected (the plain
// intrinsics' header implementations start from an undefined register that g++ 12 reports).
constexpr __mmask8 kAll8 = 0xFF;

LW_TARGET_AVX512 inline __m512d Widen(__m256 a)
{
    return _mm512_maskz_cvtps_pd(kAll8, a);
}
// Applies the lower limit first and then the upper, the order of the AVX2 path.
LW_TARGET_AVX512 inline __m512d Clamp(__m512d a, double lo, double hi)
{
    return _mm512_maskz_min_pd(kAll8, _mm512_maskz_max_pd(kAll8, a, _mm512_set1_pd(lo)), _mm512_set1_pd(hi));
}
LW_TARGET_AVX512 inline __m512d ToDouble(__m256i a)
{
    return _mm512_maskz_cvtepi32_pd(kAll8, a);
}
// Serves the vertical mix, whose ends are already fractional, so their difference has to be taken
// in doubles. Multiplication and addition stay separate because a fused form rounds once and could
// change a truncated byte.
LW_TARGET_AVX512 inline __m512d Lerp(__m512d a, __m512d b, __m512d f)
{
    return _mm512_maskz_add_pd(kAll8, a, _mm512_maskz_mul_pd(kAll8, _mm512_maskz_sub_pd(kAll8, b, a), f));
}
// a + d x f, with d = b - a taken exactly in integers beforehand (bytes differ by at most 255).
LW_TARGET_AVX512 inline __m512d Step(__m512d a, __m512d d, __m512d f)
{
    return _mm512_maskz_add_pd(kAll8, a, _mm512_maskz_mul_pd(kAll8, d, f));
}

// Eight pixels from the mesh elements X[0..7], Y[0..7].
LW_TARGET_AVX512 inline void ResampleAvx512(const std::uint32_t* S, int w, int h, const float* X,
                                            const float* Y, std::uint32_t* out)
{
    const __m512d divisor = _mm512_set1_pd(1.00001);
    // From here the steps match ResampleAvx2 with eight lanes: doubles fill 512-bit registers,
    // while indices and pixels, being 32 bits wide, need only 256.
    const __m512d sx = Clamp(_mm512_maskz_div_pd(kAll8, Widen(_mm256_loadu_ps(X)), divisor), -2.0, w + 1.0);
    const __m512d sy = Clamp(_mm512_maskz_div_pd(kAll8, Widen(_mm256_loadu_ps(Y)), divisor), -2.0, h + 1.0);
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    const __m256i xi = _mm512_maskz_cvttpd_epi32(kAll8, sx), yi = _mm512_maskz_cvttpd_epi32(kAll8, sy);
    const __m256i xMax = _mm256_set1_epi32(w - 1), yMax = _mm256_set1_epi32(h - 1);
    const __m256i x0 = _mm256_min_epi32(_mm256_max_epi32(xi, zero), xMax);
    const __m256i y0 = _mm256_min_epi32(_mm256_max_epi32(yi, zero), yMax);
    const __m256i x1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(xi, one), zero), xMax);
    const __m256i y1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(yi, one), zero), yMax);
    const __m512d fx = Clamp(_mm512_maskz_sub_pd(kAll8, sx, ToDouble(x0)), 0.0, 1.0);
    const __m512d fy = Clamp(_mm512_maskz_sub_pd(kAll8, sy, ToDouble(y0)), 0.0, 1.0);
    const __m256i width = _mm256_set1_epi32(w);
    const __m256i r0 = _mm256_mullo_epi32(y0, width), r1 = _mm256_mullo_epi32(y1, width);
    const int* base = reinterpret_cast<const int*>(S);
    const __m256i p00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, x0), 4);
    const __m256i p10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, x1), 4);
    const __m256i p01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, x0), 4);
    const __m256i p11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, x1), 4);
    const __m256i mask = _mm256_set1_epi32(255);
    __m256i result = _mm256_setzero_si256();
    for (int k = 0; k < 4; ++k) {
        const __m128i shift = _mm_cvtsi32_si128(8 * k);
        const __m256i b00 = _mm256_and_si256(_mm256_srl_epi32(p00, shift), mask);
        const __m256i b01 = _mm256_and_si256(_mm256_srl_epi32(p01, shift), mask);
        const __m512d d0 = ToDouble(_mm256_sub_epi32(_mm256_and_si256(_mm256_srl_epi32(p10, shift), mask), b00));
        const __m512d d1 = ToDouble(_mm256_sub_epi32(_mm256_and_si256(_mm256_srl_epi32(p11, shift), mask), b01));
        // The two horizontal mixes start from the integer differences d0 and d1; only the vertical
        // one subtracts doubles.
        const __m512d value = Lerp(Step(ToDouble(b00), d0, fx), Step(ToDouble(b01), d1, fx), fy);
        result = _mm256_or_si256(result, _mm256_sll_epi32(_mm512_maskz_cvttpd_epi32(kAll8, value), shift));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
}

// Pixels [0, n) of a row, eight (then four) at a time, in one function so that the constants
// stay in registers; the remainder is returned for the scalar path.
LW_TARGET_AVX512 int ResampleRowAvx512(const std::uint32_t* S, int w, int h, const float* X, const float* Y,
                                       std::uint32_t* out, int n)
{
    int x = 0;
    for (; x + 8 <= n; x += 8)
        ResampleAvx512(S, w, h, X + x, Y + x, out + x);
    // The count done is a multiple of 8: for n = 23 it is 16, and WarpRows passes the other 7 to
    // the four-pixel path.
    return x;
}

// The returned count is relative to the pointers given, so a caller starting part-way along a row
// must add it to its own position.
LW_TARGET_AVX2 int ResampleRowAvx2(const std::uint32_t* S, int w, int h, const float* X, const float* Y,
                                   std::uint32_t* out, int n)
{
    int x = 0;
    for (; x + 4 <= n; x += 4)
        ResampleAvx2(S, w, h, X + x, Y + x, out + x);
    return x;
}

} // namespace

// Grows this rectangle to the smallest one holding both. Empty ones are handled apart, as their
// coordinates would otherwise pull the bounds toward a place nothing touched.
void WarpRect::Merge(const WarpRect& other)
{
    if (other.IsEmpty())
        return;
    if (IsEmpty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

// Indices outside the table take its nearest end, so 100 and above still give about 0.008, not 0;
// ApplyBrush does its own cut at the circle.
float WarpMesh::Falloff(int i)
{
    return FalloffTable()[static_cast<std::size_t>(std::clamp(i, 0, 99))];
}

// Each early return comes before valid is set, so a failed allocation or unsuitable size shows up
// as an invalid mesh and not as an exception.
WarpMesh::WarpMesh(LW::Layer& layer) : layer(layer), Lw(layer.GetWidth()), Lh(layer.GetHeight())
{
    // SampleMesh interpolates in cells of two by two elements, so a layer needs at least one such
    // cell.
    if (Lw < 2 || Lh < 2)
        return;
    const std::uint64_t n = static_cast<std::uint64_t>(Lw) * static_cast<std::uint64_t>(Lh);
    // Keeps the total byte size of the four planes within size_t; where that has 32 bits, the
    // limit is just under 2^28 pixels.
    if (n > SIZE_MAX / (4 * sizeof(float)))
        return;
    meshX = Plane(n);
    meshY = Plane(n);
    copyX = Plane(n);
    copyY = Plane(n);
    if (!meshX || !meshY || !copyX || !copyY)
        return;
    try {
        // Room for brush changes is taken now; ApplyBrush clears the vector but keeps its
        // capacity, so applications reuse this storage.
        changes.reserve(kChangeEntries);
    } catch (const std::bad_alloc&) {
        return;
    }
    // Must precede the two calls below, which do nothing while valid is false.
    valid = true;
    ResetMesh();
    SaveMeshCopy();
}

WarpMesh::~WarpMesh() = default;

// The lower limit of 1 matters: ApplyBrush divides by the squared radius as an integer and
// ApplyStrokeSegment by the radius itself.
void WarpMesh::SetRadius(double r)
{
    radius = std::clamp(r, 1.0, static_cast<double>(kMaxRadius));
}

// Makes each element point at its own pixel, the state in which nothing is displaced. The saved
// copy stays as it was.
void WarpMesh::ResetMesh()
{
    if (!valid)
        return;
    for (int y = 0; y < Lh; ++y) {
        float* x = meshX.get() + static_cast<std::size_t>(y) * Lw;
        float* v = meshY.get() + static_cast<std::size_t>(y) * Lw;
        for (int i = 0; i < Lw; ++i) {
            x[i] = static_cast<float>(i);
            v[i] = static_cast<float>(y);
        }
    }
}

void WarpMesh::SaveMeshCopy()
{
    if (!valid)
        return;
    const std::size_t n = static_cast<std::size_t>(Lw) * Lh;
    std::copy(meshX.get(), meshX.get() + n, copyX.get());
    std::copy(meshY.get(), meshY.get() + n, copyY.get());
}

// Interpolates both planes at a point that must satisfy 0 <= x < Lw and 0 <= y < Lh.
void WarpMesh::SampleMesh(double x, double y, double& X, double& Y) const
{
    // The cell is held one short of the edge so that its right and lower elements exist. With Lw =
    // 100, x = 99 uses column 98 with fx = 1, and x = 99.5 extends the last cell with fx = 1.5.
    const int ix = std::min(static_cast<int>(x), Lw - 2), iy = std::min(static_cast<int>(y), Lh - 2);
    const double fx = x - ix, fy = y - iy;
    const std::size_t k00 = static_cast<std::size_t>(iy) * Lw + ix, k01 = k00 + Lw;
    const auto sample = [&](const float* P) {
        const double p00 = P[k00], p10 = P[k00 + 1], p01 = P[k01], p11 = P[k01 + 1];
        const double top = p00 + (p10 - p00) * fx;
        const double bottom = p01 + (p11 - p01) * fx;
        return top + (bottom - top) * fy;
    };
    X = sample(meshX.get());
    Y = sample(meshY.get());
}

// Looks up twice: the mesh turns (x, y) into a layer position, then the pixels of S around that
// position are mixed. The edges are those of S, not of the mesh.
std::uint32_t WarpMesh::ResamplePixel(const PixMapARGB32& S, double x, double y) const
{
    double X, Y;
    SampleMesh(x, y, X, Y);
    return Resample(S.GetBits(), S.GetWidth(), S.GetHeight(), X, Y);
}

// Gives the offset from a pixel to the place it should take its content from, so the picture
// appears to move the opposite way. The brush centre is (a, b), the pixel lies at (i, t) from it,
// and f is its falloff weight.
void WarpMesh::Displacement(int a, int b, int i, int t, double f, double& dx, double& dy) const
{
    // Indexed directly by mode, so the order here has to stay in step with the enumerators'
    // values.
    static constexpr double kStrength[11] = {0, 0.6, 0.07, 0.07, 0.4, 0.4, 0.2, 0.3, 0.1, 0.1, 0};
    // Evaluated from the left in doubles, so amount / 100 is never an integer division.
    const double w = f * kStrength[mode] * amount / 100;
    switch (mode) {
    case Draw:
        // Points back to the previous brush centre: content from there is dragged along with the
        // brush.
        dx = (lastX - a) * w;
        dy = (lastY - b) * w;
        return;
    case Grow:
        // The source lies nearer the centre than the pixel, which enlarges the content; Shrink
        // reverses the sign.
        dx = -i * w;
        dy = -t * w;
        return;
    case Shrink:
        dx = i * w;
        dy = t * w;
        return;
    case TurnRight:
        // The offset is perpendicular to the radius. For i = 10, t = 0 and w = 0.1 the source lies
        // 1 above the pixel, so content right of the centre moves down, a clockwise turn.
        dx = t * w;
        dy = -i * w;
        return;
    case TurnLeft:
        dx = -t * w;
        dy = i * w;
        return;
    default: break;
    }
    // The remaining modes move the source along the radius by a factor s: positive takes it from
    // farther out, as Shrink does, negative from nearer in, as Grow does.
    double s = 0;
    if (mode == Dent) {
        // The sine changes sign at f = pi/5, about 0.63, so the middle shrinks while the outer
        // ring grows; Bump does the reverse.
        s = std::sin(f * 5) * (-1.5 * w);
    } else if (mode == Bump) {
        s = std::sin(f * 5) * w;
    } else if (mode == Wave) {
        // Over the brush f * 30 spans 30 radians, nearly five periods, giving concentric rings
        // that alternate in direction.
        s = std::sin(f * 30) * (-1.5 * w);
    } else {
        const double p = -i, q = -t;
        // The quotient alone cannot tell opposite directions apart and fails at p = 0, so the
        // corrections below bring theta into 0..2 pi. For p = q = -1 the arctangent is pi/4 and
        // theta becomes 5 pi/4.
        double theta = p != 0 ? std::atan(q / p) : std::numbers::pi / 2;
        if (q < 0 && p > 0)
            theta += 2 * std::numbers::pi;
        if (q < 0 && p == 0)
            theta += std::numbers::pi;
        if (p < 0)
            theta += std::numbers::pi;
        // Gives 25 periods around the centre; a whole number of them makes the pattern meet itself
        // without a seam where theta wraps.
        s = std::sin(theta * 25) * (-1.5 * w);
    }
    dx = i * s;
    dy = t * s;
}

// Applies the brush once around (a, b), pulling elements back toward their own pixels when restore
// is set or the mode is Erase, and displacing them otherwise. New values are collected first and
// stored afterwards, because SampleMesh reads elements that the same application changes.
WarpRect WarpMesh::ApplyBrush(int a, int b, bool restore)
{
    if (!valid)
        return WarpRect{};
    const double r = radius;
    const double quarter = r * 0.25;
    a = std::clamp(a, 0, Lw - 1);
    b = std::clamp(b, 0, Lh - 1);
    // Keeps the centre a quarter radius from the edges. With Lw = 100 and radius 40, a = 3 becomes
    // 10 and a = 95 becomes 89.
    if (quarter > a)
        a = static_cast<int>(quarter);
    else if (quarter > Lw - a - 1)
        a = static_cast<int>(Lw - quarter - 1);
    if (quarter > b)
        b = static_cast<int>(quarter);
    else if (quarter > Lh - b - 1)
        b = static_cast<int>(Lh - quarter - 1);
    // The ranges are cut so that a + i and b + t stay on the mesh. With Lw = 100, a = 10 and r =
    // 40, i runs from -10 to 40.
    const int iLo = std::max(a >= r ? static_cast<int>(-r) : -a, -a);
    const int iHi = std::min(Lw > a + r ? static_cast<int>(r) : Lw - a - 1, Lw - a - 1);
    const int tLo = std::max(b >= r ? static_cast<int>(-r) : -b, -b);
    const int tHi = std::min(Lh > b + r ? static_cast<int>(r) : Lh - b - 1, Lh - b - 1);
    const int r2 = static_cast<int>(r * r);
    const bool erase = restore || mode == Erase;
    const std::array<float, 100>& F = FalloffTable();

    changes.clear();
    for (int t = tLo; t <= tHi; ++t) {
        for (int i = iLo; i <= iHi; ++i) {
            // Squared distance in hundredths of the squared radius, the index FalloffTable
            // expects: i = 3, t = 4 and r = 10 give 25. From 100 on the pixel is outside the
            // circle.
            const int n = (i * i + t * t) * 100 / r2;
            if (n >= 100)
                continue;
            const double f = F[static_cast<std::size_t>(n)];
            const std::size_t k = static_cast<std::size_t>(b + t) * Lw + static_cast<std::size_t>(a + i);
            double X, Y;
            if (erase) {
                // A is the share of the displacement that survives. At f = 1 and amount 100 it is
                // 0.8, so pixel 40 holding 50 gets 48; repeated applications approach the
                // undisplaced mesh gradually.
                const double A = 1 - 0.2 * f * amount / 100;
                X = horizontal ? (a + i) * (1 - A) + A * meshX[k] : meshX[k];
                Y = vertical ? (b + t) * (1 - A) + A * meshY[k] : meshY[k];
            } else {
                double dx, dy;
                Displacement(a, b, i, t, f, dx, dy);
                dx *= horizontal;
                dy *= vertical;
                const double sx = a + dx + i, sy = b + dy + t;
                // Inside the mesh, the element found at the shifted position carries earlier warps
                // along. Outside there is none to read, so the position itself is stored and
                // Resample later takes edge pixels for it.
                if (sx >= 0 && sx < Lw && sy >= 0 && sy < Lh) {
                    SampleMesh(sx, sy, X, Y);
                } else {
                    X = sx;
                    Y = sy;
                }
            }
            changes.push_back({k, static_cast<float>(X), static_cast<float>(Y)});
        }
    }
    // Every read above saw the mesh as it was before this application.
    for (const Change& c : changes) {
        meshX[c.index] = c.x;
        meshY[c.index] = c.y;
    }
    // Stores the centre after its adjustment at the edges; Draw measures its next pull from here
    // and the next stroke segment starts here.
    lastX = a;
    lastY = b;
    // All four bounds are inclusive and enclose the whole brush square, including corners outside
    // the circle.
    return WarpRect{a + iLo, b + tLo, a + iHi, b + tHi};
}

// Applies the brush at even steps from the last centre to (x, y) and returns the union of the
// areas touched.
WarpRect WarpMesh::ApplyStrokeSegment(int x, int y)
{
    WarpRect touched;
    if (!valid)
        return touched;
    const int dx = x - lastX, dy = y - lastY;
    // The added 1 keeps steps shorter than a radius and gives one application even for zero
    // length. A distance of 100 with radius 30 gives n = 4 and steps of 25.
    const int n = static_cast<int>(std::sqrt(double(dx) * dx + double(dy) * dy) / radius + 1);
    const float stepX = static_cast<float>(dx) / n, stepY = static_cast<float>(dy) / n;
    // The path runs in its own variables because ApplyBrush overwrites lastX and lastY, possibly
    // with a centre moved in from the edge.
    float px = static_cast<float>(lastX), py = static_cast<float>(lastY);
    for (int k = 0; k < n; ++k) {
        px += stepX;
        py += stepY;
        touched.Merge(ApplyBrush(static_cast<int>(px), static_cast<int>(py), false));
    }
    return touched;
}

// Renders rows y0 up to but not including y1; out points at the start of the whole image, not of
// the band.
void WarpMesh::WarpRows(const std::uint32_t* S, std::uint32_t* out, int y0, int y1) const
{
    // The vector paths index pixels with 32-bit lanes.
    const PixelPath path = std::uint64_t{static_cast<std::uint64_t>(Lw) * Lh} < (1ull << 31) ? ActivePixelPath()
                                                                                            : PixelPath::Scalar;
    for (int y = y0; y < y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * Lw;
        const float* X = meshX.get() + row;
        const float* Y = meshY.get() + row;
        std::uint32_t* o = out + row;
        const int inner = y < Lh - 1 ? Lw - 1 : 0; // whole-numbered points sample the element itself
        int x = 0;
        // Each path continues where the one before stopped. With Lw = 24, inner is 23: AVX-512
        // does 16 pixels, AVX2 4 and scalar code 3, leaving the last column to the loop below.
        if (path == PixelPath::Avx512)
            x = ResampleRowAvx512(S, Lw, Lh, X, Y, o, inner);
        if (path != PixelPath::Scalar)
            x += ResampleRowAvx2(S, Lw, Lh, X + x, Y + x, o + x, inner - x);
        for (; x < inner; ++x)
            o[x] = Resample(S, Lw, Lh, X[x], Y[x]);
        // The last column, and the whole last row, go through SampleMesh, which reaches them from
        // the preceding cell with a fraction of 1.
        for (x = inner; x < Lw; ++x) {
            double mx, my;
            SampleMesh(x, y, mx, my);
            o[x] = Resample(S, Lw, Lh, mx, my);
        }
    }
}

// Splits the image into bands of whole rows for the workers. They share the mesh and S for reading
// and write separate rows of out, so out must not be S.
void WarpMesh::WarpBands(const std::uint32_t* S, std::uint32_t* out, bool report) const
{
    const int threads = PixelThreadsFor(static_cast<long long>(Lw) * Lh, kThreadGrainWarpMesh);
    // About 32768 pixels per band, but at least one row. Lw = 1000 gives 32 rows, and Lh = 700
    // then makes 22 bands, the last with 28 rows.
    const int bandRows = std::max(1, (1 << 15) / Lw);
    const int bands = (Lh + bandRows - 1) / bandRows;
    int reported = 0;
    ParallelChunks(threads, bands, 1, [&](int worker, int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const int y0 = b * bandRows, y1 = std::min(Lh, y0 + bandRows);
            // Only worker 0 reports, so reported needs no lock. The count also steps over rows
            // other workers took, which keeps it rising.
            if (report && worker == 0)
                for (; reported < y1; ++reported)
                    SetMainProgress(reported, Lh);
            WarpRows(S, out, y0, y1);
        }
    });
    // Worker 0 need not receive the last band, so the remaining steps are sent once the bands are
    // done.
    if (report)
        for (; reported < Lh; ++reported)
            SetMainProgress(reported, Lh);
}

// Renders into a separate map without reporting progress or touching the layer. Both maps must
// have the mesh's size, and a shared buffer is refused because a pixel may read rows already
// overwritten.
bool WarpMesh::Warp(const PixMapARGB32& source, PixMapARGB32& target) const
{
    const GSize size(Lw, Lh);
    if (!valid || !(source.GetSize() == size) || !(target.GetSize() == size) || source.GetBits() == target.GetBits())
        return false;
    WarpBands(source.GetBits(), target.GetBits(), false);
    return true;
}

// Renders the mesh into the layer's own pixels. The mesh is not reset, so a second call would warp
// the already warped pixels again.
bool WarpMesh::ApplyToLayer()
{
    PixMapARGB32* shown = layer.GetPixMap();
    // The layer's map may have been replaced or resized since the mesh took its dimensions.
    if (!valid || !shown || shown->GetWidth() != Lw || shown->GetHeight() != Lh)
        return false;
    std::unique_ptr<PixMapARGB32> S;
    try {
        // The rendering overwrites the layer, so it reads from a copy. If that cannot be made, the
        // layer is still untouched when false is returned.
        S.reset(shown->Clone());
    } catch (const GExNoMemory&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    WarpBands(S->GetBits(), shown->GetBits(), true);
    // Frees the copy, as large as the layer, before the progress is set back and the picture told
    // of the change.
    S.reset();
    SetMainProgress(0, 1);
    if (LW::Picture* picture = layer.GetPicture())
        picture->SetModified(true);
    return true;
}
