// FxAddNoise (23): darkens a share of the pixels by random amounts, per channel or in grey. The
// draws are indexed by the pixel's position, so the pattern is tied to the picture.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct AddNoiseParams {
    std::int32_t amount = 50;  // percent of the full range 255; A = amount x 255 / 100 is a modulus
    std::int32_t density = 80; // percent of the pixels that get noise
    bool coloured = true;      // independent noise per channel
};

class FxAddNoise : public ParamEffect<AddNoiseParams> {
public:
    FxAddNoise();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<AddNoiseParams>& Params();
    // The seed of every Apply of the random effects.
    static constexpr std::uint32_t kSeed = 587733363u;
};
