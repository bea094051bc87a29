#include "effectpanels/LevelsPanel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "controls/GradientBar.h"
#include "controls/HiLoBar.h"
#include "controls/Histogram.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "effects/FxLevelBalance.h"
#include "effectpanels/PanelControls.h"
#include "effectpanels/PanelPipette.h"
#include "kit/GcButton.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "kit/XCustomControl.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr int kLevelsInLow = 0;
constexpr int kLevelsInHigh = 1;
constexpr int kLevelsOutLow = 2;
constexpr int kLevelsOutHigh = 3;

TUpDown* MakeLevelsUpDown(TWinControl& panel, TIntEdit* edit, int left, int top)
{
    auto* arrows = new TUpDown(&panel);
    arrows->SetParent(&panel);
    arrows->SetBounds(left, top, 17, 21);
    arrows->SetMin(0);
    arrows->SetMax(255);
    arrows->SetAssociate(edit);
    return arrows;
}

THiLoBar* MakeLevelsBar(TWinControl& panel, int top)
{
    auto* bar = new THiLoBar(&panel);
    bar->SetParent(&panel);
    bar->SetBounds(4, top, 197, 11);
    return bar;
}

std::int32_t& LevelsValue(LevelsParams& p, int which, int channel)
{
    const auto c = static_cast<std::size_t>(channel);
    switch (which) {
    case kLevelsInLow:
        return p.inLow[c];
    case kLevelsInHigh:
        return p.inHigh[c];
    case kLevelsOutLow:
        return p.outLow[c];
    default:
        return p.outHigh[c];
    }
}

} // namespace

int TFxLevelBalanceDlg::GammaBarPosition(double gamma)
{
    // log10 of 0 or less has no integer value: the bar rests at its minimum.
    if (!(gamma > 0))
        return 0;
    const double position = std::trunc(std::log10(gamma * 10) * 100 + 0.5);
    return static_cast<int>(std::clamp(position, 0.0, 200.0));
}

double TFxLevelBalanceDlg::GammaOfBar(int position)
{
    return std::pow(10.0, position * 0.01) * 0.1;
}

TFxLevelBalanceDlg::TFxLevelBalanceDlg(FxLevelBalance& effect) : InternEffectPanel(nullptr, effect), m_fx(effect)
{
    SetClientWidth(208);
    SetClientHeight(261);
    SetCaption(effect.GetName().c_str());

    // The labels first, then the controls.
    Label1 = MakePanelLabel(*this, 49620, 12, 12);
    Label1->SetWidth(40);
    Label2 = new TLabel(this);
    Label2->SetParent(this);
    Label2->SetBounds(60, 52, 88, 15);
    Label2->SetCaption(LoadGStr(49439).c_str());
    Label3 = new TLabel(this);
    Label3->SetParent(this);
    Label3->SetBounds(60, 188, 88, 15);
    Label3->SetCaption(LoadGStr(49251).c_str());
    GammaLabel = MakePanelLabel(*this, 49524, 16, 216);

    Channel = new TComboBox(this);
    Channel->SetParent(this);
    Channel->SetStyle(csDropDownList);
    Channel->SetBounds(54, 8, 73, 21);
    Channel->Items()->SetText(LoadGStr(49540).c_str());
    Channel->SetItemIndex(0);
    Channel->OnChange = [this](TObject*) { ChannelChange(); };
    m_pipette = std::make_unique<PanelPipette>(*this, 150, 5);

    Bevel1 = new TBevel(this);
    Bevel1->SetParent(this);
    Bevel1->SetBounds(10, 32, 273, 7);
    Bevel1->SetShape(bsBottomLine);

    InLowEdit = MakePanelIntEdit(*this, 8, 48, 0, 255);
    InLowEditA = MakeLevelsUpDown(*this, InLowEdit, 41, 48);
    InHiEdit = MakePanelIntEdit(*this, 152, 48, 0, 255);
    InHiEditA = MakeLevelsUpDown(*this, InHiEdit, 185, 48);
    InBar = MakeLevelsBar(*this, 76);
    InBar->SetDown(true);

    Histogram = new THistogram(this);
    Histogram->SetParent(this);
    Histogram->SetBounds(8, 88, 193, 64);
    Histogram->SetSolidGray(true);
    Histogram->SetSolidRed(true);
    Histogram->SetSolidGreen(true);
    Histogram->SetSolidBlue(true);
    GreyRamp = new TGradientBar(this);
    GreyRamp->SetParent(this);
    GreyRamp->SetBounds(8, 153, 193, 18);
    OutBar = MakeLevelsBar(*this, 168);

    OutLowEdit = MakePanelIntEdit(*this, 8, 184, 0, 255);
    OutLowEditA = MakeLevelsUpDown(*this, OutLowEdit, 41, 184);
    OutHiEdit = MakePanelIntEdit(*this, 152, 184, 0, 255);
    OutHiEditA = MakeLevelsUpDown(*this, OutHiEdit, 185, 184);

    GammaBar = MakePanelTrackBar(*this, 0, 232, 161, 0, 200, 20);
    GammaBar->SetPosition(100);
    GammaEdit = MakePanelFloatEdit(*this, 162, 232, 0.1f, 10.0f);
    GammaEdit->SetWidth(41);
    GammaEdit->SetPosition(0.25f);

    for (int which = 0; which < 4; ++which) {
        EditOf(which)->OnChange = [this, which](TObject*) { EditChange(which); };
        UpDownOf(which)->OnClick = [this, which](TObject*, TUDBtnType) { UpDownClick(which); };
    }
    InBar->OnChange = [this](TObject*) { InBarChange(); };
    OutBar->OnChange = [this](TObject*) { OutBarChange(); };
    GammaBar->OnChange = [this](TObject*) { GammaBarChange(); };
    GammaEdit->OnChange = [this](TObject*) { GammaEditChange(); };

    TWinControl* order[] = {Label1,    Channel,    PipetteButton()->GetHost(), Label2,   InLowEdit,
                            InLowEditA, InHiEdit,   InHiEditA,  InBar,      GreyRamp, OutBar,
                            Label3,    OutLowEdit, OutLowEditA, OutHiEdit, OutHiEditA, GammaLabel,
                            GammaBar,  GammaEdit};
    for (int i = 0; i < static_cast<int>(std::size(order)); ++i)
        order[i]->SetTabOrder(i);
}

