#include "effects/FxConvolution.h"

#include <algorithm>

#include "effects/ConvolveRect.h"
#include "effects/PanelRows.h"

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

// The panel: the kernel as a 5 x 5 grid of edits (the panel's own, at KernelGrid: each 33 wide,
// 36 apart across and 24 down) in its frame, divisor and bias with their labels (a label too wide
// for the room before its edit moves left), and the named kernels' list with Save and Delete.
const PanelSpec kRowsFxConvolution = [] {
    const PanelRowMaker<ConvolutionParams> p(kTableFxConvolution);
    return PanelSpec{"TFxConvolutionDlg", 0, 210, 257,
                     {
                         PanelGroup("MatrixGroupBox", 8, 0, 193, 145, 49739).Tab(0),
                         PanelCustom("KernelGrid", 8, 18, 177, 117).In("MatrixGroupBox"),
                         PanelLabel("DivisorLabel", 13, 156, 49387).Tab(1),
                         p.TextEdit("DivisorEdit", 48, 152, 41, &ConvolutionParams::divisor, 1).Tab(2),
                         PanelLabel("BiasLabel", 115, 156, 49255).Tab(3),
                         p.TextEdit("BiasEdit", 164, 152, 37, &ConvolutionParams::bias, 0).Tab(4),
                         PanelCustom("PresetBox", 20, 190, 160, 20).Tab(5),
                         PanelCustom("SaveButton", 20, 220, 75, 25, 50032).Tab(6),
                         PanelCustom("DeleteButton", 110, 220, 75, 25, 49700).Tab(7),
                     }};
}();

} // namespace

const PanelSpec& FxConvolution::PanelRows()
{
    return kRowsFxConvolution;
}

FxConvolution::FxConvolution(const GFileName& presetFolder) : ParamEffect(EffectIdConvolution, kTableFxConvolution), presetFolder(presetFolder)
{
    InitParams();
}

void FxConvolution::ClampToRanges(ConvolutionParams& p)
{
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
