/*
 * Builds four settings panels and keeps their track bars, edits and effect in step. A constructor
 * creates the controls and then attaches handlers; LoadControls fills the controls from the
 * effect. When a control changes, its handler copies the effect's whole parameter set, replaces
 * one field, stores the set, moves the paired control and sends a notice. Two conditions stop a
 * handler before it stores: IsLoading(), and m_mirroring, which is set while a paired control is
 * moved. The gamma panel can also spread a change over its other channels. The table at the end
 * ties effect ids to the functions that make the panels.
 */
#include "effects/gui/ColorAdjustPanels.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectPanelMakers.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxGamma.h"
#include "effects/FxHSB.h"
#include "effects/FxRGB.h"
#include "effects/gui/PanelControls.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// The bar position of a gamma: trunc(gamma x 100).
int ColorPanelGammaBar(float gamma)
{
    // The product is taken in double so that it is cut, not rounded up: 2.3f is slightly below 2.3
    // and gives 229, while a single-precision product would round to 230.
    return static_cast<int>(std::trunc(static_cast<double>(gamma) * 100.0));
}

void SetColorPanelClient(InternEffectPanel& panel, int width, int height)
{
    panel.SetClientWidth(width);
    panel.SetClientHeight(height);
}

} // namespace

// ---- Brightness / contrast ----------------------------------------------------------------------

TFxBrightContrastDlg::TFxBrightContrastDlg(FxBrightContrast& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorPanelClient(*this, 208, 138);
    SetCaption(effect.GetName().c_str());
    Label1 = MakePanelLabel(*this, 49556, 4, 4);
    BrightBar = MakePanelTrackBar(*this, 0, 20, 169, -255, 255, 32);
    BrightBar->SetLineSize(2);
    BrightEdit = MakePanelIntEdit(*this, 164, 20, -255, 255);
    Label2 = MakePanelLabel(*this, 49648, 4, 48);
    ContrastBar = MakePanelTrackBar(*this, 0, 64, 169, -128, 127, 16);
    ContrastEdit = MakePanelIntEdit(*this, 164, 64, -128, 127);
    Label3 = MakePanelLabel(*this, 49524, 4, 92);
    // The bar counts hundredths: 25..250 here covers the same range as the edit's 0.25..2.5, so
    // the two ranges have to be changed together.
    GammaBar = MakePanelTrackBar(*this, 0, 108, 169, 25, 250, 10);
    GammaBar->SetPosition(100);
    GammaEdit = MakePanelFloatEdit(*this, 164, 108, 0.25f, 2.5f);
    GammaEdit->SetPosition(1.0f);
    // The handlers are attached after the starting positions are set, so those positions cannot
    // reach the effect.
    BrightBar->OnChange = [this](TObject*) { BrightBarChange(); };
    BrightEdit->OnChange = [this](TObject*) { BrightEditChange(); };
    ContrastBar->OnChange = [this](TObject*) { ContrastBarChange(); };
    ContrastEdit->OnChange = [this](TObject*) { ContrastEditChange(); };
    GammaBar->OnChange = [this](TObject*) { GammaBarChange(); };
    GammaEdit->OnChange = [this](TObject*) { GammaEditChange(); };
}

// Both controls of each pair are set directly, without a PanelMirrorScope. The handlers rely on
// IsLoading() to tell this filling from a user's change.
void TFxBrightContrastDlg::LoadControls()
{
    const BrightContrastParams p = m_fx.Values();
    BrightBar->SetPosition(p.brightness);
    BrightEdit->SetPosition(p.brightness);
    ContrastBar->SetPosition(p.contrast);
    ContrastEdit->SetPosition(p.contrast);
    GammaBar->SetPosition(ColorPanelGammaBar(p.gamma));
    GammaEdit->SetPosition(p.gamma);
}

void TFxBrightContrastDlg::BrightBarChange()
{
    if (IsLoading() || m_mirroring)
        return;
    // Starting from the effect's current values keeps contrast and gamma as they are; only the
    // brightness is replaced.
    BrightContrastParams p = m_fx.Values();
    p.brightness = BrightBar->Position();
    m_fx.SetValues(p);
    {
        // The scope ends before NotifyChanged, so handlers are no longer held back by m_mirroring
        // when the notice goes out.
        PanelMirrorScope mirror(m_mirroring);
        BrightEdit->SetPosition(p.brightness);
    }
    NotifyChanged();
}

