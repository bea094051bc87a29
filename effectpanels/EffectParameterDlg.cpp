#include "effectpanels/EffectParameterDlg.h"

#include "document/Effect.h"
#include "document/EffectFactory.h"
#include "document/EffectPanel.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixChannel.h"
#include "effectpanels/EffectWindowHost.h"
#include "effectpanels/InternEffectPanel.h"
#include "effectpanels/PreviewBoxDlg.h"
#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/ComboListWidth.h"
#include "kit/GcComboBox.h"
#include "kit/GcLabel.h"
#include "kit/GcTrackBar.h"
#include "kit/SkinSrv.h"
#include "kit/XCustomControl.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>

namespace {

constexpr int kBlendModeLines = 49810;
constexpr int kTransparencyHint = 50091;
constexpr int kCancelCaption = 49185;
constexpr int kRowButtonWidth = 89;
constexpr int kRowButtonHeight = 25;
constexpr int kGap = 5;
// The designed widths of the blend list and of the transparency bar, and the right edge of both.
constexpr int kBlendListWidthOfDlg = 110;
constexpr int kTransparencyWidthOfDlg = 81;
constexpr int kControlsRightOfDlg = 201;

using DlgButtonClick = GFunctor1_void<TEffectParameterDlg, GcButton*>;
using DlgLayerListener = GFunctor1_void<TEffectParameterDlg, LW::Layer*>;

// A button with the look of a phase set of the icons skin; the classic look when it is missing.
GcButton* MakeEffectDlgSkinButton(TEffectParameterDlg* owner, const char* phases, const GString& hint)
{
    auto* button = new GcButton(owner);
    SkinSrv* skins = GetSkinSrv();
    GSkin* icons = skins ? skins->GetIconsSkin() : nullptr;
    if (GButtonPhases* found = icons ? icons->GetButtonPhases(phases) : nullptr)
        button->SetPhases(found);
    else
        button->SetBounds(0, 0, 25, kRowButtonHeight);
    button->SetHint(hint);
    button->SetParent(owner);
    return button;
}

GcButton* MakeEffectDlgRowButton(TEffectParameterDlg* owner, const GString& caption)
{
    auto* button = new GcButton(owner);
    button->SetCaption(caption);
    button->SetBounds(0, 0, kRowButtonWidth, kRowButtonHeight);
    button->SetParent(owner);
    return button;
}

} // namespace

