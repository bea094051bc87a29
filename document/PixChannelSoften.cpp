#include "document/PixChannelSoften.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <immintrin.h>

#include "document/GProgressListener.h"
#include "document/PixChannelParallel.h"

namespace {

struct GaussTable {
    double g[1024];
    GaussTable()
    {
        for (int i = 0; i < 1024; ++i) {
            const double x = i * 6.6 / 1024 - 3.3;
            g[i] = std::exp(-x * x / 2) * (std::numbers::inv_pi / 2);
        }
    }
};

const GaussTable& Gauss()
{
    static const GaussTable table;
    return table;
}

// The radii the float approximation serves (its windows span at most 64 places of a 16-lane block),
// and its weights K[i] / S with the bound of its error (see SoftenFastBound).
constexpr int kSoftenFastRadius = 24;

struct SoftenFastKernel {
    float k[2 * kSoftenFastRadius + 1];
    float bound;
    // Bit c: the output of a window of one level c (all taps inside) is c - 1, else c. Used only
    // when `levels` is set (see SoftenSettleByLevels).
    alignas(16) unsigned char below[32];
    bool levels;
};

struct SoftenJob {
    const unsigned char* src; // width x height samples, one byte each (the channel itself when contiguous)
    unsigned char* bytes;     // the channel the output rows go to
    size_t step;              // 1, or 4 with the sample at `offset`
    int offset;
    int width;
    int height;
    int radius;
    const double* k; // 2R + 1 weights
    double s2;       // S * S
    const SoftenFastKernel* fast; // the float weights on the fast path, else null
};

// A band of rows y0..y1-1 softened in place. The source rows of the bands beside it that its
// windows reach are copied (halo) before any of those bands stores a row; its own output rows wait in a ring until
// no window of the band reads their source rows any more. A channel softened from a gathered copy
// needs no halo.
struct SoftenBand {
    int y0 = 0;
    int y1 = 0;
    int above = 0; // halo rows y0-above..y0-1, then y1..y1+below-1
    int below = 0;
    unsigned char* halo = nullptr;
};

// Output rows are softened this many at a time (see ColumnRows).
constexpr int kSoftenRowsAtOnce = 4;

// The height of the bands of a channel of `height` rows softened on `threads` threads. About eight
// bands a thread, so that a thread held up elsewhere (another program on a busy machine) leaves its
// later bands to the others and the last band taken is short beside the whole; but at least 4R and
// 16 rows tall (when there are rows enough), so that the halo of 2R rows a band copies stays small
// beside the rows it softens. A whole number of groups of kSoftenRowsAtOnce rows, so that only the
// channel's last band ends in a group of fewer rows (those take the slower general passes).
int SoftenBandRowsFor(int height, int radius, int threads)
{
    const int even = (height + threads - 1) / threads;
    if (threads <= 1)
        return even;
    const int rows = std::max((height + 8 * threads - 1) / (8 * threads), std::min(std::max(4 * radius, 16), even));
    return (rows + kSoftenRowsAtOnce - 1) / kSoftenRowsAtOnce * kSoftenRowsAtOnce;
}

const unsigned char* SoftenSourceRow(const SoftenJob& j, const SoftenBand& b, int r)
{
    const size_t w = static_cast<size_t>(j.width);
    if (b.halo && r < b.y0)
        return b.halo + static_cast<size_t>(r - (b.y0 - b.above)) * w;
    if (b.halo && r >= b.y1)
        return b.halo + static_cast<size_t>(b.above + r - b.y1) * w;
    return j.src + static_cast<size_t>(r) * w;
}

void StoreSoftenRow(const SoftenJob& j, int y, const unsigned char* row)
{
    const size_t w = static_cast<size_t>(j.width);
    if (j.step == 1) {
        std::memcpy(j.bytes + static_cast<size_t>(y) * w, row, w);
        return;
    }
    unsigned char* p = j.bytes + static_cast<size_t>(j.offset) + static_cast<size_t>(y) * w * j.step;
    for (size_t x = 0; x < w; ++x)
        p[x * j.step] = row[x];
}

// Column sums over `count` rows: col[c] = sum over i (ascending) of rows[i][c] * weights[i], the
// first term assigned (0 + a == a).
void ColumnPassScalar(const unsigned char* const* rows, const double* weights, int count, size_t w, double* col)
{
    const double k0 = weights[0];
    for (size_t c = 0; c < w; ++c)
        col[c] = rows[0][c] * k0;
    for (int i = 1; i < count; ++i) {
        const unsigned char* row = rows[i];
        const double kr = weights[i];
        for (size_t c = 0; c < w; ++c)
            col[c] += row[c] * kr;
    }
}

// Memory the next group of rows will read, asked for a few cache lines at a time while the group
// before it is worked on (each sweep of the vector passes along a row ticks), so that the rows'
// first reads find it in the cache instead of waiting for it line by line. The lines of a group
// are spread over about as many ticks as the group before it had. Only speed depends on it.
class SoftenAhead {
public:
    static constexpr int kMaxSpans = 12;

    // A new group: no spans yet.
    void Clear()
    {
        spans = 0;
        lines = 0;
    }

    void Add(const void* p, size_t bytes)
    {
        if (bytes == 0 || spans == kMaxSpans)
            return;
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t first = at / 64 * 64, end = (at + bytes + 63) / 64 * 64;
        from[spans] = first;
        to[spans] = end;
        lines += (end - first) / 64;
        ++spans;
    }

    // The spans added are asked for over the coming ticks.
    void Start()
    {
        // Lines a tick, in 1/256ths.
        const long long expected = std::max(ticks, 16LL);
        rate = static_cast<int>(std::min<long long>(8 * 256, (lines * 256 + expected - 1) / expected));
        credit = 0;
        ticks = 0;
        span = 0;
        next = spans ? from[0] : 0;
    }

    __attribute__((always_inline)) inline void Tick()
    {
        ++ticks;
        for (credit += rate; credit >= 256 && span < spans; credit -= 256) {
            _mm_prefetch(reinterpret_cast<const char*>(next), _MM_HINT_T1);
            next += 64;
            if (next == to[span] && ++span < spans)
                next = from[span];
        }
    }

private:
    std::uintptr_t from[kMaxSpans] = {};
    std::uintptr_t to[kMaxSpans] = {};
    int spans = 0;
    int span = 0;
    std::uintptr_t next = 0;
    long long lines = 0;
    long long ticks = 0; // in the group so far
    int rate = 0;
    int credit = 0;
};

// Column sums of up to kSoftenRowsAtOnce output rows in one sweep over their source rows: output m
// gets col[m][c] = sum over i = 0..taps[m]-1 (ascending) of rows[first[m] + i][c] * weights[m][i].
// Each source row is read and widened once for all the outputs it belongs to; every output keeps
// its own order of sums, so its values are those of a sweep of its own.

struct ColumnRows {
    const unsigned char* const* rows; // the source rows of all outputs, in ascending order
    int count;                        // their number
    int first[kSoftenRowsAtOnce];     // index in rows of output m's first row
    int taps[kSoftenRowsAtOnce];      // rows summed by output m (0: no output m)
    const double* weights[kSoftenRowsAtOnce];
    double* col[kSoftenRowsAtOnce];
    SoftenAhead* ahead = nullptr; // ticked along the sweep, or null
};

void ColumnRowsScalar(const ColumnRows& j, size_t w)
{
    for (int m = 0; m < kSoftenRowsAtOnce; ++m)
        if (j.taps[m] > 0)
            ColumnPassScalar(j.rows + j.first[m], j.weights[m], j.taps[m], w, j.col[m]);
}

// An output row from the padded column sums pad[0..width + taps - 1): out[x] = trunc(V / S^2)
// with V = sum over t (ascending) of pad[x + t] * k[t], or 0 when S^2 <= 0.001.
void RowPassScalar(const double* pad, const double* k, int taps, double s2, int width, unsigned char* out)
{
    for (int x = 0; x < width; ++x) {
        double v = pad[x] * k[0];
        for (int t = 1; t < taps; ++t)
            v += pad[x + t] * k[t];
        out[x] = s2 > 0.001 ? static_cast<unsigned char>(static_cast<int>(v / s2)) : 0;
    }
}

// Truncation toward zero of V / S^2 without a division per sample: q = V * (1 / S^2) lies within
// 1e-13 of V / S^2 and of its rounded quotient (both below 256, two roundings of 2^-53 each), so
// where q is farther than 1e-9 from every whole number all three truncate alike. Lanes closer than
// that (flat areas, whose V is nearly a multiple of S^2) take the division itself; V == 0 gives 0
// either way.
constexpr double kSoftenNearWhole = 1e-9;

// The fast path for radii up to kSoftenFastRadius approximates V / S^2 in float and settles by the
// exact sums only the samples whose approximation lies too near a whole number.
//
// With the weights k[i] = K[i] / S rounded to float (relative error at most 1.01 u, u = 2^-24, from
// the double division and the rounding to float), all terms are >= 0. Each step of a float sum
// (fused, or a product then a sum) rounds once or twice, by at most u times the partial sum it
// forms, so a column sum over any run of taps from its first on lies within 255 u P of the real sum
// of its float terms, P = W[0] + ... + W[n-1] + W[n-1] with W[i] = k[0] + ... + k[i] the running
// weight (partial sums are at most 255 W[i]). The row sum adds as much again for its own steps
// (the column sums are at most 255 W[n-1]) and carries the columns' errors weighted by at most
// W[n-1]: |A - V~| <= 2 * 255 u P W[n-1] (1.001 for the second-order terms), V~ the real sums of
// the float terms. The float weights move V~ from the real quotient Q = V* / S^2 (V* the sums with
// the double weights, Q < 256) by at most 256 * 2.03 * 1.01 u, and the double formula's own quotient
// D lies within 256 * 2.02 (n+3) 2^-53 of Q (n+1 roundings in each pass, one for S*S, one for the
// division). Their sum is E; the bound used widens it by 2 * 257 u, what forming A - bound and
// A + bound in float can lose. When trunc(A - bound) == trunc(A + bound), every value within E of A,
// D among them, truncates alike, and that is the output; otherwise FixSoftenBlock settles the
// sample. For R = 2 the bound is about 1.7e-4, for R = 10 about 4.1e-4, for R = 24 about 8.4e-4.
float SoftenFastBound(const float* k, int taps)
{
    const double u = 0x1p-24;
    double running = 0, p = 0;
    for (int i = 0; i < taps; ++i) {
        running += k[i];
        p += running;
    }
    // The double sums above round too: a relative margin of 1e-9 covers them.
    p = (p + running) * (1 + 1e-9);
    running *= 1 + 1e-9;
    const double e = 2 * 255 * u * p * running * 1.001 + 256 * 2.03 * 1.01 * u + 256 * 2.02 * (taps + 3) * 0x1p-53;
    return std::nextafter(static_cast<float>(e + 2 * 257 * u), 1.0f);
}

// Windows of one level, or of two neighbouring levels, have outputs known without their sums.
// The real quotient Q = sum of K[i] K[j] s(i, j) / (sum of K)^2 weighs the window's samples by
// weights that add up to 1 exactly, each at least (min K / sum of K)^2. In a window of levels c
// and c + 1, both present, Q lies at least that far inside (c, c + 1); the formula's quotient lies
// within 256 * 2.02 (n + 3) 2^-53 of Q (see SoftenFastBound), far less, so it truncates to c. A
// window of one level c gives the formula's output for c, which lies within the same distance of
// c: c or c - 1, kept as a bit per level.
//
// Once the float sums have left lanes in doubt, a block's windows are looked at one block at a
// time only up to this radius: wider windows seldom hold only one or two levels outside flat
// areas, and there that cost more than it saved (radius 10 about a quarter slower on a
// photograph). The levels route (SoftenWindowRanges), which takes a group's rows at once, serves
// every radius of the fast path.
constexpr int kSoftenLevelsMaxRadius = 4;

void MakeSoftenLevels(int radius, const double* k, double sum, SoftenFastKernel& f)
{
    const int taps = 2 * radius + 1;
    const double least = *std::min_element(k, k + taps) / sum;
    const double error = 256 * 2.02 * (taps + 3) * 0x1p-53;
    f.levels = least * least > 1000 * error;
    std::fill(f.below, f.below + 32, static_cast<unsigned char>(0));
    const double s2 = sum * sum;
    for (int c = 0; c < 256 && f.levels; ++c) {
        // The sums of a flat window in the formula's order, as SoftenFlatOutput forms them.
        double col = c * k[0];
        for (int i = 1; i < taps; ++i)
            col += c * k[i];
        double v = col * k[0];
        for (int t = 1; t < taps; ++t)
            v += col * k[t];
        const int out = s2 > 0.001 ? static_cast<int>(v / s2) : 0;
        if (out == c - 1)
            f.below[c / 8] = static_cast<unsigned char>(f.below[c / 8] | 1u << (c % 8));
        else if (out != c)
            f.levels = false;
    }
}

void MakeSoftenFastKernel(int radius, const double* k, double sum, SoftenFastKernel& f)
{
    for (int i = 0; i <= 2 * radius; ++i)
        f.k[i] = static_cast<float>(k[i] / sum);
    f.bound = SoftenFastBound(f.k, 2 * radius + 1);
    MakeSoftenLevels(radius, k, sum, f);
}

// Column sums in float, as ColumnRows gives them in double.
struct ColumnRowsFast {
    const unsigned char* const* rows;
    int count;
    int first[kSoftenRowsAtOnce];
    int taps[kSoftenRowsAtOnce];
    const float* weights[kSoftenRowsAtOnce];
    float* col[kSoftenRowsAtOnce];
    SoftenAhead* ahead = nullptr; // ticked along the sweep, or null
};

// The outputs of windows whose every column sums equal samples c, by c, for one set of row weights,
// and the number of samples settled from it and by the exact sums (added to the totals the hook
// SoftenTakeFixCounts reads when the worker is done).
struct SoftenFlatCache {
    const double* weights = nullptr;
    int taps = 0;
    short out[256];
    long long flatLanes = 0;
    long long exactLanes = 0;
    long long stepLanes = 0;
};

std::atomic<long long> g_softenFlatLanes{0};
std::atomic<long long> g_softenExactLanes{0};
std::atomic<long long> g_softenStepLanes{0};

void AddSoftenFixCounts(const SoftenFlatCache& f)
{
    if (f.flatLanes != 0)
        g_softenFlatLanes.fetch_add(f.flatLanes, std::memory_order_relaxed);
    if (f.exactLanes != 0)
        g_softenExactLanes.fetch_add(f.exactLanes, std::memory_order_relaxed);
    if (f.stepLanes != 0)
        g_softenStepLanes.fetch_add(f.stepLanes, std::memory_order_relaxed);
}

// What an output row needs to be recomputed exactly: the source rows of its window and their
// weights (as the column pass sums them), the row weights, and where the padded row's places lie in
// the source: place i is source column i + colBase; places outside 0..cols-1 count 0, or repeat the
// edge column when clamp is set.
// Which source columns hold one sample value over all the source rows of a group of output rows
// (a superset of each output's window rows), found 64 columns at a time when first asked for: in
// a flat area every block needs settling, and this answers for all of its lanes at once.
class SoftenGroupConst {
public:
    bool Allocate(int cols)
    {
        const size_t chunks = (static_cast<size_t>(cols) + 63) / 64;
        bits.reset(new (std::nothrow) std::uint64_t[chunks]);
        stamps.reset(new (std::nothrow) unsigned[chunks]());
        return bits && stamps;
    }

