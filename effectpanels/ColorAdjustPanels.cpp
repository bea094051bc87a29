#include "effectpanels/ColorAdjustPanels.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectPanelMakers.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxGamma.h"
#include "effects/FxHSB.h"
#include "effects/FxRGB.h"
#include "effectpanels/PanelControls.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// The bar position of a gamma: trunc(gamma x 100).
int ColorPanelGammaBar(float gamma)
{
    return static_cast<int>(std::trunc(static_cast<double>(gamma) * 100.0));
}

void SetColorPanelClient(InternEffectPanel& panel, int width, int height)
{
    panel.SetClientWidth(width);
    panel.SetClientHeight(height);
}

// Stores one field of an effect's parameters through its setter.
template <class Fx, class Params, class Value>
void SetColorPanelField(Fx& fx, Value Params::*field, Value value)
{
    Params p = fx.Values();
    p.*field = value;
    fx.SetValues(p);
}

} // namespace

// ---- Brightness / contrast ----------------------------------------------------------------------

TFxBrightContrastDlg::TFxBrightContrastDlg(FxBrightContrast& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorPanelClient(*this, 208, 138);
    SetCaption(effect.GetName().c_str());
    m_bright = MakePanelIntRow(*this, 49556, {4, 0, 20, 169, 164, 20}, -255, 255, 32);
    m_bright.bar->SetLineSize(2);
    m_contrast = MakePanelIntRow(*this, 49648, {48, 0, 64, 169, 164, 64}, -128, 127, 16);
    const PanelFloatRow gamma = MakePanelFloatRow(*this, 49524, {92, 0, 108, 169, 164, 108}, 25, 250, 10, 0.25f, 2.5f);
    gamma.bar->SetPosition(100);
    gamma.edit->SetPosition(1.0f);
    Label1 = m_bright.label;
    BrightBar = m_bright.bar;
    BrightEdit = m_bright.edit;
    Label2 = m_contrast.label;
    ContrastBar = m_contrast.bar;
    ContrastEdit = m_contrast.edit;
    Label3 = gamma.label;
    GammaBar = gamma.bar;
    GammaEdit = gamma.edit;
    BrightBar->OnChange = [this](TObject*) { BrightBarChange(); };
    BrightEdit->OnChange = [this](TObject*) { BrightEditChange(); };
    ContrastBar->OnChange = [this](TObject*) { ContrastBarChange(); };
    ContrastEdit->OnChange = [this](TObject*) { ContrastEditChange(); };
    GammaBar->OnChange = [this](TObject*) { GammaBarChange(); };
    GammaEdit->OnChange = [this](TObject*) { GammaEditChange(); };
}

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
    RunPanelIntRowChange(*this, m_mirroring, m_bright, true,
                         [this](int value) { SetColorPanelField(m_fx, &BrightContrastParams::brightness, value); });
}

void TFxBrightContrastDlg::BrightEditChange()
{
    RunPanelIntRowChange(*this, m_mirroring, m_bright, false,
                         [this](int value) { SetColorPanelField(m_fx, &BrightContrastParams::brightness, value); });
}

void TFxBrightContrastDlg::ContrastBarChange()
{
    RunPanelIntRowChange(*this, m_mirroring, m_contrast, true,
                         [this](int value) { SetColorPanelField(m_fx, &BrightContrastParams::contrast, value); });
}

void TFxBrightContrastDlg::ContrastEditChange()
{
    RunPanelIntRowChange(*this, m_mirroring, m_contrast, false,
                         [this](int value) { SetColorPanelField(m_fx, &BrightContrastParams::contrast, value); });
}

void TFxBrightContrastDlg::GammaBarChange()
{
    float gamma = 0;
    RunPanelPairChange(
        *this, m_mirroring,
        [&] {
            gamma = static_cast<float>(GammaBar->Position() * 0.01);
            SetColorPanelField(m_fx, &BrightContrastParams::gamma, gamma);
        },
        [&] { GammaEdit->SetPosition(gamma); });
}

void TFxBrightContrastDlg::GammaEditChange()
{
    float gamma = 0;
    RunPanelPairChange(
        *this, m_mirroring,
        [&] {
            // The small addition keeps trunc(Gamma x 100) on the typed hundredth.
            gamma = GammaEdit->Position() + 0.0001f;
            SetColorPanelField(m_fx, &BrightContrastParams::gamma, gamma);
        },
        [&] { GammaBar->SetPosition(ColorPanelGammaBar(gamma)); });
}

// ---- Three whole-number channels -------------------------------------------------------------

void IntChannelsPanel::ConnectChannel(int channel)
{
    channels[channel].bar->OnChange = [this, channel](TObject*) { BarChange(channel); };
    channels[channel].edit->OnChange = [this, channel](TObject*) { EditChange(channel); };
}

void IntChannelsPanel::ShowChannels(const int (&values)[3])
{
    for (int c = 0; c < 3; ++c) {
        channels[c].bar->SetPosition(values[c]);
        channels[c].edit->SetPosition(values[c]);
    }
}

