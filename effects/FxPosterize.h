// FxPosterize (11): every colour byte reduced to a few levels through one table.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct PosterizeParams {
    std::int32_t levels = 3; // 2..256 (256 leaves the picture as it is)
};

class FxPosterize : public ParamEffect<PosterizeParams> {
public:
    FxPosterize();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<PosterizeParams>& Params();
    // levels 2..256.
    static void BuildTable(std::int32_t levels, std::uint8_t table[256]);
};
