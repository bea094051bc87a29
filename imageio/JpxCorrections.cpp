#include "imageio/JpxCorrections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <vector>

#include "imageio/Bitmap24.h"
#include "imageio/ReadWork.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinResource.h"

namespace {

constexpr int kSepiaPixels = 768;

// Rows of pixels the corrections run on, counted from the bottom of the picture as the working
// bitmap counts them, with Step bytes a pixel of which the first three (c0, c1, c2) are
// corrected. A working bitmap has 3 bytes a pixel and its rows bottom-up; a picture's own pixels
// have 4 and their rows top-down, so that row 0 here is their last row and the stride is negative.
template <int Step>
struct JpxRows {
    std::uint8_t* first; // row 0: the picture's last row
    std::ptrdiff_t stride;
    int width;
    int height;
    std::uint8_t* Row(int i) const { return first + static_cast<std::ptrdiff_t>(i) * stride; }
    std::uint64_t Area() const { return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height); }
};

JpxRows<3> JpxRowsOf(Bitmap24& bitmap)
{
    return {bitmap.Row(0), static_cast<std::ptrdiff_t>(bitmap.GetStride()), bitmap.GetWidth(), bitmap.GetHeight()};
}

JpxRows<4> JpxRowsOf(std::uint32_t* pixels, int width, int height)
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(pixels);
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * 4;
    return {bytes + static_cast<std::ptrdiff_t>(height - 1) * stride, -stride, width, height};
}

void Identity(JpxTable table)
{
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(i);
}

int ClampAmount(int amount)
{
    return std::clamp(amount, -32768, 32767);
}

// trunc(value) limited to 0..255 before it becomes an integer.
std::uint8_t ByteOf(double value)
{
    if (!(value > 0.0))
        return 0;
    return value >= 255.0 ? std::uint8_t{255} : static_cast<std::uint8_t>(value);
}

// One byte table for each of c0, c1, c2. Tables applied one after another are one table: entry i
// of the result is what the byte i becomes through all of them, so a run of table corrections
// is one pass over the pixels, and none when the result maps every byte to itself.
struct JpxChannelTables {
    JpxTable t[3];

    JpxChannelTables()
    {
        for (JpxTable& table : t)
            Identity(table);
    }
    // The tables, then next.
    void Then(const JpxChannelTables& next)
    {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                t[c][i] = next.t[c][t[c][i]];
    }
    // The tables, then L on every channel.
    void Then(const JpxTable L)
    {
        for (JpxTable& table : t)
            for (int i = 0; i < 256; ++i)
                table[i] = L[table[i]];
    }
    bool IsIdentity() const
    {
        for (const JpxTable& table : t)
            for (int i = 0; i < 256; ++i)
                if (table[i] != i)
                    return false;
        return true;
    }
};

// What one pass over the pixels does to each: the palette, then the tables, then (on a picture's
// own pixels) the fourth byte.
struct JpxPointWork {
    int palette = 0;                       // 0 none, 1 black and white, 2 sepia
    const std::uint8_t* strip = nullptr;   // the sepia strip
    const JpxChannelTables* tables = nullptr; // null: none
    int fourth = -1;                       // the fourth byte's new value; -1 keeps it
};

template <int Step, class Pixel>
void EachJpxPixel(JpxRows<Step> rows, Pixel pixel)
{
    for (int i = 0; i < rows.height; ++i) {
        std::uint8_t* p = rows.Row(i);
        for (int x = 0; x < rows.width; ++x, p += Step)
            pixel(p);
    }
}

