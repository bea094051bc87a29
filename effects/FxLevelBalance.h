// FxLevelBalance (42): levels. Each colour channel goes through an input range, a gamma and an
// output range, then all three through the grey (master) channel's map.
#pragma once

#include <array>
#include <cstdint>

#include "effects/ParamEffect.h"
#include "effects/OwnParams.h"
#include "libs/GCL/GColor.h"

// Channel index 0 red, 1 green, 2 blue, 3 grey.
struct LevelsParams {
    std::array<std::int32_t, 4> inLow{0, 0, 0, 0};
    std::array<std::int32_t, 4> inHigh{255, 255, 255, 255};
    std::array<std::int32_t, 4> outLow{0, 0, 0, 0};
    std::array<std::int32_t, 4> outHigh{255, 255, 255, 255};
    // 0 keeps the channel's table from the previous Apply; other values lie in 0.1..10.
    std::array<double, 4> gamma{1.0, 1.0, 1.0, 1.0};
    std::int32_t mode = 0; // the channel the panel shows: 0 grey, 1 red, 2 green, 3 blue
};

class FxLevelBalance : public ParamEffect<LevelsParams> {
public:
    FxLevelBalance();

    void GetParams(GParamSet& set) const override;
    void SetParams(const GParamSet& set) override;
    bool IsNeutral() const override;
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    // The white-balance tool's pick: red, green and blue map 0..the colour's channel onto
    // 0..255; grey and the gammas stay.
    void SetWhitePoint(const GColor& color);

    // The members its panel's controls write (the effect stores them itself).
    static const OwnParamMembers<LevelsParams>& PanelMembers();

    // The table of one channel; gamma 0 leaves the table as it is.
    static void BuildTable(std::int32_t inLow, std::int32_t inHigh, std::int32_t outLow, std::int32_t outHigh,
                           double gamma, std::uint8_t table[256]);

protected:
    void Normalize(LevelsParams& p, ParamSource source) const override;

private:
    // The channel tables the last Apply built, identities before the first.
    std::uint8_t tables[4][256];
};
