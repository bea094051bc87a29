// FxBrightContrast (6): contrast, brightness and gamma of every colour byte through one table.
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct BrightContrastParams {
    std::int32_t contrast = 0;   // -128 compresses everything to 128; above 127 acts as 127
    std::int32_t brightness = 0; // added to every table entry
    float gamma = 1.0f;
};

class FxBrightContrast : public ParamEffect<BrightContrastParams> {
public:
    FxBrightContrast();
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<BrightContrastParams>& Params();
    // The table every colour byte goes through: gamma of (contrast ramp + brightness, clamped).
    static void BuildTable(const BrightContrastParams& p, std::uint8_t table[256]);

protected:
    void Normalize(BrightContrastParams& p, ParamSource source) const override;
};