template <int Step>
void JpxPointPass(JpxRows<Step> rows, const JpxPointWork& work)
{
    const bool fourth = Step == 4 && work.fourth >= 0;
    if (work.palette == 0 && !work.tables && !fourth)
        return;
    readwork::Add(readwork::SidecarPixels, rows.Area());
    if constexpr (Step == 4) {
        if (work.palette == 0 && !work.tables) {
            // Only the fourth byte: one word a pixel.
            const std::uint32_t set = static_cast<std::uint32_t>(work.fourth) << 24;
            for (int i = 0; i < rows.height; ++i) {
                auto* p = reinterpret_cast<std::uint32_t*>(rows.Row(i));
                for (int x = 0; x < rows.width; ++x)
                    p[x] = (p[x] & 0x00FFFFFFu) | set;
            }
            return;
        }
    }
    const std::uint8_t* strip = work.strip;
    const auto four = static_cast<std::uint8_t>(work.fourth);
    auto finish = [&](std::uint8_t* p) {
        if (work.tables) {
            p[0] = work.tables->t[0][p[0]];
            p[1] = work.tables->t[1][p[1]];
            p[2] = work.tables->t[2][p[2]];
        }
        if constexpr (Step == 4) {
            if (fourth)
                p[3] = four;
        }
    };
    if (work.palette == 1) {
        EachJpxPixel(rows, [&](std::uint8_t* p) {
            const auto grey = static_cast<std::uint8_t>((150 * p[1] + 29 * p[0] + 77 * p[2]) >> 8);
            p[0] = p[1] = p[2] = grey;
            finish(p);
        });
    } else if (work.palette == 2) {
        EachJpxPixel(rows, [&](std::uint8_t* p) {
            const int index = (450 * p[1] + 87 * p[0] + 231 * p[2]) >> 8;
            std::memcpy(p, strip + (kSepiaPixels - 1 - index) * 3, 3);
            finish(p);
        });
    } else {
        EachJpxPixel(rows, finish);
    }
}

// The gamma-type curve of an amount, not limited to the amounts of the sidecar.
void GammaCurve(double amount, JpxTable table)
{
    const double c = amount * 0.8 / 32768.0 + 1.0;
    const double a1 = (1.0 - c) / 127.0;
    const double a2 = (255.0 * c - 128.0) / 127.0;
    for (int i = 0; i < 256; ++i)
        table[i] = ByteOf(a1 * i * i + a2 * i);
}

// The white-balance table of one channel of the target colour.
void WhiteBalanceTable(int avg, int v, JpxTable table)
{
    // A channel of 0 would divide by zero: it counts as 1.
    v = std::max(v, 1);
    for (int i = 0; i < 256; ++i) {
        if (v < 255)
            table[i] = static_cast<std::uint8_t>(std::min(avg * i / v, 255));
        else
            table[i] = static_cast<std::uint8_t>((std::min(avg + 1, 256) * i) >> 8);
    }
}

JpxChannelTables WhiteBalanceTables(int target)
{
    const int R = (target >> 16) & 0xFF;
    const int G = (target >> 8) & 0xFF;
    const int B = target & 0xFF;
    const int avg = (R + G + B) / 3;
    JpxChannelTables T;
    WhiteBalanceTable(avg, B, T.t[0]);
    WhiteBalanceTable(avg, G, T.t[1]);
    WhiteBalanceTable(avg, R, T.t[2]);
    return T;
}

// The levels' tables; identities where the bounds are refused or change nothing.
JpxChannelTables LevelTables(const JpxValues& v)
{
    JpxChannelTables T;
    if (v.useAutoLevel) {
        LevelTable(v.blueMin, v.blueMax, T.t[0]);
        LevelTable(v.greenMin, v.greenMax, T.t[1]);
        LevelTable(v.redMin, v.redMax, T.t[2]);
        return T;
    }
    JpxTable L;
    if ((v.blueMin > 0 || v.blueMax < 255) && LevelTable(v.blueMin, v.blueMax, L))
        T.Then(L);
    return T;
}

JpxChannelTables ColorCorrectionTables(int strength, int angle)
{
    const double s = ClampAmount(strength);
    const int a = ClampAmount(angle);
    const double K = 1.0 / 21845.0;
    double amounts[3] = {0, 0, 0}; // for c0, c1, c2
    if (a < -21845) {
        const double h = (-a - 21845) * K;
        amounts[1] = std::trunc(s * (1 - h));
        amounts[0] = std::trunc(s * h);
    } else if (a > 21845) {
        const double h = 1 - (a - 21845) * K;
        amounts[1] = std::trunc(s * (1 - h));
        amounts[0] = std::trunc(s * h);
    } else if (a >= 0 || a == -21845) {
        const double h = a * K;
        amounts[2] = std::trunc(s * (1 - h));
        amounts[0] = std::trunc(s * h);
    } else {
        const double h = -a * K;
        amounts[2] = std::trunc(s * (1 - h));
        amounts[1] = std::trunc(s * h);
    }
    JpxChannelTables T;
    for (int k = 0; k < 3; ++k)
        GammaCurve(amounts[k], T.t[k]);
    return T;
}

struct Point {
    double x;
    double y;
};

