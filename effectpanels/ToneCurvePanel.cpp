#include "effectpanels/ToneCurvePanel.h"

#include <algorithm>

#include "effectpanels/EffectPanelRows.h"
#include "controls/CurveEdit.h"
#include "controls/GradientBar.h"
#include "effectpanels/PanelPipette.h"
#include "kit/GcButton.h"
#include "kit/XCustomControl.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// A kit button at its row's place, with its row's text.
std::unique_ptr<GcButton> MakeToneCurveButton(TablePanel& panel, const char* name)
{
    const PanelRow& row = *panel.FindRow(name);
    auto button = std::make_unique<GcButton>(nullptr);
    button->SetCaption(LoadGStr(row.As<PanelCustomControl>()->text));
    button->SetBounds(row.left, row.top, row.width, row.height);
    button->SetParentWindow(&panel);
    panel.AdoptCustom(name, button->GetHost());
    return button;
}

// A VCL control of the panel's own at its row's place.
template <class T>
T* MakeToneCurveControl(TablePanel& panel, const char* name)
{
    const PanelRow& row = *panel.FindRow(name);
    auto* control = new T(&panel);
    control->SetParent(&panel);
    control->SetBounds(row.left, row.top, row.width, row.height);
    panel.AdoptCustom(name, control);
    return control;
}

} // namespace

TFxToneCurveDlg::TFxToneCurveDlg(FxToneCurve& effect)
    : TablePanel(effect, MakePanelParams(effect), FxToneCurvePanelRows()), m_fx(effect), m_copy(effect.Values())
{
    CurveEdit = MakeToneCurveControl<TCurveEdit>(*this, "CurveEdit");
    OutputRamp = new TGradientBar(this);
    OutputRamp->SetOrientation(gbVertical);
    {
        const PanelRow& row = *FindRow("OutputRamp");
        OutputRamp->SetParent(this);
        OutputRamp->SetBounds(row.left, row.top, row.width, row.height);
        AdoptCustom("OutputRamp", OutputRamp);
    }
    InputRamp = MakeToneCurveControl<TGradientBar>(*this, "InputRamp");

    Label1 = Find<TLabel>("Label1");
    ChannelBox = Find<TComboBox>("ChannelBox");
    Label2 = Find<TLabel>("Label2");
    ModeBox = Find<TComboBox>("ModeBox");
    ChannelBox->SetItemIndex(0);
    ModeBox->SetItemIndex(0);
    m_delete = MakeToneCurveButton(*this, "DelButton");
    m_smooth = MakeToneCurveButton(*this, "SmButton");
    const PanelRow& pipette = *FindRow("Pipette");
    m_pipette = std::make_unique<PanelPipette>(*this, pipette.left, pipette.top);
    AdoptCustom("Pipette", m_pipette->Button()->GetHost());

    // The mode list stores through its row; the channel list is the panel's own choice.
    CurveEdit->OnChange = [this](TObject*) { CurveEditChange(); };
    ChannelBox->OnChange = [this](TObject*) { ChannelBoxChange(); };
    m_delete->SetOnClick(new GFunctor1_void<TFxToneCurveDlg, GcButton*>(this, &TFxToneCurveDlg::DelClicked));
    m_smooth->SetOnClick(new GFunctor1_void<TFxToneCurveDlg, GcButton*>(this, &TFxToneCurveDlg::SmClicked));

    // The grey curve first, then mode 1 by the mode list's own step. The effect is still being
    // made: nobody is told.
    m_channel = 0;
    CurveEdit->LoadChannel(&m_copy.curves[0]);
    ApplyMode(1);
}

TFxToneCurveDlg::~TFxToneCurveDlg()
{
    // The buttons' host windows are children of this form: they go while the form still stands.
    m_pipette.reset();
    m_smooth.reset();
    m_delete.reset();
}

GcButton* TFxToneCurveDlg::PipetteButton() const
{
    return m_pipette ? m_pipette->Button() : nullptr;
}

void TFxToneCurveDlg::ReleasePipette()
{
    if (m_pipette)
        m_pipette->Release();
}

void TFxToneCurveDlg::ShownForLayer(LW::Layer&, EffectWindowHost* host)
{
    m_pipette->SetHost(host);
}

void TFxToneCurveDlg::AfterLoad()
{
    // The stored curves and mode, shown as they are: no table is rebuilt here. The mode list shows
    // a mode beyond its items as the nearest one.
    m_copy = m_fx.Values();
    const int mode = std::clamp(static_cast<int>(m_copy.mode), 0, 2);
    CurveEdit->LoadChannel(&m_copy.curves[static_cast<std::size_t>(m_channel)]);
    CurveEdit->LoadMode(mode);
    CurveEdit->Invalidate();
    ShowRow(RowIndex("ModeBox"), mode);
    ChannelBox->SetItemIndex(m_channel);
    m_smooth->SetEnabled(mode == 0);
}

void TFxToneCurveDlg::WriteBack()
{
    m_fx.SetValues(m_copy);
}

void TFxToneCurveDlg::ApplyMode(int mode)
{
    m_copy.mode = mode;
    CurveEdit->SetMode(mode);
    WriteBack();
    UpdateControls();
}

void TFxToneCurveDlg::ChannelBoxChange()
{
    if (IsLoading())
        return;
    const int item = ChannelBox->ItemIndex();
    m_channel = item >= 1 && item <= 3 ? item : 0;
    // Shown as stored; nothing is rebuilt and nobody is told.
    CurveEdit->LoadChannel(&m_copy.curves[static_cast<std::size_t>(m_channel)]);
    UpdateControls();
}

void TFxToneCurveDlg::ModeBoxChange()
{
    RowChanged(RowIndex("ModeBox"));
}

void TFxToneCurveDlg::AfterStore(const PanelRow& row)
{
    // The mode the row stored, into the panel's copy and the control, which rebuilds the table.
    if (row.SameParam(*FindRow("ModeBox")))
        ApplyMode(ModeBox->ItemIndex());
}

void TFxToneCurveDlg::CurveEditChange()
{
    if (IsLoading())
        return;
    WriteBack();
    NotifyChanged();
}

void TFxToneCurveDlg::DelButtonClick()
{
    m_copy.curves[static_cast<std::size_t>(m_channel)].Reset();
    WriteBack();
    UpdateControls();
    NotifyChanged();
}

void TFxToneCurveDlg::SmButtonClick()
{
    m_copy.curves[static_cast<std::size_t>(m_channel)].Smooth();
    WriteBack();
    UpdateControls();
    NotifyChanged();
}

void TFxToneCurveDlg::DelClicked(GcButton*)
{
    DelButtonClick();
}

void TFxToneCurveDlg::SmClicked(GcButton*)
{
    SmButtonClick();
}
