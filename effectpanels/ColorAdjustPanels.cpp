/*
 * Connects the sliders and edit fields of the brightness/contrast, RGB, HSB and gamma panels to
 * the parameters of their effects. The table-driven base does the common work; the gamma fields
 * need handlers of their own because a bar holds hundredths and an edit a fraction. In the
 * per-channel gamma panel a change is stored, mirrored to the partner control, spread to the other
 * channels if they are bound, and then reported. Flags keep controls set by the code from starting
 * that path again. The maker functions at the end tie each panel to its effect id.
 */
#include "effectpanels/ColorAdjustPanels.h"

#include <cmath>
#include <string>

#include "effectpanels/EffectPanelRows.h"
#include "effects/EffectPanelMakers.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxGamma.h"
#include "effects/FxHSB.h"
#include "effects/FxRGB.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// The bar position of a gamma: trunc(gamma x 100).
int ColorPanelGammaBar(float gamma)
{
    // 1.5 gives 150 and 1.234 gives 123; digits past the hundredths are cut off, not rounded.
    return static_cast<int>(std::trunc(static_cast<double>(gamma) * 100.0));
}

} // namespace

// ---- Brightness / contrast ----------------------------------------------------------------------

TFxBrightContrastDlg::TFxBrightContrastDlg(FxBrightContrast& effect)
    : TablePanel(effect, MakePanelParams(effect), FxBrightContrastPanelRows())
{
    Label1 = Find<TLabel>("Label1");
    BrightBar = Find<TTrackBar>("BrightBar");
    BrightEdit = Find<TIntEdit>("BrightEdit");
    Label2 = Find<TLabel>("Label2");
    ContrastBar = Find<TTrackBar>("ContrastBar");
    ContrastEdit = Find<TIntEdit>("ContrastEdit");
    Label3 = Find<TLabel>("Label3");
    GammaBar = Find<TTrackBar>("GammaBar");
    GammaEdit = Find<TFloatEdit>("GammaEdit");
    // This field gets its own handler because it adds a small offset before storing and then moves
    // GammaBar itself.
    GammaEdit->OnChange = [this](TObject*) { GammaEditChange(); };
}

void TFxBrightContrastDlg::BrightBarChange()
{
    RowChanged(RowIndex("BrightBar"));
}

void TFxBrightContrastDlg::GammaEditChange()
{
    // While the panel is loading or mirroring, the change comes from the code and must not be
    // stored as if the user had made it.
    if (IsLoading() || Mirroring())
        return;
    const PanelRow& row = Spec().rows[RowIndex("GammaEdit")];
    // The parameter lies slightly above the field: 1.5 is stored as about 1.5001. GammaBar is then
    // shown from the parameter, not from the field.
    Params().SetFloat(row.Param(), GammaEdit->Position() + 0.0001f);
    ShowRow(RowIndex("GammaBar"), Params().Get(row.Param()));
    NotifyChanged();
}

// ---- Three whole-number channels -------------------------------------------------------------

IntChannelsPanel::IntChannelsPanel(InternEffect& effect, std::unique_ptr<PanelParams> params, const PanelSpec& spec,
                                   const char* const (&names)[3])
    : TablePanel(effect, std::move(params), spec)
{
    for (int c = 0; c < 3; ++c) {
        // The control names are put together from the channel name: "Red" leads to RedLabel,
        // RedBar and RedEdit. The panel's rows must use the same pattern.
        const std::string name = names[c];
        channels[c].label = Find<TLabel>((name + "Label").c_str());
        channels[c].bar = Find<TTrackBar>((name + "Bar").c_str());
        channels[c].edit = Find<TIntEdit>((name + "Edit").c_str());
    }
}

namespace {

// The order fixes the channel index, 0 to 2. The gamma panel uses these names for its own rows as
// well.
constexpr const char* kRgbChannelRows[3] = {"Red", "Green", "Blue"};
constexpr const char* kHsbChannelRows[3] = {"Hue", "Saturation", "Brightness"};

} // namespace

TFxRGBDlg::TFxRGBDlg(FxRGB& effect) : IntChannelsPanel(effect, MakePanelParams(effect), FxRGBPanelRows(), kRgbChannelRows)
{
}

TFxHSBDlg::TFxHSBDlg(FxHSB& effect) : IntChannelsPanel(effect, MakePanelParams(effect), FxHSBPanelRows(), kHsbChannelRows)
{
}

// ---- Gamma per channel ------------------------------------------------------------------------

TFxGammaDlg::TFxGammaDlg(FxGamma& effect) : TablePanel(effect, MakePanelParams(effect), FxGammaPanelRows())
{
    for (int c = 0; c < 3; ++c) {
        const std::string name = kRgbChannelRows[c];
        labels[c] = Find<TLabel>((name + "Label").c_str());
        bars[c] = Find<TTrackBar>((name + "Bar").c_str());
        edits[c] = Find<TFloatEdit>((name + "Edit").c_str());
        // The parameter is taken from the bar's row, and both bar and edit store into it through
        // Store.
        m_channelParams[c] = Spec().rows[RowIndex((name + "Bar").c_str())].Param();
        // The channels move each other: their handlers are this panel's own.
        bars[c]->OnChange = [this, c](TObject*) { BarChange(c); };
        edits[c]->OnChange = [this, c](TObject*) { EditChange(c); };
    }
    Channels = Find<TCheckBox>("Channels");
    m_bindParam = Spec().rows[RowIndex("Channels")].Param();
    Channels->OnClick = [this](TObject*) { ChannelsClick(); };
}