// The contrast curve at t: a cubic Bezier curve through (0, 0) and (255, 255).
Point Bezier(const Point (&p)[4], double t)
{
    const double u = 1.0 - t;
    const double b[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
    Point out{0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
        out.x += b[k] * p[k].x;
        out.y += b[k] * p[k].y;
    }
    return out;
}

// One red-eye pixel at distance d (below 1) from the ellipse's centre.
inline void RedEyePixel(std::uint8_t* p, double d)
{
    const double m = std::min({p[0], p[1], p[2]});
    const int c0 = static_cast<int>((m + 0.4 * (p[0] - m)) * (1 - d) + d * p[0]);
    const int c2 = static_cast<int>((m + 0.2 * (p[2] - m)) * (1 - d) + d * p[2]);
    const int c1 = static_cast<int>((m + 0.5 * (c0 - m)) * (1 - d) + d * p[1]);
    p[0] = static_cast<std::uint8_t>(c0);
    p[1] = static_cast<std::uint8_t>(c1);
    p[2] = static_cast<std::uint8_t>(c2);
}

#define LW_JPX_AVX2 __attribute__((target("avx2"))) inline __attribute__((always_inline))

// Byte `shift / 8` of four 4-byte pixels, as doubles.
LW_JPX_AVX2 __m256d RedEyeChannelAvx2(__m128i px, int shift)
{
    return _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(px, shift), _mm_set1_epi32(0xFF)));
}

// trunc((m + k (c - m)) (1 - d) + d v), step by step.
LW_JPX_AVX2 __m128i RedEyeBlendAvx2(__m256d m, __m256d k, __m256d c, __m256d keep, __m256d d, __m256d v)
{
    const __m256d toward = _mm256_add_pd(m, _mm256_mul_pd(k, _mm256_sub_pd(c, m)));
    return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(toward, keep), _mm256_mul_pd(d, v)));
}

// Red-eye pixels from..to of a row of 4-byte pixels, four at a time: each lane takes the steps of
// RedEyePixel in their order (no step fused with another), so the bytes are the same. Returns the
// first pixel left for RedEyePixel.
// across[x - from] is column x's part of the sum under the root.
__attribute__((target("avx2"))) std::int64_t RedEyeRunAvx2(std::uint8_t* row, std::int64_t from, std::int64_t to,
                                                          const double* across, double dy)
{
    const __m256d vdy = _mm256_set1_pd(dy);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d k04 = _mm256_set1_pd(0.4);
    const __m256d k02 = _mm256_set1_pd(0.2);
    const __m256d k05 = _mm256_set1_pd(0.5);
    const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::int64_t x = from;
    for (; x + 3 <= to; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + x * 4);
        const __m128i px = _mm_loadu_si128(at);
        const __m256d d = _mm256_sqrt_pd(_mm256_add_pd(_mm256_loadu_pd(across + (x - from)), vdy));
        const __m256d keep = _mm256_sub_pd(one, d);
        const __m256d p0 = RedEyeChannelAvx2(px, 0);
        const __m256d p1 = RedEyeChannelAvx2(px, 8);
        const __m256d p2 = RedEyeChannelAvx2(px, 16);
        const __m256d m = _mm256_min_pd(_mm256_min_pd(p0, p1), p2);
        const __m128i c0 = RedEyeBlendAvx2(m, k04, p0, keep, d, p0);
        const __m128i c2 = RedEyeBlendAvx2(m, k02, p2, keep, d, p2);
        const __m128i c1 = RedEyeBlendAvx2(m, k05, _mm256_cvtepi32_pd(c0), keep, d, p1);
        const __m128i out = _mm_or_si128(_mm_or_si128(c0, _mm_slli_epi32(c1, 8)),
                                         _mm_or_si128(_mm_slli_epi32(c2, 16), _mm_and_si128(px, fourth)));
        _mm_storeu_si128(at, out);
    }
    return x;
}

#undef LW_JPX_AVX2

