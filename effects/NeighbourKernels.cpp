// The 3 x 3 kernels, compiled once per instruction set: this file includes itself once for each
// (the vector library's per-target include), and the calls below dispatch to the widest one the
// processor runs.
//
// Along a row, each column of the windows is sorted (or reduced) top to bottom once, a vector of
// columns at a time, and each output combines its own column with its neighbours', taken from the
// vectors before and after by lane shifts. The same code runs on every width (and on a one-pixel
// vector for rows narrower than a vector), so every output has the same bytes on every width.
// The portable code is the library's 128-bit emulation, whose lanes are bytes as on the vector
// units; g++ before 12.3 would get a one-lane fallback instead, which these kernels (four byte
// lanes a pixel) cannot use. The tests compare every unit with references and each other.
#ifndef HWY_BROKEN_EMU128
#define HWY_BROKEN_EMU128 0
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/NeighbourKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "effects/NeighbourKernels.h"
#include "effects/RankNetwork.h"

HWY_BEFORE_NAMESPACE();
namespace nbkernels {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// The three bytes of each column of a 3-row window, sorted (lo <= mid <= hi byte by byte), or for
// the extremes the column's extreme in lo alone.
template <class D>
struct TripleNbk {
    hn::Vec<D> lo, mid, hi;
};

template <class V>
HWY_INLINE void SortPairNbk(V& a, V& b)
{
    const V lo = hn::Min(a, b);
    b = hn::Max(a, b);
    a = lo;
}

template <class V>
HWY_INLINE V Med3Nbk(V a, V b, V c)
{
    return hn::Max(hn::Min(a, b), hn::Min(hn::Max(a, b), c));
}

inline const std::uint8_t* BytesNbk(const std::uint32_t* p, int column)
{
    return reinterpret_cast<const std::uint8_t*>(p + column);
}

// The pixels one column to the left of cur's (the first from prev's last) and one to the right
// (the last from next's first), for whole vectors of pixels.
template <class D>
HWY_INLINE hn::Vec<D> LeftNbk(D d, hn::Vec<D> prev, hn::Vec<D> cur)
{
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    (void)d;
    return hn::Vec<D>{_mm512_maskz_alignr_epi32(0xFFFF, cur.raw, prev.raw, 15)};
#elif HWY_TARGET == HWY_AVX2
    (void)d;
    const __m256i mixed = _mm256_permute2x128_si256(prev.raw, cur.raw, 0x21);
    return hn::Vec<D>{_mm256_alignr_epi8(cur.raw, mixed, 12)};
#else
    return hn::CombineShiftRightBytes<12>(d, cur, prev);
#endif
}

template <class D>
HWY_INLINE hn::Vec<D> RightNbk(D d, hn::Vec<D> cur, hn::Vec<D> next)
{
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    (void)d;
    return hn::Vec<D>{_mm512_maskz_alignr_epi32(0xFFFF, next.raw, cur.raw, 1)};
#elif HWY_TARGET == HWY_AVX2
    (void)d;
    const __m256i mixed = _mm256_permute2x128_si256(cur.raw, next.raw, 0x21);
    return hn::Vec<D>{_mm256_alignr_epi8(mixed, cur.raw, 4)};
#else
    return hn::CombineShiftRightBytes<4>(d, next, cur);
#endif
}

// The colour bytes of `result` (byte lanes of the pixels from column x) into the outputs: the
// source's where the mask byte is 0, the destination's alpha byte kept.
template <class D>
HWY_INLINE void PutNbk(D /* d */, hn::Vec<D> result, const std::uint32_t* src, const RowOut& out, int x)
{
    const hn::Repartition<std::uint32_t, D> d32;
    auto r = hn::BitCast(d32, result);
    if (out.mask) {
        const hn::Rebind<std::uint8_t, decltype(d32)> d8;
        const auto m = hn::PromoteTo(d32, hn::LoadU(d8, out.mask + x));
        r = hn::IfThenElse(m == hn::Zero(d32), hn::LoadU(d32, src + x), r);
    }
    const auto alpha = hn::Set(d32, 0xFF000000u);
    const auto old = hn::LoadU(d32, out.dst + x);
    hn::StoreU(hn::Or(hn::And(old, alpha), hn::AndNot(alpha, r)), d32, out.dst + x);
}

// How far ahead (in pixels) the rows the loop will read are asked for.
constexpr int kAheadNbk = 512;

// The sorted columns c .. c + lanes - 1; columns beyond the map repeat its edge columns (through
// a copy of the rows' pixels, at a row's two ends only).
template <class Kernel, class D>
HWY_INLINE TripleNbk<D> ColumnsAtNbk(const Kernel& k, D d, const Rows3& rows, int c)
{
    const int lanes = static_cast<int>(hn::Lanes(d) / 4);
    if (c >= 0 && c + lanes <= rows.width)
        return k.Columns(d, BytesNbk(rows.above, c), BytesNbk(rows.row, c), BytesNbk(rows.below, c));
    alignas(64) std::uint32_t pad[3][64];
    for (int i = 0; i < lanes; ++i) {
        const int at = std::clamp(c + i, 0, rows.width - 1);
        pad[0][i] = rows.above[at];
        pad[1][i] = rows.row[at];
        pad[2][i] = rows.below[at];
    }
    return k.Columns(d, BytesNbk(pad[0], 0), BytesNbk(pad[1], 0), BytesNbk(pad[2], 0));
}

// The outputs of the vector of pixels from x, given the sorted columns before, of and after it.
template <class Kernel, class D>
HWY_INLINE void VectorAtNbk(const Kernel& k, D d, const TripleNbk<D>& p, const TripleNbk<D>& c,
                            const TripleNbk<D>& n, int x)
{
    const TripleNbk<D> left{LeftNbk(d, p.lo, c.lo), LeftNbk(d, p.mid, c.mid), LeftNbk(d, p.hi, c.hi)};
    const TripleNbk<D> right{RightNbk(d, c.lo, n.lo), RightNbk(d, c.mid, n.mid), RightNbk(d, c.hi, n.hi)};
    k.Combine(d, left, c, right, x);
}

// Runs a kernel over the outputs x0..x1-1 of a row: k.Columns(d, above, row, below) sorts (or
// reduces) the columns whose pixels the byte pointers show; k.Combine(d, left, centre, right, x)
// makes the outputs from column x on from the sorted columns of their windows. Whole vectors
// move along the row, each column sorted once and its neighbours' taken by lane shifts; the last
// vector ends at x1 (doing some outputs twice, with the same bytes). Rows narrower than a vector
// go one pixel at a time through the same code on a one-pixel vector.
template <class Kernel>
HWY_INLINE void RunRowNbk(const Kernel& k, const Rows3& rows, int x0, int x1)
{
    using D = hn::ScalableTag<std::uint8_t>;
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d) / 4);
    const int w = rows.width;
    if (x1 - x0 < lanes) {
        const hn::CappedTag<std::uint8_t, 4> d1;
        for (int x = x0; x < x1; ++x) {
            const int l = std::max(x - 1, 0), r = std::min(x + 1, w - 1);
            const auto left = k.Columns(d1, BytesNbk(rows.above, l), BytesNbk(rows.row, l), BytesNbk(rows.below, l));
            const auto centre = k.Columns(d1, BytesNbk(rows.above, x), BytesNbk(rows.row, x), BytesNbk(rows.below, x));
            const auto right = k.Columns(d1, BytesNbk(rows.above, r), BytesNbk(rows.row, r), BytesNbk(rows.below, r));
            k.Combine(d1, left, centre, right, x);
        }
        return;
    }
    TripleNbk<D> prev = ColumnsAtNbk(k, d, rows, x0 - lanes);
    TripleNbk<D> cur = ColumnsAtNbk(k, d, rows, x0);
    int x = x0;
    for (; x + 2 * lanes <= x1; x += lanes) {
        // The row below is new to the cache (the others were read for the rows before); the
        // destination is read for its alpha bytes.
        hwy::Prefetch(rows.below + std::min(x + kAheadNbk, w - 1));
        __builtin_prefetch(k.out.dst + std::min(x + kAheadNbk, w - 1), 1);
        const TripleNbk<D> next = ColumnsAtNbk(k, d, rows, x + lanes);
        VectorAtNbk(k, d, prev, cur, next, x);
        prev = cur;
        cur = next;
    }
    // x + lanes <= x1 < x + 2 lanes: the vector at x, and when outputs remain, one ending at x1.
    VectorAtNbk(k, d, prev, cur, ColumnsAtNbk(k, d, rows, x + lanes), x);
    if (x + lanes < x1) {
        const int last = x1 - lanes;
        VectorAtNbk(k, d, ColumnsAtNbk(k, d, rows, last - lanes), ColumnsAtNbk(k, d, rows, last),
                    ColumnsAtNbk(k, d, rows, x1), last);
    }
}

