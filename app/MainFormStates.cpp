// Menu and toolbar states: every menu item, toolbar button, toolbar and tool window carries a
// control number, and the session stack answers whether it is enabled and shown. The popup
// handlers refresh their menu when it drops down; SyncWithFrame refreshes everything when the
// active picture window changes or closes. Undo and redo live here too, with their hints.
#include "app/MainForm.h"

#include <memory>
#include <string_view>

#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/ObjectManager.h"
#include "app/PicFrame.h"
#include "browser/ThumbBrowser.h"
#include "document/Effect.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/SessionSrv.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effects/EffectSrv.h"
#include "libs/GCL/GResource.h"
#include "kit/GcButton.h"
#include "kit/GcForm.h"
#include "kit/GcPanel.h"
#include "kit/GcStatusBar.h"
#include "tools/ToolParamsTb.h"
#include "kit/GcToolBar.h"
#include "kit/TMyColorDialog.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinPath.h"

namespace {

// "The oldest steps of the history were removed …" (the status bar).
constexpr int kStrHistoryCutOfStates = 50950;

struct MenuControl {
    const char* name;
    LW::ControlID id;
};

constexpr MenuControl kFileMIItems[] = {
    {"FileNewItem", LW::Ctl::FileNewItem},
    {"FileOpenItem", LW::Ctl::FileOpenItem},
    {"SearchImageMI", LW::Ctl::SearchImageMI},
    {"MRUFilesMI", LW::Ctl::MRUFilesMI},
    {"PicMergeItem", LW::Ctl::PicMergeItem},
    {"FileCloseItem", LW::Ctl::FileCloseItem},
    {"FileSaveItem", LW::Ctl::FileSaveItem},
    {"FileSaveAsItem", LW::Ctl::FileSaveAsItem},
    {"JPEGWizardItem", LW::Ctl::JPEGWizardItem},
    {"FileCaptureItem", LW::Ctl::FileCaptureItem},
    {"TWAINItem", LW::Ctl::TWAINItem},
    {"BatchItem", LW::Ctl::BatchItem},
    {"PrintItem", LW::Ctl::PrintItem},
    {"LayoutPrintItem", LW::Ctl::LayoutPrintItem},
    {"PrefsItem", LW::Ctl::PrefsItem},
    {"FileExitItem", LW::Ctl::FileExitItem},
};
constexpr MenuControl kEditMIItems[] = {
    {"CutItem", LW::Ctl::CutItem},
    {"CopyItem", LW::Ctl::CopyItem},
    {"PasteMenu", LW::Ctl::PasteMenu},
};
constexpr MenuControl kPictureMIItems[] = {
    {"PicRotFlipItem", LW::Ctl::PicRotFlipItem},
    {"CropToMaskItem", LW::Ctl::CropToMaskItem},
    {"PicResizeItem", LW::Ctl::PicResizeItem},
    {"PageSizeItem", LW::Ctl::PageSizeItem},
    {"PicWallpaperItem", LW::Ctl::PicWallpaperItem},
    {"AutoContrastMI", LW::Ctl::AutoContrastMI},
    {"AutoColorMI", LW::Ctl::AutoColorMI},
    {"HistogramItem", LW::Ctl::HistogramItem},
    {"PicInfoItem", LW::Ctl::PicInfoItem},
};
constexpr MenuControl kLayerMIItems[] = {
    {"ObjCreateItem", LW::Ctl::ObjCreateItem},
    {"MaskToObjItem", LW::Ctl::MaskToObjItem},
    {"PicToObjItem", LW::Ctl::PicToObjItem},
    {"DuplObjItem", LW::Ctl::DuplObjItem},
    {"DelObjItem", LW::Ctl::DelObjItem},
    {"ObjOrderItem", LW::Ctl::ObjOrderItem},
    {"MergeObjItem", LW::Ctl::MergeObjItem},
    {"MergeAllObjItem", LW::Ctl::MergeAllObjItem},
    {"ObjRotItem", LW::Ctl::ObjRotItem},
    {"ObjFlipItem", LW::Ctl::ObjFlipItem},
    {"ObjSkewItem", LW::Ctl::ObjSkewItem},
    {"ObjVignetteItem", LW::Ctl::ObjVignetteItem},
    {"ObjShadowItem", LW::Ctl::ObjShadowItem},
};
constexpr MenuControl kSelectionMIItems[] = {
    {"SelectAllMI", LW::Ctl::SelectAllMI},
    {"DelMaskItem", LW::Ctl::DelMaskItem},
    {"MaskInvertItem", LW::Ctl::MaskInvertItem},
    {"MaskOfObjItem", LW::Ctl::MaskOfObjItem},
    {"MaskMaxItem", LW::Ctl::MaskMaxItem},
    {"MaskMinItem", LW::Ctl::MaskMinItem},
    {"MaskVignetteItem", LW::Ctl::MaskVignetteItem},
    {"MaskLoadItem", LW::Ctl::MaskLoadItem},
    {"MaskSaveItem", LW::Ctl::MaskSaveItem},
};
constexpr MenuControl kViewMIItems[] = {
    {"ZoomInItem", LW::Ctl::ZoomInItem},
    {"ZoomOutItem", LW::Ctl::ZoomOutItem},
    {"AdaptWindowSizeMI", LW::Ctl::AdaptWindowSizeMI},
    {"ViewAllItem", LW::Ctl::ViewAllItem},
    {"Zoom100MI", LW::Ctl::Zoom100MI},
    {"FullScreenItem", LW::Ctl::FullScreenItem},
};
constexpr MenuControl kWindowsMIItems[] = {
    {"PicWinsMI", LW::Ctl::PicWinsMI},
    {"ArrangeWindowsMI", LW::Ctl::ArrangeWindowsMI},
    {"BrowserItem", LW::Ctl::BrowserItem},
    {"ToolsToolBarMI", LW::Ctl::ToolsToolBarMI},
    {"ToolParamsMI", LW::Ctl::ToolParamsMI},
    {"StandardToolBarMI", LW::Ctl::StandardToolBarMI},
    {"OneClickToolBarMI", LW::Ctl::OneClickToolBarMI},
    {"EffectsToolBarMI", LW::Ctl::EffectsToolBarMI},
    {"ZoomToolBarMI", LW::Ctl::ZoomToolBarMI},
    {"EffectTwMI", LW::Ctl::EffectTwMI},
    {"ObjectManagerTwMI", LW::Ctl::ObjectManagerTwMI},
    {"BrushTwMI", LW::Ctl::BrushTwMI},
    {"PicBrowserTwMI", LW::Ctl::PicBrowserTwMI},
    {"EffectBrowserTwMI", LW::Ctl::EffectBrowserTwMI},
    {"StatusBarMI", LW::Ctl::StatusBarMI},
};

// The standard toolbar's buttons by phase name.
constexpr MenuControl kCommandButtons[] = {
    {"New", LW::Ctl::NewButton},           {"Open", LW::Ctl::OpenButton},
    {"FileBrowser", LW::Ctl::FileBrowserButton}, {"Save", LW::Ctl::SaveButton},
    {"Print", LW::Ctl::PrintButton},       {"PicBrowser", LW::Ctl::PicBrowserButton},
    {"LayerWin", LW::Ctl::LayerWinButton}, {"Warp", LW::Ctl::WarpButton},
};

// The tools of the tool buttons 9 to 26, in button order.
constexpr ToolModeID kToolOfButton[] = {1, 3, 4, 5, 6, 7, 8, 14, 9, 101, 102, 103, 104, 100, 10, 11, 12, 13};

constexpr int kNoEffect = 100;

LW::SessionSrv* SessionsOfStates()
{
    return TheCore ? TheCore->GetSessionSrv() : nullptr;
}

bool EnabledByStates(LW::ControlID id)
{
    LW::SessionSrv* sessions = SessionsOfStates();
    return sessions && sessions->IsEnabled(id);
}

bool VisibleByStates(LW::ControlID id)
{
    LW::SessionSrv* sessions = SessionsOfStates();
    return sessions && sessions->IsVisible(id);
}

GString LowerActionSuffix(const GString& name)
{
    if (name.IsEmpty())
        return GString();
    GString suffix(": ");
    suffix += name.ToLower();
    return suffix;
}

// Checks the leaves whose tag is the effect id; items with children are never checked.
void CheckEffectItems(TMenuItem* item, int effectId)
{
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        if (child->Count() > 0) {
            child->SetChecked(false);
            CheckEffectItems(child, effectId);
        } else {
            child->SetChecked(child->Tag() == effectId);
        }
    }
}