    // A new group of rows: every chunk asks again.
    void Start(const unsigned char* const* groupRows, int groupCount, int groupCols)
    {
        rows = groupRows;
        count = groupCount;
        cols = groupCols;
        ++group;
    }

    bool Ready() const { return bits != nullptr; }

    // Bits c - s0 (c = s0..s0+n-1, n <= 64, all inside the rows): column c is constant.
    __attribute__((target("avx2"))) std::uint64_t Constant(int s0, int n)
    {
        const int k = s0 / 64, o = s0 % 64;
        std::uint64_t v = Chunk(k) >> o;
        if (o != 0 && o + n > 64)
            v |= Chunk(k + 1) << (64 - o);
        return n == 64 ? v : v & ((std::uint64_t{1} << n) - 1);
    }

private:
    __attribute__((target("avx2"))) std::uint64_t Chunk(int k)
    {
        if (stamps[k] == group)
            return bits[k];
        const int c0 = 64 * k, c1 = std::min(cols, c0 + 64);
        std::uint64_t b = 0;
        if (c1 - c0 == 64) {
            for (int h = 0; h < 64; h += 32) {
                const __m256i base = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[0] + c0 + h));
                __m256i eq = _mm256_set1_epi8(-1);
                for (int r = 1; r < count; ++r)
                    eq = _mm256_and_si256(
                        eq, _mm256_cmpeq_epi8(base, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + c0 + h))));
                b |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(eq))) << h;
            }
        } else {
            for (int c = c0; c < c1; ++c) {
                bool same = true;
                for (int r = 1; r < count && same; ++r)
                    same = rows[r][c] == rows[0][c];
                b |= static_cast<std::uint64_t>(same) << (c - c0);
            }
        }
        stamps[k] = group;
        bits[k] = b;
        return b;
    }

    const unsigned char* const* rows = nullptr;
    int count = 0;
    int cols = 0;
    unsigned group = 0;
    std::unique_ptr<std::uint64_t[]> bits;
    std::unique_ptr<unsigned[]> stamps;
};

// Chooses between the float sums and the double passes group by group. Where many samples need
// their exact sums (smooth gradients, whose windows hold one level and a sliver of the next), the
// double passes cost less; the float sums are tried again some groups later.
struct SoftenRoute {
    int doubleLeft = 0; // groups still to run in double
    bool Fast() const { return doubleLeft == 0; }

    void Ran(bool fast, long long exactLanes, long long lanes)
    {
        if (!fast)
            --doubleLeft;
        else if (exactLanes * 16 > lanes)
            doubleLeft = 8;
    }
};

struct SoftenExactRow {
    const unsigned char* const* rows;
    int taps;
    const double* weights;
    const double* k;
    int radius;
    double s2;
    int colBase;
    int cols;
    bool clamp;
    SoftenFlatCache* flat;
    SoftenGroupConst* group; // the group's constant columns, or null
    const SoftenFastKernel* levels; // windows of one or two levels settled from their levels, or null
    // The window ranges of the row's lanes over the source columns rangeC0..rangeC1-1 (index
    // column - rangeC0; see SoftenWindowRanges), or null; they need `levels`.
    const unsigned char* rangeLo;
    const unsigned char* rangeHi;
    int rangeC0;
    int rangeC1;
    bool wideRanges; // the ranges taken on 64 bytes at a time
    SoftenAhead* ahead = nullptr; // ticked along the row pass, or null
};

// Inlined into its vector callers: a call into code without vector registers from code with dirty
// upper halves would cost a state transition.
__attribute__((target("avx2"), always_inline)) inline int SoftenFlatOutput(const SoftenExactRow& e, int c)
{
    SoftenFlatCache& f = *e.flat;
    if (f.weights != e.weights || f.taps != e.taps) {
        f.weights = e.weights;
        f.taps = e.taps;
        std::fill(f.out, f.out + 256, static_cast<short>(-1));
    }
    if (f.out[c] < 0) {
        // Every column's sum is this one, the terms in the same order.
        double col = c * e.weights[0];
        for (int i = 1; i < e.taps; ++i)
            col += c * e.weights[i];
        double v = col * e.k[0];
        for (int t = 1; t <= 2 * e.radius; ++t)
            v += col * e.k[t];
        f.out[c] = static_cast<short>(e.s2 > 0.001 ? static_cast<int>(v / e.s2) : 0);
    }
    return f.out[c];
}

// For places 0..span-1 of a span starting at source column s0 whose columns v0..v1 lie inside:
// lo[i], the least sample of place i's column over the window's rows, and bit i of same, whether
// it holds only that one. Places outside repeat the edge column when the row clamps, else hold 0
// (the value of a column outside).
__attribute__((target("avx2"))) void SoftenColumnRanges(const SoftenExactRow& e, int s0, int span, int v0, int v1,
                                                        unsigned char* lo, std::uint64_t& same)
{
    alignas(32) unsigned char hi[96] = {};
    int c = v0;
    for (; c + 32 <= v1 + 1; c += 32) {
        __m256i mn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e.rows[0] + c)), mx = mn;
        for (int i = 1; i < e.taps; ++i) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e.rows[i] + c));
            mn = _mm256_min_epu8(mn, s);
            mx = _mm256_max_epu8(mx, s);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lo + (c - s0)), mn);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(hi + (c - s0)), mx);
    }
    for (; c <= v1; ++c) {
        unsigned char mn = e.rows[0][c], mx = mn;
        for (int i = 1; i < e.taps; ++i) {
            mn = std::min(mn, e.rows[i][c]);
            mx = std::max(mx, e.rows[i][c]);
        }
        lo[c - s0] = mn;
        hi[c - s0] = mx;
    }
    if (e.clamp) {
        for (int i = 0; i < v0 - s0; ++i) {
            lo[i] = lo[v0 - s0];
            hi[i] = hi[v0 - s0];
        }
        for (int i = v1 - s0 + 1; i < span; ++i) {
            lo[i] = lo[v1 - s0];
            hi[i] = hi[v1 - s0];
        }
    }
    same = 0;
    for (int i = 0; i < 64; i += 32) {
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(lo + i));
        const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(hi + i));
        same |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)))) << i;
    }
}

// The most lanes in doubt in a block of 64 that are summed at once, without first looking for
// flat windows and levels around them.
constexpr int kSoftenFewLanes = 2;

// Sums the output lanes in `exact` (bits of the 16 outputs from place x0 on) in double in the
// formula's order.
__attribute__((target("avx2"))) void SumSoftenLanesExactly(const SoftenExactRow& e, int x0, unsigned exact,
                                                           unsigned char* out)
{
    const int reach = 2 * e.radius;
    const int s0 = x0 + e.colBase;
    const int v0 = std::max(s0, 0), v1 = std::min(s0 + 16 + reach - 1, e.cols - 1);
    e.flat->exactLanes += __builtin_popcount(exact);
    // The column sums of the places the exact lanes' windows cover, each in ascending row order.
    const int p0 = __builtin_ctz(exact), p1 = 31 - __builtin_clz(exact) + reach;
    alignas(32) double col[64];
    const int a0 = std::max(p0, v0 - s0), a1 = std::min(p1, v1 - s0);
    int p = a0;
    for (; p + 4 <= a1 + 1; p += 4) {
        const unsigned char* first = e.rows[0] + s0 + p;
        std::int32_t word;
        std::memcpy(&word, first, 4);
        __m256d acc = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word))),
                                    _mm256_set1_pd(e.weights[0]));
        for (int i = 1; i < e.taps; ++i) {
            std::memcpy(&word, e.rows[i] + s0 + p, 4);
            acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word))),
                                                   _mm256_set1_pd(e.weights[i])));
        }
        _mm256_storeu_pd(col + p, acc);
    }
    for (; p <= a1; ++p) {
        double a = e.rows[0][s0 + p] * e.weights[0];
        for (int i = 1; i < e.taps; ++i)
            a += e.rows[i][s0 + p] * e.weights[i];
        col[p] = a;
    }
    for (int q = p0; q < a0; ++q)
        col[q] = e.clamp ? col[a0] : 0.0;
    for (int q = a1 + 1; q <= p1; ++q)
        col[q] = e.clamp ? col[a1] : 0.0;
    for (unsigned x = exact; x != 0; x &= x - 1) {
        const int l = __builtin_ctz(x);
        double v = col[l] * e.k[0];
        for (int t = 1; t <= reach; ++t)
            v += col[l + t] * e.k[t];
        out[l] = e.s2 > 0.001 ? static_cast<unsigned char>(static_cast<int>(v / e.s2)) : 0;
    }
}

// Recomputes the output lanes in `mask` of the `lanes` outputs from place x0 on (lanes <= 16, so
// the windows span at most 16 + 2R <= 64 places). A window whose columns each hold one sample
// value, the same in all of them, takes the cached output of that value; any other lane is summed
// in double in the formula's order.
__attribute__((target("avx2"))) void FixSoftenLanes(const SoftenExactRow& e, int x0, int lanes, unsigned mask,
                                                    unsigned char* out)
{
    const int reach = 2 * e.radius;
    const int span = lanes + reach;
    const int s0 = x0 + e.colBase;
    // Inside a flat area every column of the span holds the value of its first sample: all lanes
    // are that value's output (also those the float sums settled, exactly so).
    if (e.group && span >= 16 && s0 >= 0 && s0 + span <= e.cols) {
        const unsigned char* r0 = e.rows[0] + s0;
        const unsigned char c = r0[0];
        bool level;
        if (span >= 32) {
            const __m256i v = _mm256_set1_epi8(static_cast<char>(c));
            const __m256i a = _mm256_cmpeq_epi8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0)));
            const __m256i b = _mm256_cmpeq_epi8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + span - 32)));
            level = _mm256_movemask_epi8(_mm256_and_si256(a, b)) == -1;
        } else {
            const __m128i v = _mm_set1_epi8(static_cast<char>(c));
            const __m128i a = _mm_cmpeq_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0)));
            const __m128i b = _mm_cmpeq_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + span - 16)));
            level = _mm_movemask_epi8(_mm_and_si128(a, b)) == 0xFFFF;
        }
        const std::uint64_t all = span == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << span) - 1;
        if (level && e.group->Constant(s0, span) == all) {
            std::memset(out, SoftenFlatOutput(e, c), static_cast<size_t>(lanes));
            e.flat->flatLanes += __builtin_popcount(mask);
            return;
        }
    }
    const int v0 = std::max(s0, 0), v1 = std::min(s0 + span - 1, e.cols - 1);
    // same, bit i: place i's column holds one value over the window's rows; next, bit i: place
    // i's value equals place i + 1's; lo[i]: the least sample of place i's column.
    alignas(32) unsigned char lo[96] = {};
    std::uint64_t same = 0, next = 0;
    if (e.group && s0 >= 0 && s0 + span <= e.cols) {
        // Inside the rows: columns constant over the whole group's rows (a superset of the
        // window's; a column that only the window's rows keep constant takes the exact sums).
        std::memcpy(lo, e.rows[0] + s0, static_cast<size_t>(span));
        same = e.group->Constant(s0, span);
    } else {
        SoftenColumnRanges(e, s0, span, v0, v1, lo, same);
    }
    for (int i = 0; i < 64; i += 32) {
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(lo + i));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo + i + 1));
        next |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, a1)))) << i;
    }
    // Lane l is flat when places l..l+2R are single-valued and each equals the next.
    std::uint64_t run = same & next;
    for (int have = 1; have < reach;) {
        const int s = std::min(have, reach - have);
        run &= run >> s;
        have += s;
    }
    const std::uint64_t flat = run & (same >> reach) & mask;
    const unsigned exact = mask & ~static_cast<unsigned>(flat);
    e.flat->flatLanes += __builtin_popcountll(flat);
    const SoftenFlatCache& cache = *e.flat;
    const bool cached = cache.weights == e.weights && cache.taps == e.taps;
    for (unsigned f = static_cast<unsigned>(flat); f != 0; f &= f - 1) {
        const int l = __builtin_ctz(f);
        const int known = cached ? cache.out[lo[l]] : -1;
        out[l] = static_cast<unsigned char>(known >= 0 ? known : SoftenFlatOutput(e, lo[l]));
    }
    if (exact != 0)
        SumSoftenLanesExactly(e, x0, exact, out);
}