// Three vectors of a column's rows sorted byte by byte.
struct SortedNbk {
    template <class D>
    HWY_INLINE TripleNbk<D> Columns(D d, const std::uint8_t* a, const std::uint8_t* m, const std::uint8_t* c) const
    {
        auto x = hn::LoadU(d, a), y = hn::LoadU(d, m), z = hn::LoadU(d, c);
        SortPairNbk(x, y);
        SortPairNbk(y, z);
        SortPairNbk(x, y);
        return {x, y, z};
    }
};

template <bool Max>
struct ExtremeNbk {
    const Rows3& rows;
    const RowOut& out;

    template <class V>
    static HWY_INLINE V Ext(V a, V c)
    {
        return Max ? hn::Max(a, c) : hn::Min(a, c);
    }

    template <class D>
    HWY_INLINE TripleNbk<D> Columns(D d, const std::uint8_t* a, const std::uint8_t* m, const std::uint8_t* c) const
    {
        const auto e = Ext(Ext(hn::LoadU(d, a), hn::LoadU(d, m)), hn::LoadU(d, c));
        return {e, e, e};
    }

    template <class D>
    HWY_INLINE void Combine(D d, const TripleNbk<D>& a, const TripleNbk<D>& b, const TripleNbk<D>& c, int x) const
    {
        PutNbk(d, Ext(Ext(a.lo, b.lo), c.lo), rows.row, out, x);
    }
};

