// FxPlanarWaves (28): shifts pixels sideways by a sine of their row and up or down by a sine of
// their column, with a choice of what is sampled beyond the picture's edge.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct PlanarWavesParams {
    std::int32_t hwl = 30;     // horizontal waves: HWL x 90 degrees of phase over the height
    std::int32_t ha = 2;       // horizontal amplitude in percent of the width
    std::int32_t hoffset = 0;  // horizontal phase in percent of a full turn
    std::int32_t vwl = 30;     // vertical waves: VWL x 90 degrees of phase over the width
    std::int32_t va = 2;       // vertical amplitude in percent of the height
    std::int32_t voffset = 0;  // vertical phase in percent of a full turn
    bool hq = true;            // bilinear sampling
    std::int32_t border = 0;   // beyond the edge: 0 black, 1 wrap round, 2 the pixel's own place
};

class FxPlanarWaves : public ParamEffect<PlanarWavesParams> {
public:
    FxPlanarWaves();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<PlanarWavesParams>& Params();
    // c raised by n while negative, then taken modulo n.
    static int Wrap(int c, int n);

protected:
    // A border mode outside 0..2 counts as 2 (the pixel's own place).
    void Normalize(PlanarWavesParams& p, ParamSource source) const override;
};
