/*
 * Binds filter effect ids to functions that build the matching settings panel. One table,
 * kFilterPanelMakers, drives registration, removal and the list of ids, so the three cannot drift
 * apart. A maker receives an InternEffect, casts it to the class it expects and returns a new
 * panel, or null if the cast fails. Most effects get a plain TablePanel over their own rows. The
 * rank filters need an adapter for their parameters, and the bump map needs a subclass that reacts
 * when a value is loaded or stored.
 */
#include "effectpanels/FilterPanels.h"

#include "effects/EffectPanelMakers.h"
#include "effects/FxAddNoise.h"
#include "effects/FxBarrelPin.h"
#include "effects/FxBiDirSharpen.h"
#include "effects/FxBlur.h"
#include "effects/FxBumpMap.h"
#include "effects/FxChromAbber.h"
#include "effects/FxConcentricWaves.h"
#include "effects/FxDentBump.h"
#include "effects/FxEdges.h"
#include "effects/FxEmboss.h"
#include "effects/FxFlipPage.h"
#include "effects/FxGaussBlur.h"
#include "effects/FxGaussBlurSel.h"
#include "effects/FxMedian.h"
#include "effects/FxRemoveSpots.h"
#include "effects/FxMotionBlur.h"
#include "effects/FxNoiseSurp.h"
#include "effects/FxNoiseSurpSel.h"
#include "effects/FxPerspective.h"
#include "effects/FxPlanarWaves.h"
#include "effects/FxRandomize.h"
#include "effects/FxRelief.h"
#include "effects/FxRotationBlur.h"
#include "effects/FxSharpen.h"
#include "effects/FxTwirl.h"
#include "effects/FxUnsharpMask.h"
#include "effects/FxZoomBlur.h"
#include "effects/MedianEffect.h"
#include "effectpanels/EffectPanelRows.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// The rank filters' two parameters, reached through MedianEffect's operations: the rows' first
// and second places (the median's rows, which the four filters share); their ranges are the
// effect table's panel ranges.
class RankPanelParams : public PanelParams {
public:
    explicit RankPanelParams(MedianEffect& effect) : m_fx(effect) {}
    bool Has(int param) const override { return param == 0 || param == 1; }
    // A place other than 0 or 1 reads as 0, so a caller that must tell this from a real zero asks
    // Has() first.
    std::int64_t Get(int param) const override
    {
        return param == 0 ? m_fx.GetFirstParam() : param == 1 ? m_fx.GetSecondParam() : 0;
    }
    void Set(int param, std::int64_t value) override
    {
        // The panel works with 64-bit values and the effect with 32-bit ones. A place other than 0
        // or 1 is ignored.
        const auto v = static_cast<std::int32_t>(value);
        if (param == 0)
            m_fx.SetFirstParam(v);
        else if (param == 1)
            m_fx.SetSecondParam(v);
    }
    bool Range(int param, int& min, int& max) const override
    {
        // Without a table entry the range falls back to 0 up to kMaxRadius, and the result then
        // tells whether the place exists: place 1 gives true, place 2 gives false although min and
        // max are still filled.
        const ParamSpec<RankParams>* spec = Spec(param);
        if (!spec) {
            min = 0;
            max = MedianEffect::kMaxRadius;
            return Has(param);
        }
        min = static_cast<int>(spec->panelMin);
        max = static_cast<int>(spec->panelMax);
        return true;
    }
    const char* Key(int param) const override
    {
        // Null means there is no table entry for this place, so callers have to expect it.
        const ParamSpec<RankParams>* spec = Spec(param);
        return spec ? spec->key : nullptr;
    }

private:
    // Finds the table entry that describes a place, or null if the place is unknown, the effect is
    // not a RankParamEffect or its table is too short. With one entry in the table, place 0 is
    // found, while place 1 fails because the size 1 is not above it.
    const ParamSpec<RankParams>* Spec(int param) const
    {
        auto* table = dynamic_cast<RankParamEffect*>(&m_fx);
        if (!Has(param) || !table || table->Table().params.size() <= static_cast<std::size_t>(param))
            return nullptr;
        return &table->Table().params[static_cast<std::size_t>(param)];
    }
    // Held by reference and not owned, so the effect must outlive the panel that uses these
    // parameters.
    MedianEffect& m_fx;
};