// The pixels of a red-eye rectangle, as RemoveRedEye describes them. Only the pixels inside the
// ellipse change (d < 1, which holds exactly when the sum under the root is below 1), and in a row
// they form one run around the centre column, since the sum grows with the distance from it: the
// run's ends are found first and only its pixels visited. The columns' part of the sum,
// (x - cx)^2 / A, is the same in every row and worked out once.
template <int Step>
void RedEye(JpxRows<Step> rows, const JpxRect& rect)
{
    const std::int64_t W = rows.width;
    const std::int64_t H = rows.height;
    const std::int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    if (!(0 <= l && l < r && r < W && 0 <= t && t < b && b < H))
        return;
    // Rows counted from the bottom of the bitmap.
    const std::int64_t cx = (l + r) / 2;
    const std::int64_t cy = (2 * H - b - t) / 2;
    const double A = static_cast<double>((cx - l) * (cx - l));
    const double B = static_cast<double>((cy + t - H) * (cy + t - H));
    if (A == 0 || B == 0)
        return;
    static const bool haveAvx2 = __builtin_cpu_supports("avx2");
    // across[x - l] for the columns l to r - 1.
    std::vector<double> acrossColumns(static_cast<std::size_t>(r - l));
    for (std::int64_t x = l; x < r; ++x)
        acrossColumns[static_cast<std::size_t>(x - l)] = static_cast<double>((x - cx) * (x - cx)) / A;
    auto across = [&](std::int64_t x) { return acrossColumns[static_cast<std::size_t>(x - l)]; };
    std::uint64_t visited = static_cast<std::uint64_t>(r - l);
    for (std::int64_t i = H - b; i <= H - t - 1; ++i) {
        ++visited;
        const double dy = static_cast<double>((i - cy) * (i - cy)) / B;
        if (!(dy < 1.0))
            continue;
        auto inside = [&](std::int64_t k) { return across(cx - k) + dy < 1.0; };
        // The largest k with the sum below 1 at cx +- k: from the root's estimate, then exactly.
        std::int64_t k = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::sqrt(A * (1.0 - dy))), 0, cx - l);
        while (k > 0 && !inside(k))
            --k;
        while (k < cx - l && inside(k + 1))
            ++k;
        const std::int64_t from = std::max(l, cx - k);
        const std::int64_t to = std::min(r - 1, cx + k);
        std::uint8_t* row = rows.Row(static_cast<int>(i));
        std::int64_t x = from;
        if constexpr (Step == 4) {
            if (haveAvx2)
                x = RedEyeRunAvx2(row, from, to, &acrossColumns[static_cast<std::size_t>(from - l)], dy);
        }
        for (; x <= to; ++x)
            RedEyePixel(row + x * Step, std::sqrt(across(x) + dy));
        visited += to >= from ? static_cast<std::uint64_t>(to - from + 1) : 0;
    }
    readwork::Add(readwork::SidecarPixels, visited);
}

// The column sums of a ring kernel's two squares, radius outer and outer - 1, around the current
// row: for each byte of a row the sum over the rows of the square, cells outside the bitmap left
// out. A column holds Step sums, one for each byte of a pixel (on a picture's own pixels the
// fourth is summed along and not used). At most 9 rows of bytes, and 9 columns of them, fit 16
// bits. The sums of each row stand between `pad` columns of zeros on either side, so that
// horizontal windows need no edge tests.
template <int Step>
class JpxRingSums {
public:
    JpxRingSums(int width, int pad)
        : m_n(static_cast<std::size_t>(width) * Step), m_pad(pad),
          m_outer(m_n + 2 * static_cast<std::size_t>(pad) * Step, 0), m_inner(m_outer.size(), 0), m_zero(m_n, 0)
    {
    }
    // Adds the rows that enter the squares and takes away those that leave them, in one pass; a
    // null row is none.
    void Move(const std::uint8_t* enterOuter, const std::uint8_t* leaveOuter, const std::uint8_t* enterInner,
              const std::uint8_t* leaveInner)
    {
        const std::uint8_t* rows[4] = {enterOuter, leaveOuter, enterInner, leaveInner};
        for (const std::uint8_t*& row : rows)
            row = row ? row : m_zero.data();
        std::uint16_t* outer = m_outer.data() + static_cast<std::size_t>(m_pad) * Step;
        std::uint16_t* inner = m_inner.data() + static_cast<std::size_t>(m_pad) * Step;
        std::size_t k = 0;
        const __m128i zero = _mm_setzero_si128();
        auto load = [&](int r) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + k)); };
        auto update = [](std::uint16_t* at, __m128i enter, __m128i leave) {
            auto* v = reinterpret_cast<__m128i*>(at);
            _mm_storeu_si128(v, _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(v), enter), leave));
        };
        for (; k + 16 <= m_n; k += 16) {
            const __m128i eo = load(0), lo = load(1), ei = load(2), li = load(3);
            update(outer + k, _mm_unpacklo_epi8(eo, zero), _mm_unpacklo_epi8(lo, zero));
            update(outer + k + 8, _mm_unpackhi_epi8(eo, zero), _mm_unpackhi_epi8(lo, zero));
            update(inner + k, _mm_unpacklo_epi8(ei, zero), _mm_unpacklo_epi8(li, zero));
            update(inner + k + 8, _mm_unpackhi_epi8(ei, zero), _mm_unpackhi_epi8(li, zero));
        }
        for (; k < m_n; ++k) {
            outer[k] = static_cast<std::uint16_t>(outer[k] + rows[0][k] - rows[1][k]);
            inner[k] = static_cast<std::uint16_t>(inner[k] + rows[2][k] - rows[3][k]);
        }
    }
    // Column x (from -pad to width + pad - 1) of either square, byte by byte.
    const std::uint16_t* Outer(int x) const { return m_outer.data() + static_cast<std::ptrdiff_t>(x + m_pad) * Step; }
    const std::uint16_t* Inner(int x) const { return m_inner.data() + static_cast<std::ptrdiff_t>(x + m_pad) * Step; }

