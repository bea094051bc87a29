#include "effects/FxConvolution.h"

#include <algorithm>

#include "effects/ConvolveRect.h"

namespace {

using P = ConvolutionParams;

// The scalar parameters; the kernel is read and written below.
const ParamTable<P> kTable{
    .params =
        {
            {.key = "Divisor", .field = &P::divisor, .defaultValue = 1, .panelMin = 1, .panelMax = 255, .record = {},
             .clamped = true, .neutral = std::nullopt},
            {.key = "Bias", .field = &P::bias, .defaultValue = 0, .panelMin = -255, .panelMax = 255, .record = {},
             .clamped = true, .neutral = std::nullopt},
        },
    .presets = {},
};

} // namespace

FxConvolution::FxConvolution(const GFileName& programFolder) : ParamEffect(35, kTable), programFolder(programFolder)
{
    InitParams();
}

void FxConvolution::ClampToRanges(P& p)
{
    for (std::int32_t& w : p.kernel)
        w = std::clamp(w, -255, 255);
    p.divisor = std::clamp(p.divisor, 1, 255);
    p.bias = std::clamp(p.bias, -255, 255);
}

void FxConvolution::Normalize(P& p, ParamSource) const
{
    ClampToRanges(p);
}

void FxConvolution::GetParams(GParamSet& set) const
{
    const P p = Values();
    set.SetIntArray("Kernel", p.kernel.data(), 25);
    set.SetInt("Divisor", p.divisor);
    set.SetInt("Bias", p.bias);
}

void FxConvolution::SetParams(const GParamSet& set)
{
    P p = Values();
    set.GetIntArray("Kernel", p.kernel.data(), 25);
    set.GetInt("Divisor", p.divisor);
    set.GetInt("Bias", p.bias);
    SetValues(p);
}

bool FxConvolution::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const P p = Values();
    return ConvolveRect(5, p.kernel.data(), p.divisor, p.bias, *this, rect, dst, src, mask);
}