// Of the 64 outputs from place x0 on, those whose windows hold one level or two neighbouring
// levels (see MakeSoftenLevels) written to out; returns their bits, those of one level in `flat`
// (none when the windows reach outside the rows' columns or lack taps: FixSoftenBlock handles
// those).
__attribute__((target("avx2"), always_inline)) inline std::uint64_t SoftenSettleByLevels(const SoftenExactRow& e,
                                                                                          int x0, unsigned char* out,
                                                                                          std::uint64_t& flat)
{
    const int reach = 2 * e.radius;
    const int span = 64 + reach;
    const int s0 = x0 + e.colBase;
    if (!e.levels || e.taps != reach + 1 || s0 < 0 || s0 + span > e.cols)
        return 0;
    // The least and greatest sample of each place's column over the window's rows.
    alignas(32) unsigned char lo[128 + 32];
    alignas(32) unsigned char hi[128 + 32];
    for (int c = 0; c < span; c += 32) {
        const int at = std::min(c, span - 32);
        __m256i mn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e.rows[0] + s0 + at)), mx = mn;
        for (int i = 1; i < e.taps; ++i) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e.rows[i] + s0 + at));
            mn = _mm256_min_epu8(mn, v);
            mx = _mm256_max_epu8(mx, v);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lo + at), mn);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(hi + at), mx);
    }
    const __m128i below = _mm_load_si128(reinterpret_cast<const __m128i*>(e.levels->below));
    const __m128i below16 = _mm_load_si128(reinterpret_cast<const __m128i*>(e.levels->below + 16));
    const __m256i belowLo = _mm256_broadcastsi128_si256(below), belowHi = _mm256_broadcastsi128_si256(below16);
    const __m256i bitOf = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                                           32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i seven = _mm256_set1_epi8(7), low5 = _mm256_set1_epi8(31), sixteen = _mm256_set1_epi8(16);
    const __m256i one = _mm256_set1_epi8(1), zero = _mm256_setzero_si256();
    std::uint64_t settled = 0;
    for (int h = 0; h < 64; h += 32) {
        __m256i mn = _mm256_load_si256(reinterpret_cast<const __m256i*>(lo + h));
        __m256i mx = _mm256_load_si256(reinterpret_cast<const __m256i*>(hi + h));
        for (int t = 1; t <= reach; ++t) {
            mn = _mm256_min_epu8(mn, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo + h + t)));
            mx = _mm256_max_epu8(mx, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi + h + t)));
        }
        const __m256i range = _mm256_sub_epi8(mx, mn);
        const __m256i ok = _mm256_cmpeq_epi8(_mm256_min_epu8(range, one), range); // range <= 1
        const __m256i flatLane = _mm256_cmpeq_epi8(range, zero);
        // The bit of level mn in `below`: byte mn / 8, bit mn % 8.
        const __m256i byteAt = _mm256_and_si256(_mm256_srli_epi16(mn, 3), low5);
        const __m256i inHigh = _mm256_cmpeq_epi8(_mm256_and_si256(byteAt, sixteen), sixteen);
        const __m256i bits = _mm256_blendv_epi8(_mm256_shuffle_epi8(belowLo, byteAt), _mm256_shuffle_epi8(belowHi, byteAt),
                                                inHigh);
        const __m256i bit = _mm256_shuffle_epi8(bitOf, _mm256_and_si256(mn, seven));
        const __m256i isBelow = _mm256_cmpeq_epi8(_mm256_and_si256(bits, bit), bit);
        // mn, less 1 where the window is flat and its level's output lies below it.
        const __m256i result = _mm256_add_epi8(mn, _mm256_and_si256(flatLane, isBelow));
        __m256i* dst = reinterpret_cast<__m256i*>(out + h);
        _mm256_storeu_si256(dst, _mm256_blendv_epi8(_mm256_loadu_si256(dst), result, ok));
        settled |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(ok))) << h;
        flat |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(flatLane))) << h;
    }
    return settled;
}

// Sets of 64-lane blocks of an output row, bit b % 64 of word b / 64 for block b.
using SoftenBlockBits = std::uint64_t;

// Settles the lanes in `mask` of `lanes` <= 64 outputs from place x0 on: all at once when their
// windows lie in one flat area, else 16 at a time by FixSoftenLanes.
__attribute__((target("avx2"))) void FixSoftenBlock(const SoftenExactRow& e, int x0, int lanes, std::uint64_t mask,
                                                    unsigned char* out)
{
    const int span = lanes + 2 * e.radius;
    const int s0 = x0 + e.colBase;
    if (e.group && lanes > 16 && s0 >= 0 && s0 + span <= e.cols) {
        const unsigned char* r0 = e.rows[0] + s0;
        const unsigned char c = r0[0];
        const __m256i v = _mm256_set1_epi8(static_cast<char>(c));
        __m256i eq = _mm256_cmpeq_epi8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + span - 32)));
        for (int i = 0; i + 32 < span; i += 32)
            eq = _mm256_and_si256(eq, _mm256_cmpeq_epi8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + i))));
        bool flat = _mm256_movemask_epi8(eq) == -1;
        for (int i = 0; i < span && flat; i += 64) {
            const int n = std::min(64, span - i);
            flat = e.group->Constant(s0 + i, n) == (n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1);
        }
        if (flat) {
            std::memset(out, SoftenFlatOutput(e, c), static_cast<size_t>(lanes));
            e.flat->flatLanes += __builtin_popcountll(mask);
            return;
        }
    }
    if (e.group && lanes == 64 && s0 >= 0 && s0 + span <= e.cols) {
        // The flat lanes of all 64 at once (the span is at most 112 places): places constant over
        // the group's rows whose first-row values run unchanged over a window. Runs of flat lanes
        // of one value take its output together.
        using Bits = unsigned __int128;
        alignas(32) unsigned char first[160] = {};
        std::memcpy(first, e.rows[0] + s0, static_cast<size_t>(span));
        Bits same = 0, next = 0;
        for (int i = 0; i < span; i += 64)
            same |= static_cast<Bits>(e.group->Constant(s0 + i, std::min(64, span - i))) << i;
        for (int i = 0; i < 128; i += 32) {
            const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(first + i));
            const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i + 1));
            next |= static_cast<Bits>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, a1)))) << i;
        }
        const int reach = 2 * e.radius;
        Bits run = same & next;
        for (int have = 1; have < reach;) {
            const int sh = std::min(have, reach - have);
            run &= run >> sh;
            have += sh;
        }
        const std::uint64_t flat = static_cast<std::uint64_t>(run & (same >> reach)) & mask;
        // Neighbouring flat lanes share their value when their first places do.
        const std::uint64_t joined = flat & (flat >> 1) & static_cast<std::uint64_t>(next);
        for (std::uint64_t f = flat; f != 0;) {
            const int l = __builtin_ctzll(f);
            const int len = 1 + __builtin_ctzll(~(joined >> l));
            std::memset(out + l, SoftenFlatOutput(e, first[l]), static_cast<size_t>(len));
            f &= len + l >= 64 ? 0 : ~std::uint64_t{0} << (l + len);
        }
        e.flat->flatLanes += __builtin_popcountll(flat);
        mask &= ~flat;
    }
    for (int b = 0; b < lanes; b += 16)
        if (const unsigned bits = static_cast<unsigned>(mask >> b) & 0xFFFFu)
            FixSoftenLanes(e, x0 + b, std::min(16, lanes - b), bits, out + b);
}

// ---- Window ranges ------------------------------------------------------------------------------
//
// The least and greatest sample of every window of a group's outputs along a run of columns, for
// the levels route: a window of one level or of two neighbouring levels has its output from them
// (see MakeSoftenLevels). First each column's range over each output's window rows, the rows the
// outputs share taken once; then the ranges over 2R + 1 neighbouring columns, by spans doubling in
// length (1, 2, 4, ... and one last overlapping step).

// Work memory of one worker: for each output, the ranges of a run of columns.
class SoftenWindowRanges {
public:
    bool Allocate(int cols)
    {
        // Vector loops read and write up to a vector and a span past the run's end, and the lanes
        // of a block at the left edge are read from up to R places before its start.
        stride = kMargin + static_cast<size_t>(cols) + 2 * kMaxSoftenRadius + 128;
        buffer.reset(new (std::nothrow) unsigned char[2 * kSoftenRowsAtOnce * stride]());
        return buffer != nullptr;
    }
    bool Ready() const { return buffer != nullptr; }
    unsigned char* Lo(int m) { return buffer.get() + 2 * static_cast<size_t>(m) * stride + kMargin; }
    unsigned char* Hi(int m) { return Lo(m) + stride; }

private:
    static constexpr size_t kMargin = 64;
    size_t stride = 0;
    std::unique_ptr<unsigned char[]> buffer;
};

__attribute__((target("avx2"), always_inline)) inline __m256i SoftenRowBytes(const unsigned char* const* rows, int r,
                                                                             int c)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + c));
}

// lo[m][c - c0] and hi[m][c - c0] for the columns c0..c1-1 (at least 32 of them): the least and
// greatest of rows[m + i][c] over i = 0..taps-1, for the outputs m < outputs. Output m's rows are
// the group's shared rows outputs-1..taps-1, those above them down from m (a suffix of the rows
// 0..outputs-2) and those below up to m + taps - 1 (a prefix of the rows taps..).
__attribute__((target("avx2"))) void SoftenGroupColumnRanges(const unsigned char* const* rows, int taps, int outputs,
                                                             int c0, int c1, unsigned char* const* lo,
                                                             unsigned char* const* hi)
{
    for (int c = c0; c < c1; c += 32) {
        const int x = std::min(c, c1 - 32); // the last vector overlaps the one before
        __m256i mn[kSoftenRowsAtOnce], mx[kSoftenRowsAtOnce];
        if (taps < outputs) {
            for (int m = 0; m < outputs; ++m) {
                mn[m] = mx[m] = SoftenRowBytes(rows, m, x);
                for (int i = 1; i < taps; ++i) {
                    const __m256i v = SoftenRowBytes(rows, m + i, x);
                    mn[m] = _mm256_min_epu8(mn[m], v);
                    mx[m] = _mm256_max_epu8(mx[m], v);
                }
            }
        } else {
            __m256i coreMn = SoftenRowBytes(rows, outputs - 1, x), coreMx = coreMn;
            for (int r = outputs; r < taps; ++r) {
                const __m256i v = SoftenRowBytes(rows, r, x);
                coreMn = _mm256_min_epu8(coreMn, v);
                coreMx = _mm256_max_epu8(coreMx, v);
            }
            for (int m = 0; m < outputs; ++m) {
                mn[m] = coreMn;
                mx[m] = coreMx;
            }
            // The rows above the shared ones, from the last up: output m takes rows m..outputs-2.
            __m256i upMn = coreMn, upMx = coreMx;
            for (int m = outputs - 2; m >= 0; --m) {
                const __m256i v = SoftenRowBytes(rows, m, x);
                upMn = _mm256_min_epu8(upMn, v);
                upMx = _mm256_max_epu8(upMx, v);
                mn[m] = upMn;
                mx[m] = upMx;
            }
            // The rows below, from the first down: output m takes rows taps..taps+m-1.
            __m256i downMn = _mm256_set1_epi8(-1), downMx = _mm256_setzero_si256();
            for (int m = 1; m < outputs; ++m) {
                const __m256i v = SoftenRowBytes(rows, taps + m - 1, x);
                downMn = _mm256_min_epu8(downMn, v);
                downMx = _mm256_max_epu8(downMx, v);
                mn[m] = _mm256_min_epu8(mn[m], downMn);
                mx[m] = _mm256_max_epu8(mx[m], downMx);
            }
        }
        for (int m = 0; m < outputs; ++m) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(lo[m] + (x - c0)), mn[m]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(hi[m] + (x - c0)), mx[m]);
        }
    }
}

// One doubling step: place i takes the range of places i and i + shift, for i < valid.
__attribute__((target("avx2"), always_inline)) inline void SoftenSlideStep(unsigned char* lo, unsigned char* hi,
                                                                          int shift, int valid)
{
    for (int i = 0; i < valid; i += 32) {
        __m256i* l = reinterpret_cast<__m256i*>(lo + i);
        __m256i* h = reinterpret_cast<__m256i*>(hi + i);
        const __m256i l2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo + i + shift));
        const __m256i h2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi + i + shift));
        _mm256_storeu_si256(l, _mm256_min_epu8(_mm256_loadu_si256(l), l2));
        _mm256_storeu_si256(h, _mm256_max_epu8(_mm256_loadu_si256(h), h2));
    }
}

// In place over n column ranges: place i gets the range of places i..i+taps-1, for i <= n - taps.
// Spans double in length while they fit in the window; a last step joins two spans that overlap.
__attribute__((target("avx2"))) void SoftenSlideRanges(unsigned char* lo, unsigned char* hi, int n, int taps)
{
    int span = 1;
    for (; 2 * span <= taps; span *= 2)
        SoftenSlideStep(lo, hi, span, n - 2 * span + 1);
    if (span < taps)
        SoftenSlideStep(lo, hi, taps - span, n - taps + 1);
}

// The outputs of the blocks b0..b1-1 of 64 lanes of one output row (out: the row's lane 0) whose
// windows (places x..x+2R, source columns x + colBase on) lie among the columns with ranges
// (c0..c1-1, at lo/hi index column - c0) and hold one level or two neighbouring ones are written;
// per block, their bits in settled, those of one level in flat, and in three the lanes among the
// columns whose windows hold three neighbouring levels.
__attribute__((target("avx2"))) void SoftenSettleByRanges(const unsigned char* lo, const unsigned char* hi, int c0,
                                                          int c1, int colBase, int taps, int b0, int b1,
                                                          const SoftenFastKernel& levels, unsigned char* out,
                                                          std::uint64_t* settled, std::uint64_t* flat,
                                                          std::uint64_t* three)
{
    // Lanes whose windows lie among the columns: c0 - colBase <= x <= c1 - taps - colBase.
    const int first = c0 - colBase, last = c1 - taps - colBase;
    const __m128i below = _mm_load_si128(reinterpret_cast<const __m128i*>(levels.below));
    const __m128i below16 = _mm_load_si128(reinterpret_cast<const __m128i*>(levels.below + 16));
    const __m256i belowLo = _mm256_broadcastsi128_si256(below), belowHi = _mm256_broadcastsi128_si256(below16);
    const __m256i bitOf = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                                           32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i seven = _mm256_set1_epi8(7), low5 = _mm256_set1_epi8(31), sixteen = _mm256_set1_epi8(16);
    const __m256i one = _mm256_set1_epi8(1), two = _mm256_set1_epi8(2), zero = _mm256_setzero_si256();
    for (int b = b0; b < b1; ++b) {
        settled[b - b0] = flat[b - b0] = three[b - b0] = 0;
        for (int h = 0; h < 64; h += 32) {
            const int x = 64 * b + h;
            if (x + 31 < first || x > last)
                continue;
            // Up to R places before the run for lanes at the left edge: the buffers have room on
            // both sides, and those lanes are left out below.
            const int i = x + colBase - c0;
            const __m256i mn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo + i));
            const __m256i mx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi + i));
            const __m256i range = _mm256_sub_epi8(mx, mn);
            const __m256i ok = _mm256_cmpeq_epi8(_mm256_min_epu8(range, one), range); // range <= 1
            const __m256i flatLane = _mm256_cmpeq_epi8(range, zero);
            // The bit of level mn in `below`: byte mn / 8, bit mn % 8.
            const __m256i byteAt = _mm256_and_si256(_mm256_srli_epi16(mn, 3), low5);
            const __m256i inHigh = _mm256_cmpeq_epi8(_mm256_and_si256(byteAt, sixteen), sixteen);
            const __m256i bits = _mm256_blendv_epi8(_mm256_shuffle_epi8(belowLo, byteAt),
                                                    _mm256_shuffle_epi8(belowHi, byteAt), inHigh);
            const __m256i bit = _mm256_shuffle_epi8(bitOf, _mm256_and_si256(mn, seven));
            const __m256i isBelow = _mm256_cmpeq_epi8(_mm256_and_si256(bits, bit), bit);
            const __m256i result = _mm256_add_epi8(mn, _mm256_and_si256(flatLane, isBelow));
            std::uint32_t okBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(ok));
            std::uint32_t inside = ~0u;
            if (x < first || x + 31 > last) {
                const int from = std::max(0, first - x), to = std::min(31, last - x);
                inside = (to == 31 ? ~0u : (2u << to) - 1) & ~((1u << from) - 1);
                okBits &= inside;
                alignas(32) unsigned char values[32];
                _mm256_store_si256(reinterpret_cast<__m256i*>(values), result);
                for (std::uint32_t k = okBits; k != 0; k &= k - 1)
                    out[x + __builtin_ctz(k)] = values[__builtin_ctz(k)];
            } else {
                __m256i* d = reinterpret_cast<__m256i*>(out + x);
                _mm256_storeu_si256(d, _mm256_blendv_epi8(_mm256_loadu_si256(d), result, ok));
            }
            settled[b - b0] |= std::uint64_t{okBits} << h;
            flat[b - b0] |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(flatLane)) & okBits} << h;
            three[b - b0] |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(range, two))) &
                                           inside}
                             << h;
        }
    }
}