private:
    std::size_t m_n;
    int m_pad;
    std::vector<std::uint16_t> m_outer;
    std::vector<std::uint16_t> m_inner;
    std::vector<std::uint8_t> m_zero;
};

// One row of the ring kernel below from the column sums of its rows: pixel x takes the window of
// columns x - radius to x + radius of each, moved along the row by adding the column that enters
// and taking away the one that leaves. The sums are exact integers (wrapping alike in every
// order); only the weighting is in single precision, clamped to 0..255 and truncated.
void WeighJpxRow(const JpxRingSums<3>& sums, int outer, float ring, float inner, int W, int /*fourth*/, std::uint8_t* out)
{
    std::uint32_t so[3] = {0, 0, 0};
    std::uint32_t si[3] = {0, 0, 0};
    for (int x = -outer; x <= outer; ++x)
        for (int c = 0; c < 3; ++c)
            so[c] += sums.Outer(x)[c];
    for (int x = -(outer - 1); x <= outer - 1; ++x)
        for (int c = 0; c < 3; ++c)
            si[c] += sums.Inner(x)[c];
    for (int x = 0; x < W; ++x, out += 3) {
        const std::uint16_t* enterOuter = sums.Outer(x + outer + 1);
        const std::uint16_t* leaveOuter = sums.Outer(x - outer);
        const std::uint16_t* enterInner = sums.Inner(x + outer);
        const std::uint16_t* leaveInner = sums.Inner(x - outer + 1);
        for (int c = 0; c < 3; ++c) {
            const float v = ring * static_cast<float>(so[c] - si[c]) + inner * static_cast<float>(si[c]);
            out[c] = v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<std::uint8_t>(v);
            so[c] += enterOuter[c] - leaveOuter[c];
            si[c] += enterInner[c] - leaveInner[c];
        }
    }
}

// The same on 4-byte pixels, the four sums of a pixel in the lanes of one vector (the fourth
// lane's result is not used: the fourth byte becomes `fourth`, or stays when that is -1). The
// window sums fit 16 bits, wrapping alike on the way.
void WeighJpxRow(const JpxRingSums<4>& sums, int outer, float ring, float inner, int W, int fourth, std::uint8_t* out)
{
    auto column = [](const std::uint16_t* at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); };
    __m128i so = _mm_setzero_si128();
    __m128i si = _mm_setzero_si128();
    for (int x = -outer; x <= outer; ++x)
        so = _mm_add_epi16(so, column(sums.Outer(x)));
    for (int x = -(outer - 1); x <= outer - 1; ++x)
        si = _mm_add_epi16(si, column(sums.Inner(x)));
    const __m128i zero = _mm_setzero_si128();
    const __m128 ringWeight = _mm_set1_ps(ring);
    const __m128 innerWeight = _mm_set1_ps(inner);
    const __m128 low = _mm_setzero_ps();
    const __m128 high = _mm_set1_ps(255.0f);
    const std::uint32_t keep = fourth >= 0 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    const std::uint32_t set = fourth >= 0 ? static_cast<std::uint32_t>(fourth) << 24 : 0u;
    auto* to = reinterpret_cast<std::uint32_t*>(out);
    for (int x = 0; x < W; ++x) {
        const __m128i so32 = _mm_unpacklo_epi16(so, zero);
        const __m128i si32 = _mm_unpacklo_epi16(si, zero);
        const __m128 v = _mm_add_ps(_mm_mul_ps(ringWeight, _mm_cvtepi32_ps(_mm_sub_epi32(so32, si32))),
                                    _mm_mul_ps(innerWeight, _mm_cvtepi32_ps(si32)));
        __m128i bytes = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, low), high));
        bytes = _mm_packs_epi32(bytes, bytes);
        bytes = _mm_packus_epi16(bytes, bytes);
        const auto pixel = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
        to[x] = (((pixel & 0x00FFFFFFu) | (to[x] & 0xFF000000u)) & keep) | set;
        so = _mm_add_epi16(so, _mm_sub_epi16(column(sums.Outer(x + outer + 1)), column(sums.Outer(x - outer))));
        si = _mm_add_epi16(si, _mm_sub_epi16(column(sums.Inner(x + outer)), column(sums.Inner(x - outer + 1))));
    }
}

