// The filters' last step, compiled once per instruction set: this file includes itself once for
// each (the vector library's per-target include) and the call at the end dispatches to the widest
// one the processor runs. Every width gives the same bytes (a selection of bytes, no arithmetic).
#ifndef HWY_BROKEN_EMU128
#define HWY_BROKEN_EMU128 0
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/FilterFrame.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "effects/FilterFrame.h"

HWY_BEFORE_NAMESPACE();
namespace filterframe {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

HWY_NOINLINE void CombineRowImpl(const std::uint32_t* s, const std::uint32_t* v, std::uint32_t* d,
                                 const std::uint8_t* m, int n)
{
    const hn::ScalableTag<std::uint32_t> du;
    const hn::Rebind<std::uint8_t, decltype(du)> d8;
    const int lanes = static_cast<int>(hn::Lanes(du));
    const auto alpha = hn::Set(du, kAlpha);
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        auto t = hn::LoadU(du, v + i);
        if (m)
            t = hn::IfThenElse(hn::Eq(hn::PromoteTo(du, hn::LoadU(d8, m + i)), hn::Zero(du)), hn::LoadU(du, s + i), t);
        hn::StoreU(hn::Or(hn::And(hn::LoadU(du, d + i), alpha), hn::AndNot(alpha, t)), du, d + i);
    }
    for (; i < n; ++i)
        d[i] = Put(d[i], v[i], s[i], m, static_cast<std::size_t>(i));
}

} // namespace HWY_NAMESPACE
} // namespace filterframe
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace filterframe {

HWY_EXPORT(CombineRowImpl);

void CombineRow(PixelPath path, const std::uint32_t* s, const std::uint32_t* v, std::uint32_t* d,
                const std::uint8_t* m, int n)
{
    if (path != PixelPath::Scalar) {
        HWY_DYNAMIC_DISPATCH(CombineRowImpl)(s, v, d, m, n);
        return;
    }
    for (int i = 0; i < n; ++i)
        d[i] = Put(d[i], v[i], s[i], m, static_cast<std::size_t>(i));
}

} // namespace filterframe
#endif
