/*
 * Runs a 5 x 5 kernel over the picture by handing it to ConvolveRect. The table describes only the
 * divisor and the bias, so GetParams and SetParams carry the 25 weights themselves, next to the
 * two scalars. Normalize puts limits on all 27 numbers, and Apply works from one copy of them.
 */
#include "effects/FxConvolution.h"

#include <algorithm>

#include "effects/ConvolveRect.h"

namespace {

// The scalar parameters; the kernel is read and written below.
const ParamTable<ConvolutionParams> kTableFxConvolution{
    .params =
        {
            {.key = "Divisor", .field = &ConvolutionParams::divisor, .defaultValue = 1, .panelMin = 1, .panelMax = 255, .record = {},
             .clamped = true, .neutral = std::nullopt},
            {.key = "Bias", .field = &ConvolutionParams::bias, .defaultValue = 0, .panelMin = -255, .panelMax = 255, .record = {},
             .clamped = true, .neutral = std::nullopt},
        },
    .presets = {},
};

} // namespace

FxConvolution::FxConvolution(const GFileName& presetFolder) : ParamEffect(EffectIdConvolution, kTableFxConvolution), presetFolder(presetFolder)
{
    InitParams();
}

const ParamTable<ConvolutionParams>& FxConvolution::Params()
{
    return kTableFxConvolution;
}

void FxConvolution::ClampToRanges(ConvolutionParams& p)
{
    // A weight of 300 becomes 255. With this bound, 25 products with bytes of 0..255 reach at most
    // 25 x 255 x 255 = 1625625 in size, far inside 32 bits.
    for (std::int32_t& w : p.kernel)
        w = std::clamp(w, -255, 255);
    p.divisor = std::clamp(p.divisor, 1, 255);
    p.bias = std::clamp(p.bias, -255, 255);
}

void FxConvolution::Normalize(ConvolutionParams& p, ParamSource) const
{
    ClampToRanges(p);
}

void FxConvolution::GetParams(GParamSet& set) const
{
    const ConvolutionParams p = Values();
    set.SetIntArray("Kernel", p.kernel.data(), 25);
    set.SetInt("Divisor", p.divisor);
    set.SetInt("Bias", p.bias);
}

void FxConvolution::SetParams(const GParamSet& set)
{
    // Starting from the present values means that whatever the set does not write stays as it was.
    ConvolutionParams p = Values();
    set.GetIntArray("Kernel", p.kernel.data(), 25);
    set.GetInt("Divisor", p.divisor);
    set.GetInt("Bias", p.bias);
    SetValues(p);
}

bool FxConvolution::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const ConvolutionParams p = Values();
    return ConvolveRect(5, p.kernel.data(), p.divisor, p.bias, *this, rect, dst, src, mask);
}