// The window ranges on 64 bytes at a time, where the processor has AVX-512's byte operations.
#define SOFTEN_RANGES_512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

bool HaveAvx512BytesPixChannelSoften()
{
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi");
    return have;
}

// SoftenGroupColumnRanges for runs of at least 64 columns.
SOFTEN_RANGES_512 void SoftenGroupColumnRanges512(const unsigned char* const* rows, int taps, int outputs, int c0,
                                                  int c1, unsigned char* const* lo, unsigned char* const* hi)
{
    for (int c = c0; c < c1; c += 64) {
        const int x = std::min(c, c1 - 64); // the last vector overlaps the one before
        __m512i mn[kSoftenRowsAtOnce], mx[kSoftenRowsAtOnce];
        if (taps < outputs) {
            for (int m = 0; m < outputs; ++m) {
                mn[m] = mx[m] = _mm512_loadu_si512(rows[m] + x);
                for (int i = 1; i < taps; ++i) {
                    const __m512i v = _mm512_loadu_si512(rows[m + i] + x);
                    mn[m] = _mm512_min_epu8(mn[m], v);
                    mx[m] = _mm512_max_epu8(mx[m], v);
                }
            }
        } else {
            __m512i coreMn = _mm512_loadu_si512(rows[outputs - 1] + x), coreMx = coreMn;
            for (int r = outputs; r < taps; ++r) {
                const __m512i v = _mm512_loadu_si512(rows[r] + x);
                coreMn = _mm512_min_epu8(coreMn, v);
                coreMx = _mm512_max_epu8(coreMx, v);
            }
            __m512i upMn = coreMn, upMx = coreMx;
            mn[outputs - 1] = coreMn;
            mx[outputs - 1] = coreMx;
            for (int m = outputs - 2; m >= 0; --m) {
                const __m512i v = _mm512_loadu_si512(rows[m] + x);
                upMn = _mm512_min_epu8(upMn, v);
                upMx = _mm512_max_epu8(upMx, v);
                mn[m] = upMn;
                mx[m] = upMx;
            }
            __m512i downMn = _mm512_set1_epi8(-1), downMx = _mm512_setzero_si512();
            for (int m = 1; m < outputs; ++m) {
                const __m512i v = _mm512_loadu_si512(rows[taps + m - 1] + x);
                downMn = _mm512_min_epu8(downMn, v);
                downMx = _mm512_max_epu8(downMx, v);
                mn[m] = _mm512_min_epu8(mn[m], downMn);
                mx[m] = _mm512_max_epu8(mx[m], downMx);
            }
        }
        for (int m = 0; m < outputs; ++m) {
            _mm512_storeu_si512(lo[m] + (x - c0), mn[m]);
            _mm512_storeu_si512(hi[m] + (x - c0), mx[m]);
        }
    }
}

SOFTEN_RANGES_512 void SoftenSlideRanges512(unsigned char* lo, unsigned char* hi, int n, int taps)
{
    if (taps <= 7) {
        // Narrow windows in one pass: each place reads its window's places directly.
        for (int i = 0; i < n - taps + 1; i += 64) {
            __m512i mn = _mm512_loadu_si512(lo + i), mx = _mm512_loadu_si512(hi + i);
            for (int t = 1; t < taps; ++t) {
                mn = _mm512_min_epu8(mn, _mm512_loadu_si512(lo + i + t));
                mx = _mm512_max_epu8(mx, _mm512_loadu_si512(hi + i + t));
            }
            _mm512_storeu_si512(lo + i, mn);
            _mm512_storeu_si512(hi + i, mx);
        }
        return;
    }
    int span = 1;
    for (; span < taps; span *= 2) {
        // Doubling while the span fits, then one step joining two spans that overlap.
        const int shift = 2 * span <= taps ? span : taps - span;
        const int valid = n - (2 * span <= taps ? 2 * span : taps) + 1;
        for (int i = 0; i < valid; i += 64) {
            const __m512i l2 = _mm512_loadu_si512(lo + i + shift), h2 = _mm512_loadu_si512(hi + i + shift);
            _mm512_storeu_si512(lo + i, _mm512_min_epu8(_mm512_loadu_si512(lo + i), l2));
            _mm512_storeu_si512(hi + i, _mm512_max_epu8(_mm512_loadu_si512(hi + i), h2));
        }
        if (2 * span > taps)
            break;
    }
}

// The column ranges of a full group's outputs (output m over the rows m..m+Taps-1) for the 64
// columns from x on, those outside `inside` read as 0: the rows the outputs share taken once, as
// SoftenGroupColumnRanges512 takes them.
template <int Taps>
SOFTEN_RANGES_512 __attribute__((always_inline)) inline void SoftenColumnRanges4(const unsigned char* const* rows, int x,
                                                                                __mmask64 inside,
                                                                                __m512i (&mn)[kSoftenRowsAtOnce],
                                                                                __m512i (&mx)[kSoftenRowsAtOnce])
{
    constexpr int M = kSoftenRowsAtOnce;
    static_assert(Taps >= M, "the outputs share rows");
    __m512i coreMn = _mm512_maskz_loadu_epi8(inside, rows[M - 1] + x), coreMx = coreMn;
    #pragma GCC unroll 16
    for (int r = M; r < Taps; ++r) {
        const __m512i v = _mm512_maskz_loadu_epi8(inside, rows[r] + x);
        coreMn = _mm512_min_epu8(coreMn, v);
        coreMx = _mm512_max_epu8(coreMx, v);
    }
    mn[M - 1] = coreMn;
    mx[M - 1] = coreMx;
    __m512i upMn = coreMn, upMx = coreMx;
    #pragma GCC unroll 4
    for (int m = M - 2; m >= 0; --m) {
        const __m512i v = _mm512_maskz_loadu_epi8(inside, rows[m] + x);
        upMn = _mm512_min_epu8(upMn, v);
        upMx = _mm512_max_epu8(upMx, v);
        mn[m] = upMn;
        mx[m] = upMx;
    }
    __m512i downMn = _mm512_set1_epi8(-1), downMx = _mm512_setzero_si512();
    #pragma GCC unroll 4
    for (int m = 1; m < M; ++m) {
        const __m512i v = _mm512_maskz_loadu_epi8(inside, rows[Taps + m - 1] + x);
        downMn = _mm512_min_epu8(downMn, v);
        downMx = _mm512_max_epu8(downMx, v);
        mn[m] = _mm512_min_epu8(mn[m], downMn);
        mx[m] = _mm512_max_epu8(mx[m], downMx);
    }
}

// SoftenGroupColumnRanges512 and SoftenSlideRanges512 at once for a full group of Taps-tap
// windows: each output's column ranges stay in registers and its window ranges (place i: columns
// c0 + i .. c0 + i + Taps - 1) are taken from them and the next 64 columns' by byte permutes. Places
// whose windows reach past c1 - 1 are left with ranges of no meaning, as the slide leaves them.
template <int Taps>
SOFTEN_RANGES_512 void SoftenGroupWindowRanges512(const unsigned char* const* rows, int c0, int c1,
                                                  unsigned char* const* lo, unsigned char* const* hi)
{
    constexpr int M = kSoftenRowsAtOnce;
    // Byte i of shift t takes byte i + t of the pair (this vector, the next).
    __m512i shift[Taps];
    alignas(64) unsigned char bytes[64];
    for (int i = 0; i < 64; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    const __m512i iota = _mm512_load_si512(bytes);
    #pragma GCC unroll 16
    for (int t = 1; t < Taps; ++t)
        shift[t] = _mm512_add_epi8(iota, _mm512_set1_epi8(static_cast<char>(t)));
    const auto insideFrom = [c1](int x) {
        return x >= c1 ? __mmask64{0} : c1 - x >= 64 ? ~__mmask64{0} : (__mmask64{1} << (c1 - x)) - 1;
    };
    __m512i mn[M], mx[M], nextMn[M], nextMx[M];
    SoftenColumnRanges4<Taps>(rows, c0, insideFrom(c0), mn, mx);
    for (int x = c0; x < c1; x += 64) {
        SoftenColumnRanges4<Taps>(rows, x + 64, insideFrom(x + 64), nextMn, nextMx);
        #pragma GCC unroll 4
        for (int m = 0; m < M; ++m) {
            __m512i wMn = mn[m], wMx = mx[m];
            #pragma GCC unroll 16
            for (int t = 1; t < Taps; ++t) {
                wMn = _mm512_min_epu8(wMn, _mm512_permutex2var_epi8(mn[m], shift[t], nextMn[m]));
                wMx = _mm512_max_epu8(wMx, _mm512_permutex2var_epi8(mx[m], shift[t], nextMx[m]));
            }
            _mm512_storeu_si512(lo[m] + (x - c0), wMn);
            _mm512_storeu_si512(hi[m] + (x - c0), wMx);
            mn[m] = nextMn[m];
            mx[m] = nextMx[m];
        }
    }
}

// SoftenSettleByRanges on a block at a time.
SOFTEN_RANGES_512 void SoftenSettleByRanges512(const unsigned char* lo, const unsigned char* hi, int c0, int c1,
                                               int colBase, int taps, int b0, int b1, const SoftenFastKernel& levels,
                                               unsigned char* out, std::uint64_t* settled, std::uint64_t* flat,
                                               std::uint64_t* three)
{
    const int first = c0 - colBase, last = c1 - taps - colBase;
    const __m512i below = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels.below)));
    const __m512i bitOf = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ull));
    const __m512i one = _mm512_set1_epi8(1), two = _mm512_set1_epi8(2), seven = _mm512_set1_epi8(7);
    for (int b = b0; b < b1; ++b) {
        const int x = 64 * b;
        settled[b - b0] = flat[b - b0] = three[b - b0] = 0;
        if (x + 63 < first || x > last)
            continue;
        const int from = std::max(0, first - x), to = std::min(63, last - x);
        const __mmask64 inside = (to == 63 ? ~__mmask64{0} : (__mmask64{2} << to) - 1) & ~((__mmask64{1} << from) - 1);
        // Up to R places before the run for lanes at the left edge: the buffers have room there.
        const int i = x + colBase - c0;
        const __m512i mn = _mm512_loadu_si512(lo + i);
        const __m512i range = _mm512_sub_epi8(_mm512_loadu_si512(hi + i), mn);
        const __mmask64 ok = _mm512_cmple_epu8_mask(range, one) & inside;
        const __mmask64 flatLanes = _mm512_cmpeq_epi8_mask(range, _mm512_setzero_si512()) & ok;
        // The bit of level mn in `below`: byte mn / 8, bit mn % 8.
        const __m512i bytes = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, _mm512_maskz_srli_epi16(~__mmask32{0}, mn, 3) & _mm512_set1_epi8(31),
                                                      below);
        const __m512i bit = _mm512_shuffle_epi8(bitOf, _mm512_and_si512(mn, seven));
        const __mmask64 drop = _mm512_test_epi8_mask(bytes, bit) & flatLanes;
        _mm512_mask_storeu_epi8(out + x, ok, _mm512_mask_sub_epi8(mn, drop, mn, one));
        settled[b - b0] = ok;
        flat[b - b0] = flatLanes;
        three[b - b0] = _mm512_cmpeq_epi8_mask(range, two) & inside;
    }
}

__attribute__((target("avx2"), always_inline)) inline std::uint64_t SoftenByteBits(__m256i v, __m256i level)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, level)));
}

// Bits j = 0..taps-1 of the window's row from s0 on (inside the row: s0 >= 0, s0 + taps <= cols) in
// low where the byte is lowLevel's and in high where it is highLevel's; no byte outside the row is
// read.
__attribute__((target("avx2"), always_inline)) inline void SoftenLevelBytes(const unsigned char* row, int s0, int taps,
                                                                           int cols, __m256i lowLevel,
                                                                           __m256i highLevel, std::uint64_t& low,
                                                                           std::uint64_t& high)
{
    if (s0 + 32 <= cols) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + s0));
        low = SoftenByteBits(v, lowLevel);
        high = SoftenByteBits(v, highLevel);
        if (taps > 32) { // the rest from the window's end back (taps <= 64)
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + s0 + taps - 32));
            low |= SoftenByteBits(w, lowLevel) << (taps - 32);
            high |= SoftenByteBits(w, highLevel) << (taps - 32);
        }
    } else if (s0 + taps >= 32) {
        // Near the row's end the window is short (s0 + 32 > cols >= s0 + taps): read back from its end.
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + s0 + taps - 32));
        low = SoftenByteBits(v, lowLevel) >> (32 - taps);
        high = SoftenByteBits(v, highLevel) >> (32 - taps);
    } else {
        const unsigned char l = static_cast<unsigned char>(_mm256_extract_epi8(lowLevel, 0));
        const unsigned char h = static_cast<unsigned char>(_mm256_extract_epi8(highLevel, 0));
        low = high = 0;
        for (int j = 0; j < taps; ++j) {
            low |= static_cast<std::uint64_t>(row[s0 + j] == l) << j;
            high |= static_cast<std::uint64_t>(row[s0 + j] == h) << j;
        }
    }
    if (taps < 64) {
        low &= (std::uint64_t{1} << taps) - 1;
        high &= (std::uint64_t{1} << taps) - 1;
    }
}

