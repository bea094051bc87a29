// Effect edits as undoable steps: the effect parameter window collects a burst of changes of its
// layer's effect and hands over one finished step once the user has paused; the main window
// records it. Also the effect-session commands of that window.
#include "app/MainForm.h"

#include <memory>

#include "app/Core.h"
#include "app/PicFrame.h"
#include "effectpanels/EffectParameterDlg.h"
#include "document/ActnLayer.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "libs/GCL/GParamSet.h"

namespace {

constexpr int kAcceptEffect = 0;
constexpr int kDiscardEffect = 1;
constexpr int kAskAndEndEffect = 2;

} // namespace

void TMainForm::RecordEffectStep(LW::Layer& layer, const GParamSet& before, const GParamSet& after)
{
    // On the layer's own picture, whichever picture window is active now; the action puts the
    // parameters in place and makes them the recorded ones.
    LW::Picture* picture = layer.GetPicture();
    if (!picture || !layer.GetEffect())
        return;
    picture->Do(new (std::nothrow) LW::ActnChangeFxParams(picture, layer.GetIndex(), before, after));
}

void TMainForm::FlushEffectParameters(LW::Layer*)
{
    if (EffectParamsDlg)
        EffectParamsDlg->RecordPendingStep();
}

void TMainForm::SetEffectPanelLayer(LW::Layer* layer)
{
    // Unbinding a window never made has nothing to do; an effect's layer makes it.
    if (!EffectParamsDlg && !(layer && layer->GetEffect()))
        return;
    if (TEffectParameterDlg* dlg = EffectParamPanel())
        dlg->SetObject(layer);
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

bool TMainForm::FocusPictureWindow()
{
    TPicFrame* frame = GetActiveFrame();
    if (!frame || !frame->HandleAllocated() || !IsWindowVisible(frame->Handle()))
        return false;
    ::SetFocus(frame->Handle());
    return ::GetFocus() == frame->Handle();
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
