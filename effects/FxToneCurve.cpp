/*
 * Applies editable tone curves to the colour channels, with a master curve after them. The mode
 * goes through the parameter table, while the four curves are saved and loaded here as one byte
 * array. Methods that change something copy the current values, alter the copy and store it whole
 * with SetValues. Apply folds the curves into three tables for a shared lookup operation.
 */
#include "effects/FxToneCurve.h"

#include <vector>

#include "effects/PointFrame.h"
#include "effects/TableLookup.h"
#include "libs/GCL/GMemStream.h"

namespace {

// The mode is the one entry: its key, default and the panel's range. The parameter set, defaults
// and the neutral test are the effect's own (below), the curves being no table entries.
const ParamTable<ToneCurveParams> kTableFxToneCurve{
    .params =
        {
            {.key = "Mode", .field = &ToneCurveParams::mode, .defaultValue = 1, .panelMin = 0, .panelMax = 2, .record = {},
             .clamped = false, .neutral = std::nullopt},
        },
    .presets = {},
};

} // namespace

FxToneCurve::FxToneCurve() : ParamEffect(EffectIdToneCurve, kTableFxToneCurve)
{
    InitParams();
}

const ParamTable<ToneCurveParams>& FxToneCurve::Params()
{
    return kTableFxToneCurve;
}

void FxToneCurve::GetParams(GParamSet& set) const
{
    const ToneCurveParams p = Values();
    set.SetInt("Mode", p.mode);
    // The sizes are added up first because the stream writes into a buffer of fixed length.
    std::int32_t size = 0;
    for (const CurveChannel& curve : p.curves)
        size += curve.StreamSize();
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    GMemStream stream(data.data(), size, 1);
    for (const CurveChannel& curve : p.curves)
        curve.Write(stream);
    set.SetUCharArray("Data", data.data(), size);
}

void FxToneCurve::SetParams(const GParamSet& set)
{
    // Starting from the current values lets absent entries keep their state.
    ToneCurveParams p = Values();
    set.GetInt("Mode", p.mode);
    const GParam* data = set.Find("Data");
    // The type must be checked before the static_cast, which does not check it.
    if (data && data->GetType() == GParamUChar::kType) {
        const auto& bytes = static_cast<const GParamUChar&>(*data);
        GMemStream stream(bytes.GetValues(), bytes.GetCount());
        for (CurveChannel& curve : p.curves)
            if (!curve.Read(stream))
                break;
    }
    SetValues(p);
}

void FxToneCurve::SetDefaults()
{
    ToneCurveParams p = Values();
    p.mode = 1;
    SetValues(p);
}

bool FxToneCurve::IsNeutral() const
{
    // The mode is left out because it does not alter the picture.
    const ToneCurveParams p = Values();
    for (const CurveChannel& curve : p.curves)
        if (!curve.IsIdentity())
            return false;
    return true;
}

void FxToneCurve::SetWhitePoint(const GColor& color)
{
    ToneCurveParams p = Values();
    p.curves[0].ResetPoints();
    // The shift keeps the high byte of a 16-bit channel: 0xC800 gives 200.
    p.curves[1].SetWhitePoint(static_cast<std::uint8_t>(color.red >> 8));
    p.curves[2].SetWhitePoint(static_cast<std::uint8_t>(color.green >> 8));
    p.curves[3].SetWhitePoint(static_cast<std::uint8_t>(color.blue >> 8));
    // Stored before the two panel calls, so that Values already returns the new curves during
    // them.
    SetValues(p);
    OnPanelChanged();
    UpdatePanel();
}

bool FxToneCurve::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const ToneCurveParams p = Values();
    const std::uint8_t* grey = p.curves[0].Table();
    ChannelTables composed;
    for (int i = 0; i < 256; ++i) {
        // The channel's curve comes first and grey second; swapping them changes the result. If
        // red maps 100 to 120 and grey maps 120 to 140, the composed entry 100 is 140, and a pixel
        // needs one lookup per channel.
        composed.red[i] = grey[p.curves[1].Table()[i]];
        composed.green[i] = grey[p.curves[2].Table()[i]];
        composed.blue[i] = grey[p.curves[3].Table()[i]];
    }
    return ApplyPointOp(*this, TableLookupOp(composed), rect, dst, src, mask);
}
