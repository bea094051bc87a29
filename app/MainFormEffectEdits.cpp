// Effect edits as undoable steps: the effect parameter window reports every change of a layer's
// effect, and the main window records a burst of changes as one step once the user has paused
// for the timer's interval. Also the effect-session commands of that window.
#include "app/MainForm.h"

#include <memory>

#include "app/Core.h"
#include "app/PicFrame.h"
#include "effectpanels/EffectParameterDlg.h"
#include "document/ActnLayer.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "libs/GCL/GParamSet.h"
#include "platform/vcl/ExtCtrls.h"

namespace {

constexpr int kAcceptEffect = 0;
constexpr int kDiscardEffect = 1;
constexpr int kAskAndEndEffect = 2;

} // namespace

void TMainForm::RestartFxParamsTimer()
{
    if (!FxParamsTimer)
        return;
    FxParamsTimer->SetEnabled(false);
    FxParamsTimer->SetEnabled(true);
}

void TMainForm::DeleteFxParamsTimer()
{
    delete FxParamsTimer;
    FxParamsTimer = nullptr;
}

namespace {

// Records one step taking the layer's effect from the last recorded parameters to its current
// ones, on the layer's own picture; nothing when they are equal.
void RecordFxParamsStep(LW::Layer* layer)
{
    LW::Picture* picture = layer ? layer->GetPicture() : nullptr;
    if (!picture || !layer->GetEffect())
        return;
    GParamSet current;
    const GParamSet* recorded = layer->GetRecordedEffectParams();
    if (!recorded || !layer->GetEffectParams(current) || recorded->IsEqual(current))
        return;
    picture->Do(new (std::nothrow) LW::ActnChangeFxParams(picture, layer->GetIndex(), *recorded, current));
}

} // namespace

void TMainForm::OnFxParamsTimer(TObject*)
{
    if (FxParamsTimer)
        FxParamsTimer->SetEnabled(false);
    LW::Picture* picture = GetActivePicture();
    RecordFxParamsStep(picture ? picture->GetCurrentLayer() : nullptr);
}

void TMainForm::FlushEffectParameters(LW::Layer* layer)
{
    if (!FxParamsTimer || !FxParamsTimer->Enabled())
        return;
    if (!layer) {
        OnFxParamsTimer(FxParamsTimer);
        return;
    }
    // The edit belongs to the given layer, whichever picture window is active now.
    FxParamsTimer->SetEnabled(false);
    RecordFxParamsStep(layer);
}

void TMainForm::SetEffectPanelLayer(LW::Layer* layer)
{
    if (EffectParamsDlg)
        EffectParamsDlg->SetObject(layer);
}

void TMainForm::InvalidatePictureRect(LW::Picture* picture, const GRect& rect)
{
    TPicFrame* frame = GetActiveFrame();
    if (!frame || !picture || frame->GetPicture() != picture)
        return;
    frame->InvalidateRect(frame->PictureRectToClient(rect, true));
}

void TMainForm::ApplyEffectSession()
{
    if (!TheCore)
        return;
    FlushEffectParameters(nullptr);
    if (TheCore->EndEffectSession(kAcceptEffect, false))
        FocusActivePicture();
}

void TMainForm::CancelEffectSession()
{
    if (!TheCore)
        return;
    FlushEffectParameters(nullptr);
    if (TheCore->EndEffectSession(kAskAndEndEffect, false))
        FocusActivePicture();
}

void TMainForm::DiscardEffectSession()
{
    if (!TheCore)
        return;
    FlushEffectParameters(nullptr);
    if (TheCore->EndEffectSession(kDiscardEffect, false))
        FocusActivePicture();
}

void TMainForm::FocusActivePicture()
{
    // The window that held the keyboard may be hidden now (the effect window) or be a bar's
    // control: keys belong to the picture again, or to the main window without one.
    if (TPicFrame* frame = GetActiveFrame(); frame && frame->HandleAllocated() && IsWindowVisible(frame->Handle()))
        ::SetFocus(frame->Handle());
    else if (HandleAllocated())
        ::SetFocus(Handle());
}

void TMainForm::KeyboardHomeNow()
{
    m_keyboardHomePosted = false;
    // A modal window is open (the control's click opened it), or the main window is gone.
    if (!HandleAllocated() || !IsWindowEnabled(Handle()))
        return;
    // Another window took the keyboard meanwhile: it stays there. A hidden window of the main
    // window (a bar's control gone with its session) holds it no longer.
    const HWND focus = ::GetFocus();
    if (focus && focus != Handle() && !IsChild(Handle(), focus) && IsWindowVisible(focus))
        return;
    FocusActivePicture();
}

void TMainForm::SetEffectPaintMode(bool paintMode)
{
    if (!TheCore)
        return;
    TheCore->SetToolMode(ToolPaintBrush, false);
    LW::Picture* picture = GetActivePicture();
    if (picture)
        picture->ChangeFxPaintMode(picture->GetActiveIndex(), paintMode);
}

void TMainForm::PushToolMode(int tool)
{
    if (TheCore && tool >= 0 && tool <= 255)
        TheCore->PushToolMode(static_cast<ToolModeID>(tool));
}

void TMainForm::PopToolMode()
{
    if (TheCore)
        TheCore->PopToolMode();
}