// ---- Makers ---------------------------------------------------------------------------------------

// The panel of an effect made from its rows.
template <class Fx, const PanelSpec& (*Rows)()>
EffectPanel* MakeFilterTablePanel(InternEffect& effect)
{
    // The rows function is a template argument, so each instantiation keeps the plain signature of
    // EffectPanelMaker and fits in the table below. The cast guards against an id paired with an
    // effect of another class.
    auto* fx = dynamic_cast<Fx*>(&effect);
    return fx ? new TablePanel(*fx, MakePanelParams(*fx), Rows()) : nullptr;
}

EffectPanel* MakeRankPanel(InternEffect& effect)
{
    // Casting to the common base lets one maker serve median, maximum and minimum; the rows are
    // the constructor's default.
    auto* fx = dynamic_cast<MedianEffect*>(&effect);
    return fx ? new TFxMinMaxMedDlg(*fx) : nullptr;
}

EffectPanel* MakeRemoveSpotsPanel(InternEffect& effect)
{
    // Differs from MakeRankPanel just in the rows it hands over; the parameters are reached the
    // same way.
    auto* fx = dynamic_cast<MedianEffect*>(&effect);
    if (!fx)
        return nullptr;
    return new TFxMinMaxMedDlg(*fx, FxRemoveSpotsPanelRows());
}

EffectPanel* MakeBumpMapPanel(InternEffect& effect)
{
    // The parameters are made here, where the concrete type is known, because the panel's
    // constructor sees just an InternEffect.
    auto* fx = dynamic_cast<FxBumpMap*>(&effect);
    return fx ? new TFxBumpMapDlg(*fx, MakePanelParams(*fx)) : nullptr;
}

struct FilterPanelMaker {
    EffectId id;
    EffectPanelMaker maker;
};

// A new filter panel needs an entry here and nothing else in the registration code. The order of
// the entries is also the order in which FilterPanelEffects() returns the ids.
const FilterPanelMaker kFilterPanelMakers[] = {
    {EffectIdBlur, &MakeFilterTablePanel<FxBlur, FxBlurPanelRows>},
    {EffectIdGaussBlur, &MakeFilterTablePanel<FxGaussBlur, FxGaussBlurPanelRows>},
    {EffectIdGaussBlurSel, &MakeFilterTablePanel<FxGaussBlurSel, FxGaussBlurSelPanelRows>},
    {EffectIdMotionBlur, &MakeFilterTablePanel<FxMotionBlur, FxMotionBlurPanelRows>},
    {EffectIdZoomBlur, &MakeFilterTablePanel<FxZoomBlur, FxZoomBlurPanelRows>},
    {EffectIdRotationBlur, &MakeFilterTablePanel<FxRotationBlur, FxRotationBlurPanelRows>},
    {EffectIdSharpen, &MakeFilterTablePanel<FxSharpen, FxSharpenPanelRows>},
    {EffectIdUnsharpMask, &MakeFilterTablePanel<FxUnsharpMask, FxUnsharpMaskPanelRows>},
    {EffectIdBiDirSharpen, &MakeFilterTablePanel<FxBiDirSharpen, FxBiDirSharpenPanelRows>},
    {EffectIdAddNoise, &MakeFilterTablePanel<FxAddNoise, FxAddNoisePanelRows>},
    {EffectIdRandomize, &MakeFilterTablePanel<FxRandomize, FxRandomizePanelRows>},
    {EffectIdMedian, &MakeRankPanel},
    {EffectIdMaximum, &MakeRankPanel},
    {EffectIdMinimum, &MakeRankPanel},
    {EffectIdRemoveSpots, &MakeRemoveSpotsPanel},
    {EffectIdNoiseSurp, &MakeFilterTablePanel<FxNoiseSurp, FxNoiseSurpPanelRows>},
    {EffectIdNoiseSurpSel, &MakeFilterTablePanel<FxNoiseSurpSel, FxNoiseSurpSelPanelRows>},
    {EffectIdDentBump, &MakeFilterTablePanel<FxDentBump, FxDentBumpPanelRows>},
    {EffectIdTwirl, &MakeFilterTablePanel<FxTwirl, FxTwirlPanelRows>},
    {EffectIdConcentricWaves, &MakeFilterTablePanel<FxConcentricWaves, FxConcentricWavesPanelRows>},
    {EffectIdPlanarWaves, &MakeFilterTablePanel<FxPlanarWaves, FxPlanarWavesPanelRows>},
    {EffectIdBarrelPin, &MakeFilterTablePanel<FxBarrelPin, FxBarrelPinPanelRows>},
    {EffectIdPerspective, &MakeFilterTablePanel<FxPerspective, FxPerspectivePanelRows>},
    {EffectIdChromAbber, &MakeFilterTablePanel<FxChromAbber, FxChromAbberPanelRows>},
    {EffectIdFlipPage, &MakeFilterTablePanel<FxFlipPage, FxFlipPagePanelRows>},
    {EffectIdEdges, &MakeFilterTablePanel<FxEdges, FxEdgesPanelRows>},
    {EffectIdRelief, &MakeFilterTablePanel<FxRelief, FxReliefPanelRows>},
    {EffectIdEmboss, &MakeFilterTablePanel<FxEmboss, FxEmbossPanelRows>},
    {EffectIdBumpMap, &MakeBumpMapPanel},
};

} // namespace

