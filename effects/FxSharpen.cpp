#include "effects/FxSharpen.h"

#include "effects/ConvolveRect.h"

namespace {

// Only strengths 0..2 have a kernel. The record carries 0 while the default is 2.
const ParamTable<SharpenParams> kTableFxSharpen{
    .params = {{.key = "Sharp", .field = &SharpenParams::strength, .defaultValue = 2, .panelMin = 0, .panelMax = 2,
                .record = {RecordEntrySpec::Int, 49978, 0, 2, 0}, .clamped = true, .neutral = std::nullopt}},
    .presets = {{0, {0}}},
};

// Each kernel sums to its divisor, so flat areas keep their colour.
struct Kernel {
    std::int32_t w[9];
    std::int32_t divisor;
};
constexpr Kernel kKernels[3] = {
    {{0, -1, 0, -1, 8, -1, 0, -1, 0}, 4},
    {{0, -1, 0, -1, 6, -1, 0, -1, 0}, 2},
    {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1},
};

} // namespace

FxSharpen::FxSharpen() : ParamEffect(EffectIdSharpen, kTableFxSharpen)
{
    InitParams();
}

const ParamTable<SharpenParams>& FxSharpen::Params()
{
    return kTableFxSharpen;
}

bool FxSharpen::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const Kernel& k = kKernels[Values().strength];
    return ConvolveRect(3, k.w, k.divisor, 0, *this, rect, dst, src, mask);
}
