// The main window's zoom steps, its own shortcut keys, the progress bar of its status bar (the
// program's progress display), the menu commands' hints in the status bar and the about box.
#include "app/MainForm.h"

#include <cmath>
#include <memory>

#include "app/AboutBox.h"
#include "app/Core.h"
#include "app/PicFrame.h"
#include "document/SessionSrv.h"
#include "effectpanels/EffectParameterDlg.h"
#include "kit/GcButton.h"
#include "kit/GcStatusBar.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinUser.h"

namespace {

double ZoomInStep(double zoom)
{
    if (zoom < 0.1)
        return 0.1;
    if (zoom < 0.25)
        return 0.25;
    if (zoom < 0.5)
        return 0.5;
    if (zoom < 1.0)
        return 1.0;
    return std::floor(zoom + 1.0);
}

// 0 or below: the zoom stays as it is.
double ZoomOutStep(double zoom)
{
    if (zoom <= 0.1)
        return 0.0;
    if (zoom <= 0.25)
        return 0.1;
    if (zoom <= 0.5)
        return 0.25;
    if (zoom <= 1.0)
        return 0.5;
    if (zoom <= 2.0)
        return 1.0;
    return std::floor(zoom - 1.0);
}

} // namespace

void TMainForm::StepZoom(bool in)
{
    TPicFrame* frame = GetActiveFrame();
    if (!frame)
        return;
    const double zoom = in ? ZoomInStep(frame->GetZoom()) : ZoomOutStep(frame->GetZoom());
    if (zoom <= 0.0)
        return;
    frame->SetZoom(zoom, TheCore && TheCore->adaptWindowSize.Get());
    CountUsage("ViewZoom");
}

void TMainForm::ZoomInItemClick()
{
    StepZoom(true);
}

void TMainForm::ZoomOutItemClick()
{
    StepZoom(false);
}

void TMainForm::FormShortCut(TWMKey& key, bool& handled)
{
    m_pressFromBrowser = false;
    m_browserFrontForMenu = false;
    // F1 in a pane of the main window with a help page of its own (the effect window, the object
    // manager, the tutor ...) or in another window of the program opens that window's help beside
    // it; elsewhere in the main window it is Help > Help topics.
    if (key.CharCode == VK_F1 && !(GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_MENU) & 0x8000) &&
        !(GetKeyState(VK_SHIFT) & 0x8000)) {
        const HelpTarget target = HelpTargetOf(::GetFocus());
        if (target.beside && target.beside != Handle()) {
            handled = true;
            ShowHelpTarget(target);
            return;
        }
    }
    if (!GetActiveFrame())
        return;
    LW::SessionSrv* sessions = TheCore ? TheCore->GetSessionSrv() : nullptr;
    const bool fullScreen = sessions && sessions->HasSession(LW::SessionKind::FullScreen);
    if (fullScreen && (key.CharCode == VK_ESCAPE || key.CharCode == VK_F9)) {
        FullScreenItemClick();
        handled = true;
        return;
    }
    if (key.CharCode == VK_ADD || key.CharCode == VK_SUBTRACT) {
        StepZoom(key.CharCode == VK_ADD);
        handled = true;
        return;
    }
    // While an effect is on the picture, Enter applies it and Escape cancels it, as in a dialog,
    // when the keyboard is on the picture or the main window: a control that has the keyboard
    // (a panel's list or field) keeps its own Enter and Escape.
    const bool plainKey = !(GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_MENU) & 0x8000) &&
                          !(GetKeyState(VK_SHIFT) & 0x8000);
    const HWND focus = ::GetFocus();
    TPicFrame* frame = GetActiveFrame();
    const bool focusFree = !focus || (HandleAllocated() && focus == Handle()) ||
                           (frame && frame->HandleAllocated() && (focus == frame->Handle() || IsChild(frame->Handle(), focus)));
    // Tab (Shift+Tab) from there goes into the effect window, whose round leads back to the
    // picture, as in a dialog: never on to the main window's bars.
    const bool tabKey =
        key.CharCode == VK_TAB && !(GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_MENU) & 0x8000);
    if (tabKey && focusFree && EffectParamsDlg && EffectParamsDlg->GetEffect() && EffectParamsDlg->IsVisible()) {
        handled = true;
        EffectParamsDlg->TabInto(!(GetKeyState(VK_SHIFT) & 0x8000));
        return;
    }
    if (plainKey && focusFree && (key.CharCode == VK_RETURN || key.CharCode == VK_ESCAPE) && EffectParamsDlg &&
        EffectParamsDlg->GetEffect() && EffectParamsDlg->IsVisible() && EffectParamsDlg->ApplyButton()->IsEnabled()) {
        handled = true;
        if (key.CharCode == VK_RETURN)
            EffectParamsDlg->Apply();
        else
            EffectParamsDlg->Cancel();
    }
}

void TMainForm::ApplicationHintChanged()
{
    if (Application)
        ShowStatusText(GString(Application->Hint().c_str()));
}

void TMainForm::SetMainProgress(int done, int total)
{
    if (!StatusBar)
        return;
    // Plug-ins hand their own counts through: a total of 0 or less shows nothing.
    if (total <= 0) {
        StatusBar->SetProgress(0, 1);
        return;
    }
    StatusBar->SetProgress(done, total);
}

void TMainForm::SetMainProgressPercent(int percent)
{
    SetMainProgress(percent, 100);
}

void TMainForm::HelpAbout1Execute()
{
    const std::unique_ptr<TAboutBox> box = std::make_unique<TAboutBox>(this);
    box->ShowModal();
}