// ---- Rank filters -------------------------------------------------------------------------------

TFxMinMaxMedDlg::TFxMinMaxMedDlg(MedianEffect& effect, const PanelSpec& rows)
    : TablePanel(effect, std::make_unique<RankPanelParams>(effect), rows)
{
}

// ---- Bump map -----------------------------------------------------------------------------------

namespace {

int MetallicBumpMapPanel()
{
    // The place is looked up by member, so reordering the parameter table does not break the
    // panel. The static keeps the result of the first call.
    static const int place = FxBumpMap::Params().IndexOf(&BumpMapParams::metallic);
    return place;
}

} // namespace

TFxBumpMapDlg::TFxBumpMapDlg(InternEffect& effect, std::unique_ptr<PanelParams> params)
    : TablePanel(effect, std::move(params), FxBumpMapPanelRows())
{
}

void TFxBumpMapDlg::EnableColor()
{
    // Reads the stored parameter instead of the check box, so the result is right after a load as
    // well as after a store.
    const bool metallic = Params().Get(MetallicBumpMapPanel()) != 0;
    // Control() may find nothing under a name; that control is then skipped.
    if (TControl* button = Control("ColorButton"))
        button->SetEnabled(metallic);
    if (TControl* label = Control("Lichtfarbe"))
        label->SetEnabled(metallic);
}

void TFxBumpMapDlg::AfterLoad()
{
    // A load can bring in another Metallic value, so the enabled state has to be set here too and
    // not just when the user changes it.
    EnableColor();
}

void TFxBumpMapDlg::AfterStore(const PanelRow& row)
{
    // Rows are told apart by the parameter they edit, so storing some other parameter leaves the
    // colour controls alone.
    if (row.Param() == MetallicBumpMapPanel())
        EnableColor();
}

// ---- Registration -------------------------------------------------------------------------------

void RegisterFilterPanels()
{
    for (const FilterPanelMaker& entry : kFilterPanelMakers)
        SetEffectPanelMaker(entry.id, entry.maker);
}

void UnregisterFilterPanels()
{
    // Sets null for the same ids that registration filled, whichever maker is set for them at that
    // moment.
    for (const FilterPanelMaker& entry : kFilterPanelMakers)
        SetEffectPanelMaker(entry.id, nullptr);
}

const std::vector<EffectId>& FilterPanelEffects()
{
    // Built once, on the first call, by a lambda that runs at once. The returned reference stays
    // valid for later calls.
    static const std::vector<EffectId> ids = [] {
        std::vector<EffectId> all;
        for (const FilterPanelMaker& entry : kFilterPanelMakers)
            all.push_back(entry.id);
        return all;
    }();
    return ids;
}