// The picture whose history undo and redo show: none while the last window is closing, although
// that window still stands in the frame panel.
LW::Picture* HistoryPictureOfStates(TMainForm& form)
{
    return form.HasPictureWindow() ? form.GetActivePicture() : nullptr;
}

} // namespace

// ---- Popup handlers ----

template <std::size_t N>
static void ApplyMenuRows(const TMainForm& form, const MenuControl (&rows)[N])
{
    for (const MenuControl& row : rows)
        if (TMenuItem* item = form.FindMenuItem(row.name))
            item->SetEnabled(EnabledByStates(row.id));
}

void TMainForm::FileMIClick()
{
    ApplyMenuRows(*this, kFileMIItems);
}

void TMainForm::EditMIClick()
{
    ApplyMenuRows(*this, kEditMIItems);
    UpdateUndoRedoItems();
}

void TMainForm::UpdateUndoRedoItems()
{
    LW::Picture* picture = HistoryPictureOfStates(*this);
    if (TMenuItem* undo = FindMenuItem("UndoItem")) {
        undo->SetEnabled(picture && picture->CanUndo());
        undo->SetCaption(UndoHint().c_str());
    }
    if (TMenuItem* redo = FindMenuItem("RedoItem")) {
        redo->SetEnabled(picture && picture->CanRedo());
        redo->SetCaption(RedoHint().c_str());
    }
}