TFxLevelBalanceDlg::~TFxLevelBalanceDlg()
{
    // The pipette's host window is a child of this form: it goes while the form still stands.
    m_pipette.reset();
}

GcButton* TFxLevelBalanceDlg::PipetteButton() const
{
    return m_pipette ? m_pipette->Button() : nullptr;
}

void TFxLevelBalanceDlg::ReleasePipette()
{
    if (m_pipette)
        m_pipette->Release();
}

void TFxLevelBalanceDlg::ShownForLayer(LW::Layer& layer, EffectWindowHost* host)
{
    m_pipette->SetHost(host);
    const PixMapARGB32* map = layer.GetPixMap(true);
    if (!map)
        map = layer.GetPixMap(false);
    const int width = map ? map->GetWidth() : 0;
    const int height = map ? map->GetSize().cy : 0;
    if (&layer == m_countedLayer && map == m_countedMap && width == m_countedWidth && height == m_countedHeight)
        return;
    m_countedLayer = &layer;
    m_countedMap = map;
    m_countedWidth = width;
    m_countedHeight = height;
    if (map)
        map->CalcHistogram(Histogram->Counts());
    else
        std::fill_n(Histogram->Counts(), 768, 0);
    Histogram->Invalidate();
}

int TFxLevelBalanceDlg::EditedChannel() const
{
    return ChannelOfSelector(std::clamp(static_cast<int>(m_fx.Values().mode), 0, 3));
}

TIntEdit* TFxLevelBalanceDlg::EditOf(int which) const
{
    TIntEdit* edits[4] = {InLowEdit, InHiEdit, OutLowEdit, OutHiEdit};
    return edits[which];
}

TUpDown* TFxLevelBalanceDlg::UpDownOf(int which) const
{
    TUpDown* arrows[4] = {InLowEditA, InHiEditA, OutLowEditA, OutHiEditA};
    return arrows[which];
}

void TFxLevelBalanceDlg::LoadControls()
{
    LevelsParams p = m_fx.Values();
    const int selector = std::clamp(static_cast<int>(p.mode), 0, 3);
    const int channel = ChannelOfSelector(selector);
    for (int which = 0; which < 4; ++which) {
        const int value = LevelsValue(p, which, channel);
        EditOf(which)->SetPosition(value);
        UpDownOf(which)->SetPosition(std::clamp(value, 0, 255));
    }
    InBar->SetPositionLo(p.inLow[static_cast<std::size_t>(channel)]);
    InBar->SetPositionHi(p.inHigh[static_cast<std::size_t>(channel)]);
    OutBar->SetPositionLo(p.outLow[static_cast<std::size_t>(channel)]);
    OutBar->SetPositionHi(p.outHigh[static_cast<std::size_t>(channel)]);
    const double gamma = p.gamma[static_cast<std::size_t>(channel)];
    GammaBar->SetPosition(GammaBarPosition(gamma));
    // A gamma of 0 shows the edit's lower limit; the effect keeps its 0.
    GammaEdit->SetPosition(gamma > 0 ? static_cast<float>(gamma) : 0.1f);
    Channel->SetItemIndex(selector);
    Histogram->SetGray(selector == 0);
    Histogram->SetRed(selector == 1);
    Histogram->SetGreen(selector == 2);
    Histogram->SetBlue(selector == 3);
}

