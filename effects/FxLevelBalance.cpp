#include "effects/FxLevelBalance.h"

#include <algorithm>
#include <cmath>

#include "effects/PointFrame.h"
#include "effects/TableLookup.h"

namespace {

// No parameter table entries: the parameters are arrays, read and written below.
const ParamTable<LevelsParams> kTableFxLevelBalance{};

// The members the panel's controls write, by the record's members: the effect stores them itself.
const OwnParamMembers<LevelsParams> kOwnFxLevelBalance{{&LevelsParams::inLow, &LevelsParams::inHigh, &LevelsParams::outLow, &LevelsParams::outHigh, &LevelsParams::gamma, &LevelsParams::mode}};

constexpr double kInv255 = 1.0 / 255;

} // namespace

const OwnParamMembers<LevelsParams>& FxLevelBalance::PanelMembers()
{
    return kOwnFxLevelBalance;
}

FxLevelBalance::FxLevelBalance() : ParamEffect(EffectIdLevelBalance, kTableFxLevelBalance)
{
    for (auto& table : tables)
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<std::uint8_t>(i);
    InitParams();
}

void FxLevelBalance::GetParams(GParamSet& set) const
{
    const LevelsParams p = Values();
    set.SetIntArray("InLow", p.inLow.data(), 4);
    set.SetIntArray("InHigh", p.inHigh.data(), 4);
    set.SetIntArray("OutLow", p.outLow.data(), 4);
    set.SetIntArray("OutHigh", p.outHigh.data(), 4);
    set.SetDoubleArray("Gamma", p.gamma.data(), 4);
    set.SetInt("Mode", p.mode);
}

void FxLevelBalance::SetParams(const GParamSet& set)
{
    LevelsParams p = Values();
    set.GetIntArray("InLow", p.inLow.data(), 4);
    set.GetIntArray("InHigh", p.inHigh.data(), 4);
    set.GetIntArray("OutLow", p.outLow.data(), 4);
    set.GetIntArray("OutHigh", p.outHigh.data(), 4);
    set.GetDoubleArray("Gamma", p.gamma.data(), 4);
    set.GetInt("Mode", p.mode);
    SetValues(p);
}

// Gamma 0 stays (it keeps the previous table); any other gamma is held in the panel's range, and
// one that is not a number takes the default.
void FxLevelBalance::Normalize(LevelsParams& p, ParamSource) const
{
    for (double& g : p.gamma) {
        if (std::isnan(g))
            g = 1.0;
        else if (g != 0)
            g = std::clamp(g, 0.1, 10.0);
    }
}

bool FxLevelBalance::IsNeutral() const
{
    const LevelsParams p = Values();
    for (int c = 0; c < 4; ++c)
        if (p.inLow[c] != 0 || p.outLow[c] != 0 || p.inHigh[c] != 255 || p.outHigh[c] != 255 || p.gamma[c] != 1.0)
            return false;
    return true;
}

void FxLevelBalance::SetWhitePoint(const GColor& color)
{
    LevelsParams p = Values();
    const std::int32_t white[3] = {color.red >> 8, color.green >> 8, color.blue >> 8};
    for (int c = 0; c < 3; ++c) {
        p.inLow[c] = 0;
        p.inHigh[c] = white[c];
        p.outLow[c] = 0;
        p.outHigh[c] = 255;
    }
    SetValues(p);
    OnPanelChanged();
    UpdatePanel();
}

// Every truncation stays in double: with a narrow input range and a small gamma the values grow
// far beyond the int range before the final clamp.
void FxLevelBalance::BuildTable(std::int32_t inLow, std::int32_t inHigh, std::int32_t outLow, std::int32_t outHigh,
                                double gamma, std::uint8_t table[256])
{
    if (gamma == 0)
        return;
    const double e = 1 / gamma;
    int loIn = std::clamp(inLow, 0, 254);
    const int hiIn = std::clamp(inHigh, 1, 255);
    int loOut = std::clamp(outLow, 0, 254);
    const int hiOut = std::clamp(outHigh, 1, 255);
    if (loIn >= hiIn)
        loIn = hiIn - 1;
    if (loOut >= hiOut)
        loOut = hiOut - 1;
    const double scale = 255.0 / (hiIn - loIn);
    for (int i = 0; i < 256; ++i) {
        double t = (i - loIn) * scale;
        // Below the black point the curve is mirrored.
        t = t >= 0 ? std::trunc(255 * std::pow(t * kInv255, e)) : -std::trunc(255 * std::pow(-t * kInv255, e));
        t = loOut + (hiOut - loOut) * t * kInv255;
        table[i] = static_cast<std::uint8_t>(std::trunc(std::clamp(t, 0.0, 255.0)));
    }
}

bool FxLevelBalance::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const LevelsParams p = Values();
    // Red, green, blue, grey.
    for (int c = 0; c < 4; ++c)
        BuildTable(p.inLow[c], p.inHigh[c], p.outLow[c], p.outHigh[c], p.gamma[c], tables[c]);
    ChannelTables composed;
    const std::uint8_t* grey = tables[3];
    for (int i = 0; i < 256; ++i) {
        composed.red[i] = grey[tables[0][i]];
        composed.green[i] = grey[tables[1][i]];
        composed.blue[i] = grey[tables[2][i]];
    }
    return ApplyPointOp(*this, TableLookupOp(composed), rect, dst, src, mask);
}