void TMainForm::PictureMIClick()
{
    ApplyMenuRows(*this, kPictureMIItems);
}

void TMainForm::LayerMIClick()
{
    ApplyMenuRows(*this, kLayerMIItems);
}

void TMainForm::SelectionMIClick()
{
    ApplyMenuRows(*this, kSelectionMIItems);
}

GString TMainForm::LastEffectName()
{
    const int id = TheCore ? TheCore->lastEffect : kNoEffect;
    if (id == m_lastEffectNameId)
        return m_lastEffectName;
    m_lastEffectNameId = id;
    m_lastEffectName = GString();
    EffectSrv* effects = TheCore ? TheCore->GetEffectSrv() : nullptr;
    if (id == kNoEffect || !effects)
        return m_lastEffectName;
    try {
        const std::unique_ptr<LW::Effect> effect(effects->CreateEffect(static_cast<EffectId>(id), -1));
        if (effect)
            m_lastEffectName = effect->GetName();
    } catch (...) {
        // An effect that cannot be made reads as none.
    }
    return m_lastEffectName;
}

void TMainForm::EffectsMIClick()
{
    // The menu bar holds the built items in its popup, the plug-in submenu's parent.
    TMenuItem* menu = PluginMenu ? PluginMenu->Parent() : FindMenuItem("EffectsMI");
    if (!menu)
        return;
    if (menu->Count() > 0) {
        TMenuItem* last = menu->Items(0);
        const GString name = LastEffectName();
        last->SetCaption(name.IsEmpty() ? LoadRStr(50336) : AnsiString(name.c_str()));
        last->SetEnabled(!name.IsEmpty() && EnabledByStates(LW::Ctl::RepeatEffectItem));
    }
    for (int i = 1; i < menu->Count(); ++i)
        menu->Items(i)->SetEnabled(EnabledByStates(LW::Ctl::EffectItems));
    LW::Picture* picture = GetActivePicture();
    LW::Layer* object = picture ? picture->GetActiveObject() : nullptr;
    LW::Effect* effect = object ? object->GetEffect() : nullptr;
    for (int i = 1; i < menu->Count(); ++i) {
        TMenuItem* item = menu->Items(i);
        if (item == PluginMenu)
            continue;
        if (item->Count() > 0)
            CheckEffectItems(item, effect ? effect->GetId() : kNoEffect);
        else
            item->SetChecked(item->Tag() == (effect ? effect->GetId() : kNoEffect));
    }
    if (PluginMenu)
        PluginMenu->SetEnabled(EnabledByStates(LW::Ctl::PluginMenu));
}