TEffectParameterDlg::TEffectParameterDlg(GcContainer* owner, EffectWindowHost& host)
    : GcContainer(owner, nullptr), m_host(host)
{
    // The bound effect's name heads the window.
    m_name = new GcLabel(this);
    // A name too long for the window's width takes a second line rather than being cut.
    m_name->SetMaxWidth(kControlsRightOfDlg - 5);
    m_name->SetCaption(" ");
    m_name->SetPosition(GPoint(5, 4));
    m_name->SetParent(this);

    m_blendMode = new GcComboBox(this);
    m_blendMode->SetBounds(5, 5 + NameRowHeight(), 110, 20);
    m_blendMode->SetDropDownCount(19);
    m_blendMode->SetItemHeight(13);
    m_blendMode->SetItemsText(LoadGStr(kBlendModeLines));
    m_blendMode->SetItemIndex(0, false);
    m_blendMode->SetHint("Vermeldt hoe tekenlaag en ondergrond zijn verbonden");
    m_blendMode->SetOnChange(
        new GFunctor1_void<TEffectParameterDlg, GcComboBox*>(this, &TEffectParameterDlg::BlendModeChanged));
    m_blendMode->SetParent(this);
    m_blendMode->UnparkHost();
    // As wide as the longest mode's name needs in the list's font, never below the designed 110.
    m_blendMode->SetSize(ComboListWidth(m_blendMode, kBlendListWidthOfDlg), 20);

    // The transparency bar stands beside the list where its designed width fits there, else on a
    // row of its own below it, as wide as the window's controls.
    m_transparency = new GcTrackBar(this);
    PlaceModeRows();
    m_transparency->SetGradientThumb(true);
    m_transparency->SetMin(0);
    m_transparency->SetMax(100);
    m_transparency->SetDefaultPosition(0);
    m_transparency->SetPosition(0, false);
    m_transparency->SetHint(LoadGStr(kTransparencyHint));
    m_transparency->SetOnChange(new GFunctor2_void<TEffectParameterDlg, GcTrackBar*, bool>(
        this, &TEffectParameterDlg::TransparencyChanged));
    m_transparency->SetParent(this);

    m_paintBrush = MakeEffectDlgRowButton(this, "Verf");
    m_paintBrush->SetToggle(true);
    if (SkinSrv* skins = GetSkinSrv())
        if (GSkin* icons = skins->GetIconsSkin())
            if (GBitmap* glyph = icons->GetSnippet("PaintBrush"))
                m_paintBrush->SetGlyph(glyph);
    m_paintBrush->SetOnClick(new DlgButtonClick(this, &TEffectParameterDlg::PaintBrushClicked));
    m_fastPreview = MakeEffectDlgSkinButton(this, "FastPreview", "Snelvoorbeeld");
    m_fastPreview->SetOnClick(new DlgButtonClick(this, &TEffectParameterDlg::FastPreviewClicked));
    m_resetParams = MakeEffectDlgSkinButton(this, "ResetParams", "Effectparameters resetten");
    m_resetParams->SetOnClick(new DlgButtonClick(this, &TEffectParameterDlg::ResetParamsClicked));
    m_apply = MakeEffectDlgRowButton(this, "Toepassen");
    m_apply->SetOnClick(new DlgButtonClick(this, &TEffectParameterDlg::ApplyClicked));
    m_cancel = MakeEffectDlgRowButton(this, LoadGStr(kCancelCaption));
    m_cancel->SetOnClick(new DlgButtonClick(this, &TEffectParameterDlg::CancelClicked));

    // The window works as a dialog beside the pictures: Tab goes round its controls in reading
    // order (the effect's panel included) and past the last one (Shift+Tab before the first) to
    // the picture, from where Tab comes back in; while one of them has the keyboard Enter applies
    // the effect and Escape cancels it, unless that control keeps the key (a list dropped down).
    for (GcButton* button : {m_paintBrush, m_fastPreview, m_resetParams, m_apply, m_cancel})
        button->SetTabStop(true);
    if (TWinControl* window = GetHost()) {
        window->SetTabGroup(true);
        window->SetTabOrderByPlace(true);
        window->SetTabGroupExit([this](bool) { return GetEffect() && m_host.FocusPictureWindow(); });
        window->SetDialogCommands(
            [this] {
                if (GetEffect() && m_apply->IsEnabled())
                    Apply();
            },
            [this] {
                if (GetEffect() && m_cancel->IsEnabled())
                    Cancel();
            });
    }

    m_stepTimer = std::make_unique<TTimer>(nullptr);
    m_stepTimer->SetEnabled(false);
    m_stepTimer->SetInterval(kStepDelay);
    m_stepTimer->OnTimer = [this](TObject*) { RecordPendingStep(); };

    SetEnabled(false);
    UpdateSize();
}

TEffectParameterDlg::~TEffectParameterDlg()
{
    // The timer goes first: nothing fires into a window on its way out.
    m_stepTimer.reset();
    // An open preview goes now, with its copy.
    StopListeningToPreview();
    if (m_preview) {
        delete m_preview;
        m_preview = nullptr;
        m_host.SetMainWindowEnabled(true);
    }
    // The panel belongs to its effect and the listeners to the layer: both are handed back before
    // the controls and the host go.
    Unbind(false);
    m_object = nullptr;
    // The combo box's host goes back to the parking panel before this window's host goes.
    m_blendMode->ParkHost();
}

LW::Effect* TEffectParameterDlg::GetEffect() const
{
    return m_object ? m_object->GetEffect() : nullptr;
}

bool TEffectParameterDlg::HasEffectPanel() const
{
    const LW::Effect* effect = GetEffect();
    return effect && effect->HasPanel();
}

