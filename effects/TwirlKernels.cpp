// The twirl's vector kernels, compiled once per instruction set: this file includes itself once
// for each (the vector library's per-target include) and the calls at the end dispatch to the
// widest one the processor runs. All arithmetic is in double-precision lanes; see TwirlKernels.h
// for why every width gives the same bytes.
#ifndef HWY_BROKEN_EMU128
#define HWY_BROKEN_EMU128 0
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/TwirlKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "effects/TwirlKernels.h"

HWY_BEFORE_NAMESPACE();
namespace twirlk {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using DTw = hn::ScalableTag<double>;
using VTw = hn::Vec<DTw>;
using MTw = hn::Mask<DTw>;

// c + z * acc, a step of a series by Horner's rule.
HWY_INLINE VTw StepTw(VTw acc, VTw z, double c)
{
    return hn::MulAdd(z, acc, hn::Set(DTw(), c));
}

// sin a and cos a to within a few units in the last place for |a| below 2^20 (at most 1e-15 from
// the exact values): a reduced by n * pi/2 in two parts (the first with 33 bits, so n * part is
// exact), then Taylor series to the 17th and 18th power on |t| <= pi/4 (the first term left out
// is below 1e-19).
HWY_INLINE void SinCosTw(VTw a, VTw& sine, VTw& cosine)
{
    const DTw d;
    const VTw n = hn::Round(hn::Mul(a, hn::Set(d, 2 / std::numbers::pi)));
    const VTw t = hn::Sub(hn::Sub(a, hn::Mul(n, hn::Set(d, 1.57079632673412561417e+00))),
                          hn::Mul(n, hn::Set(d, 6.07710050650619224932e-11)));
    const VTw z = hn::Mul(t, t);
    VTw sp = hn::Set(d, 1.0 / 355687428096000.0);
    sp = StepTw(sp, z, -1.0 / 1307674368000.0);
    sp = StepTw(sp, z, 1.0 / 6227020800.0);
    sp = StepTw(sp, z, -1.0 / 39916800.0);
    sp = StepTw(sp, z, 1.0 / 362880.0);
    sp = StepTw(sp, z, -1.0 / 5040.0);
    sp = StepTw(sp, z, 1.0 / 120.0);
    sp = StepTw(sp, z, -1.0 / 6.0);
    sp = hn::Add(t, hn::Mul(hn::Mul(t, z), sp));
    VTw cp = hn::Set(d, -1.0 / 6402373705728000.0);
    cp = StepTw(cp, z, 1.0 / 20922789888000.0);
    cp = StepTw(cp, z, -1.0 / 87178291200.0);
    cp = StepTw(cp, z, 1.0 / 479001600.0);
    cp = StepTw(cp, z, -1.0 / 3628800.0);
    cp = StepTw(cp, z, 1.0 / 40320.0);
    cp = StepTw(cp, z, -1.0 / 720.0);
    cp = StepTw(cp, z, 1.0 / 24.0);
    cp = StepTw(cp, z, -0.5);
    cp = StepTw(cp, z, 1.0);
    // The quadrant n mod 4: 1 and 3 swap sine and cosine; sine is negated in 2 and 3, cosine in 1 and 2.
    const VTw q = hn::Sub(n, hn::Mul(hn::Set(d, 4.0), hn::Floor(hn::Mul(n, hn::Set(d, 0.25)))));
    const MTw one = hn::Eq(q, hn::Set(d, 1.0)), two = hn::Eq(q, hn::Set(d, 2.0));
    const MTw odd = hn::Or(one, hn::Eq(q, hn::Set(d, 3.0)));
    const VTw s = hn::IfThenElse(odd, cp, sp), c = hn::IfThenElse(odd, sp, cp);
    sine = hn::IfThenElse(hn::Ge(q, hn::Set(d, 2.0)), hn::Neg(s), s);
    cosine = hn::IfThenElse(hn::Or(one, two), hn::Neg(c), c);
}

// cos^2 t for 0 <= t <= pi/2: the Taylor series of the cosine to the 20th power (the first term
// left out is below 2e-17 there).
HWY_INLINE VTw RingTw(VTw t)
{
    const VTw z = hn::Mul(t, t);
    VTw c = hn::Set(DTw(), 1.0 / 2432902008176640000.0);
    c = StepTw(c, z, -1.0 / 6402373705728000.0);
    c = StepTw(c, z, 1.0 / 20922789888000.0);
    c = StepTw(c, z, -1.0 / 87178291200.0);
    c = StepTw(c, z, 1.0 / 479001600.0);
    c = StepTw(c, z, -1.0 / 3628800.0);
    c = StepTw(c, z, 1.0 / 40320.0);
    c = StepTw(c, z, -1.0 / 720.0);
    c = StepTw(c, z, 1.0 / 24.0);
    c = StepTw(c, z, -0.5);
    c = StepTw(c, z, 1.0);
    return hn::Mul(c, c);
}

// The constants of a row's lanes.
struct RowTw {
    VTw cx, cy, oy, bigR2, ringScale, turnScale, width, height, below, margin, exact, largest;
    explicit RowTw(const TwirlRow& row)
        : cx(hn::Set(DTw(), row.cx)), cy(hn::Set(DTw(), row.cy)), oy(hn::Set(DTw(), row.oy)),
          bigR2(hn::Set(DTw(), row.bigR * row.bigR)), ringScale(hn::Set(DTw(), row.ringScale)),
          turnScale(hn::Set(DTw(), row.turnScale)), width(hn::Set(DTw(), row.width)),
          height(hn::Set(DTw(), row.height)), below(hn::Set(DTw(), -1.0)), margin(hn::Set(DTw(), 1e-6)),
          exact(hn::Set(DTw(), kTwirlExact)), largest(hn::Set(DTw(), 2147483647.0))
    {
    }
};

// The lanes whose v lies more than the margin from every whole number.
HWY_INLINE MTw ClearOfWholeTw(const RowTw& k, VTw v)
{
    return hn::Gt(hn::Abs(hn::Sub(v, hn::Round(v))), k.margin);
}

// The lanes inside the circle (by the squared distance: sqrt(d2) < R exactly when d2 < R^2, both
// whole numbers) and the turn of each, for offsets ox, the row's oy, and mask bytes mk.
HWY_INLINE VTw TurnTw(const RowTw& k, VTw ox, VTw mk, MTw& in)
{
    const VTw d2 = hn::MulAdd(ox, ox, hn::Mul(k.oy, k.oy));
    in = hn::Lt(d2, k.bigR2);
    const VTw r = hn::Sqrt(d2);
    const VTw ring = RingTw(hn::Mul(r, k.ringScale));
    return hn::Mul(hn::Mul(mk, hn::Mul(hn::Sqrt(r), k.turnScale)), ring);
}

// The source indices (as whole doubles) of the lanes at offsets ox turned by the angle whose sine
// and cosine are sp and cp; in marks the lanes that turn, own holds the pixels' own indices.
HWY_INLINE VTw IndexTw(const RowTw& k, VTw ox, VTw sp, VTw cp, MTw in, VTw own)
{
    const VTw vx = hn::Add(k.cx, hn::Sub(hn::Mul(ox, cp), hn::Mul(k.oy, sp)));
    const VTw vy = hn::Add(k.cy, hn::Add(hn::Mul(ox, sp), hn::Mul(k.oy, cp)));
    const MTw sure = hn::And(ClearOfWholeTw(k, vx), ClearOfWholeTw(k, vy));
    // trunc(v) lies in 0..size-1 exactly when -1 < v < size.
    const MTw onMap = hn::And(hn::And(hn::Gt(vx, k.below), hn::Lt(vx, k.width)),
                              hn::And(hn::Gt(vy, k.below), hn::Lt(vy, k.height)));
    const MTw take = hn::And(in, hn::And(sure, onMap));
    const VTw turned = hn::MulAdd(hn::Trunc(vy), k.width, hn::Trunc(vx));
    const VTw at = hn::IfThenElse(take, turned, hn::Min(own, k.largest));
    return hn::IfThenElse(hn::AndNot(sure, in), k.exact, at);
}

void TurnedIndicesImpl(const TwirlRow& row, int x, int count, const std::uint8_t* mask, std::int32_t* at)
{
    const DTw d;
    const hn::Rebind<std::int32_t, DTw> di;
    const hn::Rebind<std::uint8_t, DTw> d8;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const RowTw k(row);
    const VTw iota = hn::Iota(d, 0.0);
    const VTw full = hn::Set(d, 255.0);
    // A vector of pixels from x + n, their mask bytes at mb (null: 255).
    auto vector = [&](int n, const std::uint8_t* mb) {
        const VTw xs = hn::Add(hn::Set(d, static_cast<double>(x + n)), iota);
        const VTw ox = hn::Sub(xs, k.cx);
        VTw mk = full;
        MTw in;
        if (mb)
            mk = hn::PromoteTo(d, hn::PromoteTo(di, hn::LoadU(d8, mb)));
        const VTw phi = TurnTw(k, ox, mk, in);
        if (mb)
            in = hn::And(in, hn::Ne(mk, hn::Zero(d)));
        VTw sp, cp;
        SinCosTw(phi, sp, cp);
        return hn::DemoteTo(di, IndexTw(k, ox, sp, cp, in, hn::Add(hn::Set(d, row.rowStart), xs)));
    };
    int n = 0;
    for (; n + lanes <= count; n += lanes)
        hn::StoreU(vector(n, mask ? mask + n : nullptr), di, at + n);
    if (n < count) {
        // The last pixels through a vector of copies.
        alignas(64) std::uint8_t mb[HWY_MAX_BYTES / sizeof(double)] = {};
        alignas(64) std::int32_t out[HWY_MAX_BYTES / sizeof(double)];
        if (mask)
            std::copy(mask + n, mask + count, mb);
        hn::Store(vector(n, mask ? mb : nullptr), di, out);
        std::copy(out, out + (count - n), at + n);
    }
}

void MirroredIndicesImpl(const TwirlRow& row, int x, int count, std::int32_t* right, std::int32_t* left)
{
    const DTw d;
    const hn::Rebind<std::int32_t, DTw> di;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const RowTw k(row);
    const VTw iota = hn::Iota(d, 0.0);
    const VTw full = hn::Set(d, 255.0);
    for (int n = 0; n < count; n += lanes) {
        const VTw xs = hn::Add(hn::Set(d, static_cast<double>(x + n)), iota);
        const VTw ox = hn::Sub(xs, k.cx);
        MTw in;
        const VTw phi = TurnTw(k, ox, full, in);
        VTw sp, cp;
        SinCosTw(phi, sp, cp);
        hn::StoreU(hn::DemoteTo(di, IndexTw(k, ox, sp, cp, in, hn::Add(hn::Set(d, row.rowStart), xs))), di, right + n);
        // Lane l of the mirrored vector is pixel 2 cx - x - n - l: reversed into pixel order.
        const VTw mirrorOwn = hn::Sub(hn::Set(d, row.rowStart + 2 * row.cx), xs);
        const VTw mirror = IndexTw(k, hn::Neg(ox), sp, cp, in, mirrorOwn);
        hn::StoreU(hn::Reverse(di, hn::DemoteTo(di, mirror)), di, left + (count - n - lanes));
    }
}

void PutSamplesImpl(const std::uint32_t* src, std::uint32_t* dst, const std::int32_t* at, int n)
{
    const hn::ScalableTag<std::uint32_t> du;
    const hn::RebindToSigned<decltype(du)> di;
    const int lanes = static_cast<int>(hn::Lanes(du));
    const auto alpha = hn::Set(du, 0xFF000000u);
    const auto none = hn::Set(di, kTwirlExact);
    int k = 0;
    for (; k + lanes <= n; k += lanes) {
        const auto index = hn::LoadU(di, at + k);
        const auto put = hn::Ne(index, none);
        const auto colour = hn::GatherIndex(du, src, hn::IfThenElseZero(put, index));
        const auto old = hn::LoadU(du, dst + k);
        const auto mixed = hn::Or(hn::And(old, alpha), hn::AndNot(alpha, colour));
        hn::StoreU(hn::IfThenElse(hn::RebindMask(du, put), mixed, old), du, dst + k);
    }
    for (; k < n; ++k)
        if (at[k] != kTwirlExact)
            dst[k] = (dst[k] & 0xFF000000u) | (src[at[k]] & 0x00FFFFFFu);
}

void PutOwnColoursImpl(const std::uint32_t* src, std::uint32_t* dst, int n)
{
    const hn::ScalableTag<std::uint32_t> du;
    const int lanes = static_cast<int>(hn::Lanes(du));
    const auto alpha = hn::Set(du, 0xFF000000u);
    int k = 0;
    for (; k + lanes <= n; k += lanes)
        hn::StoreU(hn::Or(hn::And(hn::LoadU(du, dst + k), alpha), hn::AndNot(alpha, hn::LoadU(du, src + k))), du,
                   dst + k);
    for (; k < n; ++k)
        dst[k] = (dst[k] & 0xFF000000u) | (src[k] & 0x00FFFFFFu);
}

} // namespace HWY_NAMESPACE
} // namespace twirlk
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace twirlk {

HWY_EXPORT(TurnedIndicesImpl);
HWY_EXPORT(MirroredIndicesImpl);
HWY_EXPORT(PutSamplesImpl);
HWY_EXPORT(PutOwnColoursImpl);

void TurnedIndices(const TwirlRow& row, int x, int count, const std::uint8_t* mask, std::int32_t* at)
{
    if (count > 0)
        HWY_DYNAMIC_DISPATCH(TurnedIndicesImpl)(row, x, count, mask, at);
}

void MirroredIndices(const TwirlRow& row, int x, int count, std::int32_t* right, std::int32_t* left)
{
    if (count > 0)
        HWY_DYNAMIC_DISPATCH(MirroredIndicesImpl)(row, x, count, right, left);
}

void PutSamples(const std::uint32_t* src, std::uint32_t* dst, const std::int32_t* at, int n)
{
    if (n > 0)
        HWY_DYNAMIC_DISPATCH(PutSamplesImpl)(src, dst, at, n);
}

void PutOwnColours(const std::uint32_t* src, std::uint32_t* dst, int n)
{
    if (n > 0)
        HWY_DYNAMIC_DISPATCH(PutOwnColoursImpl)(src, dst, n);
}

} // namespace twirlk
#endif