void TFxLevelBalanceDlg::Store(int which, int value)
{
    LevelsParams p = m_fx.Values();
    LevelsValue(p, which, EditedChannel()) = value;
    m_fx.SetValues(p);
}

void TFxLevelBalanceDlg::ShowValue(int which, int value)
{
    PanelMirrorScope mirror(m_mirroring);
    switch (which) {
    case kLevelsInLow:
        InBar->SetPositionLo(value);
        break;
    case kLevelsInHigh:
        InBar->SetPositionHi(value);
        break;
    case kLevelsOutLow:
        OutBar->SetPositionLo(value);
        break;
    default:
        OutBar->SetPositionHi(value);
        break;
    }
}

void TFxLevelBalanceDlg::EditChange(int which)
{
    // Only the user's own typing (and the arrows' steps, which type for the user) counts here.
    if (IsLoading() || m_mirroring || !EditOf(which)->Modified())
        return;
    const int value = EditOf(which)->Position();
    Store(which, value);
    ShowValue(which, value);
    NotifyChanged();
}

void TFxLevelBalanceDlg::UpDownClick(int which)
{
    if (IsLoading() || m_mirroring)
        return;
    const int value = UpDownOf(which)->Position();
    Store(which, value);
    ShowValue(which, value);
    NotifyChanged();
}

void TFxLevelBalanceDlg::InBarChange()
{
    if (IsLoading() || m_mirroring)
        return;
    LevelsParams p = m_fx.Values();
    const auto channel = static_cast<std::size_t>(EditedChannel());
    p.inHigh[channel] = InBar->PositionHi();
    p.inLow[channel] = InBar->PositionLo();
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        InLowEdit->SetPosition(p.inLow[channel]);
        InLowEditA->SetPosition(p.inLow[channel]);
        InHiEdit->SetPosition(p.inHigh[channel]);
        InHiEditA->SetPosition(p.inHigh[channel]);
    }
    NotifyChanged();
}

void TFxLevelBalanceDlg::OutBarChange()
{
    if (IsLoading() || m_mirroring)
        return;
    LevelsParams p = m_fx.Values();
    const auto channel = static_cast<std::size_t>(EditedChannel());
    p.outHigh[channel] = OutBar->PositionHi();
    p.outLow[channel] = OutBar->PositionLo();
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        OutLowEdit->SetPosition(p.outLow[channel]);
        OutLowEditA->SetPosition(p.outLow[channel]);
        OutHiEdit->SetPosition(p.outHigh[channel]);
        OutHiEditA->SetPosition(p.outHigh[channel]);
    }
    NotifyChanged();
}

void TFxLevelBalanceDlg::GammaBarChange()
{
    if (IsLoading() || m_mirroring)
        return;
    LevelsParams p = m_fx.Values();
    const double gamma = GammaOfBar(GammaBar->Position());
    p.gamma[static_cast<std::size_t>(EditedChannel())] = gamma;
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        GammaEdit->SetPosition(static_cast<float>(gamma));
    }
    NotifyChanged();
}

void TFxLevelBalanceDlg::GammaEditChange()
{
    // Only the user's own typing counts here.
    if (IsLoading() || m_mirroring || !GammaEdit->Modified())
        return;
    LevelsParams p = m_fx.Values();
    const double gamma = GammaEdit->Position();
    p.gamma[static_cast<std::size_t>(EditedChannel())] = gamma;
    m_fx.SetValues(p);
    {
        PanelMirrorScope mirror(m_mirroring);
        GammaBar->SetPosition(GammaBarPosition(gamma));
    }
    NotifyChanged();
}

void TFxLevelBalanceDlg::ChannelChange()
{
    if (IsLoading() || Channel->ItemIndex() < 0)
        return;
    // The channel shown is stored (Mode) but is no change of the picture: nobody is told.
    LevelsParams p = m_fx.Values();
    p.mode = Channel->ItemIndex();
    m_fx.SetValues(p);
    UpdateControls();
}