void TEffectParameterDlg::Unbind(bool layerGoing)
{
    if (m_panel) {
        if (auto* panel = dynamic_cast<InternEffectPanel*>(m_panel))
            panel->SetDestroyNotice({});
        RemoveWinControl(m_panel);
        m_panel = nullptr;
    }
    m_dragFrom = -1;
    ListenTo(nullptr);
    if (!m_object)
        return;
    m_object->SetFxMixOpListener(nullptr);
    m_object->SetFxMixTranspListener(nullptr);
    m_object->SetFxPaintModeListener(nullptr);
    // The layer's own destruction is walking its listener list: removing the running one from it
    // would free it under the walk.
    if (!layerGoing)
        m_object->RemoveDestructionListener(DlgLayerListener(this, &TEffectParameterDlg::OnLayerDestroyed));
}

void TEffectParameterDlg::SetObject(LW::Layer* layer)
{
    // The preview renders from the bound layer's maps: it ends first, without accepting.
    if (m_preview)
        EndPreview(false);
    // An edit younger than the timer's interval lands on the layer it was made on. Without a new
    // layer the session that owned the effect has ended: its result was taken before.
    if (m_object && layer != m_object) {
        if (layer)
            RecordPendingStep();
        else
            DropPendingStep();
    } else if (layer && layer->GetEffect() != m_effect) {
        // The same layer with another effect: the burst belonged to the one it had.
        DropPendingStep();
    }
    LW::Layer* previous = m_object;
    Unbind(false);
    m_object = layer;
    if (!layer) {
        // The next effect bound starts unchanged, even one made where this one stood.
        m_startEffect = nullptr;
        SetEnabled(false);
        UpdateSize();
        DoLayout();
        return;
    }
    if (layer != previous) {
        m_blendMode->SetItemIndex(0, false);
        m_transparency->SetPosition(0, false);
    }
    layer->AddDestructionListener(new DlgLayerListener(this, &TEffectParameterDlg::OnLayerDestroyed));

    LW::Effect* effect = layer->GetEffect();
    if (!effect) {
        SetEnabled(false);
        UpdateSize();
        DoLayout();
        return;
    }
    SetEnabled(true);
    ListenTo(effect);
    layer->SetFxMixOpListener(new DlgLayerListener(this, &TEffectParameterDlg::OnFxMixOpChanged));
    layer->SetFxMixTranspListener(new DlgLayerListener(this, &TEffectParameterDlg::OnFxMixTranspChanged));
    layer->SetFxPaintModeListener(new DlgLayerListener(this, &TEffectParameterDlg::OnFxPaintModeChanged));
    m_paintBrush->SetDown(layer->GetEffectPaintMode() != 0);
    SetCaption(effect->GetName());
    m_name->SetCaption(effect->GetName());
    PlaceModeRows();
    // A new effect (not the same one bound again on a window switch) starts unchanged.
    if (effect != m_startEffect)
        RememberStart();
    if (effect->HasPanel())
        if (auto* panel = dynamic_cast<TWinControl*>(effect->GetPanel()))
            if (AddWinControl(panel)) {
                m_panel = panel;
                // A panel deleted with its effect while shown here leaves the container first.
                if (auto* own = dynamic_cast<InternEffectPanel*>(panel)) {
                    own->SetDestroyNotice([this, panel] {
                        RemoveWinControl(panel);
                        if (m_panel == panel)
                            m_panel = nullptr;
                    });
                    own->ShownForLayer(*layer, &m_host);
                }
                panel->SetEnabled(true);
                panel->Show();
            }
    UpdateSize();
    DoLayout();
    EnableButtons(true);
    Invalidate();
}

int TEffectParameterDlg::NameRowHeight() const
{
    return m_name ? m_name->GetHeight() + 4 : 0;
}

void TEffectParameterDlg::PlaceModeRows()
{
    const int top = 5 + NameRowHeight();
    m_blendMode->SetBounds(5, top, m_blendMode->GetWidth(), m_blendMode->GetHeight());
    const int besideLeft = 5 + m_blendMode->GetWidth() + kGap;
    if (besideLeft + kTransparencyWidthOfDlg <= kControlsRightOfDlg)
        m_transparency->SetBounds(besideLeft, top, kControlsRightOfDlg - besideLeft, 20);
    else
        m_transparency->SetBounds(5, top + m_blendMode->GetHeight() + kGap, kControlsRightOfDlg - 5, 20);
}