void IntChannelsPanel::BarChange(int channel)
{
    RunPanelIntRowChange(*this, m_mirroring, channels[channel], true, [this, channel](int v) { Store(channel, v); });
}

void IntChannelsPanel::EditChange(int channel)
{
    RunPanelIntRowChange(*this, m_mirroring, channels[channel], false, [this, channel](int v) { Store(channel, v); });
}

// ---- Red / green / blue -----------------------------------------------------------------------

TFxRGBDlg::TFxRGBDlg(FxRGB& effect) : IntChannelsPanel(effect), m_fx(effect)
{
    SetColorPanelClient(*this, 211, 127);
    SetCaption(effect.GetName().c_str());
    const int texts[3] = {49960, 49549, 49338};
    for (int c = 0; c < 3; ++c) {
        const int y = 16 + 40 * c;
        channels[c] = MakePanelIntRow(*this, texts[c], {y - 15, 0, y, 169, 169, y}, -255, 255, 32);
        channels[c].bar->SetPageSize(16);
        ConnectChannel(c);
    }
}

void TFxRGBDlg::LoadControls()
{
    const RGBParams p = m_fx.Values();
    ShowChannels({p.red, p.green, p.blue});
}

void TFxRGBDlg::Store(int channel, int value)
{
    constexpr int RGBParams::*kFields[3] = {&RGBParams::red, &RGBParams::green, &RGBParams::blue};
    SetColorPanelField(m_fx, kFields[channel], value);
}

// ---- Hue / saturation / brightness ------------------------------------------------------------

TFxHSBDlg::TFxHSBDlg(FxHSB& effect) : IntChannelsPanel(effect), m_fx(effect)
{
    SetColorPanelClient(*this, 210, 133);
    SetCaption(effect.GetName().c_str());
    const int texts[3] = {49481, 49973, 49556};
    const int barTops[3] = {22, 66, 106};
    for (int c = 0; c < 3; ++c) {
        const int min = c == 0 ? 0 : -100;
        const int max = c == 0 ? 360 : 100;
        const int top = barTops[c];
        const int frequency = c == 0 ? 30 : 10;
        channels[c] = MakePanelIntRow(*this, texts[c], {top - 16, 2, top, 167, 168, top - 2}, min, max, frequency);
        ConnectChannel(c);
    }
}

void TFxHSBDlg::LoadControls()
{
    const HSBParams p = m_fx.Values();
    ShowChannels({p.hue, p.saturation, p.brightness});
}

void TFxHSBDlg::Store(int channel, int value)
{
    constexpr int HSBParams::*kFields[3] = {&HSBParams::hue, &HSBParams::saturation, &HSBParams::brightness};
    SetColorPanelField(m_fx, kFields[channel], value);
}

void TFxHSBDlg::EditChange(int channel)
{
    if (channels[channel].edit->Modified())
        IntChannelsPanel::EditChange(channel);
}

// ---- Gamma per channel ------------------------------------------------------------------------

TFxGammaDlg::TFxGammaDlg(FxGamma& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetColorPanelClient(*this, 208, 167);
    SetCaption(effect.GetName().c_str());
    const int texts[3] = {49960, 49549, 49338};
    for (int c = 0; c < 3; ++c) {
        const int y = 20 + 48 * c;
        const PanelFloatRow row =
            MakePanelFloatRow(*this, texts[c], {y - 16, 0, y, 169, 168, y}, 25, 700, 25, 0.25f, 7.0f);
        labels[c] = row.label;
        bars[c] = row.bar;
        edits[c] = row.edit;
        bars[c]->SetPageSize(10);
        bars[c]->SetPosition(100);
        edits[c]->SetPosition(1.0f);
        bars[c]->OnChange = [this, c](TObject*) { BarChange(c); };
        edits[c]->OnChange = [this, c](TObject*) { EditChange(c); };
    }
    Channels = new TCheckBox(this);
    Channels->SetParent(this);
    Channels->SetBounds(8, 144, 185, 17);
    Channels->SetCaption(LoadGStr(49623).c_str());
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
    const float before = Get(channel);
    const float now = static_cast<float>(bars[channel]->Position() * 0.01);
    Store(channel, now);
    if (m_spreading)
        return;
    Finish(channel, before, now, true);
}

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
        PanelMirrorScope mirror(m_mirroring);
        if (fromBar)
            edits[channel]->SetPosition(now);
        else
            bars[channel]->SetPosition(ColorPanelGammaBar(now));
    }
    if (m_fx.Values().bind) {
        // The other channels move by the same amount through their own controls' handlers.
        const float d = now - before;
        PanelMirrorScope spread(m_spreading);
        for (int c = 0; c < 3; ++c) {
            if (c == channel)
                continue;
            edits[c]->SetPosition(edits[c]->Position() + d);
            bars[c]->SetPosition(ColorPanelGammaBar(edits[c]->Position()));
        }
    }
    NotifyChanged();
}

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

void UnregisterEffectPanels()
{
    for (const ColorPanelMaker& entry : kColorPanelMakers)
        SetEffectPanelMaker(entry.id, nullptr);
}