void TMainForm::ViewMIClick()
{
    ApplyMenuRows(*this, kViewMIItems);
    if (TMenuItem* adapt = FindMenuItem("AdaptWindowSizeMI"))
        adapt->SetChecked(TheCore && TheCore->adaptWindowSize.Get());
}

void TMainForm::RebuildPictureWindowList()
{
    TMenuItem* list = FindMenuItem("PicWinsMI");
    if (!list || !FramePanel)
        return;
    list->Clear();
    TPicFrame* active = GetActiveFrame();
    for (TPicFrame* frame : FramePanel->GetFrames()) {
        auto* item = new TMenuItem(this);
        LW::Picture* picture = frame->GetPicture();
        item->SetCaption(picture ? AnsiString(lwplatform::DisplayPath(picture->GetName().c_str()).c_str()) : AnsiString());
        item->SetChecked(frame == active);
        item->OnClick = [this, frame](TObject*) {
            // The window may have gone since the list was built.
            if (!FramePanel)
                return;
            for (TPicFrame* open : FramePanel->GetFrames()) {
                if (open != frame)
                    continue;
                FramePanel->ActivateFrame(frame);
                CountUsage("WinBringToFront");
                return;
            }
        };
        list->Add(item);
    }
}

void TMainForm::WindowsMIClick()
{
    // The first opening after the main window took the activation from the browser (by the press
    // on the menu bar that opens it): the browser was in front.
    m_browserFrontForMenu = m_pressFromBrowser;
    m_pressFromBrowser = false;
    ApplyMenuRows(*this, kWindowsMIItems);
    RebuildPictureWindowList();
    const std::pair<const char*, bool> checks[] = {
        {"BrowserItem", FileBrowser && FileBrowser->Visible()},
        {"ToolsToolBarMI", ToolsToolBar && ToolsToolBar->IsVisible()},
        {"ToolParamsMI", ToolParamsBar && ToolParamsBar->IsVisible()},
        {"StandardToolBarMI", StandardToolBar && StandardToolBar->IsVisible()},
        {"OneClickToolBarMI", OneClickToolBar && OneClickToolBar->IsVisible()},
        {"EffectsToolBarMI", EffectsToolBar && EffectsToolBar->IsVisible()},
        {"ZoomToolBarMI", ZoomToolBar && ZoomToolBar->IsVisible()},
        {"EffectTwMI", false},
        {"ObjectManagerTwMI", ObjectManagerHost && ObjectManagerHost->IsVisible()},
        {"BrushTwMI", BrushHost && BrushHost->IsVisible()},
        {"PicBrowserTwMI", PicBrowserHost && PicBrowserHost->IsVisible()},
        {"EffectBrowserTwMI", FxBrowserHost && FxBrowserHost->IsVisible()},
        {"StatusBarMI", StatusBar && StatusBar->IsVisible()},
    };
    for (const auto& [name, checked] : checks)
        if (TMenuItem* item = FindMenuItem(name))
            item->SetChecked(checked);
}

void TMainForm::UpdateMenuStates()
{
    FileMIClick();
    EditMIClick();
    PictureMIClick();
    LayerMIClick();
    SelectionMIClick();
    EffectsMIClick();
    ViewMIClick();
    WindowsMIClick();
    TasksMIClick();
    HelpMIClick();
}

// ---- Undo and redo ----

GString TMainForm::UndoHint()
{
    GString hint = LoadGStr(49969);
    LW::Picture* picture = HistoryPictureOfStates(*this);
    if (picture && picture->CanUndo())
        hint += LowerActionSuffix(picture->GetUndoName());
    return hint;
}