int TEffectParameterDlg::ModeRowsHeight() const
{
    return NameRowHeight() + m_transparency->GetTop() - m_blendMode->GetTop() + m_transparency->GetHeight();
}

void TEffectParameterDlg::RememberStart()
{
    m_startEffect = GetEffect();
    m_startParams = GParamSet();
    m_previewAccepted = false;
    if (!m_object || !m_startEffect)
        return;
    m_object->GetEffectParams(m_startParams);
    m_startMixOp = m_object->GetFxMixOp();
    m_startTransp = m_object->GetFxMixTransp();
    m_startPaintMode = m_object->GetEffectPaintMode();
}

bool TEffectParameterDlg::IsUnchanged() const
{
    const LW::Effect* effect = GetEffect();
    if (!effect || effect != m_startEffect || m_previewAccepted)
        return false;
    GParamSet now;
    if (!m_object->GetEffectParams(now) || !now.IsEqual(m_startParams))
        return false;
    if (m_object->GetFxMixOp() != m_startMixOp || m_object->GetFxMixTransp() != m_startTransp ||
        m_object->GetEffectPaintMode() != m_startPaintMode)
        return false;
    // Strokes of the paint brush in paint mode are changes too.
    PixChannel* mask = m_object->GetEffectPaintMode() != 0 ? m_object->GetEffectMask() : nullptr;
    return !mask || mask->GetBounds().IsEmpty();
}

void TEffectParameterDlg::UpdateSize()
{
    const int combo = ModeRowsHeight();
    const int button = m_paintBrush->GetHeight();
    const int height = m_panel ? combo + m_panel->Height() + button + 50 : combo + button + 45;
    SetFixedSize(GSize(kWidth, height));
    // Inside a layout the parent sizes the window from that; standing alone it sizes itself.
    if (!GetParent())
        SetSize(kWidth, height);
}

void TEffectParameterDlg::DoLayout()
{
    const int combo = ModeRowsHeight();
    const int width = GetWidth();
    if (m_panel)
        m_panel->SetBounds((width - m_panel->Width()) / 2, combo + 10, m_panel->Width(), m_panel->Height());
    const int row1 = m_panel ? combo + m_panel->Height() + 15 : combo + 10;
    const int row2 = row1 + m_paintBrush->GetHeight() + kGap;
    const int x = (width - m_apply->GetWidth() - m_cancel->GetWidth() - kGap) / 2;
    const bool panelButtons = HasEffectPanel();
    m_paintBrush->SetBounds(x, row1, m_paintBrush->GetWidth(), m_paintBrush->GetHeight());
    int next = x + m_paintBrush->GetWidth() + kGap;
    for (GcButton* button : {m_fastPreview, m_resetParams}) {
        button->SetVisible(panelButtons);
        button->SetBounds(next, row1, button->GetWidth(), button->GetHeight());
        next += button->GetWidth() + kGap;
    }
    m_apply->SetBounds(x, row2, m_apply->GetWidth(), m_apply->GetHeight());
    m_cancel->SetBounds(x + m_apply->GetWidth() + kGap, row2, m_cancel->GetWidth(), m_cancel->GetHeight());
}

void TEffectParameterDlg::TabInto(bool forward)
{
    TWinControl* window = GetHost();
    if (!window || !window->HandleAllocated() || !IsWindowVisible(window->Handle()))
        return;
    // From outside the window the round starts at its first control (its last going backward).
    window->SelectNext(forward);
}

void TEffectParameterDlg::EnableButtons(bool enabled)
{
    for (GcButton* button : {m_paintBrush, m_fastPreview, m_resetParams, m_apply, m_cancel})
        button->SetEnabled(enabled);
}

// ---- Parameter steps ----

void TEffectParameterDlg::ListenTo(LW::Effect* effect)
{
    if (effect == m_effect)
        return;
    if (m_effect)
        m_effect->RemoveListener(this);
    m_effect = effect;
    if (m_effect)
        m_effect->AddListener(this);
}

void TEffectParameterDlg::StopListeningToPreview()
{
    if (m_previewCopy)
        m_previewCopy->RemoveListener(this);
    m_previewCopy = nullptr;
}