// The mirror image of BrightBarChange: the edit is the source and the bar follows. The flag keeps
// the bar's handler from storing the value a second time.
void TFxBrightContrastDlg::BrightEditChange()
{
    if (IsLoading() || m_mirroring)
        return;
    BrightContrastParams p = m_fx.Values();
    p.brightness = BrightEdit->Position();
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        BrightBar->SetPosition(p.brightness);
    }
    NotifyChanged();
}

// Same steps as for brightness, with the contrast field; bar and edit share the range -128..127,
// so a position passes between them unchanged.
void TFxBrightContrastDlg::ContrastBarChange()
{
    if (IsLoading() || m_mirroring)
        return;
    BrightContrastParams p = m_fx.Values();
    p.contrast = ContrastBar->Position();
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        ContrastEdit->SetPosition(p.contrast);
    }
    NotifyChanged();
}

void TFxBrightContrastDlg::ContrastEditChange()
{
    if (IsLoading() || m_mirroring)
        return;
    BrightContrastParams p = m_fx.Values();
    p.contrast = ContrastEdit->Position();
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        ContrastBar->SetPosition(p.contrast);
    }
    NotifyChanged();
}

void TFxBrightContrastDlg::GammaBarChange()
{
    if (IsLoading() || m_mirroring)
        return;
    BrightContrastParams p = m_fx.Values();
    // Turns the bar's hundredths back into a gamma: position 130 becomes 1.3.
    p.gamma = static_cast<float>(GammaBar->Position() * 0.01);
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        GammaEdit->SetPosition(p.gamma);
    }
    NotifyChanged();
}

void TFxBrightContrastDlg::GammaEditChange()
{
    if (IsLoading() || m_mirroring)
        return;
    BrightContrastParams p = m_fx.Values();
    // The small addition keeps trunc(Gamma x 100) on the typed hundredth.
    p.gamma = GammaEdit->Position() + 0.0001f;
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        // A typed 2.3 is stored as about 2.3001, so the bar goes to 230; without the addition it
        // would go to 229. LoadControls later finds the same bar position from the stored value.
        GammaBar->SetPosition(ColorPanelGammaBar(p.gamma));
    }
    NotifyChanged();
}

// ---- Red / green / blue -----------------------------------------------------------------------

TFxRGBDlg::TFxRGBDlg(FxRGB& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorPanelClient(*this, 211, 127);
    SetCaption(effect.GetName().c_str());
    // The order has to match the channel numbers used by LoadControls and Store: 0 red, 1 green, 2
    // blue.
    const int texts[3] = {49960, 49549, 49338};
    for (int c = 0; c < 3; ++c) {
        const int y = 16 + 40 * c;
        PanelIntChannel& ch = channels[c];
        ch.label = MakePanelLabel(*this, texts[c], 4, y - 15);
        ch.bar = MakePanelTrackBar(*this, 0, y, 169, -255, 255, 32);
        ch.bar->SetPageSize(16);
        ch.edit = MakePanelIntEdit(*this, 169, y, -255, 255);
        // The channel number is captured by value, since the loop variable is gone by the time the
        // control changes.
        ch.bar->OnChange = [this, c](TObject*) { BarChange(c); };
        ch.edit->OnChange = [this, c](TObject*) { EditChange(c); };
    }
}

void TFxRGBDlg::LoadControls()
{
    const RGBParams p = m_fx.Values();
    const int values[3] = {p.red, p.green, p.blue};
    for (int c = 0; c < 3; ++c) {
        channels[c].bar->SetPosition(values[c]);
        channels[c].edit->SetPosition(values[c]);
    }
}

// Replaces one channel and leaves the other two as the effect holds them. An index other than 0 or
// 1 lands on blue, so callers must keep to 0..2.
void TFxRGBDlg::Store(int channel, int value)
{
    RGBParams p = m_fx.Values();
    (channel == 0 ? p.red : channel == 1 ? p.green : p.blue) = value;
    m_fx.SetValues(p);
}

// The value is read once and used for both the effect and the edit, so the two agree even though
// the edit is moved after the store.
void TFxRGBDlg::BarChange(int channel)
{
    if (IsLoading() || m_mirroring)
        return;
    const int value = channels[channel].bar->Position();
    Store(channel, value);
    {
        PanelMirrorScope mirror(m_mirroring);
        channels[channel].edit->SetPosition(value);
    }
    NotifyChanged();
}