// The sixth smallest of the nine bytes of three sorted columns a, b, c. For any threshold, the
// result reaches it when four or more of the nine do: all three highs and one mid, or two mids,
// or one low and two highs (a column whose low reaches it has a mid that does).
template <class D>
HWY_INLINE hn::Vec<D> SixthOfNineNbk(const TripleNbk<D>& a, const TripleNbk<D>& b, const TripleNbk<D>& c)
{
    const auto hLow = hn::Min(a.hi, b.hi), hHigh = hn::Max(a.hi, b.hi);
    const auto allHigh = hn::Min(hLow, c.hi);
    const auto twoHigh = hn::Max(hLow, hn::Min(hHigh, c.hi));
    const auto mLow = hn::Min(a.mid, b.mid), mHigh = hn::Max(a.mid, b.mid);
    const auto oneMid = hn::Max(mHigh, c.mid);
    const auto twoMid = hn::Max(mLow, hn::Min(mHigh, c.mid));
    const auto oneLow = hn::Max(hn::Max(a.lo, b.lo), c.lo);
    return hn::Max(hn::Max(hn::Min(allHigh, oneMid), twoMid), hn::Min(oneLow, twoHigh));
}

struct SixthNbk : SortedNbk {
    const Rows3& rows;
    const RowOut& out;
    int t;

    template <class D>
    HWY_INLINE void Combine(D d, const TripleNbk<D>& a, const TripleNbk<D>& b, const TripleNbk<D>& c, int x) const
    {
        const auto m = SixthOfNineNbk(a, b, c);
        auto v = m;
        if (t >= 0) {
            const auto s = hn::LoadU(d, BytesNbk(rows.row, x));
            if (t > 255) {
                v = s;
            } else {
                const hn::Repartition<std::uint32_t, D> d32;
                const auto diff = hn::Or(hn::SaturatedSub(s, m), hn::SaturatedSub(m, s));
                const auto over = hn::SaturatedSub(diff, hn::Set(d, static_cast<std::uint8_t>(t)));
                const auto colour = hn::And(hn::BitCast(d32, over), hn::Set(d32, 0x00FFFFFFu));
                const auto keep = colour == hn::Zero(d32);
                v = hn::BitCast(d, hn::IfThenElse(keep, hn::BitCast(d32, s), hn::BitCast(d32, m)));
            }
        }
        PutNbk(d, v, rows.row, out, x);
    }
};