// Lane x of an output row whose window (all taps, inside the columns) holds the levels mn, mn + 1
// and mn + 2 only: with the middle level N = mn + 1, the real quotient Q differs from N by
// E / (sum of K)^2, E = sum of K[i] K[j] (s(i, j) - N), the weights of the samples at mn + 2 less
// those at mn, two sums of positive terms over the window's few samples off the middle level.
// The formula's quotient lies within 256 * 2.02 (n + 3) 2^-53 of Q (see SoftenFastBound), so where
// |E| exceeds that times S^2 and the error of its sums, the output is N for E > 0 and N - 1 for
// E < 0 (Q lies within (N - 1, N + 1): neither outer level fills the window). False, nothing
// written, when the sums cannot tell.
__attribute__((target("avx2"))) bool SoftenSettleThreeLevels(const SoftenExactRow& e, int x, int mn, unsigned char& out)
{
    const int taps = 2 * e.radius + 1;
    const int s0 = x + e.colBase;
    if (e.taps != taps || s0 < 0 || s0 + taps > e.cols || mn > 253)
        return false;
    const __m256i lowLevel = _mm256_set1_epi8(static_cast<char>(mn));
    const __m256i highLevel = _mm256_set1_epi8(static_cast<char>(mn + 2));
    double low = 0, high = 0;
    for (int i = 0; i < taps; ++i) {
        std::uint64_t lowBits, highBits;
        SoftenLevelBytes(e.rows[i], s0, taps, e.cols, lowLevel, highLevel, lowBits, highBits);
        if ((lowBits | highBits) == 0)
            continue;
        double rowLow = 0, rowHigh = 0;
        for (; lowBits != 0; lowBits &= lowBits - 1)
            rowLow += e.k[__builtin_ctzll(lowBits)];
        for (; highBits != 0; highBits &= highBits - 1)
            rowHigh += e.k[__builtin_ctzll(highBits)];
        low += rowLow * e.weights[i];
        high += rowHigh * e.weights[i];
    }
    // Each sum of at most n positive terms, their products and the outer sum round 2n + 1 times
    // at most, by 2^-53 of the sum each; the subtraction once more.
    const double n = taps;
    const double error = (2 * n + 4) * 0x1p-53 * (high + low) * 1.01;
    const double margin = e.s2 * (256 * 2.02 * (n + 3) + 256 * 2.02 * n) * 0x1p-53 * 1.01;
    const double diff = high - low;
    if (diff > error + margin) {
        out = static_cast<unsigned char>(mn + 1);
        return true;
    }
    if (diff < -(error + margin)) {
        out = static_cast<unsigned char>(mn);
        return true;
    }
    return false;
}

// The most lanes of a block of 64 whose windows hold three levels that are settled one by one
// instead of summing the block (each costs about what summing a tenth of the block would), and
// once the block is summed, instead of their exact sums (each about what a sixth of those of 16
// lanes would).
constexpr int kSoftenThreeLevelLanes = 4;
constexpr int kSoftenThreeLevelLanesInDoubt = 16;

// Of the lanes left of a block of 64 from x0 on (relative to e.colBase as for FixSoftenBlock) once
// the window ranges settled theirs, those whose windows hold three levels, where their sums tell:
// when they are `most` or fewer, and with `all` only when no other lane is left. Returns the lanes
// settled.
__attribute__((target("avx2,popcnt"))) std::uint64_t SoftenSettleThreeLevelLanes(const SoftenExactRow& e, int x0,
                                                                          std::uint64_t left, std::uint64_t three,
                                                                          int most, bool all, unsigned char* out)
{
    const std::uint64_t lanes = left & three;
    if (lanes == 0 || (all && lanes != left) || __builtin_popcountll(lanes) > most)
        return 0;
    std::uint64_t settled = 0;
    for (std::uint64_t b = lanes; b != 0; b &= b - 1) {
        const int l = __builtin_ctzll(b);
        const int mn = e.rangeLo[x0 + l + e.colBase - e.rangeC0];
        if (SoftenSettleThreeLevels(e, x0 + l, mn, out[l]))
            settled |= std::uint64_t{1} << l;
    }
    e.flat->stepLanes += __builtin_popcountll(settled);
    return settled;
}

// What the window ranges settle of the lanes in doubt (`lanes`) among the 64 of an output row from
// x0 on (e's rows, columns and weights; colBase relative to x0 as for FixSoftenBlock): windows of
// one or two levels from their levels, and up to kSoftenThreeLevelLanesInDoubt of three levels
// where their sums tell. Returns the lanes settled.
__attribute__((target("avx2,popcnt"))) std::uint64_t SoftenSettleBlockByRanges(const SoftenExactRow& e, int x0,
                                                                        std::uint64_t lanes, unsigned char* out)
{
    // The block as block 0 of a row starting at x0.
    std::uint64_t settled = 0, flat = 0, three = 0;
    SoftenExactRow at = e;
    at.colBase += x0;
    (e.wideRanges ? SoftenSettleByRanges512 : SoftenSettleByRanges)(e.rangeLo, e.rangeHi, e.rangeC0, e.rangeC1,
                                                                   at.colBase, 2 * e.radius + 1, 0, 1, *e.levels, out,
                                                                   &settled, &flat, &three);
    // Lanes outside `lanes` were settled already: the ranges wrote them the same bytes.
    settled &= lanes;
    e.flat->flatLanes += __builtin_popcountll(flat & settled);
    e.flat->stepLanes += __builtin_popcountll(settled & ~flat);
    return settled | SoftenSettleThreeLevelLanes(at, 0, lanes & ~settled, three, kSoftenThreeLevelLanesInDoubt, false,
                                                 out);
}

// The lane types of the vector passes.
#define SOFTEN_AVX2 __attribute__((target("avx2,fma"), always_inline))

struct SoftenLanesAvx2 {
    using D = __m256d;
    using F = __m256;
    static constexpr int kD = 4;
    static constexpr int kF = 8;
    static constexpr int kColumnBlocks = 2;

    SOFTEN_AVX2 static inline D ZeroD() { return _mm256_setzero_pd(); }
    SOFTEN_AVX2 static inline D Set1D(double v) { return _mm256_set1_pd(v); }
    SOFTEN_AVX2 static inline D LoadD(const double* p) { return _mm256_loadu_pd(p); }
    SOFTEN_AVX2 static inline void StoreD(double* p, D v) { _mm256_storeu_pd(p, v); }
    SOFTEN_AVX2 static inline D AddD(D a, D b) { return _mm256_add_pd(a, b); }
    SOFTEN_AVX2 static inline D MulD(D a, D b) { return _mm256_mul_pd(a, b); }
    SOFTEN_AVX2 static inline D WidenD(const unsigned char* p)
    {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(v)));
    }
    // The output byte of each lane of v (V of four samples), as the scalar pass gives it.
    SOFTEN_AVX2 static inline __m128i Quotient(D v, D inv, D s2)
    {
        __m256d q = _mm256_mul_pd(v, inv);
        const __m256d off = _mm256_sub_pd(q, _mm256_round_pd(q, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
        const __m256d dist = _mm256_andnot_pd(_mm256_set1_pd(-0.0), off);
        const __m256d near = _mm256_cmp_pd(dist, _mm256_set1_pd(kSoftenNearWhole), _CMP_LT_OQ);
        if (_mm256_movemask_pd(near) != 0)
            q = _mm256_blendv_pd(q, _mm256_div_pd(v, s2), near);
        return _mm256_cvttpd_epi32(q);
    }
    // Four vectors' output bytes (the values lie in 0..255) stored at out.
    SOFTEN_AVX2 static inline void QuotientBytes(const D* a, D inv, D s2, unsigned char* out)
    {
        const __m128i w01 = _mm_packs_epi32(Quotient(a[0], inv, s2), Quotient(a[1], inv, s2));
        const __m128i w23 = _mm_packs_epi32(Quotient(a[2], inv, s2), Quotient(a[3], inv, s2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(w01, w23));
    }

    SOFTEN_AVX2 static inline F ZeroF() { return _mm256_setzero_ps(); }
    SOFTEN_AVX2 static inline F Set1F(float v) { return _mm256_set1_ps(v); }
    SOFTEN_AVX2 static inline F LoadF(const float* p) { return _mm256_loadu_ps(p); }
    SOFTEN_AVX2 static inline void StoreF(float* p, F v) { _mm256_storeu_ps(p, v); }
    SOFTEN_AVX2 static inline F MulF(F a, F b) { return _mm256_mul_ps(a, b); }
    SOFTEN_AVX2 static inline F FmaF(F a, F b, F c) { return _mm256_fmadd_ps(a, b, c); }
    SOFTEN_AVX2 static inline F WidenF(const unsigned char* p)
    {
        return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }
    // trunc(a + bound) of each lane stored as bytes; the lanes where trunc(a - bound) differs as bits.
    SOFTEN_AVX2 static inline unsigned TruncBytes(F a, F bound, unsigned char* out)
    {
        const __m256i lo = _mm256_cvttps_epi32(_mm256_sub_ps(a, bound));
        const __m256i hi = _mm256_cvttps_epi32(_mm256_add_ps(a, bound));
        const unsigned same = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(lo, hi))));
        const __m128i w = _mm_packus_epi32(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(w, w));
        return ~same & 0xFFu;
    }
};

#define SOFTEN_AVX512 __attribute__((target("avx2,fma,avx512f"), always_inline))

struct SoftenLanesAvx512 {
    using D = __m512d;
    using F = __m512;
    static constexpr int kD = 8;
    static constexpr int kF = 16;
    static constexpr int kColumnBlocks = 4;

    SOFTEN_AVX512 static inline D ZeroD() { return _mm512_setzero_pd(); }
    SOFTEN_AVX512 static inline D Set1D(double v) { return _mm512_set1_pd(v); }
    SOFTEN_AVX512 static inline D LoadD(const double* p) { return _mm512_loadu_pd(p); }
    SOFTEN_AVX512 static inline void StoreD(double* p, D v) { _mm512_storeu_pd(p, v); }
    SOFTEN_AVX512 static inline D AddD(D a, D b) { return _mm512_add_pd(a, b); }
    SOFTEN_AVX512 static inline D MulD(D a, D b) { return _mm512_mul_pd(a, b); }
    SOFTEN_AVX512 static inline D WidenD(const unsigned char* p)
    {
        const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        return _mm512_maskz_cvtepi32_pd(0xFF, v);
    }
    SOFTEN_AVX512 static inline __m256i Quotient(D v, D inv, D s2)
    {
        __m512d q = _mm512_mul_pd(v, inv);
        const __m512d off = _mm512_sub_pd(q, _mm512_maskz_roundscale_pd(0xFF, q, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
        const __mmask8 near = _mm512_cmp_pd_mask(_mm512_abs_pd(off), _mm512_set1_pd(kSoftenNearWhole), _CMP_LT_OQ);
        if (near != 0)
            q = _mm512_mask_div_pd(q, near, v, s2);
        return _mm512_maskz_cvttpd_epi32(0xFF, q);
    }
    SOFTEN_AVX512 static inline void QuotientBytes(const D* a, D inv, D s2, unsigned char* out)
    {
        const __m512i i01 = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(Quotient(a[0], inv, s2)),
                                                     Quotient(a[1], inv, s2), 1);
        const __m512i i23 = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(Quotient(a[2], inv, s2)),
                                                     Quotient(a[3], inv, s2), 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_maskz_cvtepi32_epi8(0xFFFF, i01));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm512_maskz_cvtepi32_epi8(0xFFFF, i23));
    }

    SOFTEN_AVX512 static inline F ZeroF() { return _mm512_setzero_ps(); }
    SOFTEN_AVX512 static inline F Set1F(float v) { return _mm512_set1_ps(v); }
    SOFTEN_AVX512 static inline F LoadF(const float* p) { return _mm512_loadu_ps(p); }
    SOFTEN_AVX512 static inline void StoreF(float* p, F v) { _mm512_storeu_ps(p, v); }
    SOFTEN_AVX512 static inline F MulF(F a, F b) { return _mm512_mul_ps(a, b); }
    SOFTEN_AVX512 static inline F FmaF(F a, F b, F c) { return _mm512_fmadd_ps(a, b, c); }
    SOFTEN_AVX512 static inline F WidenF(const unsigned char* p)
    {
        const __m512i v = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        return _mm512_maskz_cvtepi32_ps(0xFFFF, v);
    }
    SOFTEN_AVX512 static inline unsigned TruncBytes(F a, F bound, unsigned char* out)
    {
        const __m512i lo = _mm512_maskz_cvttps_epi32(0xFFFF, _mm512_sub_ps(a, bound));
        const __m512i hi = _mm512_maskz_cvttps_epi32(0xFFFF, _mm512_add_ps(a, bound));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_maskz_cvtepi32_epi8(0xFFFF, hi));
        return _mm512_cmpneq_epi32_mask(lo, hi);
    }
};

namespace softenavx2 {
using L = SoftenLanesAvx2;
#define SOFTEN_LANES __attribute__((target("avx2,fma")))
#include "document/PixChannelSoftenLanesInternal.h"
#undef SOFTEN_LANES
} // namespace softenavx2

namespace softenavx512 {
using L = SoftenLanesAvx512;
#define SOFTEN_LANES __attribute__((target("avx2,fma,avx512f")))
#include "document/PixChannelSoftenLanesInternal.h"
#undef SOFTEN_LANES
} // namespace softenavx512

#undef SOFTEN_AVX2
#undef SOFTEN_AVX512

bool HaveAvx512()
{
    static const bool have = __builtin_cpu_supports("avx512f");
    return have;
}

bool HaveAvx2PixChannelSoften()
{
    static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return have;
}

enum class Path { Scalar, Avx2, Avx512 };

void ColumnRowsPass(Path path, const ColumnRows& j, size_t w)
{
    if (path == Path::Avx512)
        softenavx512::ColumnRowsPassD(j, w);
    else if (path == Path::Avx2)
        softenavx2::ColumnRowsPassD(j, w);
    else
        ColumnRowsScalar(j, w);
}

