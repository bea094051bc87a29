// FxGaussBlur (33): a separable Gaussian blur of the colour channels with edge pixels repeated
// (the soften's weights and arithmetic, PixChannelSoften.h). The unsharp mask blurs with it too.
#pragma once

#include <cstdint>
#include <functional>

#include "effects/ParamEffect.h"

struct GaussBlurParams {
    std::int32_t radius = 2; // 1..100; the parameter set holds it as a float
};

class FxGaussBlur : public ParamEffect<GaussBlurParams> {
public:
    FxGaussBlur();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<GaussBlurParams>& Params();
};

// What an effect makes of one blurred row: y, then the rows of the blur (the finisher's to
// change), the source, the destination and the mask (null: all selected), each starting at the
// rectangle's left edge, and the row's width. Runs on the pixel threads.
using GaussRowFinish = std::function<void(int y, std::uint32_t* blurred, const std::uint32_t* src,
                                          std::uint32_t* dst, const std::uint8_t* mask, int width)>;

// The Gaussian of the given radius of the source's colour channels over the
// rectangle, row by row into finish, with the rectangle's progress (above 160 000 pixels, one step
// per row from its top). False, nothing written, when the maps or the mask differ in size or the
// work memory cannot be had; true for an empty rectangle. The radius must be 1..127.
bool ApplyGaussRows(LW::Effect& effect, int radius, const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src,
                    const PixChannel* mask, const GaussRowFinish& finish);
