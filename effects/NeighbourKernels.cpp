// The 3 x 3 kernels, compiled once per instruction set: this file includes itself once for each
// (the vector library's per-target include), and the calls below dispatch to the widest one the
// processor runs.
//
// A row is done in chunks of outputs. First each column the chunk's windows read (one more on
// either side, clamped to the map) is reduced or sorted top to bottom into a short buffer, then
// each output combines three neighbouring buffer entries. Whole vectors do the bulk; the columns
// at the map's edges and a chunk's last outputs short of a vector go one pixel at a time through
// the same code on a one-pixel vector, so every output has the same bytes on every width.
// The portable code is the library's 128-bit emulation, whose lanes are bytes as on the vector
// units; g++ before 12.3 would get a one-lane fallback instead, which these kernels (four byte
// lanes a pixel) cannot use. The tests compare every unit with references and each other.
#ifndef HWY_BROKEN_EMU128
#define HWY_BROKEN_EMU128 0
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/NeighbourKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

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

// Outputs of one chunk; the buffers hold its columns plus one each side and room for a vector
// read past the last.
constexpr int kChunkNbk = 512;
constexpr int kBufferNbk = kChunkNbk + 2 + 64;

struct BuffersNbk {
    alignas(64) std::uint32_t lo[kBufferNbk];
    alignas(64) std::uint32_t mid[kBufferNbk];
    alignas(64) std::uint32_t hi[kBufferNbk];
};

inline const std::uint8_t* BytesNbk(const std::uint32_t* p, int column)
{
    return reinterpret_cast<const std::uint8_t*>(p + column);
}

inline std::uint8_t* BytesNbk(std::uint32_t* p, int column)
{
    return reinterpret_cast<std::uint8_t*>(p + column);
}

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

// Runs a kernel over the outputs x0..x1-1: k.Column(d, above, row, below, j) reduces the columns
// whose pixels the byte pointers show into buffer entry j on; k.Output(d, q, x) makes the outputs
// from column x on from buffer entries q, q + 1, q + 2 on.
template <class Kernel>
HWY_INLINE void RunRowNbk(Kernel& k, const Rows3& rows, int x0, int x1)
{
    const hn::ScalableTag<std::uint8_t> d;
    const hn::CappedTag<std::uint8_t, 4> d1;
    const int lanes = static_cast<int>(hn::Lanes(d) / 4);
    const int w = rows.width;
    for (int x = x0; x < x1; x += kChunkNbk) {
        const int n = std::min(kChunkNbk, x1 - x);
        const int c0 = x - 1, columns = n + 2;
        int j = 0;
        for (; j + lanes <= columns; j += lanes) {
            if (c0 + j >= 0 && c0 + j + lanes <= w) {
                k.Column(d, BytesNbk(rows.above, c0 + j), BytesNbk(rows.row, c0 + j), BytesNbk(rows.below, c0 + j), j);
                continue;
            }
            for (int i = j; i < j + lanes; ++i) {
                const int c = std::clamp(c0 + i, 0, w - 1);
                k.Column(d1, BytesNbk(rows.above, c), BytesNbk(rows.row, c), BytesNbk(rows.below, c), i);
            }
        }
        for (; j < columns; ++j) {
            const int c = std::clamp(c0 + j, 0, w - 1);
            k.Column(d1, BytesNbk(rows.above, c), BytesNbk(rows.row, c), BytesNbk(rows.below, c), j);
        }
        int q = 0;
        for (; q + lanes <= n; q += lanes)
            k.Output(d, q, x + q);
        for (; q < n; ++q)
            k.Output(d1, q, x + q);
    }
}

template <bool Max>
struct ExtremeNbk {
    BuffersNbk& b;
    const Rows3& rows;
    const RowOut& out;

    template <class V>
    static HWY_INLINE V Ext(V a, V c)
    {
        return Max ? hn::Max(a, c) : hn::Min(a, c);
    }

    template <class D>
    HWY_INLINE void Column(D d, const std::uint8_t* a, const std::uint8_t* m, const std::uint8_t* c, int j)
    {
        hn::StoreU(Ext(Ext(hn::LoadU(d, a), hn::LoadU(d, m)), hn::LoadU(d, c)), d, BytesNbk(b.lo, j));
    }

    template <class D>
    HWY_INLINE void Output(D d, int q, int x)
    {
        const auto v = Ext(Ext(hn::LoadU(d, BytesNbk(b.lo, q)), hn::LoadU(d, BytesNbk(b.lo, q + 1))),
                           hn::LoadU(d, BytesNbk(b.lo, q + 2)));
        PutNbk(d, v, rows.row, out, x);
    }
};