// out = ring x (sum over the outer square - sum over the inner one) + inner x (sum over the inner
// one), with the squares of radius outer and outer - 1 around each pixel: a kernel whose inner
// cells all weigh `inner` and whose outer ring weighs `ring`. Cells outside the bitmap are left
// out, without renormalizing. The sums are exact integers; only the weighting is in single
// precision.
//
// The pixels are written in place, row after row: the rows the sums still need once they have
// been written (the last outer + 1 of them) are kept as they were, so the source is never copied
// whole. On a picture's own pixels the fourth byte becomes `fourth`, or stays when that is -1.
template <int Step>
void ConvolveRing(JpxRows<Step> rows, int outer, float ring, float inner, int fourth)
{
    const int W = rows.width;
    const int H = rows.height;
    if (W <= 0 || H <= 0)
        return;
    readwork::Add(readwork::SidecarPixels, rows.Area());
    const int pad = outer + 1;
    const std::size_t n = static_cast<std::size_t>(W) * Step;
    const int kept = outer + 1;
    std::vector<std::uint8_t> keptRows(static_cast<std::size_t>(kept) * n);
    int written = -1; // rows up to this one hold results: their sources are the kept copies
    auto source = [&](int k) -> const std::uint8_t* {
        return k <= written ? keptRows.data() + static_cast<std::size_t>(k % kept) * n : rows.Row(k);
    };
    JpxRingSums<Step> sums(W, pad);
    for (int k = 0; k <= std::min(outer, H - 1); ++k)
        sums.Move(rows.Row(k), nullptr, k <= outer - 1 ? rows.Row(k) : nullptr, nullptr);
    // The row of index k when it lies in the bitmap, else none.
    auto at = [&](int k) { return k >= 0 && k < H ? source(k) : nullptr; };
    for (int i = 0; i < H; ++i) {
        std::uint8_t* out = rows.Row(i);
        std::memcpy(keptRows.data() + static_cast<std::size_t>(i % kept) * n, out, n);
        written = i;
        WeighJpxRow(sums, outer, ring, inner, W, fourth, out);
        // On to row i + 1: the outer square gains row i + outer + 1 and loses row i - outer, the
        // inner one gains row i + outer and loses row i - outer + 1.
        sums.Move(at(i + outer + 1), at(i - outer), at(i + outer), at(i - outer + 1));
    }
}

// Blur or sharpen with an amount already clamped; 0 changes nothing.
template <int Step>
void BlurSharpen(JpxRows<Step> rows, int p, int fourth)
{
    if (p > 0) {
        // 3 x 3: centre 1 + 8q, the others -q; as a ring around the centre, the centre weighs 1 + 8q.
        const float q = static_cast<float>(p / 32768.0);
        ConvolveRing(rows, 1, -q, 1.0f + 8.0f * q, fourth);
        return;
    }
    if (p == 0)
        return; // the identity
    const double a = std::abs(p) / 32768.0;
    const int f = static_cast<int>(3 * a);
    const int n = 3 + 2 * f;
    const double q = 4 * a - std::floor(4 * a);
    const double norm = (n - 2) * (n - 2) + (4 * n - 4) * q;
    ConvolveRing(rows, f + 1, static_cast<float>(q / norm), static_cast<float>(1.0 / norm), fourth);
}