GString TMainForm::RedoHint()
{
    GString hint = LoadGStr(50187);
    LW::Picture* picture = HistoryPictureOfStates(*this);
    if (picture && picture->CanRedo())
        hint += LowerActionSuffix(picture->GetRedoName());
    return hint;
}

void TMainForm::UpdateUndoRedoButtons()
{
    // A session that takes the buttons (text editing) greys them; it does not freeze them.
    LW::Picture* picture = EnabledByStates(LW::Ctl::UndoRedoButtons) ? HistoryPictureOfStates(*this) : nullptr;
    if (GcButton* undo = FindButton("Undo")) {
        undo->SetEnabled(picture && picture->CanUndo());
        undo->SetHint(UndoHint());
    }
    if (GcButton* redo = FindButton("Redo")) {
        redo->SetEnabled(picture && picture->CanRedo());
        redo->SetHint(RedoHint());
    }
    // The first time a limit of the history took a step of a picture: undo no longer leads back
    // to the picture as it was opened, which the user must not believe.
    if (LW::Picture* shown = HistoryPictureOfStates(*this); shown && shown->TakeHistoryCutNotice())
        ShowStatusText(LoadGStr(kStrHistoryCutOfStates));
}

void TMainForm::UpdateHistoryStates()
{
    UpdateUndoRedoItems();
    UpdateUndoRedoButtons();
}

void TMainForm::UndoItemClick()
{
    // Effect edits still held back by the parameter window become their step first: the undo
    // takes that step back instead of overwriting the edits, and a redo brings them again.
    FlushEffectParameters(nullptr);
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture || !picture->Undo())
        return;
    // The picture reports the change before the action reaches its redo list: the items, buttons
    // and shortcuts take the history as it stands now.
    UpdateHistoryStates();
    // The object manager shows the layers as they stand now (blend mode, transparency, eyes).
    if (TheCore && TheCore->objectManager)
        TheCore->objectManager->Refresh();
    frame->UpdateCaption();
    frame->UpdateScrollBars();
    CountUsage("EditUndos");
}

void TMainForm::RedoItemClick()
{
    // Held-back effect edits are newer than anything to redo: recorded, they end the redo list
    // as any new step does, instead of being overwritten by the redone parameters.
    FlushEffectParameters(nullptr);
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture || !picture->Redo())
        return;
    UpdateHistoryStates();
    // The object manager shows the layers as they stand now (blend mode, transparency, eyes).
    if (TheCore && TheCore->objectManager)
        TheCore->objectManager->Refresh();
    frame->UpdateCaption();
    frame->UpdateScrollBars();
    CountUsage("EditRedos");
}

// ---- Synchronisation with the active window ----

void TMainForm::ApplyControlStates()
{
    for (const MenuControl& row : kCommandButtons)
        if (GcButton* button = FindButton(row.name))
            button->SetEnabled(EnabledByStates(row.id));
    for (std::size_t i = 0; i < std::size(kToolOfButton); ++i)
        if (GcButton* button = ToolButtonOf(kToolOfButton[i]))
            button->SetEnabled(EnabledByStates(static_cast<LW::ControlID>(LW::Ctl::FirstToolButton + i)));
    const std::pair<GcComponent*, LW::ControlID> controls[] = {
        {ColorChooser, LW::Ctl::PaintColour},         {ToolsToolBar, LW::Ctl::ToolsBar},
        {ToolParamsBar, LW::Ctl::ToolParamBar},
        {OneClickToolBar, LW::Ctl::OneClickBar},      {EffectsToolBar, LW::Ctl::EffectsBar},
        {ZoomToolBar, LW::Ctl::ZoomBar},              {ObjectManagerHost, LW::Ctl::ObjectManagerWindow},
        {PicBrowserHost, LW::Ctl::PicBrowserWindow},
    };
    for (const auto& [control, id] : controls)
        if (control)
            control->SetEnabled(EnabledByStates(id));
    UpdateUndoRedoButtons();
}