void RowPass(Path path, const double* pad, const double* k, int taps, double s2, int width, unsigned char* out)
{
    if (path == Path::Avx512)
        softenavx512::RowPassD(pad, k, taps, s2, width, out);
    else if (path == Path::Avx2)
        softenavx2::RowPassD(pad, k, taps, s2, width, out);
    else
        RowPassScalar(pad, k, taps, s2, width, out);
}

// The float passes exist for the vector paths only.
void ColumnRowsFastPass(Path path, const ColumnRowsFast& j, size_t w)
{
    if (path == Path::Avx512)
        softenavx512::ColumnRowsPassF(j, w);
    else
        softenavx2::ColumnRowsPassF(j, w);
}

void RowPassFast(Path path, const float* pad, const SoftenFastKernel& f, int taps, int width, unsigned char* out,
                 const SoftenExactRow& e)
{
    if (path == Path::Avx512)
        softenavx512::RowPassF(pad, f.k, taps, f.bound, width, out, e);
    else
        softenavx2::RowPassF(pad, f.k, taps, f.bound, width, out, e);
}

// Which 64-lane blocks of a plane's output rows are first settled from their windows' levels:
// those settled whole by every output of the group before (smooth or flat areas run on down the
// picture), and every block in a trial group, kRetry groups after the last one, or kRetryFew when
// that one settled less than an eighth of the blocks. Without its buffer nothing is.
class SoftenLevelsRoute {
public:
    static constexpr int kRetry = 16;
    static constexpr int kRetryFew = 64;

    // For output rows of `width` lanes over `cols` source columns.
    bool Allocate(int width, int cols)
    {
        blocks = (width + 63) / 64;
        words = (blocks + 63) / 64;
        buffer.reset(new (std::nothrow) SoftenBlockBits[static_cast<size_t>(words) * (kSoftenRowsAtOnce + 4)]());
        if (!ranges.Allocate(cols))
            buffer.reset();
        return buffer != nullptr;
    }

    bool Ready() const { return buffer != nullptr; }
    SoftenWindowRanges& Ranges() { return ranges; }
    int Blocks() const { return blocks; }
    int Words() const { return words; }
    // The blocks output m still has to sum.
    SoftenBlockBits* Need(int m) { return buffer.get() + static_cast<size_t>(m) * static_cast<size_t>(words); }
    // The blocks some output has to sum.
    const SoftenBlockBits* Any() { return Need(kSoftenRowsAtOnce); }

    // The blocks to try in a new group (the caller narrows them as it goes).
    SoftenBlockBits* Start()
    {
        SoftenBlockBits* t = Need(kSoftenRowsAtOnce + 1);
        const SoftenBlockBits* whole = Need(kSoftenRowsAtOnce + 2);
        trial = wait == 0;
        wait = trial ? kRetry : wait - 1;
        for (int w = 0; w < words; ++w) {
            const int left = blocks - 64 * w;
            t[w] = trial ? (left >= 64 ? ~SoftenBlockBits{0} : (SoftenBlockBits{1} << left) - 1) : whole[w];
        }
        return t;
    }

    // The group's outputs have their needs: the blocks none of them needs are tried next time.
    void Finish(int outputs)
    {
        SoftenBlockBits* any = Need(kSoftenRowsAtOnce);
        SoftenBlockBits* whole = Need(kSoftenRowsAtOnce + 2);
        int settled = 0;
        for (int w = 0; w < words; ++w) {
            SoftenBlockBits a = 0;
            for (int m = 0; m < outputs; ++m)
                a |= Need(m)[w];
            const int left = blocks - 64 * w;
            any[w] = a;
            whole[w] = ~a & (left >= 64 ? ~SoftenBlockBits{0} : (SoftenBlockBits{1} << left) - 1);
            settled += __builtin_popcountll(whole[w]);
        }
        if (trial && settled * 8 < blocks)
            wait = kRetryFew;
    }

private:
    int blocks = 0;
    int words = 0;
    int wait = 0;       // groups before the next trial
    bool trial = false; // the current group tries every block
    std::unique_ptr<SoftenBlockBits[]> buffer; // need per output, their union, tried, whole, flat
    SoftenWindowRanges ranges;
};

// The first block from b on (below `blocks`) whose bit in `bits` is `set`, else `blocks`.
int SoftenNextBlock(const SoftenBlockBits* bits, int b, int blocks, bool set)
{
    while (b < blocks) {
        SoftenBlockBits word = set ? bits[b / 64] : ~bits[b / 64];
        word &= ~SoftenBlockBits{0} << (b % 64);
        if (word != 0)
            return std::min(blocks, 64 * (b / 64) + __builtin_ctzll(word));
        b = 64 * (b / 64 + 1);
    }
    return blocks;
}

// One plane of a group of output rows on the fast path. Place p of output m's padded row
// pads[m] holds the column sum of source column p - inside0 (columns 0..cols-1); places beyond
// either end repeat the edge column's sum with repeatEdges, else keep the 0 they hold. With a
// levels route, the blocks it picks are settled from their windows' levels first; only the blocks
// some output still needs are summed: their columns for all outputs, then each output's rows.
struct SoftenFastGroup {
    const ColumnRowsFast* fast; // all the columns, into pads[m] + inside0
    int outputs;
    int width;                  // outputs per row; places width + 2R
    int cols;
    int inside0;
    bool repeatEdges;
    float* pads[kSoftenRowsAtOnce];
    unsigned char* out[kSoftenRowsAtOnce];
    SoftenExactRow exact[kSoftenRowsAtOnce]; // colBase -inside0
};

// Blocks of an output row whose window ranges are settled at one time.
constexpr int kSoftenRangeBlocks = 16;

__attribute__((target("popcnt"))) void SoftenFastGroupRows(Path path, const SoftenFastKernel& kernel, int radius,
                                                           const SoftenFastGroup& g, SoftenLevelsRoute* levels)
{
    const int taps = 2 * radius + 1;
    const int nb = (g.width + 63) / 64;
    const bool byLevels = kernel.levels && levels && levels->Ready() && levels->Blocks() == nb && nb > 1;
    // The outputs' rows with the window ranges of their lanes, where the route computed them.
    SoftenExactRow exact[kSoftenRowsAtOnce];
    for (int m = 0; m < g.outputs; ++m)
        exact[m] = g.exact[m];
    if (byLevels) {
        // The window ranges over the columns of the blocks tried, from the first to the last, for
        // all the outputs at once (outputs whose windows lack taps have none); the blocks they
        // settle whole are not summed.
        const SoftenBlockBits* tryBlocks = levels->Start();
        const int first = SoftenNextBlock(tryBlocks, 0, nb, true);
        int last = first;
        for (int b = first; b < nb; b = SoftenNextBlock(tryBlocks, b + 1, nb, true))
            last = b;
        bool full = first < nb;
        for (int m = 0; m < g.outputs && full; ++m)
            full = g.exact[m].taps == taps && g.exact[m].rows == g.exact[0].rows + m;
        const int colBase = g.exact[0].colBase;
        const int c0 = std::max(0, 64 * first + colBase);
        const int c1 = std::min(g.cols, std::min(64 * (last + 1), g.width) + colBase + 2 * radius);
        SoftenWindowRanges& ranges = levels->Ranges();
        const bool wide = path == Path::Avx512 && HaveAvx512BytesPixChannelSoften() && c1 - c0 >= 64;
        if (full && c1 - c0 >= 32) {
            unsigned char* lo[kSoftenRowsAtOnce];
            unsigned char* hi[kSoftenRowsAtOnce];
            for (int m = 0; m < g.outputs; ++m) {
                lo[m] = ranges.Lo(m);
                hi[m] = ranges.Hi(m);
            }
            if (wide && taps == 5 && g.outputs == kSoftenRowsAtOnce) {
                SoftenGroupWindowRanges512<5>(g.exact[0].rows, c0, c1, lo, hi);
            } else {
                (wide ? SoftenGroupColumnRanges512 : SoftenGroupColumnRanges)(g.exact[0].rows, taps, g.outputs, c0, c1,
                                                                              lo, hi);
                for (int m = 0; m < g.outputs; ++m)
                    (wide ? SoftenSlideRanges512 : SoftenSlideRanges)(lo[m], hi[m], c1 - c0, taps);
            }
            for (int m = 0; m < g.outputs; ++m) {
                exact[m].wideRanges = wide;
                exact[m].rangeLo = lo[m];
                exact[m].rangeHi = hi[m];
                exact[m].rangeC0 = c0;
                exact[m].rangeC1 = c1;
            }
        }
        for (int m = 0; m < g.outputs; ++m) {
            SoftenBlockBits* needM = levels->Need(m);
            for (int w = 0; w < levels->Words(); ++w) {
                const int left = nb - 64 * w;
                needM[w] = left >= 64 ? ~SoftenBlockBits{0} : (SoftenBlockBits{1} << left) - 1;
            }
            if (!exact[m].rangeLo)
                continue;
            // Whole blocks only; the row's last one may be short.
            const int end = std::min(last + 1, g.width / 64);
            for (int b0 = first; b0 < end; b0 += kSoftenRangeBlocks) {
                const int b1 = std::min(end, b0 + kSoftenRangeBlocks);
                std::uint64_t settled[kSoftenRangeBlocks], flat[kSoftenRangeBlocks], three[kSoftenRangeBlocks];
                (wide ? SoftenSettleByRanges512 : SoftenSettleByRanges)(exact[m].rangeLo, exact[m].rangeHi, c0, c1,
                                                                        colBase, taps, b0, b1, kernel, g.out[m],
                                                                        settled, flat, three);
                for (int b = b0; b < b1; ++b) {
                    const std::uint64_t tried = tryBlocks[b / 64] >> (b % 64) & 1 ? ~std::uint64_t{0} : 0;
                    std::uint64_t done = settled[b - b0] & tried;
                    exact[m].flat->flatLanes += __builtin_popcountll(flat[b - b0] & tried);
                    exact[m].flat->stepLanes += __builtin_popcountll(done & ~flat[b - b0]);
                    if (tried && done != ~std::uint64_t{0})
                        done |= SoftenSettleThreeLevelLanes(exact[m], 64 * b, ~done, three[b - b0],
                                                            kSoftenThreeLevelLanes, true, g.out[m] + 64 * b);
                    if (done == ~std::uint64_t{0})
                        needM[b / 64] &= ~(SoftenBlockBits{1} << (b % 64));
                }
            }
        }
        levels->Finish(g.outputs);
    }
    const SoftenBlockBits* any = byLevels ? levels->Any() : nullptr;
    const int inside1 = g.inside0 + g.cols - 1;
    const unsigned char* rowsAt[2 * kMaxSoftenRadius + kSoftenRowsAtOnce];
    for (int b0 = any ? SoftenNextBlock(any, 0, nb, true) : 0; b0 < nb;) {
        const int b1 = any ? SoftenNextBlock(any, b0, nb, false) : nb;
        // Places p0..p1-1 serve the blocks b0..b1-1; the columns among them are summed.
        const int p0 = b0 * 64, p1 = std::min(b1 * 64, g.width) + 2 * radius;
        const int a = std::clamp(p0 - g.inside0, 0, g.cols), e = std::clamp(p1 - g.inside0, 0, g.cols);
        if (a < e) {
            ColumnRowsFast part = *g.fast;
            for (int l = 0; l < part.count; ++l)
                rowsAt[l] = g.fast->rows[l] + a;
            part.rows = rowsAt;
            for (int m = 0; m < g.outputs; ++m)
                part.col[m] = g.fast->col[m] + a;
            ColumnRowsFastPass(path, part, static_cast<size_t>(e - a));
        }
        for (int m = 0; m < g.outputs && g.repeatEdges; ++m) {
            float* pads = g.pads[m];
            if (p0 < g.inside0)
                std::fill(pads + p0, pads + g.inside0, pads[g.inside0]);
            if (p1 > inside1 + 1)
                std::fill(pads + std::max(p0, inside1 + 1), pads + p1, pads[inside1]);
        }
        for (int m = 0; m < g.outputs; ++m) {
            const SoftenBlockBits* needM = byLevels ? levels->Need(m) : nullptr;
            for (int c0 = needM ? SoftenNextBlock(needM, b0, b1, true) : b0; c0 < b1;) {
                const int c1 = needM ? SoftenNextBlock(needM, c0, b1, false) : b1;
                const int x0 = c0 * 64, x1 = std::min(c1 * 64, g.width);
                SoftenExactRow row = exact[m];
                row.colBase += x0;
                RowPassFast(path, g.pads[m] + x0, kernel, taps, x1 - x0, g.out[m] + x0, row);
                c0 = needM ? SoftenNextBlock(needM, c1, b1, true) : b1;
            }
        }
        b0 = any ? SoftenNextBlock(any, b1, nb, true) : nb;
    }
}