void TEffectParameterDlg::OnEffectChanged(LW::Effect& effect, LW::EffectChange)
{
    if (m_suppress)
        return;
    if (m_preview && &effect == m_previewCopy) {
        m_preview->RequestRender();
        return;
    }
    // While the preview is open the bound effect changes only when the preview hands its values
    // over, which restarts the timer itself.
    if (m_preview || &effect != m_effect || m_effect != GetEffect())
        return;
    // An edit, or values loaded as a whole (a preset, an undo or redo): either way the step is
    // decided when the timer runs out, by what the parameters are then.
    RestartStepTimer();
}

void TEffectParameterDlg::OnEffectGone(LW::Effect& effect)
{
    // The effect has taken this listener off already.
    if (&effect == m_previewCopy)
        m_previewCopy = nullptr;
    if (&effect == m_effect) {
        m_effect = nullptr;
        DropPendingStep();
    }
}

void TEffectParameterDlg::RestartStepTimer()
{
    if (!m_stepTimer)
        return;
    m_stepTimer->SetEnabled(false);
    m_stepTimer->SetEnabled(true);
}

void TEffectParameterDlg::DropPendingStep()
{
    if (m_stepTimer)
        m_stepTimer->SetEnabled(false);
}

bool TEffectParameterDlg::HasPendingStep() const
{
    return m_stepTimer && m_stepTimer->Enabled();
}

void TEffectParameterDlg::RecordPendingStep()
{
    if (!HasPendingStep())
        return;
    m_stepTimer->SetEnabled(false);
    LW::Effect* effect = GetEffect();
    if (!m_object || !effect || effect != m_effect)
        return;
    const GParamSet* recorded = m_object->GetRecordedEffectParams();
    GParamSet now;
    if (!recorded || !m_object->GetEffectParams(now) || recorded->IsEqual(now))
        return;
    // Recording puts the parameters in place again and reloads the panel: that is no new edit.
    const GParamSet before(*recorded);
    const bool suppressed = m_suppress;
    m_suppress = true;
    m_host.RecordEffectStep(*m_object, before, now);
    m_suppress = suppressed;
}

// ---- Layer listeners: the controls follow without firing their own handlers ----

void TEffectParameterDlg::OnLayerDestroyed(LW::Layer* layer)
{
    if (layer != m_object)
        return;
    if (m_preview)
        EndPreview(false);
    // The layer's recorded parameters go with it: nothing is left to record the burst on.
    DropPendingStep();
    Unbind(true);
    m_object = nullptr;
    SetEnabled(false);
}

void TEffectParameterDlg::OnFxMixOpChanged(LW::Layer* layer)
{
    if (layer == m_object)
        m_blendMode->SetItemIndex(layer->GetFxMixOp(), false);
}

void TEffectParameterDlg::OnFxMixTranspChanged(LW::Layer* layer)
{
    if (layer == m_object)
        m_transparency->SetPosition(layer->GetFxMixTransp(), false);
}

void TEffectParameterDlg::OnFxPaintModeChanged(LW::Layer* layer)
{
    if (layer == m_object)
        m_paintBrush->SetDown(layer->GetEffectPaintMode() != 0);
}

// ---- Control handlers ----

void TEffectParameterDlg::BlendModeChanged(GcComboBox* box)
{
    LW::Picture* picture = m_object ? m_object->GetPicture() : nullptr;
    if (!picture || !GetEffect() || box->GetItemIndex() < 0)
        return;
    if (picture->ChangeFxMixOp(m_object->GetIndex(), static_cast<std::uint8_t>(box->GetItemIndex())))
        m_host.CountEffectUsage("FxPaintModeChanged");
}

void TEffectParameterDlg::TransparencyChanged(GcTrackBar* bar, bool tracking)
{
    LW::Picture* picture = m_object ? m_object->GetPicture() : nullptr;
    if (!picture || !GetEffect())
        return;
    if (tracking) {
        // The value before the drag is the layer's before its first move (a rail click included).
        if (m_dragFrom < 0)
            m_dragFrom = m_object->GetFxMixTransp();
        m_object->SetFxMixTransp(bar->GetPosition());
        GRect rect = m_object->GetEffectRect();
        rect += m_object->GetPosition();
        m_host.InvalidatePictureRect(picture, rect);
        return;
    }
    // A finished change without a drag (key, wheel, double click) starts from the layer's value.
    const int from = m_dragFrom >= 0 ? m_dragFrom : m_object->GetFxMixTransp();
    m_dragFrom = -1;
    const int to = bar->GetPosition();
    if (from == to)
        return;
    if (picture->ChangeFxMixTransp(m_object->GetIndex(), from, to))
        m_host.CountEffectUsage("FxPaintModeTranspChanged");
}

