// FxDeinterlace (30): replaces the even or the odd rows of a video frame by a neighbouring row or
// by the mean of the two rows around them.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct DeinterlaceParams {
    std::int32_t odd = 0;    // non-zero: the odd rows are replaced, 0: the even rows
    std::int32_t interp = 1; // 1: the mean of the rows above and below; other values copy one row
};

class FxDeinterlace : public ParamEffect<DeinterlaceParams> {
public:
    FxDeinterlace();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<DeinterlaceParams>& Params();
};
