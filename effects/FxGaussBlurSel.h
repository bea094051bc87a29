// FxGaussBlurSel (14): the selective Gaussian blur. A neighbour adds to a channel's weighted mean
// only when that channel differs from the centre pixel's by no more than the threshold, so edges
// stay sharp.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct GaussBlurSelParams {
    std::int32_t radius = 4;     // 1..20; the parameter set holds it as a float
    std::int32_t threshold = 40; // 0..255
};

class FxGaussBlurSel : public ParamEffect<GaussBlurSelParams> {
public:
    FxGaussBlurSel();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<GaussBlurSelParams>& Params();

    static constexpr int kMaxRadius = 20;
    // The weight table of integer radius R (1..20): w[a][b] for offsets |dx| = a, |dy| = b.
    static void BuildWeights(int radius, double w[kMaxRadius][kMaxRadius]);
};
