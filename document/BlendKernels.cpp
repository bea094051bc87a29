// The blend kernels, compiled once per instruction set: this file includes itself once for each
// (the vector library's per-target include); the call below dispatches to the widest one. The
// portable code is the library's 128-bit emulation on every compiler.
#ifndef HWY_BROKEN_EMU128
#define HWY_BROKEN_EMU128 0
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "document/BlendKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <cstdint>

#include "document/BlendKernels.h"

HWY_BEFORE_NAMESPACE();
namespace blendrows {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

HWY_NOINLINE int BlendNormalVectorsImpl(std::uint32_t* under, const std::uint32_t* over, int count, int k)
{
    const hn::ScalableTag<std::uint32_t> d;
    const hn::Repartition<std::uint16_t, decltype(d)> d16;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto kv = hn::Set(d, static_cast<std::uint32_t>(k));
    const auto c255 = hn::Set(d, 255u);
    const auto c65535 = hn::Set(d, 65535u);
    const auto evenBytes = hn::Set(d, 0x00FF00FFu);
    int i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto u = hn::LoadU(d, under + i);
        const auto o = hn::LoadU(d, over + i);
        const auto oa = hn::ShiftRight<24>(o);
        if (k == 255 && hn::AllTrue(d, hn::Eq(oa, c255))) {
            // Opaque overlay, no transparency: the weight of the underlying pixel is 0 and the
            // alpha 255, so every pixel becomes the overlay.
            hn::StoreU(o, d, under + i);
            continue;
        }
        const auto ua = hn::ShiftRight<24>(u);
        // wU, one per pixel, in both 16-bit halves of its lane.
        const auto w = hn::Sub(c255, hn::ShiftRight<8>(hn::Mul(hn::Add(oa, hn::ShiftRight<7>(oa)), kv)));
        const auto w2 = hn::BitCast(d16, hn::Or(w, hn::ShiftLeft<16>(w)));
        // Bytes 0 and 2 (blue, red), then 1 (green), each in a 16-bit lane. Each result wU (U - O)
        // + 256 O lies in 0..65280, so computing it modulo 2^16 gives it exactly.
        auto mix = [&](hn::Vec<decltype(d)> uBytes, hn::Vec<decltype(d)> oBytes) {
            const auto u16 = hn::BitCast(d16, uBytes), o16 = hn::BitCast(d16, oBytes);
            return hn::BitCast(d, hn::ShiftRight<8>(hn::Add(hn::Mul(w2, hn::Sub(u16, o16)), hn::ShiftLeft<8>(o16))));
        };
        const auto even = mix(hn::And(u, evenBytes), hn::And(o, evenBytes));
        const auto odd = mix(hn::And(hn::ShiftRight<8>(u), evenBytes), hn::And(hn::ShiftRight<8>(o), evenBytes));
        const auto colour = hn::Or(hn::And(even, evenBytes), hn::And(hn::ShiftLeft<8>(odd), hn::Set(d, 0x0000FF00u)));
        const auto alpha = hn::ShiftRight<8>(hn::Sub(c65535, hn::Mul(hn::Sub(c255, ua), hn::Sub(c255, oa))));
        hn::StoreU(hn::Or(colour, hn::ShiftLeft<24>(alpha)), d, under + i);
    }
    return i;
}

} // namespace HWY_NAMESPACE
} // namespace blendrows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace blendrows {

HWY_EXPORT(BlendNormalVectorsImpl);

int BlendNormalVectors(std::uint32_t* under, const std::uint32_t* over, int count, int k)
{
    return HWY_DYNAMIC_DISPATCH(BlendNormalVectorsImpl)(under, over, count, k);
}

} // namespace blendrows
#endif
