#include "effectpanels/ToneCurvePanel.h"

#include <algorithm>

#include "controls/CurveEdit.h"
#include "controls/GradientBar.h"
#include "effectpanels/PanelControls.h"
#include "effectpanels/PanelPipette.h"
#include "kit/GcButton.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/StdCtrls.h"

namespace {

TComboBox* MakeToneCurveList(TWinControl& panel, int stringId, int left, int top)
{
    auto* box = new TComboBox(&panel);
    box->SetParent(&panel);
    box->SetStyle(csDropDownList);
    box->SetBounds(left, top, 97, 21);
    box->Items()->SetText(LoadGStr(stringId).c_str());
    box->SetItemIndex(0);
    return box;
}

std::unique_ptr<GcButton> MakeToneCurveButton(TWinControl& panel, int stringId, int left, int top)
{
    auto button = std::make_unique<GcButton>(nullptr);
    button->SetCaption(LoadGStr(stringId));
    button->SetBounds(left, top, 73, 25);
    button->SetParentWindow(&panel);
    return button;
}

} // namespace

TFxToneCurveDlg::TFxToneCurveDlg(FxToneCurve& effect)
    : InternEffectPanel(nullptr, effect), m_fx(effect), m_copy(effect.Values())
{
    SetClientWidth(208);
    SetClientHeight(297);
    SetCaption(effect.GetName().c_str());

    CurveEdit = new TCurveEdit(this);
    CurveEdit->SetParent(this);
    CurveEdit->SetBounds(24, 4, 177, 177);
    OutputRamp = new TGradientBar(this);
    OutputRamp->SetParent(this);
    OutputRamp->SetOrientation(gbVertical);
    OutputRamp->SetBounds(6, 4, 18, 177);
    InputRamp = new TGradientBar(this);
    InputRamp->SetParent(this);
    InputRamp->SetBounds(24, 182, 177, 18);

    // "Kanaal" as it stands; "Modus" with its colon.
    Label1 = new TLabel(this);
    Label1->SetParent(this);
    Label1->SetBounds(12, 208, 97, 15);
    Label1->SetCaption(LoadGStr(49620).c_str());
    ChannelBox = MakeToneCurveList(*this, 49966, 12, 224);
    Label2 = MakePanelLabel(*this, 49763, 12, 252);
    Label2->SetWidth(97);
    ModeBox = MakeToneCurveList(*this, 49721, 12, 268);
    m_delete = MakeToneCurveButton(*this, 49700, 124, 206);
    m_smooth = MakeToneCurveButton(*this, 49538, 124, 236);
    m_pipette = std::make_unique<PanelPipette>(*this, 145, 268);

    CurveEdit->OnChange = [this](TObject*) { CurveEditChange(); };
    ChannelBox->OnChange = [this](TObject*) { ChannelBoxChange(); };
    ModeBox->OnChange = [this](TObject*) { ModeBoxChange(); };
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

void TFxToneCurveDlg::LoadControls()
{
    // The stored curves and mode, shown as they are: no table is rebuilt here.
    m_copy = m_fx.Values();
    const int mode = std::clamp(static_cast<int>(m_copy.mode), 0, 2);
    CurveEdit->LoadChannel(&m_copy.curves[static_cast<std::size_t>(m_channel)]);
    CurveEdit->LoadMode(mode);
    CurveEdit->Invalidate();
    ModeBox->SetItemIndex(mode);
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
    if (IsLoading() || ModeBox->ItemIndex() < 0)
        return;
    ApplyMode(ModeBox->ItemIndex());
    NotifyChanged();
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