struct FourthNbk : SortedNbk {
    const Rows3& rows;
    const RowOut& out;
    bool spot;
    int threshold;

    // The fourth smallest of nine from three sorted columns: sorting the columns' rows as well
    // would give a table ordered along rows and columns whose smallest entry lies below all others
    // and whose entries (1, 2), (2, 1), (2, 2) each lie above at least five, so the fourth
    // smallest is the median of the five entries (0, 1), (0, 2), (1, 0), (1, 1), (2, 0): the
    // middle and greatest low, the least and middle mid and the least high.
    template <class D>
    HWY_INLINE void Combine(D d, const TripleNbk<D>& a, const TripleNbk<D>& b, const TripleNbk<D>& c, int x) const
    {
        const auto v0 = Med3Nbk(a.lo, b.lo, c.lo), v1 = hn::Max(hn::Max(a.lo, b.lo), c.lo);
        const auto v2 = hn::Min(hn::Min(a.mid, b.mid), c.mid), v3 = Med3Nbk(a.mid, b.mid, c.mid);
        const auto v4 = hn::Min(hn::Min(a.hi, b.hi), c.hi);
        // The median of five: of the two pairs' smaller and larger values, the greater smaller and
        // the lesser larger bound it, with the fifth value between or beyond them.
        const auto lower = hn::Max(hn::Min(v0, v1), hn::Min(v2, v3));
        const auto upper = hn::Min(hn::Max(v0, v1), hn::Max(v2, v3));
        auto v = Med3Nbk(lower, upper, v4);
        if (spot && threshold < 255) {
            const auto s = hn::LoadU(d, BytesNbk(rows.row, x));
            const auto diff = hn::Or(hn::SaturatedSub(s, v), hn::SaturatedSub(v, s));
            const auto limit = hn::Set(d, static_cast<std::uint8_t>(std::max(threshold, 0)));
            v = hn::IfThenElse(hn::SaturatedSub(diff, limit) == hn::Zero(d), s, v);
        } else if (spot) {
            v = hn::LoadU(d, BytesNbk(rows.row, x));
        }
        PutNbk(d, v, rows.row, out, x);
    }
};

struct SelectiveNbk : SortedNbk {
    const Rows3& rows;
    const RowOut& out;
    int tolerance;

    template <class V, std::size_t... I>
    static HWY_INLINE void Sort9(V (&v)[9], std::index_sequence<I...>)
    {
        (SortPairNbk(v[ranknet::Sorter<9>::kPairs[I].a], v[ranknet::Sorter<9>::kPairs[I].b]), ...);
    }

    // Where every colour byte of the window lies within the tolerance of the centre's (the common
    // case on smooth pictures), the rank is the sixth smallest of nine; elsewhere the values
    // beyond the tolerance become 255, sort after those within, and the rank (k + 1) / 2 (0 for
    // k = 1) of the k within is taken byte by byte.
    template <class D>
    HWY_INLINE void Combine(D d, const TripleNbk<D>& a, const TripleNbk<D>& b, const TripleNbk<D>& c, int x) const
    {
        const hn::Repartition<std::uint32_t, D> d32;
        const auto centre = hn::LoadU(d, BytesNbk(rows.row, x));
        const auto tol = hn::Set(d, static_cast<std::uint8_t>(tolerance));
        const auto low = hn::Min(hn::Min(a.lo, b.lo), c.lo);
        const auto high = hn::Max(hn::Max(a.hi, b.hi), c.hi);
        const auto beyond = hn::Or(hn::SaturatedSub(hn::SaturatedSub(centre, low), tol),
                                   hn::SaturatedSub(hn::SaturatedSub(high, centre), tol));
        const auto colourBeyond = hn::And(hn::BitCast(d32, beyond), hn::Set(d32, 0x00FFFFFFu));
        if (hn::AllTrue(d32, colourBeyond == hn::Zero(d32))) {
            PutNbk(d, SixthOfNineNbk(a, b, c), rows.row, out, x);
            return;
        }
        hn::Vec<D> v[9] = {a.lo, a.mid, a.hi, b.lo, b.mid, b.hi, c.lo, c.mid, c.hi};
        const auto one = hn::Set(d, std::uint8_t{1});
        const auto full = hn::Set(d, std::uint8_t{0xFF});
        auto k = hn::Zero(d);
        for (auto& value : v) {
            const auto diff = hn::Or(hn::SaturatedSub(centre, value), hn::SaturatedSub(value, centre));
            const auto within = hn::SaturatedSub(diff, tol) == hn::Zero(d);
            k = hn::Add(k, hn::IfThenElseZero(within, one));
            value = hn::IfThenElse(within, value, full);
        }
        Sort9(v, std::make_index_sequence<ranknet::Sorter<9>::kCount>());
        const auto at = hn::IfThenZeroElse(k == one, hn::AverageRound(k, hn::Zero(d)));
        auto result = v[0];
        for (int rank = 1; rank <= 5; ++rank)
            result = hn::IfThenElse(at == hn::Set(d, static_cast<std::uint8_t>(rank)), v[rank], result);
        PutNbk(d, result, rows.row, out, x);
    }
};