// The band's rows kSoftenRowsAtOnce at a time; pads holds kSoftenRowsAtOnce padded rows of
// width + 2R column sums whose R places at either end stay 0 (in float on the fast path),
// ring R + kSoftenRowsAtOnce rows.
void SoftenBandRows(const SoftenJob& j, const SoftenBand& b, double* const* pads, float* const* padsFast,
                    unsigned char* ring, Path path)
{
    const unsigned char* rows[2 * kMaxSoftenRadius + kSoftenRowsAtOnce];
    const size_t w = static_cast<size_t>(j.width);
    const int ringRows = j.radius + kSoftenRowsAtOnce;
    const int taps = 2 * j.radius + 1;
    SoftenFlatCache flat;
    SoftenGroupConst group;
    const bool grouped = j.fast && group.Allocate(j.width);
    SoftenRoute route;
    // Without its buffer every block is summed.
    SoftenLevelsRoute levels;
    if (j.fast && j.fast->levels)
        levels.Allocate(j.width, j.width);
    int pending = b.y0; // the first output row not yet stored
    for (int y = b.y0; y < b.y1; y += kSoftenRowsAtOnce) {
        const int outputs = std::min(kSoftenRowsAtOnce, b.y1 - y);
        // The source rows of all the outputs' windows that lie inside the channel.
        const int lo = std::max(0, y - j.radius);
        const int hi = std::min(j.height - 1, y + outputs - 1 + j.radius);
        for (int r = lo; r <= hi; ++r)
            rows[r - lo] = SoftenSourceRow(j, b, r);
        ColumnRows job{rows, hi - lo + 1, {}, {}, {}, {}};
        for (int m = 0; m < outputs; ++m) {
            const int r0 = std::max(0, y + m - j.radius);
            const int r1 = std::min(j.height - 1, y + m + j.radius);
            job.first[m] = r0 - lo;
            job.taps[m] = r1 - r0 + 1;
            job.weights[m] = j.k + (r0 - (y + m) + j.radius);
            job.col[m] = pads[m] + j.radius;
        }
        const bool fastNow = j.fast && route.Fast();
        const long long exactBefore = flat.exactLanes;
        if (fastNow) {
            ColumnRowsFast fast{rows, job.count, {}, {}, {}, {}};
            for (int m = 0; m < outputs; ++m) {
                fast.first[m] = job.first[m];
                fast.taps[m] = job.taps[m];
                fast.weights[m] = j.fast->k + (job.weights[m] - j.k);
                fast.col[m] = padsFast[m] + j.radius;
            }
            if (grouped)
                group.Start(rows, job.count, j.width);
            SoftenFastGroup g{&fast, outputs, j.width, j.width, j.radius, false, {}, {}, {}};
            for (int m = 0; m < outputs; ++m) {
                g.pads[m] = padsFast[m];
                g.out[m] = ring + static_cast<size_t>((y + m) % ringRows) * w;
                g.exact[m] = SoftenExactRow{rows + job.first[m], job.taps[m], job.weights[m], j.k, j.radius, j.s2,
                                            -j.radius, j.width, false, &flat, grouped ? &group : nullptr,
                                            j.fast->levels ? j.fast : nullptr, nullptr, nullptr, 0, 0, false};
            }
            SoftenFastGroupRows(path, *j.fast, j.radius, g, &levels);
        } else {
            ColumnRowsPass(path, job, w);
            for (int m = 0; m < outputs; ++m)
                RowPass(path, pads[m], j.k, taps, j.s2, j.width, ring + static_cast<size_t>((y + m) % ringRows) * w);
        }
        route.Ran(fastNow, flat.exactLanes - exactBefore, static_cast<long long>(outputs) * j.width);
        // The next outputs read source rows from next - R on.
        const int next = y + outputs;
        const int keep = next < b.y1 ? next - j.radius : b.y1;
        for (; pending < keep; ++pending)
            StoreSoftenRow(j, pending, ring + static_cast<size_t>(pending % ringRows) * w);
    }
    AddSoftenFixCounts(flat);
}

// Work memory kept from one soften to the next. Fresh memory costs a page fault at the first
// touch of each page, which on some machines weighs as much as softening the rows it holds; the
// blocks of a call come back here when it is done and the next call takes them again. Blocks are
// kept up to kSoftenKeptBytes in all, larger leftovers are freed.
constexpr size_t kSoftenKeptBytes = size_t{32} << 20;

struct SoftenScratchBlock {
    std::unique_ptr<unsigned char[]> bytes;
    size_t size = 0;
};

class SoftenScratchCache {
public:
    // A block of at least `size` bytes: the smallest kept one that is large enough, else a new one
    // (empty when the memory cannot be had). Its contents are undefined.
    SoftenScratchBlock Take(size_t size)
    {
        {
            std::lock_guard lock(m_mutex);
            size_t best = m_blocks.size();
            for (size_t i = 0; i < m_blocks.size(); ++i)
                if (m_blocks[i].size >= size && (best == m_blocks.size() || m_blocks[i].size < m_blocks[best].size))
                    best = i;
            if (best < m_blocks.size()) {
                SoftenScratchBlock b = std::move(m_blocks[best]);
                m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(best));
                m_kept -= b.size;
                return b;
            }
        }
        SoftenScratchBlock b;
        b.bytes.reset(new (std::nothrow) unsigned char[size]);
        b.size = b.bytes ? size : 0;
        return b;
    }

    void Give(SoftenScratchBlock&& b)
    {
        if (!b.bytes)
            return;
        std::lock_guard lock(m_mutex);
        // The smallest blocks go first to make room: the large ones are the dear ones to fault in.
        while (m_kept + b.size > kSoftenKeptBytes && !m_blocks.empty()) {
            auto smallest = std::min_element(m_blocks.begin(), m_blocks.end(),
                                             [](const auto& x, const auto& y) { return x.size < y.size; });
            if (smallest->size >= b.size)
                return;
            m_kept -= smallest->size;
            m_blocks.erase(smallest);
        }
        if (m_kept + b.size > kSoftenKeptBytes)
            return;
        try {
            m_blocks.push_back(std::move(b));
        } catch (const std::bad_alloc&) {
            return;
        }
        m_kept += m_blocks.back().size;
    }

    void ReleaseAll()
    {
        std::vector<SoftenScratchBlock> gone;
        {
            std::lock_guard lock(m_mutex);
            gone.swap(m_blocks);
            m_kept = 0;
        }
    }

    size_t KeptBytes()
    {
        std::lock_guard lock(m_mutex);
        return m_kept;
    }

private:
    std::mutex m_mutex;
    std::vector<SoftenScratchBlock> m_blocks;
    size_t m_kept = 0;
};

SoftenScratchCache& SoftenScratch()
{
    static SoftenScratchCache cache;
    return cache;
}

// Blocks taken for one call, given back when it ends however it ends.
class SoftenScratchLease {
public:
    SoftenScratchLease() = default;
    SoftenScratchLease(const SoftenScratchLease&) = delete;
    SoftenScratchLease& operator=(const SoftenScratchLease&) = delete;
    ~SoftenScratchLease()
    {
        for (SoftenScratchBlock& b : m_blocks)
            SoftenScratch().Give(std::move(b));
    }

    // `size` bytes, 64-byte aligned, or null.
    unsigned char* Take(size_t size)
    {
        try {
            m_blocks.reserve(m_blocks.size() + 1);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        SoftenScratchBlock b = SoftenScratch().Take(size + 64);
        if (!b.bytes)
            return nullptr;
        unsigned char* p = b.bytes.get();
        m_blocks.push_back(std::move(b));
        return p + (64 - reinterpret_cast<std::uintptr_t>(p) % 64) % 64;
    }

private:
    std::vector<SoftenScratchBlock> m_blocks;
};

// Test hook: 0 the best path the processor has, 1 no wider than AVX2, 2 portable only.
int g_pathLimit = 0;

Path ChosenPath()
{
    if (g_pathLimit == 0 && HaveAvx512())
        return Path::Avx512;
    if (g_pathLimit <= 1 && HaveAvx2PixChannelSoften())
        return Path::Avx2;
    return Path::Scalar;
}

// The rectangle form: each thread keeps the source rows of its window split into blue, green and
// red planes (a ring of 2R + 1 rows, a row's slot being its index modulo 2R + 1), the column sums
// of one plane, the padded row and the three output planes.
struct RectJob {
    const std::uint32_t* pixels;
    int width;  // of the map
    int height;
    GRect r;    // inside the map, not empty
    int radius;
    const double* k;
    double s2;
    int c0, c1; // the columns the window reaches, clamped to the map
    Path path;
    const SoftenFastKernel* fast; // the float weights on the fast path, else null
};

// Blue, green and red bytes of pixels into three planes, and back (alpha 0).
void SplitScalar(const std::uint32_t* s, unsigned char* b, unsigned char* g, unsigned char* r, size_t n)
{
    for (size_t c = 0; c < n; ++c) {
        b[c] = static_cast<unsigned char>(s[c]);
        g[c] = static_cast<unsigned char>(s[c] >> 8);
        r[c] = static_cast<unsigned char>(s[c] >> 16);
    }
}

__attribute__((target("avx512f"))) void SplitAvx512(const std::uint32_t* s, unsigned char* b, unsigned char* g,
                                                    unsigned char* r, size_t n)
{
    size_t c = 0;
    for (; c + 16 <= n; c += 16) {
        const __m512i p = _mm512_loadu_si512(s + c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + c), _mm512_maskz_cvtepi32_epi8(0xFFFF, p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g + c), _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, p, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r + c), _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, p, 16)));
    }
    SplitScalar(s + c, b + c, g + c, r + c, n - c);
}

void JoinScalar(const unsigned char* b, const unsigned char* g, const unsigned char* r, std::uint32_t* out, int n)
{
    for (int x = 0; x < n; ++x)
        out[x] = static_cast<std::uint32_t>(b[x]) | static_cast<std::uint32_t>(g[x]) << 8 | static_cast<std::uint32_t>(r[x]) << 16;
}

__attribute__((target("avx512f"))) void JoinAvx512(const unsigned char* b, const unsigned char* g,
                                                   const unsigned char* r, std::uint32_t* out, int n)
{
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m512i vb = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)));
        const __m512i vg = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x)));
        const __m512i vr = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x)));
        const __m512i v = _mm512_or_si512(vb, _mm512_or_si512(_mm512_maskz_slli_epi32(0xFFFF, vg, 8),
                                                              _mm512_maskz_slli_epi32(0xFFFF, vr, 16)));
        _mm512_storeu_si512(out + x, v);
    }
    JoinScalar(b + x, g + x, r + x, out + x, n - x);
}

// Where the rectangle form's rows go: joined into pixels for `rows`, or as planes to `planes`; and
// the memory the sink reads and writes per row.
struct RectSink {
    const SoftenRowSink* rows = nullptr;
    const SoftenPlanesSink* planes = nullptr;
    std::span<const SoftenSinkMemory> memory;
};

class RectWorker {
public:
    bool Allocate(const RectJob& j)
    {
        const size_t cols = static_cast<size_t>(j.c1 - j.c0 + 1);
        const size_t out = static_cast<size_t>(j.r.right - j.r.left);
        // The windows of kSoftenRowsAtOnce rows in the ring, a padded row of column sums and the
        // three output planes for each of those rows.
        slots = 2 * j.radius + kSoftenRowsAtOnce;
        padLen = out + 2 * static_cast<size_t>(j.radius);
        outLen = out;
        planes.reset(new (std::nothrow) unsigned char[static_cast<size_t>(slots) * 3 * cols]);
        if (j.fast) {
            padFast.reset(new (std::nothrow) float[padLen * kSoftenRowsAtOnce]);
            group.Allocate(static_cast<int>(cols));
        }
        pad.reset(new (std::nothrow) double[padLen * kSoftenRowsAtOnce]);
        result.reset(new (std::nothrow) unsigned char[3 * out * kSoftenRowsAtOnce]);
        row.reset(new (std::nothrow) std::uint32_t[out]);
        // Without the levels' buffers every block is summed.
        for (SoftenLevelsRoute& l : levels)
            if (j.fast && j.fast->levels)
                l.Allocate(static_cast<int>(out), static_cast<int>(cols));
        return planes && pad && (padFast || !j.fast) && result && row;
    }

    void Rows(const RectJob& j, int y0, int y1, const RectSink& sink)
    {
        const size_t cols = static_cast<size_t>(j.c1 - j.c0 + 1);
        const int n = j.r.right - j.r.left;
        const size_t plane = static_cast<size_t>(n);
        const int taps = 2 * j.radius + 1;
        int loaded = std::max(0, y0 - j.radius); // source rows below this one are in the ring
        const unsigned char* rows[2 * kMaxSoftenRadius + kSoftenRowsAtOnce];
        // pad[i] is the sum of column left - R + i: the columns inside the map are summed into
        // their places, those outside repeat the edge column's sum.
        const int inside0 = j.c0 - (j.r.left - j.radius), inside1 = j.c1 - (j.r.left - j.radius);
        for (int y = y0; y < y1; y += kSoftenRowsAtOnce) {
            const int outputs = std::min(kSoftenRowsAtOnce, y1 - y);
            for (; loaded <= std::min(j.height - 1, y + outputs - 1 + j.radius); ++loaded)
                Split(j, loaded);
            AheadOf(j, sink, y + outputs, y1, loaded);
            // Output m sums the rows y + m - R .. y + m + R, edge rows repeated: rows[m .. m + 2R].
            ColumnRows job{rows, taps + outputs - 1, {}, {}, {}, {}, &ahead};
            ColumnRowsFast fast{rows, taps + outputs - 1, {}, {}, {}, {}, &ahead};
            for (int m = 0; m < outputs; ++m) {
                job.first[m] = fast.first[m] = m;
                job.taps[m] = fast.taps[m] = taps;
                job.weights[m] = j.k;
                job.col[m] = Pad(m) + inside0;
                fast.weights[m] = j.fast ? j.fast->k : nullptr;
                fast.col[m] = j.fast ? PadFast(m) + inside0 : nullptr;
            }
            for (int p = 0; p < 3; ++p) {
                for (int l = 0; l < job.count; ++l) {
                    const int ry = std::clamp(y - j.radius + l, 0, j.height - 1);
                    rows[l] = Plane(ry % slots, p, cols);
                }
                unsigned char* const out = Result(0) + static_cast<size_t>(p) * plane;
                const bool fastNow = j.fast && routes[p].Fast();
                const long long exactBefore = flat.exactLanes;
                if (fastNow) {
                    if (group.Ready())
                        group.Start(rows, fast.count, static_cast<int>(cols));
                    SoftenFastGroup g{&fast, outputs, n, static_cast<int>(cols), inside0, true, {}, {}, {}};
                    for (int m = 0; m < outputs; ++m) {
                        g.pads[m] = PadFast(m);
                        g.out[m] = out + static_cast<size_t>(m) * 3 * outLen;
                        g.exact[m] = SoftenExactRow{rows + m, taps, j.k, j.k, j.radius, j.s2, -inside0,
                                                    static_cast<int>(cols), true, &flat,
                                                    group.Ready() ? &group : nullptr, j.fast->levels ? j.fast : nullptr,
                                                    nullptr, nullptr, 0, 0, false, &ahead};
                    }
                    SoftenFastGroupRows(j.path, *j.fast, j.radius, g, &levels[p]);
                } else {
                    ColumnRowsPass(j.path, job, cols);
                    for (int m = 0; m < outputs; ++m) {
                        double* pads = Pad(m);
                        std::fill(pads, pads + inside0, pads[inside0]);
                        std::fill(pads + inside1 + 1, pads + n + 2 * j.radius, pads[inside1]);
                        RowPass(j.path, pads, j.k, taps, j.s2, n, out + static_cast<size_t>(m) * 3 * outLen);
                    }
                }
                routes[p].Ran(fastNow, flat.exactLanes - exactBefore, static_cast<long long>(outputs) * n);
            }
            for (int m = 0; m < outputs; ++m) {
                const unsigned char* b = Result(m);
                if (sink.planes) {
                    (*sink.planes)(y + m, b, b + n, b + 2 * n);
                    continue;
                }
                if (j.path == Path::Avx512)
                    JoinAvx512(b, b + n, b + 2 * n, row.get(), n);
                else
                    JoinScalar(b, b + n, b + 2 * n, row.get(), n);
                (*sink.rows)(y + m, row.get());
            }
        }
        AddSoftenFixCounts(flat);
        flat.flatLanes = flat.exactLanes = flat.stepLanes = 0;
    }

private:
    // The memory of the group from row `next` on (below y1): the source rows its split reads after
    // the rows up to `loaded` and the rows its sink reads and writes.
    void AheadOf(const RectJob& j, const RectSink& sink, int next, int y1, int loaded)
    {
        ahead.Clear();
        if (next < y1) {
            const int outputs = std::min(kSoftenRowsAtOnce, y1 - next);
            const size_t cols = static_cast<size_t>(j.c1 - j.c0 + 1);
            for (int r = loaded; r <= std::min(j.height - 1, next + outputs - 1 + j.radius); ++r)
                ahead.Add(j.pixels + static_cast<size_t>(r) * static_cast<size_t>(j.width) + static_cast<size_t>(j.c0),
                          cols * 4);
            for (const SoftenSinkMemory& m : sink.memory)
                for (int r = next; r < next + outputs && m.base; ++r)
                    ahead.Add(static_cast<const unsigned char*>(m.base) + static_cast<std::ptrdiff_t>(r) * m.stride, m.bytes);
        }
        ahead.Start();
    }

