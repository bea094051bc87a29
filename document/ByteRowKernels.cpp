// The byte-row operations, compiled once per instruction set: this file includes itself once for
// each (the vector library's per-target include); the calls below dispatch to the widest one.
// The portable code is the library's 128-bit emulation on every compiler (g++ before 12.3 would
// otherwise get a one-lane fallback).
#ifndef HWY_BROKEN_EMU128
#define HWY_BROKEN_EMU128 0
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "document/ByteRowKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>

#include "document/ByteRowKernels.h"

HWY_BEFORE_NAMESPACE();
namespace byterows {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

template <bool Max>
HWY_INLINE void ExtremeBytesOf(unsigned char* dst, const unsigned char* a, const unsigned char* b, std::size_t n)
{
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto x = hn::LoadU(d, a + i), y = hn::LoadU(d, b + i);
        hn::StoreU(Max ? hn::Max(x, y) : hn::Min(x, y), d, dst + i);
    }
    for (; i < n; ++i)
        dst[i] = Max ? std::max(a[i], b[i]) : std::min(a[i], b[i]);
}

HWY_NOINLINE void ExtremeBytesImpl(bool maximum, unsigned char* dst, const unsigned char* a, const unsigned char* b,
                                   std::size_t n)
{
    if (maximum)
        ExtremeBytesOf<true>(dst, a, b, n);
    else
        ExtremeBytesOf<false>(dst, a, b, n);
}

template <bool Max>
HWY_INLINE void ExtremeBytes3Of(unsigned char* dst, const unsigned char* a, const unsigned char* b,
                                const unsigned char* c, std::size_t n)
{
    // At most 32 bytes a vector: the rows stream through memory, two of the three at odd offsets,
    // and 64-byte loads (each then across two cache lines) were a fifth slower on an AVX-512
    // processor.
    const hn::CappedTag<std::uint8_t, 32> d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto x = hn::LoadU(d, a + i), y = hn::LoadU(d, b + i), z = hn::LoadU(d, c + i);
        hn::StoreU(Max ? hn::Max(hn::Max(x, y), z) : hn::Min(hn::Min(x, y), z), d, dst + i);
    }
    for (; i < n; ++i)
        dst[i] = Max ? std::max({a[i], b[i], c[i]}) : std::min({a[i], b[i], c[i]});
}

HWY_NOINLINE void ExtremeBytes3Impl(bool maximum, unsigned char* dst, const unsigned char* a, const unsigned char* b,
                                    const unsigned char* c, std::size_t n)
{
    if (maximum)
        ExtremeBytes3Of<true>(dst, a, b, c, n);
    else
        ExtremeBytes3Of<false>(dst, a, b, c, n);
}

HWY_NOINLINE void DifferenceBytesImpl(unsigned char* dst, const unsigned char* a, const unsigned char* b, std::size_t n)
{
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        hn::StoreU(hn::Sub(hn::LoadU(d, a + i), hn::LoadU(d, b + i)), d, dst + i);
    for (; i < n; ++i)
        dst[i] = static_cast<unsigned char>(a[i] - b[i]);
}

} // namespace HWY_NAMESPACE
} // namespace byterows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace byterows {

HWY_EXPORT(ExtremeBytesImpl);
HWY_EXPORT(ExtremeBytes3Impl);
HWY_EXPORT(DifferenceBytesImpl);

void ExtremeBytes(bool maximum, unsigned char* dst, const unsigned char* a, const unsigned char* b, std::size_t n)
{
    HWY_DYNAMIC_DISPATCH(ExtremeBytesImpl)(maximum, dst, a, b, n);
}

void ExtremeBytes3(bool maximum, unsigned char* dst, const unsigned char* a, const unsigned char* b,
                   const unsigned char* c, std::size_t n)
{
    HWY_DYNAMIC_DISPATCH(ExtremeBytes3Impl)(maximum, dst, a, b, c, n);
}

void DifferenceBytes(unsigned char* dst, const unsigned char* a, const unsigned char* b, std::size_t n)
{
    HWY_DYNAMIC_DISPATCH(DifferenceBytesImpl)(dst, a, b, n);
}

} // namespace byterows
#endif
