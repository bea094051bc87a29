// FxToneCurve (39): each colour channel through its own curve, then all three through the grey
// (master) curve. The curves are edited point by point in the panel; Apply uses their tables as
// they stand.
#pragma once

#include <array>
#include <cstdint>

#include "effects/ParamEffect.h"
#include "libs/GCL/GColor.h"
#include "effects/CurveChannel.h"

struct ToneCurveParams {
    std::int32_t mode = 1; // the curve control's editing mode; Apply does not use it
    // Channel index 0 grey, 1 red, 2 green, 3 blue.
    std::array<CurveChannel, 4> curves{CurveChannel(0), CurveChannel(1), CurveChannel(2), CurveChannel(3)};
};

class FxToneCurve : public ParamEffect<ToneCurveParams> {
public:
    FxToneCurve();

    // "Mode" and "Data": the four curves' stream forms one after another, in channel order.
    void GetParams(GParamSet& set) const override;
    // Takes "Mode", then the curves from "Data" in channel order; a curve record that is cut short
    // or not sound ends the reading there and the curves after it keep their state.
    void SetParams(const GParamSet& set) override;
    // Mode back to 1; the curves stay.
    void SetDefaults() override;
    bool IsNeutral() const override;
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    // The white-balance tool's pick: the grey curve back to the identity, red, green and blue
    // each straight from 0 to 255 over 0..the colour's channel.
    void SetWhitePoint(const GColor& color);

    static const ParamTable<ToneCurveParams>& Params();
};