void TFxRGBDlg::EditChange(int channel)
{
    if (IsLoading() || m_mirroring)
        return;
    const int value = channels[channel].edit->Position();
    Store(channel, value);
    {
        PanelMirrorScope mirror(m_mirroring);
        channels[channel].bar->SetPosition(value);
    }
    NotifyChanged();
}

// ---- Hue / saturation / brightness ------------------------------------------------------------

TFxHSBDlg::TFxHSBDlg(FxHSB& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorPanelClient(*this, 210, 133);
    SetCaption(effect.GetName().c_str());
    const int texts[3] = {49481, 49973, 49556};
    const int barTops[3] = {22, 66, 106};
    const int editTops[3] = {20, 64, 104};
    for (int c = 0; c < 3; ++c) {
        PanelIntChannel& ch = channels[c];
        // Channel 0, the hue, runs over 0..360; saturation and brightness run over -100..100. Bar
        // and edit get the same limits.
        const int min = c == 0 ? 0 : -100;
        const int max = c == 0 ? 360 : 100;
        ch.label = MakePanelLabel(*this, texts[c], 4, barTops[c] - 16);
        ch.bar = MakePanelTrackBar(*this, 2, barTops[c], 167, min, max, c == 0 ? 30 : 10);
        ch.edit = MakePanelIntEdit(*this, 168, editTops[c], min, max);
        ch.bar->OnChange = [this, c](TObject*) { BarChange(c); };
        ch.edit->OnChange = [this, c](TObject*) { EditChange(c); };
    }
}

void TFxHSBDlg::LoadControls()
{
    const HSBParams p = m_fx.Values();
    const int values[3] = {p.hue, p.saturation, p.brightness};
    for (int c = 0; c < 3; ++c) {
        channels[c].bar->SetPosition(values[c]);
        channels[c].edit->SetPosition(values[c]);
    }
}

// The channel order is that of LoadControls: 0 hue, 1 saturation, any other index brightness.
void TFxHSBDlg::Store(int channel, int value)
{
    HSBParams p = m_fx.Values();
    (channel == 0 ? p.hue : channel == 1 ? p.saturation : p.brightness) = value;
    m_fx.SetValues(p);
}

void TFxHSBDlg::BarChange(int channel)
{
    if (IsLoading() || m_mirroring)
        return;
    const int value = channels[channel].bar->Position();
    Store(channel, value);
    {
        PanelMirrorScope mirror(m_mirroring);
        channels[channel].edit->SetPosition(value);
    }
    NotifyChanged();
}

void TFxHSBDlg::EditChange(int channel)
{
    // Only the user's own typing counts here.
    if (IsLoading() || m_mirroring || !channels[channel].edit->Modified())
        return;
    // Past the test above, the flow is that of the bar: store, move the partner under the mirror
    // flag, notify.
    const int value = channels[channel].edit->Position();
    Store(channel, value);
    {
        PanelMirrorScope mirror(m_mirroring);
        channels[channel].bar->SetPosition(value);
    }
    NotifyChanged();
}

// ---- Gamma per channel ------------------------------------------------------------------------

TFxGammaDlg::TFxGammaDlg(FxGamma& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorPanelClient(*this, 208, 167);
    SetCaption(effect.GetName().c_str());
    const int texts[3] = {49960, 49549, 49338};
    for (int c = 0; c < 3; ++c) {
        const int y = 20 + 48 * c;
        labels[c] = MakePanelLabel(*this, texts[c], 4, y - 16);
        // The bar's 25..700 are hundredths of the edit's 0.25..7.0.
        bars[c] = MakePanelTrackBar(*this, 0, y, 169, 25, 700, 25);
        bars[c]->SetPageSize(10);
        bars[c]->SetPosition(100);
        edits[c] = MakePanelFloatEdit(*this, 168, y, 0.25f, 7.0f);
        edits[c]->SetPosition(1.0f);
        bars[c]->OnChange = [this, c](TObject*) { BarChange(c); };
        edits[c]->OnChange = [this, c](TObject*) { EditChange(c); };
    }
    Channels = new TCheckBox(this);
    Channels->SetParent(this);
    Channels->SetBounds(8, 144, 185, 17);
    Channels->SetCaption(LoadGStr(49623).c_str());
    // A starting state, set before OnClick is attached; LoadControls replaces it with the effect's
    // bind value.
    Channels->SetChecked(true);
    Channels->OnClick = [this](TObject*) { ChannelsClick(); };
}