    double* Pad(int m) { return pad.get() + static_cast<size_t>(m) * padLen; }
    float* PadFast(int m) { return padFast.get() + static_cast<size_t>(m) * padLen; }
    unsigned char* Result(int m) { return result.get() + static_cast<size_t>(m) * 3 * outLen; }

    unsigned char* Plane(int slot, int plane, size_t cols)
    {
        return planes.get() + (static_cast<size_t>(slot) * 3 + static_cast<size_t>(plane)) * cols;
    }

    void Split(const RectJob& j, int y)
    {
        const size_t cols = static_cast<size_t>(j.c1 - j.c0 + 1);
        const std::uint32_t* s = j.pixels + static_cast<size_t>(y) * static_cast<size_t>(j.width) + static_cast<size_t>(j.c0);
        unsigned char* b = Plane(y % slots, 0, cols);
        if (j.path == Path::Avx512)
            SplitAvx512(s, b, b + cols, b + 2 * cols, cols);
        else
            SplitScalar(s, b, b + cols, b + 2 * cols, cols);
    }

    int slots = 0;
    size_t padLen = 0;
    size_t outLen = 0;
    std::unique_ptr<unsigned char[]> planes;
    std::unique_ptr<double[]> pad;
    std::unique_ptr<float[]> padFast;
    SoftenFlatCache flat;
    SoftenGroupConst group; // allocated on the fast path
    SoftenRoute routes[3];  // of the blue, green and red planes
    std::unique_ptr<unsigned char[]> result;
    std::unique_ptr<std::uint32_t[]> row;
    SoftenLevelsRoute levels[3];
    SoftenAhead ahead;
};

} // namespace

// Test hook: runs the portable path even where the vector path is available.
void SoftenForceScalarPath(bool scalar)
{
    g_pathLimit = scalar ? 2 : 0;
}

void SoftenReleaseKeptMemory()
{
    SoftenScratch().ReleaseAll();
}

std::size_t SoftenKeptMemoryBytes()
{
    return SoftenScratch().KeptBytes();
}

void SoftenLimitToAvx2Path(bool limit)
{
    g_pathLimit = limit ? 1 : 0;
}

SoftenFixCounts SoftenTakeFixCounts()
{
    return {g_softenFlatLanes.exchange(0), g_softenExactLanes.exchange(0), g_softenStepLanes.exchange(0)};
}

double SoftenKernel(int radius, double* weights)
{
    const int taps = 2 * radius + 1;
    const GaussTable& g = Gauss();
    double sum = 0;
    for (int k = 0; k < taps; ++k) {
        weights[k] = g.g[static_cast<int>(static_cast<double>(k) / taps * 1024)];
        sum += weights[k];
    }
    return sum;
}

bool SoftenChannelSamples(int radius, bool showProgress, unsigned char* bytes, const GSize& size, int stride,
                          int offset)
{
    if (radius <= 0)
        return true;
    if (radius > kMaxSoftenRadius)
        return false;
    const int width = size.cx;
    const int height = size.cy;
    if (width <= 0 || height <= 0 || !bytes)
        return true;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t step = stride == 1 ? 1 : 4;

    // A strided channel is gathered into one byte per sample first, so both passes read
    // contiguous rows.
    std::unique_ptr<unsigned char[]> gathered;
    const unsigned char* src = bytes;
    if (step != 1) {
        gathered.reset(new (std::nothrow) unsigned char[count]);
        if (!gathered)
            return false;
        const unsigned char* p = bytes + offset;
        for (size_t i = 0; i < count; ++i)
            gathered[i] = p[i * step];
        src = gathered.get();
    }

    double weights[2 * kMaxSoftenRadius + 1];
    const double sum = SoftenKernel(radius, weights);
    const Path path = ChosenPath();
    SoftenFastKernel fastKernel;
    const bool fast = path != Path::Scalar && radius <= kSoftenFastRadius && sum * sum > 0.001;
    if (fast)
        MakeSoftenFastKernel(radius, weights, sum, fastKernel);
    const SoftenJob job{src, bytes, step, offset, width, height, radius, weights, sum * sum, fast ? &fastKernel : nullptr};

    const int threads = PixelThreadsFor(static_cast<long long>(count) * (2 * radius + 1), 1 << 20);
    const int bandRows = SoftenBandRowsFor(height, radius, threads);
    const int bandCount = (height + bandRows - 1) / bandRows;
    const size_t w = static_cast<size_t>(width);
    const size_t padLen = w + 2 * static_cast<size_t>(radius);
    // Per thread, in one block: kSoftenRowsAtOnce padded rows in double, the same in float on the
    // fast path, and the ring of output rows. Only the pads' ends are cleared, by the thread that
    // uses them, so the memory is first touched by the thread that works in it.
    const size_t padBytes = (padLen * kSoftenRowsAtOnce * sizeof(double) + 63) / 64 * 64;
    const size_t padFastBytes = fast ? (padLen * kSoftenRowsAtOnce * sizeof(float) + 63) / 64 * 64 : 0;
    const size_t ringLen = w * static_cast<size_t>(radius + kSoftenRowsAtOnce);
    SoftenScratchLease scratch;
    std::vector<unsigned char*> perThread;
    std::vector<SoftenBand> bands;
    try {
        perThread.resize(static_cast<size_t>(threads));
        bands.resize(static_cast<size_t>(bandCount));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (unsigned char*& block : perThread)
        if (!(block = scratch.Take(padBytes + padFastBytes + ringLen)))
            return false;
    size_t haloRows = 0;
    for (int i = 0; i < bandCount; ++i) {
        SoftenBand& b = bands[static_cast<size_t>(i)];
        b.y0 = i * bandRows;
        b.y1 = std::min(height, b.y0 + bandRows);
        if (step != 1)
            continue;
        b.above = b.y0 - std::max(0, b.y0 - radius);
        b.below = std::min(height, b.y1 + radius) - b.y1;
        haloRows += static_cast<size_t>(b.above + b.below);
    }
    unsigned char* halos = haloRows ? scratch.Take(haloRows * w) : nullptr;
    if (haloRows && !halos)
        return false;
    for (SoftenBand& b : bands) {
        if (b.above + b.below == 0)
            continue;
        b.halo = halos;
        halos += static_cast<size_t>(b.above + b.below) * w;
    }
    // Bands are taken up in one pass over the pixel threads. A band's halo is copied once, by
    // whichever band first needs it: the band itself, or a band whose rows it holds, before that
    // band stores any output row. A band that finds the copy under way waits for it to end, which
    // never takes long: the copier only copies.
    std::unique_ptr<std::atomic<unsigned char>[]> haloState;
    if (haloRows) {
        haloState.reset(new (std::nothrow) std::atomic<unsigned char>[static_cast<size_t>(bandCount)]());
        if (!haloState)
            return false;
    }
    // The bands whose halos reach into a band lie within this many bands of it.
    const int reach = (radius + bandRows - 1) / bandRows;
    const auto ensureHalo = [&](int i) {
        enum : unsigned char { kNotCopied, kCopying, kCopied };
        SoftenBand& b = bands[static_cast<size_t>(i)];
        std::atomic<unsigned char>& state = haloState[static_cast<size_t>(i)];
        if (!b.halo || state.load(std::memory_order_acquire) == kCopied)
            return;
        unsigned char expected = kNotCopied;
        if (state.compare_exchange_strong(expected, kCopying, std::memory_order_acquire)) {
            std::memcpy(b.halo, src + static_cast<size_t>(b.y0 - b.above) * w, static_cast<size_t>(b.above) * w);
            std::memcpy(b.halo + static_cast<size_t>(b.above) * w, src + static_cast<size_t>(b.y1) * w,
                        static_cast<size_t>(b.below) * w);
            state.store(kCopied, std::memory_order_release);
            return;
        }
        for (unsigned spins = 1; state.load(std::memory_order_acquire) != kCopied; ++spins) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if (spins % 256 == 0)
                std::this_thread::yield();
        }
    };
    std::vector<char> cleared(static_cast<size_t>(threads), 0); // one flag per thread, set by that thread only
    ParallelRows(threads, height, bandRows, showProgress, [&](int worker, int y0, int) {
        unsigned char* block = perThread[static_cast<size_t>(worker)];
        double* const pad = reinterpret_cast<double*>(block);
        float* const padFast = fast ? reinterpret_cast<float*>(block + padBytes) : nullptr;
        unsigned char* const ring = block + padBytes + padFastBytes;
        double* rowsOfPads[kSoftenRowsAtOnce] = {};
        float* rowsOfPadsFast[kSoftenRowsAtOnce] = {};
        const size_t r = static_cast<size_t>(radius);
        for (int m = 0; m < kSoftenRowsAtOnce; ++m) {
            const size_t at = static_cast<size_t>(m) * padLen;
            rowsOfPads[m] = pad + at;
            if (fast)
                rowsOfPadsFast[m] = padFast + at;
            if (!cleared[static_cast<size_t>(worker)]) {
                // The R places at either end stay 0; the others are written before they are read.
                std::fill(rowsOfPads[m], rowsOfPads[m] + r, 0.0);
                std::fill(rowsOfPads[m] + r + w, rowsOfPads[m] + padLen, 0.0);
                if (fast) {
                    std::fill(rowsOfPadsFast[m], rowsOfPadsFast[m] + r, 0.0f);
                    std::fill(rowsOfPadsFast[m] + r + w, rowsOfPadsFast[m] + padLen, 0.0f);
                }
            }
        }
        cleared[static_cast<size_t>(worker)] = 1;
        const int band = y0 / bandRows;
        if (haloRows)
            for (int i = std::max(0, band - reach); i <= std::min(bandCount - 1, band + reach); ++i)
                ensureHalo(i);
        SoftenBandRows(job, bands[static_cast<size_t>(band)], rowsOfPads, rowsOfPadsFast, ring, path);
    });
    return true;
}

namespace {

bool SoftenRect(int radius, const std::uint32_t* pixels, const GSize& size, const GRect& rect, const RectSink& sink,
                const SoftenRowTaken& taken)
{
    if (radius <= 0 || radius > kMaxSoftenRadius || !pixels)
        return false;
    const GRect r(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, size.cx),
                  std::min(rect.bottom, size.cy));
    if (r.left >= r.right || r.top >= r.bottom)
        return true;
    double weights[2 * kMaxSoftenRadius + 1];
    const double sum = SoftenKernel(radius, weights);
    const Path path = ChosenPath();
    SoftenFastKernel fastKernel;
    const bool fast = path != Path::Scalar && radius <= kSoftenFastRadius && sum * sum > 0.001;
    if (fast)
        MakeSoftenFastKernel(radius, weights, sum, fastKernel);
    const RectJob job{pixels, size.cx, size.cy, r, radius, weights, sum * sum,
                      std::max(0, r.left - radius), std::min(size.cx - 1, r.right - 1 + radius), path,
                      fast ? &fastKernel : nullptr};

    const int height = r.bottom - r.top;
    const long long work = static_cast<long long>(r.right - r.left) * height * (2 * radius + 1) * 3;
    const int threads = std::min(PixelThreadsFor(work, 1 << 20), height);
    std::vector<RectWorker> workers;
    try {
        workers.resize(static_cast<size_t>(threads));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (RectWorker& w : workers)
        if (!w.Allocate(job))
            return false;
    // Each chunk first reads (and splits) the window rows above its first row, so chunks are a few
    // windows tall, and up to 64 rows tall where every thread still gets eight chunks or more; whole
    // groups of kSoftenRowsAtOnce rows.
    const int rows = std::max({16, 2 * (2 * radius + 1), std::min(64, height / (8 * threads))});
    const int chunk = (rows + kSoftenRowsAtOnce - 1) / kSoftenRowsAtOnce * kSoftenRowsAtOnce;
    int reported = r.top;
    ParallelChunks(threads, height, std::min(chunk, (height + threads - 1) / threads), [&](int worker, int y0, int y1) {
        if (worker == 0)
            for (; reported < r.top + y1; ++reported)
                taken(reported);
        workers[static_cast<size_t>(worker)].Rows(job, r.top + y0, r.top + y1, sink);
    });
    for (; reported < r.bottom; ++reported)
        taken(reported);
    return true;
}

} // namespace

bool SoftenPixelsRect(int radius, const std::uint32_t* pixels, const GSize& size, const GRect& rect,
                      const SoftenRowSink& sink, const SoftenRowTaken& taken, std::span<const SoftenSinkMemory> memory)
{
    return SoftenRect(radius, pixels, size, rect, RectSink{&sink, nullptr, memory}, taken);
}

bool SoftenPixelsRectPlanes(int radius, const std::uint32_t* pixels, const GSize& size, const GRect& rect,
                            const SoftenPlanesSink& sink, const SoftenRowTaken& taken,
                            std::span<const SoftenSinkMemory> memory)
{
    return SoftenRect(radius, pixels, size, rect, RectSink{nullptr, &sink, memory}, taken);
}
