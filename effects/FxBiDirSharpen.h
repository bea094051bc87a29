// FxBiDirSharpen (57): one signed strength that sharpens with a 3 x 3 kernel when positive and
// softens with a box of up to 9 x 9 when negative, in single precision.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/ParamEffect.h"

struct BiDirSharpenParams {
    std::int32_t strength = 2; // -32768..32767
};

class FxBiDirSharpen : public ParamEffect<BiDirSharpenParams> {
public:
    FxBiDirSharpen();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<BiDirSharpenParams>& Params();
    // The q x q kernel of a strength, row by row (q = 3, 5, 7 or 9).
    static std::vector<float> Kernel(std::int32_t strength, int& q);
};
