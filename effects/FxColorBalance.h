// FxColorBalance (41): each colour channel shifted separately in the shadows, midtones and
// highlights, optionally keeping each pixel's brightness (its value in hue/saturation/value).
#pragma once

#include <cstdint>

#include "effects/ParamEffect.h"

struct ColorBalanceParams {
    std::int32_t lowRed = 0;
    std::int32_t lowGreen = 0;
    std::int32_t lowBlue = 0;
    std::int32_t medRed = 0;
    std::int32_t medGreen = 0;
    std::int32_t medBlue = 0;
    std::int32_t highRed = 0;
    std::int32_t highGreen = 0;
    std::int32_t highBlue = 0;
    bool keepLum = false;
};

class FxColorBalance : public ParamEffect<ColorBalanceParams> {
public:
    FxColorBalance();
    void SetDefaults() override;
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    static const ParamTable<ColorBalanceParams>& Params();
    // The channel tables: channel[i] = clamp(i + (low x S[i] + med x M[i] + high x H[i]) / 255)
    // with the shadow, midtone and highlight weights S, M, H.
    static void BuildTables(const ColorBalanceParams& p, std::uint8_t red[256], std::uint8_t green[256],
                            std::uint8_t blue[256]);

    // The range the panel edits (0 shadows, 1 midtones, 2 highlights); not a parameter.
    int GetRange() const { return range; }
    void SetRange(int r) { range = r; }

private:
    int range = 0;
};
