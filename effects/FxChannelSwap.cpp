/*
 * Rearranges the blue, green and red bytes of the selected pixels. Apply wraps the instance's
 * ChannelOrder in a SwapOp and hands it to ApplyPointOp; the scalar form and the two vector forms
 * must produce the same colour bytes.
 */
#include "effects/FxChannelSwap.h"

#include "effects/Avx512Ops.h"
#include "effects/PointFrame.h"

namespace {

struct SwapOp {
    static constexpr std::uint32_t kWritten = 0x00FFFFFFu;
    ChannelOrder order;
    // The byte shuffle of four pixels (alpha taken from itself; the frame keeps the
    // destination's anyway).
    alignas(16) char control[16];

    explicit SwapOp(ChannelOrder order) : order(order)
    {
        for (int k = 0; k < 4; ++k) {
            control[4 * k] = static_cast<char>(4 * k + order.blue);
            control[4 * k + 1] = static_cast<char>(4 * k + order.green);
            control[4 * k + 2] = static_cast<char>(4 * k + order.red);
            control[4 * k + 3] = static_cast<char>(4 * k + 3);
        }
    }

    // With the order {1, 2, 0} the pixel 0x00112233 gives 0x00331122: blue comes from byte 1,
    // green from byte 2 and red from byte 0.
    std::uint32_t Scalar(std::uint32_t p) const
    {
        const auto byte = [p](int k) { return p >> (8 * k) & 0xFFu; };
        return byte(order.blue) | byte(order.green) << 8 | byte(order.red) << 16;
    }
    LW_TARGET_AVX2 __m256i BeginAvx2() const
    {
        // The 256-bit byte shuffle works inside each 128-bit half, so both halves need the same 16
        // control bytes. The aligned load relies on the alignas(16) of control.
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(control)));
    }
    LW_TARGET_AVX2 __m256i Avx2(__m256i c, __m256i p) const { return _mm256_shuffle_epi8(p, c); }
    LW_TARGET_AVX512 __m512i BeginAvx512() const
    {
        return avx512::Broadcast4(_mm_load_si128(reinterpret_cast<const __m128i*>(control)));
    }
    LW_TARGET_AVX512 __m512i Avx512(__m512i c, __m512i p) const { return _mm512_shuffle_epi8(p, c); }
};

} // namespace

bool FxChannelSwap::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    return ApplyPointOp(*this, SwapOp(order), rect, dst, src, mask, pointframe::Progress::Silent);
}