HWY_NOINLINE void ExtremeRowImpl(bool maximum, const Rows3& rows, int x0, int x1, const RowOut& out)
{
    if (maximum)
        RunRowNbk(ExtremeNbk<true>{rows, out}, rows, x0, x1);
    else
        RunRowNbk(ExtremeNbk<false>{rows, out}, rows, x0, x1);
}

HWY_NOINLINE void SixthRowImpl(const Rows3& rows, int x0, int x1, int t, const RowOut& out)
{
    RunRowNbk(SixthNbk{{}, rows, out, t}, rows, x0, x1);
}

HWY_NOINLINE void FourthRowImpl(const Rows3& rows, int x0, int x1, bool spot, int threshold, const RowOut& out)
{
    RunRowNbk(FourthNbk{{}, rows, out, spot, threshold}, rows, x0, x1);
}

HWY_NOINLINE void SelectiveRowImpl(const Rows3& rows, int x0, int x1, int tolerance, const RowOut& out)
{
    RunRowNbk(SelectiveNbk{{}, rows, out, tolerance}, rows, x0, x1);
}

} // namespace HWY_NAMESPACE
} // namespace nbkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace nbkernels {

HWY_EXPORT(ExtremeRowImpl);
HWY_EXPORT(SixthRowImpl);
HWY_EXPORT(FourthRowImpl);
HWY_EXPORT(SelectiveRowImpl);

void ExtremeRow3x3(bool maximum, const Rows3& rows, int x0, int x1, const RowOut& out)
{
    if (x0 < x1)
        HWY_DYNAMIC_DISPATCH(ExtremeRowImpl)(maximum, rows, x0, x1, out);
}

void SixthOfNineRow(const Rows3& rows, int x0, int x1, int t, const RowOut& out)
{
    if (x0 < x1)
        HWY_DYNAMIC_DISPATCH(SixthRowImpl)(rows, x0, x1, t, out);
}

void FourthOfNineRow(const Rows3& rows, int x0, int x1, bool spot, int threshold, const RowOut& out)
{
    if (x0 < x1)
        HWY_DYNAMIC_DISPATCH(FourthRowImpl)(rows, x0, x1, spot, threshold, out);
}

void SelectiveRow(const Rows3& rows, int x0, int x1, int tolerance, const RowOut& out)
{
    if (x0 < x1)
        HWY_DYNAMIC_DISPATCH(SelectiveRowImpl)(rows, x0, x1, tolerance, out);
}

std::int64_t KernelUnits()
{
    return hwy::SupportedTargets() & HWY_TARGETS;
}

const char* KernelUnitName(std::int64_t unit)
{
    return hwy::TargetName(unit);
}

const char* KernelUnitName()
{
    const std::int64_t units = KernelUnits();
    // The widest instruction set has the lowest bit.
    return KernelUnitName(units & -units);
}

void PinKernelUnit(std::int64_t unit)
{
    hwy::SetSupportedTargetsForTest(unit);
}

void LimitKernelUnits(int widest)
{
    hwy::SetSupportedTargetsForTest(0);
    if (widest >= 2)
        return;
    const std::int64_t all = KernelUnits();
    const std::int64_t allowed = widest == 0 ? HWY_EMU128 : (HWY_AVX2 | HWY_SSE4 | HWY_SSSE3 | HWY_EMU128);
    hwy::SetSupportedTargetsForTest(all & allowed);
}

} // namespace nbkernels
#endif