// Each column's three bytes sorted: lo <= mid <= hi.
struct SortedNbk {
    BuffersNbk& b;

    template <class D>
    HWY_INLINE void Column(D d, const std::uint8_t* a, const std::uint8_t* m, const std::uint8_t* c, int j)
    {
        auto x = hn::LoadU(d, a), y = hn::LoadU(d, m), z = hn::LoadU(d, c);
        SortPairNbk(x, y);
        SortPairNbk(y, z);
        SortPairNbk(x, y);
        hn::StoreU(x, d, BytesNbk(b.lo, j));
        hn::StoreU(y, d, BytesNbk(b.mid, j));
        hn::StoreU(z, d, BytesNbk(b.hi, j));
    }
};

struct SixthNbk : SortedNbk {
    const Rows3& rows;
    const RowOut& out;
    int t;

    // The sixth smallest of the nine bytes of three sorted columns. For any threshold, the result
    // reaches it when four or more of the nine do: all three highs and one mid, or two mids, or
    // one low and two highs (a column whose low reaches it has a mid that does).
    template <class D>
    HWY_INLINE void Output(D d, int q, int x)
    {
        const auto a2 = hn::LoadU(d, BytesNbk(b.hi, q)), b2 = hn::LoadU(d, BytesNbk(b.hi, q + 1)),
                   c2 = hn::LoadU(d, BytesNbk(b.hi, q + 2));
        const auto a1 = hn::LoadU(d, BytesNbk(b.mid, q)), b1 = hn::LoadU(d, BytesNbk(b.mid, q + 1)),
                   c1 = hn::LoadU(d, BytesNbk(b.mid, q + 2));
        const auto a0 = hn::LoadU(d, BytesNbk(b.lo, q)), b0 = hn::LoadU(d, BytesNbk(b.lo, q + 1)),
                   c0 = hn::LoadU(d, BytesNbk(b.lo, q + 2));
        const auto hLow = hn::Min(a2, b2), hHigh = hn::Max(a2, b2);
        const auto allHigh = hn::Min(hLow, c2);
        const auto twoHigh = hn::Max(hLow, hn::Min(hHigh, c2));
        const auto mLow = hn::Min(a1, b1), mHigh = hn::Max(a1, b1);
        const auto oneMid = hn::Max(mHigh, c1);
        const auto twoMid = hn::Max(mLow, hn::Min(mHigh, c1));
        const auto oneLow = hn::Max(hn::Max(a0, b0), c0);
        const auto m = hn::Max(hn::Max(hn::Min(allHigh, oneMid), twoMid), hn::Min(oneLow, twoHigh));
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
    HWY_INLINE void Output(D d, int q, int x)
    {
        const auto a0 = hn::LoadU(d, BytesNbk(b.lo, q)), b0 = hn::LoadU(d, BytesNbk(b.lo, q + 1)),
                   c0 = hn::LoadU(d, BytesNbk(b.lo, q + 2));
        const auto a1 = hn::LoadU(d, BytesNbk(b.mid, q)), b1 = hn::LoadU(d, BytesNbk(b.mid, q + 1)),
                   c1 = hn::LoadU(d, BytesNbk(b.mid, q + 2));
        const auto a2 = hn::LoadU(d, BytesNbk(b.hi, q)), b2 = hn::LoadU(d, BytesNbk(b.hi, q + 1)),
                   c2 = hn::LoadU(d, BytesNbk(b.hi, q + 2));
        const auto v0 = Med3Nbk(a0, b0, c0), v1 = hn::Max(hn::Max(a0, b0), c0);
        const auto v2 = hn::Min(hn::Min(a1, b1), c1), v3 = Med3Nbk(a1, b1, c1);
        const auto v4 = hn::Min(hn::Min(a2, b2), c2);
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
    // case on smooth pictures), the rank is the sixth smallest of nine, taken as SixthNbk does;
    // elsewhere the values beyond the tolerance become 255, sort after those within, and the
    // rank (k + 1) / 2 (0 for k = 1) of the k within is taken byte by byte.
    template <class D>
    HWY_INLINE void Output(D d, int q, int x)
    {
        const hn::Repartition<std::uint32_t, D> d32;
        const auto c = hn::LoadU(d, BytesNbk(rows.row, x));
        const auto tol = hn::Set(d, static_cast<std::uint8_t>(tolerance));
        hn::Vec<D> v[9] = {hn::LoadU(d, BytesNbk(b.lo, q)),      hn::LoadU(d, BytesNbk(b.mid, q)),
                           hn::LoadU(d, BytesNbk(b.hi, q)),      hn::LoadU(d, BytesNbk(b.lo, q + 1)),
                           hn::LoadU(d, BytesNbk(b.mid, q + 1)), hn::LoadU(d, BytesNbk(b.hi, q + 1)),
                           hn::LoadU(d, BytesNbk(b.lo, q + 2)),  hn::LoadU(d, BytesNbk(b.mid, q + 2)),
                           hn::LoadU(d, BytesNbk(b.hi, q + 2))};
        const auto low = hn::Min(hn::Min(v[0], v[3]), v[6]);
        const auto high = hn::Max(hn::Max(v[2], v[5]), v[8]);
        const auto beyond = hn::Or(hn::SaturatedSub(hn::SaturatedSub(c, low), tol),
                                   hn::SaturatedSub(hn::SaturatedSub(high, c), tol));
        const auto colourBeyond = hn::And(hn::BitCast(d32, beyond), hn::Set(d32, 0x00FFFFFFu));
        hn::Vec<D> result;
        if (hn::AllTrue(d32, colourBeyond == hn::Zero(d32))) {
            const auto hLow = hn::Min(v[2], v[5]), hHigh = hn::Max(v[2], v[5]);
            const auto allHigh = hn::Min(hLow, v[8]);
            const auto twoHigh = hn::Max(hLow, hn::Min(hHigh, v[8]));
            const auto mLow = hn::Min(v[1], v[4]), mHigh = hn::Max(v[1], v[4]);
            const auto oneMid = hn::Max(mHigh, v[7]);
            const auto twoMid = hn::Max(mLow, hn::Min(mHigh, v[7]));
            const auto oneLow = hn::Max(hn::Max(v[0], v[3]), v[6]);
            result = hn::Max(hn::Max(hn::Min(allHigh, oneMid), twoMid), hn::Min(oneLow, twoHigh));
        } else {
            const auto one = hn::Set(d, std::uint8_t{1});
            const auto full = hn::Set(d, std::uint8_t{0xFF});
            auto k = hn::Zero(d);
            for (auto& value : v) {
                const auto diff = hn::Or(hn::SaturatedSub(c, value), hn::SaturatedSub(value, c));
                const auto within = hn::SaturatedSub(diff, tol) == hn::Zero(d);
                k = hn::Add(k, hn::IfThenElseZero(within, one));
                value = hn::IfThenElse(within, value, full);
            }
            Sort9(v, std::make_index_sequence<ranknet::Sorter<9>::kCount>());
            const auto at = hn::IfThenZeroElse(k == one, hn::AverageRound(k, hn::Zero(d)));
            result = v[0];
            for (int rank = 1; rank <= 5; ++rank)
                result = hn::IfThenElse(at == hn::Set(d, static_cast<std::uint8_t>(rank)), v[rank], result);
        }
        PutNbk(d, result, rows.row, out, x);
    }
};

HWY_NOINLINE void ExtremeRowImpl(bool maximum, const Rows3& rows, int x0, int x1, const RowOut& out)
{
    BuffersNbk b;
    if (maximum) {
        ExtremeNbk<true> k{b, rows, out};
        RunRowNbk(k, rows, x0, x1);
    } else {
        ExtremeNbk<false> k{b, rows, out};
        RunRowNbk(k, rows, x0, x1);
    }
}

HWY_NOINLINE void SixthRowImpl(const Rows3& rows, int x0, int x1, int t, const RowOut& out)
{
    BuffersNbk b;
    SixthNbk k{{b}, rows, out, t};
    RunRowNbk(k, rows, x0, x1);
}

HWY_NOINLINE void FourthRowImpl(const Rows3& rows, int x0, int x1, bool spot, int threshold, const RowOut& out)
{
    BuffersNbk b;
    FourthNbk k{{b}, rows, out, spot, threshold};
    RunRowNbk(k, rows, x0, x1);
}

HWY_NOINLINE void SelectiveRowImpl(const Rows3& rows, int x0, int x1, int tolerance, const RowOut& out)
{
    BuffersNbk b;
    SelectiveNbk k{{b}, rows, out, tolerance};
    RunRowNbk(k, rows, x0, x1);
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