void TEffectParameterDlg::PaintBrushClicked(GcButton* button)
{
    m_host.SetEffectPaintMode(button->IsDown());
}

void TEffectParameterDlg::FastPreviewClicked(GcButton*)
{
    OpenPreview();
}

LW::Effect* TEffectParameterDlg::GetPreviewEffect() const
{
    return m_preview ? m_preview->GetCopy() : nullptr;
}

void TEffectParameterDlg::OpenPreview()
{
    LW::Effect* effect = GetEffect();
    if (!effect || m_preview)
        return;
    std::unique_ptr<LW::Effect> copy(LW::CreateEffect(effect->GetId(), -1));
    if (!copy)
        return;
    copy->CopyParamsFrom(*effect);
    copy->UpdatePanel();
    // Whatever fails while the window is made leaves the program as it was: enabled.
    try {
        EnableButtons(false);
        m_host.SetMainWindowEnabled(false);
        m_preview = new TPreviewBoxDlg(m_host.PreviewOwner(), *this, std::move(copy), *m_object);
        // The copy's edits render the preview again.
        m_previewCopy = m_preview->GetCopy();
        if (m_previewCopy)
            m_previewCopy->AddListener(this);
        m_preview->Show();
        m_preview->RequestRender();
    } catch (...) {
        StopListeningToPreview();
        delete m_preview;
        m_preview = nullptr;
        m_host.SetMainWindowEnabled(true);
        EnableButtons(true);
    }
}

void TEffectParameterDlg::EndPreview(bool accept)
{
    if (!m_preview)
        return;
    LW::Effect* effect = GetEffect();
    if (accept && effect) {
        effect->CopyParamsFrom(*m_preview->GetCopy());
        // Values the user confirmed in the preview are a choice to be asked about on Cancel, even
        // where they equal the ones the effect started with.
        m_previewAccepted = true;
        // The panel shows the accepted values at once.
        effect->UpdatePanel();
        RestartStepTimer();
    }
    ClosePreview();
}

void TEffectParameterDlg::ClosePreview()
{
    if (!m_preview)
        return;
    TPreviewBoxDlg* window = m_preview;
    m_preview = nullptr;
    StopListeningToPreview();
    // Its box renders from the bound layer's maps, which may go as soon as this returns (the
    // layer destroyed, the session ended, another layer bound): the worker ends now.
    window->StopRendering();
    window->Hide();
    // Its own buttons and keys may be what ends it: it goes once their handler has returned.
    window->Release();
    m_host.SetMainWindowEnabled(true);
    EnableButtons(true);
}

void TEffectParameterDlg::ResetParamsClicked(GcButton*)
{
    LW::Effect* effect = GetEffect();
    if (!effect)
        return;
    const bool suppressed = m_suppress;
    m_suppress = true;
    effect->RevertToSnapshot();
    m_suppress = suppressed;
    // One notice for the reset, whatever the effect reported on the way.
    OnEffectChanged(*effect, LW::EffectChange::Edited);
}

void TEffectParameterDlg::ApplyClicked(GcButton*)
{
    Apply();
}

void TEffectParameterDlg::CancelClicked(GcButton*)
{
    Cancel();
}

void TEffectParameterDlg::Apply()
{
    if (!GetEffect() || m_preview)
        return;
    RecordPendingStep();
    m_host.ApplyEffectSession();
}

void TEffectParameterDlg::Cancel()
{
    if (!GetEffect() || m_preview)
        return;
    // Nothing changed since the effect was bound: nothing to ask about, the effect goes.
    const bool unchanged = IsUnchanged();
    RecordPendingStep();
    if (unchanged)
        m_host.DiscardEffectSession();
    else
        m_host.CancelEffectSession();
}