// The corrections runner on rows of either kind. Red eyes come first, each in its rectangle,
// within the picture's area (kRedEyeCoverage). The palette and the tables of levels and white
// balance go in one pass, then the blur, then the curves of gamma, contrast, brightness and colour
// correction as one table in one pass; without a blur the two passes are one. A table that maps
// every byte to itself costs no pass, so neutral values cost nothing. On a picture's own pixels
// the fourth byte becomes `fourth` (unless -1) in the last pass.
template <int Step>
void RunJpxCorrectionsOn(const JpxValues& v, JpxRows<Step> rows, int fourth)
{
    if (rows.width <= 0 || rows.height <= 0)
        return;
    std::uint64_t redEyeArea = kRedEyeCoverage * rows.Area();
    for (const JpxRect& rect : v.redEyes) {
        const std::int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
        if (!(0 <= l && l < r && r < rows.width && 0 <= t && t < b && b < rows.height))
            continue;
        const auto area = static_cast<std::uint64_t>((r - l) * (b - t));
        if (area > redEyeArea)
            continue;
        redEyeArea -= area;
        RedEye(rows, rect);
    }

    JpxPointWork before;
    if (v.useColorPalette && v.paletteMode == 1)
        before.palette = 1;
    if (v.useColorPalette && v.paletteMode == 2 && SepiaStrip()) {
        before.palette = 2;
        before.strip = SepiaStrip();
    }
    JpxChannelTables pre;
    if (v.useAutoLevel || v.useAutoContrast)
        pre.Then(LevelTables(v));
    if (v.doWhiteBalance)
        pre.Then(WhiteBalanceTables(v.whiteBalanceTarget));

    JpxChannelTables post;
    JpxTable L;
    if (v.gamma != 1) {
        GammaTable(v.gamma, L);
        post.Then(L);
    }
    if (v.contrast != 1) {
        ContrastTable(v.contrast, L);
        post.Then(L);
    }
    if (v.brightness != 0) {
        BrightnessTable(v.brightness, L);
        post.Then(L);
    }
    if (v.colorCorrectionStrength != 0 && v.colorCorrectionAngle != 0)
        post.Then(ColorCorrectionTables(v.colorCorrectionStrength, v.colorCorrectionAngle));

    const int amount = v.doBlurSharpen ? ClampAmount(v.blurSharpenAmount) : 0;
    if (amount == 0) {
        pre.Then(post);
        before.tables = pre.IsIdentity() ? nullptr : &pre;
        before.fourth = fourth;
        JpxPointPass(rows, before);
        return;
    }
    before.tables = pre.IsIdentity() ? nullptr : &pre;
    JpxPointPass(rows, before);
    const bool curves = !post.IsIdentity();
    BlurSharpen(rows, amount, curves ? -1 : fourth);
    if (curves) {
        JpxPointWork after;
        after.tables = &post;
        after.fourth = fourth;
        JpxPointPass(rows, after);
    }
}

// Reads the strip from the program's bitmap resource: a packed DIB of 768 x 1 pixels, 24 bits.
bool LoadSepiaStrip(std::array<std::uint8_t, kSepiaPixels * 3>& strip)
{
    const HMODULE program = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(program, "BMP_SEPIA", RT_BITMAP);
    const DWORD size = found ? SizeofResource(program, found) : 0;
    const auto* dib = static_cast<const std::uint8_t*>(found ? LockResource(LoadResource(program, found)) : nullptr);
    if (!dib || size < 40)
        return false;
    auto u32 = [dib](int at) { return lw::LoadLE32(dib + at); };
    const std::uint32_t headerSize = u32(0);
    const std::int32_t width = static_cast<std::int32_t>(u32(4));
    const std::int32_t height = static_cast<std::int32_t>(u32(8));
    const unsigned bits = lw::LoadLE16(dib + 14);
    const std::uint64_t pixels = static_cast<std::uint64_t>(headerSize) + std::uint64_t{u32(32)} * 4;
    if (headerSize < 40 || width != kSepiaPixels || (height != 1 && height != -1) || bits != 24 || u32(16) != 0 ||
        pixels + strip.size() > size)
        return false;
    std::memcpy(strip.data(), dib + pixels, strip.size());
    return true;
}

} // namespace