float TFxGammaDlg::Get(int channel) const
{
    return static_cast<float>(Params().GetFloat(m_channelParams[channel]));
}

void TFxGammaDlg::Store(int channel, float value)
{
    Params().SetFloat(m_channelParams[channel], value);
}

// Takes a bar position in hundredths, so 150 becomes 1.5. The old value has to be read before
// Store, as Finish needs the difference. During a spread only the storing is done here; the Finish
// that started the spread sets the partner control and notifies.
void TFxGammaDlg::BarChange(int channel)
{
    if (IsLoading() || m_mirroring)
        return;
    const float before = Get(channel);
    const float now = static_cast<float>(bars[channel]->Position() * 0.01);
    Store(channel, now);
    if (m_spreading)
        return;
    Finish(channel, before, now, true);
}

// Works as BarChange does, but the field already holds the gamma itself, so nothing is scaled.
void TFxGammaDlg::EditChange(int channel)
{
    if (IsLoading() || m_mirroring)
        return;
    const float before = Get(channel);
    const float now = edits[channel]->Position();
    Store(channel, now);
    if (m_spreading)
        return;
    Finish(channel, before, now, false);
}

void TFxGammaDlg::Finish(int channel, float before, float now, bool fromBar)
{
    {
        // With the flag up, the partner's handler returns at once. Otherwise an edit of 1.234
        // would set the bar to 123, and the bar's handler would store 1.23 over it. The scope must
        // close before the spread below, or the other channels' handlers would return without
        // storing.
        PanelMirrorScope mirror(m_mirroring);
        if (fromBar)
            edits[channel]->SetPosition(now);
        else
            bars[channel]->SetPosition(ColorPanelGammaBar(now));
    }
    // Bound channels keep their distance: red going from 1.0 to 1.25 takes green from 0.5 to 0.75,
    // with its bar at 75.
    if (Params().Get(m_bindParam) != 0) {
        // The other channels move by the same amount through their own controls' handlers.
        const float d = now - before;
        // Keeps the handlers of the other channels from calling Finish, which would spread their
        // change back in turn.
        PanelMirrorScope spread(m_spreading);
        for (int c = 0; c < 3; ++c) {
            if (c == channel)
                continue;
            edits[c]->SetPosition(edits[c]->Position() + d);
            // The edit is moved first because the bar position is worked out from what the edit
            // then holds.
            bars[c]->SetPosition(ColorPanelGammaBar(edits[c]->Position()));
        }
    }
    // Comes last, so one notification covers the changed channel and those that moved with it.
    NotifyChanged();
}

void TFxGammaDlg::ChannelsClick()
{
    if (IsLoading())
        return;
    // Ticking the box moves no channel by itself; Finish reads the flag at the next change.
    Params().Set(m_bindParam, Channels->Checked() ? 1 : 0);
}

// ---- Registration -----------------------------------------------------------------------------

namespace {

// The cast yields null for an effect of another class, and the maker then returns null instead of
// a panel. The other makers follow the same pattern.
EffectPanel* MakeBrightContrastPanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<FxBrightContrast*>(&effect);
    return fx ? new TFxBrightContrastDlg(*fx) : nullptr;
}

EffectPanel* MakeRGBPanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<FxRGB*>(&effect);
    return fx ? new TFxRGBDlg(*fx) : nullptr;
}

EffectPanel* MakeHSBPanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<FxHSB*>(&effect);
    return fx ? new TFxHSBDlg(*fx) : nullptr;
}

EffectPanel* MakeGammaPanel(InternEffect& effect)
{
    auto* fx = dynamic_cast<FxGamma*>(&effect);
    return fx ? new TFxGammaDlg(*fx) : nullptr;
}

struct ColorPanelMaker {
    EffectId id;
    EffectPanelMaker maker;
};

// Registering and unregistering both walk this table, so a new panel needs just one entry here.
constexpr ColorPanelMaker kColorPanelMakers[] = {
    {EffectIdBrightContrast, &MakeBrightContrastPanel},
    {EffectIdRGB, &MakeRGBPanel},
    {EffectIdHSB, &MakeHSBPanel},
    {EffectIdGamma, &MakeGammaPanel},
};

} // namespace

void RegisterEffectPanels()
{
    for (const ColorPanelMaker& entry : kColorPanelMakers)
        SetEffectPanelMaker(entry.id, entry.maker);
}

// Sets a null maker for the same ids that RegisterEffectPanels filled.
void UnregisterEffectPanels()
{
    for (const ColorPanelMaker& entry : kColorPanelMakers)
        SetEffectPanelMaker(entry.id, nullptr);
}