void TFxGammaDlg::LoadControls()
{
    const GammaParams p = m_fx.Values();
    const float values[3] = {p.red, p.green, p.blue};
    for (int c = 0; c < 3; ++c) {
        bars[c]->SetPosition(ColorPanelGammaBar(values[c]));
        edits[c]->SetPosition(values[c]);
    }
    Channels->SetChecked(p.bind);
}

// Reads the gamma from the effect, not from a control: when a handler runs, its control already
// holds the new position, and the old value is found only here.
float TFxGammaDlg::Get(int channel) const
{
    const GammaParams p = m_fx.Values();
    return channel == 0 ? p.red : channel == 1 ? p.green : p.blue;
}

void TFxGammaDlg::Store(int channel, float value)
{
    GammaParams p = m_fx.Values();
    (channel == 0 ? p.red : channel == 1 ? p.green : p.blue) = value;
    m_fx.SetValues(p);
}

void TFxGammaDlg::BarChange(int channel)
{
    if (IsLoading() || m_mirroring)
        return;
    // Has to be read before Store overwrites it, since Finish spreads the difference between the
    // old and the new value.
    const float before = Get(channel);
    const float now = static_cast<float>(bars[channel]->Position() * 0.01);
    Store(channel, now);
    // During a spread this channel is a follower: its value is stored, but Finish must not run
    // again, or it would start a spread of its own.
    if (m_spreading)
        return;
    Finish(channel, before, now, true);
}

// As BarChange, but the gamma is taken from the edit directly, without passing through hundredths.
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
        // This scope has to close before the spread below: the spread needs the other channels'
        // handlers to store, and they return at once while m_mirroring is set.
        PanelMirrorScope mirror(m_mirroring);
        if (fromBar)
            edits[channel]->SetPosition(now);
        else
            bars[channel]->SetPosition(ColorPanelGammaBar(now));
    }
    // The effect's stored flag decides, not the check box; ChannelsClick keeps it up to date.
    if (m_fx.Values().bind) {
        // The other channels move by the same amount through their own controls' handlers.
        const float d = now - before;
        // With red going from 1.0 to 1.5, d is 0.5: a green of 2.0 moves to 2.5 and a blue of 0.5
        // to 1.0. The difference is added, so the ratios between the channels are not kept.
        PanelMirrorScope spread(m_spreading);
        for (int c = 0; c < 3; ++c) {
            if (c == channel)
                continue;
            edits[c]->SetPosition(edits[c]->Position() + d);
            // The bar is placed from the edit's position read back, not from the sum, so it
            // follows what the edit holds after the change.
            bars[c]->SetPosition(ColorPanelGammaBar(edits[c]->Position()));
        }
    }
    // One notice covers the whole change, as the followers' handlers return before sending their
    // own.
    NotifyChanged();
}

// Stores only the flag, without moving a gamma or sending a notice; the new setting takes effect
// at the next change of a channel.
void TFxGammaDlg::ChannelsClick()
{
    if (IsLoading())
        return;
    GammaParams p = m_fx.Values();
    p.bind = Channels->Checked();
    m_fx.SetValues(p);
}

// ---- Registration -----------------------------------------------------------------------------

namespace {

// The cast checks that the effect is of the type this panel edits; for another type the result is
// null and no panel is made. The other three makers work the same way.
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

// Each id must belong to the effect type its maker casts to, or the maker returns null.
// Registration and removal both walk this table, so a new row is covered by both.
constexpr ColorPanelMaker kColorPanelMakers[] = {
    {6, &MakeBrightContrastPanel},
    {7, &MakeRGBPanel},
    {8, &MakeHSBPanel},
    {9, &MakeGammaPanel},
};

} // namespace

void RegisterEffectPanels()
{
    for (const ColorPanelMaker& entry : kColorPanelMakers)
        SetEffectPanelMaker(entry.id, entry.maker);
}

// Sets a null maker for the same ids that RegisterEffectPanels filled, leaving other ids alone.
void UnregisterEffectPanels()
{
    for (const ColorPanelMaker& entry : kColorPanelMakers)
        SetEffectPanelMaker(entry.id, nullptr);
}