void TMainForm::ApplyControlVisibility(TPicFrame* /*frame*/)
{
    // The tutor panel is made when a tutor session first shows it.
    if (!Tutor && VisibleByStates(LW::Ctl::TutorPanel))
        TutorPanel();
    if (!EffectParamsDlg && VisibleByStates(LW::Ctl::EffectParamPanel))
        EffectParamPanel();
    // The effect browser's samples are read when it first shows.
    if (TheCore && TheCore->fxBrowser && FxBrowserHost && VisibleByStates(LW::Ctl::EffectBrowserWindow))
        TheCore->fxBrowser->FillOnce();
    const std::pair<GcComponent*, LW::ControlID> controls[] = {
        {ToolsToolBar, LW::Ctl::ToolsBar},     {EffectsToolBar, LW::Ctl::EffectsBar},
        {ToolParamsBar, LW::Ctl::ToolParamBar},
        {ZoomToolBar, LW::Ctl::ZoomBar},       {BrushHost, LW::Ctl::BrushWindow},
        {ObjectManagerHost, LW::Ctl::ObjectManagerWindow}, {FxBrowserHost, LW::Ctl::EffectBrowserWindow},
        {PicBrowserHost, LW::Ctl::PicBrowserWindow}, {StatusBar, LW::Ctl::StatusBar},
        {EffectParamsDlg, LW::Ctl::EffectParamPanel}, {dynamic_cast<GcComponent*>(Tutor), LW::Ctl::TutorPanel},
    };
    for (const auto& [control, id] : controls)
        if (control)
            control->SetVisible(VisibleByStates(id));
    if (FileBrowser && !VisibleByStates(LW::Ctl::ImageBrowserWindow)) {
        FileBrowser->SetVisible(false);
        RecordVisible(LW::Ctl::ImageBrowserWindow, false);
    }
}

void TMainForm::SwitchOffPicBrowserWhenCrowded()
{
    if (!PicBrowserHost || !PicBrowserHost->IsVisible() || !FramePanel)
        return;
    int needed = 0;
    for (GcComponent* panel : {static_cast<GcComponent*>(ObjectManagerHost), static_cast<GcComponent*>(BrushHost)})
        if (panel && panel->IsVisible())
            needed += panel->GetPreferredSize().cy;
    const int available = FramePanel->GetSize().cy;
    const int tools = ToolsToolBar && ToolsToolBar->IsVisible() ? ToolsToolBar->GetPreferredSize().cy : 0;
    if (needed > available || tools > available)
        PicBrowserTwMIClick();
}

void TMainForm::SyncWithFrame(TPicFrame* frame, bool closing)
{
    if (!Ready)
        return;
    const bool lastClosing = closing && frame && FramePanel && FramePanel->GetFrameCount() == 1;
    if (closing && frame && !lastClosing) {
        // The activation of the next window brings its own refresh.
        UpdateMenuStates();
        SyncZoomControls(frame);
        return;
    }
    // The closing window still stands in the frame panel; the sessions must see none.
    m_closingFrame = lastClosing ? frame : nullptr;
    UpdateMenuStates();
    if (frame)
        SyncZoomControls(frame);
    if (lastClosing) {
        if (IsDVDLayoutActive())
            CloseTimer.Start();
        frame = nullptr;
    }
    ApplyControlStates();
    if (RootPanel)
        RootPanel->SetLayoutEnabled(false);
    ApplyControlVisibility(frame);
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    SetEffectPanelLayer(picture ? picture->GetCurrentLayer() : nullptr);
    if (RootPanel)
        RootPanel->SetLayoutEnabled(true);
    SetChildButtonsEnabled(VisibleByStates(LW::Ctl::PicCaptionButtons));
    SetShortCutsEnabled(EnabledByStates(LW::Ctl::MenuShortcuts));
    SwitchOffPicBrowserWhenCrowded();
    m_closingFrame = nullptr;
}

void TMainForm::OnCloseTimer(GTimer* timer)
{
    if (timer)
        timer->Stop();
    CloseWindow();
}