const std::uint8_t* SepiaStrip()
{
    static std::array<std::uint8_t, kSepiaPixels * 3> strip{};
    static const bool loaded = LoadSepiaStrip(strip);
    return loaded ? strip.data() : nullptr;
}

void RemoveRedEye(Bitmap24& bitmap, const JpxRect& rect)
{
    RedEye(JpxRowsOf(bitmap), rect);
}

void ApplyBlackAndWhite(Bitmap24& bitmap)
{
    JpxPointWork work;
    work.palette = 1;
    JpxPointPass(JpxRowsOf(bitmap), work);
}

bool ApplySepia(Bitmap24& bitmap)
{
    const std::uint8_t* strip = SepiaStrip();
    if (!strip)
        return false;
    JpxPointWork work;
    work.palette = 2;
    work.strip = strip;
    JpxPointPass(JpxRowsOf(bitmap), work);
    return true;
}

bool LevelTable(int min, int max, JpxTable table)
{
    if (!(0 <= min && min < max && max <= 256))
        return false;
    for (int i = 0; i < 256; ++i)
        table[i] = i < min ? 0 : i < max ? static_cast<std::uint8_t>((i - min) * 255 / (max - min)) : 255;
    return true;
}

void ApplyLevels(Bitmap24& bitmap, const JpxValues& v)
{
    const JpxChannelTables T = LevelTables(v);
    JpxPointWork work;
    work.tables = T.IsIdentity() ? nullptr : &T;
    JpxPointPass(JpxRowsOf(bitmap), work);
}

void ApplyWhiteBalance(Bitmap24& bitmap, int target)
{
    const JpxChannelTables T = WhiteBalanceTables(target);
    JpxPointWork work;
    work.tables = T.IsIdentity() ? nullptr : &T;
    JpxPointPass(JpxRowsOf(bitmap), work);
}

void ApplyBlurSharpen(Bitmap24& bitmap, int amount)
{
    BlurSharpen(JpxRowsOf(bitmap), ClampAmount(amount), -1);
}

void GammaTable(int amount, JpxTable table)
{
    GammaCurve(ClampAmount(amount), table);
}

void BrightnessTable(int amount, JpxTable table)
{
    const double x = ClampAmount(amount) / 32768.0 + 1.0;
    for (int i = 0; i < 256; ++i)
        table[i] = ByteOf(x > 1.0 ? i * (2.0 - x) + (x - 1.0) * 256.0 : x * i);
}

void ContrastTable(int amount, JpxTable table)
{
    const double v = ClampAmount(amount) / 32768.0;
    Point p[4] = {{0, 0}, {0, 0}, {0, 0}, {255, 255}};
    if (v > 0) {
        p[1] = {255 * v, 0};
        p[2] = {255 - 255 * v, 255};
    } else {
        p[1] = {0, -255 * v};
        p[2] = {255, 255 + 255 * v};
    }
    const double step = 1.0 / 256.0;
    double t = 0.0;
    Point last{0, 0};
    for (int i = 0; i < 256; ++i) {
        // Where the curve passes i between two steps, t and the last point stay for the next i.
        double next = t;
        if (i > last.x)
            next += step;
        Point b = Bezier(p, next);
        // The curve reaches x = 255 at t = 1, so the walk ends there.
        while (std::trunc(b.x) < i && next < 1.0) {
            next += step;
            b = Bezier(p, next);
        }
        if (std::trunc(b.x) == i) {
            table[i] = ByteOf(b.y);
            last = b;
            t = next;
        } else {
            table[i] = ByteOf(last.y + (b.y - last.y) * (i - last.x) / (b.x - last.x));
        }
    }
}

void ApplyColorCorrection(Bitmap24& bitmap, int strength, int angle)
{
    const JpxChannelTables T = ColorCorrectionTables(strength, angle);
    JpxPointWork work;
    work.tables = T.IsIdentity() ? nullptr : &T;
    JpxPointPass(JpxRowsOf(bitmap), work);
}

void RunJpxCorrections(const JpxValues& values, Bitmap24& bitmap)
{
    RunJpxCorrectionsOn(values, JpxRowsOf(bitmap), -1);
}

void RunJpxCorrections(const JpxValues& values, std::uint32_t* pixels, int width, int height, std::uint8_t fourth)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    RunJpxCorrectionsOn(values, JpxRowsOf(pixels, width, height), fourth);
}
