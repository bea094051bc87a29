// FxConvolution (35): the user's 5 x 5 kernel with divisor and bias over every colour channel.
// Its panel keeps named kernels in the preset file below the program folder (ConvolutionPresets).
#pragma once

#include <array>
#include <cstdint>

#include "effects/ParamEffect.h"
#include "libs/GCL/GFileName.h"

struct ConvolutionParams {
    // Row by row; the identity by default.
    std::array<std::int32_t, 25> kernel{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::int32_t divisor = 1; // 1..255
    std::int32_t bias = 0;    // -255..255
};

class FxConvolution : public ParamEffect<ConvolutionParams> {
public:
    // presetFolder: where the preset file lives (the panel reads and writes it).
    explicit FxConvolution(const GFileName& presetFolder = GFileName());

    void GetParams(GParamSet& set) const override;
    void SetParams(const GParamSet& set) override;
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    const GFileName& GetPresetFolder() const { return presetFolder; }

    // The panel's ranges: weights and bias -255..255, divisor 1..255 (0 would divide by zero,
    // larger weights overflow the sums).
    static void ClampToRanges(ConvolutionParams& p);

    static const ParamTable<ConvolutionParams>& Params();

protected:
    void Normalize(ConvolutionParams& p, ParamSource source) const override;

private:
    GFileName presetFolder;
};
