// TMainForm: the program's one top-level window. A skinned main form holding the menu bar, the
// four toolbars of the top row, the tools toolbar and tutor at the left, the tool windows at the
// right, the picture browser, effect browser and status bar at the bottom, and in the centre the
// frame panel with the picture windows. It answers the shell's questions about itself
// (MainFormBase) and the sessions' questions (LW::SessionFrame).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/AutoUpdate.h"
#include "app/MainFormBase.h"
#include "app/MainFormReceiver.h"
#include "browser/PicBrowser.h"
#include "browser/ShellBrowserPorts.h"
#include "capture/ShellCapturePorts.h"
#include "document/Effect.h"
#include "document/GImageFormat.h"
#include "document/GProgressListener.h"
#include "document/Session.h"
#include "effectpanels/EffectWindowHost.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GHtmlHelp.h"
#include "libs/GCL/GTimer.h"
#include "kit/SkinFormKinds.h"
#include "panorama/ShellPanoramaPorts.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "print/ShellPrintPorts.h"
#include "scan/ShellScanPorts.h"
#include "tutor/TutorPorts.h"

class CtColorChooser;
class GIniFile;
class GcButton;
class GcButtonGroup;
class GcComponent;
class GcComboBox;
class GcForm;
class GcMainToolBarPanel;
class GcNFC;
class GcPanel;
class GcPictureFramePanel;
class GcStatusBar;
class GcToolBar;
class GcToolBarPanel;
class GcToolWinPanel;
class ToolParamsTb;
class GcTrackBar;
class GSkin;
class NFCListener;
class TEffectParameterDlg;
class TForm;
class TOpenDialog;
class TSaveDialog;
class TTimer;
class ValueDialog;

class WarpDialog;

namespace LW {
namespace Protocol {
struct Command;
}
class Clipboard;
class EffectFactory;
class PictureAction;
class RecentFiles;
class ZoomControls;
}

// The main window's stored placement. A width or height below 1 or beyond the screen reads as its
// default (1024 x 768); the position is kept.
struct MainWindowPlacement {
    int left = 0;
    int top = 0;
    int width = 1024;
    int height = 768;
    bool maximized = true;
};
MainWindowPlacement ReadMainWindowPlacement(const GIniFile& ini);

// How the main window makes the parts of subsystems that may be absent. An empty function leaves
// the part out (its member stays null, its controls are skipped); the menu items that would show
// it still follow the sessions.
struct MainFormFactories {
    // The file browser, a window of its own, made on its first command.
    std::function<TForm*(TComponent* owner)> fileBrowser;
    // The one-value dialog of the selection and object commands.
    std::function<std::unique_ptr<ValueDialog>(TComponent* owner)> valueDialog;
    // The dialogs and windows of the browser and print folders, each made for one command.
    std::function<BatchDialogPort*(TComponent* owner)> batchDialog;
    std::function<LayoutPrintPort*(TComponent* owner)> layoutPrint;
    std::function<MergeImagesPort*(TComponent* owner)> mergeImages;
    std::function<CaptureDialogPort*(TComponent* owner, const CaptureSettings& settings)> captureDialog;
    // The capture service and the tutor panel, made with the main window and owned by it.
    std::function<CaptureServicePort*()> captureService;
    std::function<TutorPanelPort*(TComponent* owner)> tutorPanel;
    TutorPageSessionFactory tutorPage;
    // The warp window on a layer of the picture, run by the warp button.
    std::function<std::unique_ptr<WarpDialog>(TComponent* owner, EffectWindowHost& host, LW::Picture& picture,
                                              LW::Layer& layer)>
        warpForm;
    // The plug-in folder settings dialog: runs modally and gives its modal result (1 is OK).
    std::function<int(TComponent* owner)> pluginPrefs;
    // The scanner client, made with the main window and owned by its receiver.
    std::function<std::unique_ptr<LW::ScannerClient>()> scanner;
    // The brush window, made when its host first shows (the host owns it then); used when the
    // core holds none made before.
    std::function<TForm*()> brushWindow;
};

class TMainForm : public MainSkinForm,
                  public MainFormBase,
                  public LW::SessionFrame,
                  public ProgressSink,
                  public PicBrowserHost,
                  public UpdateHost,
                  public EffectWindowHost {
public:
    explicit TMainForm(TComponent* owner, MainFormFactories factories = {});
    ~TMainForm() override;
    AnsiString ClassName() const override { return "TMainForm"; }

    // Completes the window once the tool windows exist: the tool-window hosts, the status bar in
    // the lower panel, the layout switched on and the default session pushed.
    bool AfterCreate();
    bool IsReady() const { return Ready; }
    // Set before AfterCreate by a start that shows the window first: what the first look does
    // not need (the news panel, the effect browser's samples) is left to CompleteStart.
    void SetLateStartWork(bool late) { m_lateStartWork = late; }
    // Posts CompleteStart to the window's queue, after what is queued already (the pictures of
    // the command line).
    void CompleteStartLater();
    void CompleteStart();

    // ---- MainFormBase ----
    LW::Picture* GetActivePicture() override;
    void OnToolModeChanged(ToolModeID id) override;
    void UpdateBrushOutline() override;
    int NextUntitledNumber() override { return UntitledCounter++; }
    void UpdatePictureCaption(LW::Picture*) override {}
    // Binds the effect parameter window to the layer (null: none); a layer with an effect makes
    // the window if it is not made yet.
    void SetEffectPanelLayer(LW::Layer* layer) override;
    // The effect parameter window, made (hidden, in its place in the tool window panel) on the
    // first call.
    TEffectParameterDlg* EffectParamPanel();
    // Records the parameter change that the effect parameter window still holds back (it belongs
    // to the layer the window is bound to, whichever layer is named).
    void FlushEffectParameters(LW::Layer* layer) override;
    void ShowStatusText(const GString& text) override;

    // ---- LW::SessionFrame ----
    bool HasPictureWindow() const override;
    bool IsDVDLayoutActive() const override;
    bool IsLayerClipboardEmpty() const override;
    bool ActivePictureHasSelection() const override;
    bool ActivePictureHasActiveObject() const override;
    int ActivePictureLayerCount() const override;
    // Brings menus, toolbars and tool windows in line with the active picture window.
    void SyncWithFrame() override
    {
        if (Ready)
            SyncWithFrame(GetActiveFrame(), false);
    }
    int GetWindowState() const override { return SkinForm::GetWindowState(); }
    void SetWindowState(int state) override { SkinForm::SetWindowState(static_cast<std::uint8_t>(state)); }
    void SetFullScreen(bool on) override { SkinForm::SetFullScreen(on); }

    // ---- The active picture window ----
    TPicFrame* GetActiveFrame() const;
    GSize GetFramePanelSize() const;
    // Every open picture in the frame panel's order.
    std::vector<LW::Picture*> GetPictureList() const;
    // Makes the window showing the picture the active one.
    void ActivatePicture(LW::Picture* picture) override;
    // Shows or hides a layer and repaints the active window.
    void SetLayerVisible(LW::Picture* picture, int index, bool visible) override;
    // A picture's active object changed.
    void OnActiveLayerChanged(LW::Picture* picture);
    // A picture window lost the activation: its unfinished modal sessions are closed, each with
    // its own close mode; a tutor page stays open.
    void OnFrameDeactivated(TPicFrame* frame) override;
    // Every picture calls this after an action was done, undone or redone: repaints what changed,
    // follows the changed layer, refreshes the object manager, buttons and menus.
    void OnPictureChanged(LW::Picture* picture, LW::PictureAction* action);
    // A bitmap or a layer record of another picture dropped on a window lands centred on the drop
    // point; DropOnPicture centres it in the picture and answers 1 when a layer was added.
    void DropOnFrame(TPicFrame* frame, GClipboardFormat format, const void* data, std::size_t size,
                     const GPoint& picturePoint) override;
    int DropOnPicture(LW::Picture* picture, GClipboardFormat format, const void* data, std::size_t size) override;

    // ---- Opening ----
    // The first picture window showing the file, the path compared ignoring case; null when none.
    TPicFrame* FindFrameOfFile(const GString& path) const;
    // Opens a window for the picture, which the window then owns. Null when the picture cannot be
    // prepared: the caller still owns the picture then and must delete it, counting nothing.
    virtual TPicFrame* AddPictureWindow(LW::Picture* picture);
    // Opens a file: an open one is only raised; a missing or unreadable one is reported and leaves
    // the recent-files list; a cancelled load ends quietly. Null when nothing was opened.
    TPicFrame* OpenPictureFile(const GString& path);
    // Saves a screen capture into the folder (ending with a backslash) under the next free
    // numbered name; the capture window is raised for the messages.
    void SaveCapture(TForm* window, LW::Picture* picture, GImageFormat format, const GString& folder);
    // Opens a captured picture, unsaved, in a new window (deleted when no window can be made).
    void AddCapturedPicture(LW::Picture* picture, bool bringToFront);

    // ---- Saving ----
    // Results of the save operations.
    enum : int { SaveDone = 0, SaveFailed = 2, SaveCancelled = 3 };
    // Saves under the path in the format; a format that cannot be written goes to the save
    // dialog. Without noCopyQuestion a file not yet saved as a copy may be asked about and be
    // saved as "<name>_wl".
    int SavePicture(LW::Picture* picture, const GString& path, GImageFormat format, bool noCopyQuestion);
    // The same under the picture's own name and format.
    int SavePicture(LW::Picture* picture, bool noCopyQuestion);
    // Lets the user choose name and format in the save dialog, then saves without the copy rule.
    int SavePictureAs(LW::Picture* picture);
    void ShowSaveError();
    // A picture window asks to close: ends an effect session, asks about saving a modified
    // picture; false keeps the window open.
    bool OnFrameClosing(TPicFrame* frame) override;

    // ---- Closing the main window ----
    // Every picture window agrees to close.
    bool MayClose() override;
    // Writes the settings and the usage log and tells a template-editor host that the program ends.
    void FormClose(TObject* sender, TCloseAction& action);

    // ---- The end of the desktop session and unsaved pictures kept over it ----
    // The session ends (WM_ENDSESSION): every unsaved picture is kept for the next start
    // (Recovery.h), without a question; the program then ends.
    void OnEndSession();
    // Opens again the pictures a forced end kept, each as it was, unsaved, under its name, as
    // the start's first pictures (those the start names come after them, in front), and tells the
    // user once which came back. A picture's kept file stays until its work is safe or given up:
    // the picture saved, its window closed (the user answered the save question), or the program
    // ended by the user; a crash meanwhile brings it back again at the next start. A kept file
    // that cannot be read back goes.
    void RestoreKeptPictures();
    // The picture's work is saved or given up: its kept file, if it came from one, goes.
    void ForgetKeptPicture(const LW::Picture* picture);

    // ---- Menu and toolbar states ----
    // Runs every menu's popup handler, so that shortcuts follow the sessions.
    void UpdateMenuStates();
    // Brings the menus, toolbars and tool windows in line with a window, or with none. With
    // closing set only the closing of the last window does more than refresh the menus.
    void SyncWithFrame(TPicFrame* frame, bool closing);
    void UpdateUndoRedoButtons();
    // The Edit menu's undo and redo items: enabled and named after the active picture's history.
    void UpdateUndoRedoItems();
    // Both of the above: after every change of the history, so that the shortcuts act on it too.
    void UpdateHistoryStates();
    GString UndoHint();
    GString RedoHint();
    // The host window of the first template-editor picture among the picture windows, or null.
    HWND GetTemplateEditorHost() const;

    // ---- Layout ----
    // Gives the root panel the skinned window's client area.
    void AlignControls();
    GcSizeConstraints GetSizeConstraints() override;
    void ChildMinimize() override;
    void ChildRestore() override;
    void ChildClose() override;

    // ---- Toolbars and tool windows ----
    void ShowForegroundColor();
    void UpdateSelFormButton(int mode);
    void UpdateSelLassoButton(int mode);
    void ToggleBrushWindow();
    void ShowObjectManager();
    void RelayoutToolParams() override;
    TPicFrame* ActiveToolFrame() const override { return GetActiveFrame(); }
    void OnColorChooserChanged(CtColorChooser* chooser);
    void SyncZoomControls(TPicFrame* frame);

    // ---- Progress and news ----
    // The status bar's progress bar at done x 100 / total percent (64-bit); a total of 0 or less
    // hides it. Installed as the program's progress sink while the window exists.
    void SetMainProgress(int done, int total) override;
    void SetMainProgressPercent(int percent);
    // Makes the news panel from "Install.cfg" and the stored item states; nothing when it exists.
    // Makes the news panel. A picture of the news host's own skin that is missing or damaged is
    // told as a damaged skin picture of the program is (the panel stays empty): false then.
    bool CreateNewsPanel();
    // Ends a start that found the installation damaged after the main window was made: the exit
    // code tells it, and unsaved pictures already open are kept as at the end of a session.
    void EndDamagedStart();
    void DeleteNewsPanel();
    // The news panel's item-state text; nothing without a news panel or without its host, so
    // that the stored states are not overwritten then.
    std::optional<GString> GetNewsItemStates() const;

    // ---- Picture windows on the frame panel ----
    void FitToWindow(TPicFrame* frame, bool alwaysFit);
    void ResizeFrameToPicture(TPicFrame* frame);

    // ---- Recent files ----
    void UpdateRecentMenu();
    // Puts the file at the top of the list, or takes it out.
    void UpdateRecentFile(const GString& fileName, bool remove);
    // A new number of recent files (from the preferences); stored in the settings record.
    void updateRecentFiles(int newCount);
    // Opens a file of the recent-files list as File > Open does: a file that is gone is reported by
    // name and taken out of the list.
    void OpenRecentFile(const GString& fileName);

    // ---- Commands: the menu and toolbar handlers ----
    // File
    void FileMIClick();
    void FileNew1Execute();
    void FileOpen1Execute();
    void SearchImageItemClick();
    void FileClose1Execute();
    void FileSaveItemClick();
    void FileSaveAsItemClick();
    void JPEGWizardItemClick();
    void PicMergeItemClick();
    void FileCaptureItemClick();
    void SelectSourceItemClick();
    void ScanItemClick();
    void BatchItemClick();
    void PrintItemClick();
    void LayoutPrintItemClick();
    void PrefsItemClick();
    void FileExit1Execute();
    // Hidden items of the File menu: they do nothing.
    void OnOpenWithMasterApp() {}
    void OnOptimizeWithMasterApp() {}
    void OnOpenWithLumidarwell() {}
    // Edit
    void EditMIClick();
    void CutItemClick() override;
    void EditCopy1Execute() override;
    void EditPaste1Execute() override;
    void PastePicItemClick() override;
    void PastePicObjItemClick() override;
    void UndoItemClick();
    void RedoItemClick();
    // Picture
    void PictureMIClick();
    void PicRotateItemClick();
    void Pic90LeftItemClick();
    void Pic90RightItemClick();
    void Pic180ItemClick();
    void PicFlipHorzItemClick();
    void PicFlipVertItemClick();
    void CropToMaskItemClick();
    void PicResizeItemClick();
    void PageSizeItemClick();
    void PicWallpaperCenterClick(TObject* sender);
    void AutoContrastMIClick();
    void OnAutoColorMIClick();
    // Automatic contrast, resp. colour, of the active picture's current layer; counted when it
    // changed something.
    void AutoContrast() { RunAuto(false); }
    void AutoColor() { RunAuto(true); }
    void HistogramItemClick();
    void PicInfoItemClick();
    // Object
    void LayerMIClick();
    void MaskToObjItemClick();
    void PicToObjItemClick();
    void DuplObjItemClick();
    void DelObjItemClick() override;
    void MergeObjItemClick() override;
    void MergeAllObjItemClick() override;
    void ObjUpItemClick();
    void ObjDownItemClick();
    void ObjOneUpItemClick();
    void ObjOneDownItemClick();
    void Obj90LeftItemClick();
    void Obj90RightItemClick();
    void Obj180RotItemClick();
    void ObjRotFreeItemClick();
    void ObjFlipHorzItemClick();
    void ObjFlipVertItemClick();
    void ObjSkewItemClick();
    void ObjVignetteItemClick();
    void ObjShadowItemClick();
    void WarpButtonClick();
    // Selection
    void SelectionMIClick();
    void SelectAllMIClick();
    void DelMaskMIClick();
    void InvertMaskMIClick();
    void MaskOfObjItemClick();
    void MaskMaxItemClick();
    void MaskMinItemClick();
    void MaskVignetteItemClick();
    void MaskLoadItemClick();
    void MaskSaveItemClick();
    // Effects
    void EffectsMIClick();
    // Fills the Effects menu from the effect registry, then its plug-in submenu. The second form
    // takes the effect list and the effects to make from it.
    void BuildEffectsMenu(TMenuItem* menu);
    void BuildEffectsMenu(TMenuItem* menu, std::span<const EffectId> effects, LW::EffectFactory* factory);
    // Rebuilds the plug-in submenu from the configured plug-in folders.
    void BuildPluginMenu();
    void EffectMIClicked(TObject* sender);
    // The tool an effect starts with: the paint brush for the painting effects, otherwise the
    // current selection tool or the rectangle selection.
    ToolModeID ToolForEffect(EffectId effect) const;
    // Starts the effect of an effect-browser item; false for item 0 and items outside the list.
    bool ApplyBrowserEffect(int item);
    void PluginMIClicked(TObject* sender);
    void PluginPrefsItemClick();
    void RepeatLastEffect();
    // Starts an effect session on the active picture (Core::StartEffect) and shows the picture
    // window with the effect the session rendered over the layer as it began. False when no
    // session started.
    bool StartEffectShown(ToolModeID tool, EffectId effect, int preset);
    // Effect edits: the effect parameter window collects a burst of parameter changes and hands
    // over one finished step, which is recorded as one undoable action on the layer's picture.
    void RecordEffectStep(LW::Layer& layer, const GParamSet& before, const GParamSet& after) override;
    void ApplyEffectSession() override;
    void CancelEffectSession() override;
    void DiscardEffectSession() override;
    // The keyboard goes back to the active picture window (after a bar's or the effect
    // window's control has done its job).
    void FocusActivePicture();
    // A control of the main window's bars or panels has done its job (kit/KeyboardHome.h): once
    // the control has finished its message, the keyboard goes back to the picture, unless another
    // window took it meanwhile or a modal window is open.
    void KeyboardHomeLater(TWinControl* control);
    void KeyboardHomeNow();
    void SetEffectPaintMode(bool paintMode) override;
    // ---- EffectWindowHost (the rest) ----
    void InvalidatePictureRect(LW::Picture* picture, const GRect& rect) override;
    void CountEffectUsage(const char* name) override { CountUsage(name); }
    GColor PictureWindowColor() override;
    void SetMainWindowEnabled(bool enabled) override { SetEnabled(enabled); }
    TComponent* PreviewOwner() override { return this; }
    void PushToolMode(int tool) override;
    void PopToolMode() override;
    bool FocusPictureWindow() override;
    // View
    void ViewMIClick();
    void AdaptWindowSizeMIClick();
    void ViewAllItemClick() override;
    void Zoom100ButtonClick() override;
    void ZoomActualPixels() { Zoom100ButtonClick(); }
    void ZoomFitWindow() { ViewAllItemClick(); }
    // One zoom step in or out on the active picture window; "ViewZoom" counted.
    void ZoomInItemClick() override;
    void ZoomOutItemClick() override;
    // Esc and F9 end full screen; the keypad's + and - zoom; only with an active picture window.
    void FormShortCut(TWMKey& key, bool& handled);
    // The application's hint changed: the status bar shows it (the long hint of the highlighted
    // menu command, empty once the menu closes).
    void ApplicationHintChanged();
    void FullScreenItemClick();
    // Window
    void WindowsMIClick();
    void CascadeFramesMIClick();
    void TileFramesHorzMIClick();
    void TileFramesVertMIClick();
    void TileFramesMatrixMIClick();
    void BrowserItemClick();
    void ToolsToolBarMIClick();
    void ToolParamsMIClick();
    void StandardToolBarMIClick();
    void OneClickTooBarMIClick();
    void EffectsToolBarMIClick();
    void ZoomToolBarMIClick();
    void EffectTwMIClick() {}
    void ObjectManagerTwMIClick();
    void BrushTwMIClick() { ToggleBrushWindow(); }
    void PicBrowserTwMIClick();
    void EffectBrowserTwMIClick();
    void StatusBarMIClick();
    // Tasks
    void TasksMIClick();
    void OpenTutorMIClick();
    void OnAssiMIClick(TObject* sender);
    // Help
    void HelpMIClick();
    void Hilfethemen1Click();
    // Shows a topic of the help file ("" for its start page) with the main window as owner; when
    // it cannot be shown, says so in a message box (no help viewer, or no such page). True when
    // the help shows it.
    bool ShowHelpTopic(const GString& topic);
    // The help viewer with the program's help file, made on first use.
    GHtmlHelp& HelpViewer();
    // F1 pressed in a window of the program (WM_HELP): the page of that window (HelpTargetOf)
    // beside it.
    void OnHelpRequest(const HELPINFO* info);
    // The help for F1 in a window: the page of the nearest of the window, its parents and owners
    // that has one (LW::WindowHelpTopics; the effect window's is its effect's place in the
    // effects' pages), and the window the help stands beside (that window; the top-level window F1
    // was pressed in when none has a page, whose help is the start page, "").
    struct HelpTarget {
        GString page;
        HWND beside = nullptr;
    };
    HelpTarget HelpTargetOf(HWND window);
    // Shows the target's page beside its window, or the start page there when that page cannot be
    // shown; says why in a message box when no help can be shown. True when help shows.
    bool ShowHelpTarget(const HelpTarget& target);
    void OnOnlineWorkshopsClick();
    void OnAutoUpdateClick();
    void HelpAbout1Execute();

    // ---- Preferences ----
    // Runs the preferences dialog (on its slideshow sheet when asked) and makes an accepted
    // change take effect.
    void ShowPrefsDialog(bool slideshowSheet);
    // Gives every open picture the undo options of the settings.
    void ApplyUndoOptions();

    // ---- Tutor ----
    // The tutor panel, docked in the tools panel hidden; made the first time it is asked for (null
    // without a factory for it).
    TutorPanelPort* TutorPanel();
    // Opens the tutor menu and, with an active picture and a page above 0, the page on it.
    bool StartTutorPage(int page);
    bool EndTutorMenuSession();
    // Closes the sessions of the picture holding the tutor page down to and with the page,
    // accepting or cancelling each.
    bool EndTutorPageSession(bool accept);
    bool IsTutorPageActive();
    void TutorPageControlCommand(int command);
    void TutorSetEffectParam(int number, int value);
    // Shows the form in the centre region in place of the picture windows, and takes it away.
    void EmbedForm(TForm* form);
    void RemoveEmbeddedForm();

    // ---- Commands from outside (MainFormReceiver.cpp) ----
    // The print layout with the one file, run modally.
    void PrintFile(const GString& fileName);
    // The print layout with these files in order, not taking the open pictures, run modally.
    void PrintFiles(const std::vector<GString>& fileNames);
    // The tutor page of an assistant number; 0 for numbers without a page.
    static int AssistantToTutorPage(int assistant);
    void StartAssistant(int assistant);
    // True (after telling the user) when the active picture runs a session other than its
    // default one. With later, the box comes once the current message is done (see
    // ShowBusyBoxLater).
    bool RefuseWhileModalSession(bool later = false);
    // Tells the user why a command from another program was refused, once the current message is
    // done, so that the sender has its answer at once; while such a box is waiting or open, further
    // refusals show none.
    void ShowBusyBoxLater(const GString& text, bool information = false);
    void ShowBusyBox();
    // The scanner's source dialog closed: the scan items come back.
    void OnScanSourceClosed();
    // ---- UpdateHost ----
    HWND GetWindowHandle() const override { return const_cast<TMainForm*>(this)->Handle(); }
    void EnableMainWindow(bool enabled) override;
    void BringToFront() override;
    // Closes the main window (its save questions keep their Cancel).
    void EndExternalSession() override;
    // Says, once the updater's answer is done, that nothing was updated or that no update started.
    void TellUpdateOutcome(Outcome outcome) override;
    // The parts of absent subsystems the hook hands messages to.
    LW::ReceiverParts Receiver;

    // ---- Toolbar callbacks ----
    void OnCommandButton(GcButton* button);
    void OnToolButton(GcButton* button);
    void OnEffectButton(GcButton* button);
    void OnCloseTimer(GTimer* timer);
    void OnStartMemoryTimer(GTimer* timer);
    void OnFrameActivated(TPicFrame* frame) override;

    // ---- Members ----
    TMainMenu* MainMenu1 = nullptr;
    TOpenDialog* MaskLoadDlg = nullptr;
    TSaveDialog* MaskSaveDlg = nullptr;
    GcPanel* RootPanel = nullptr;
    GcPanel* NorthPanel = nullptr;
    GcPanel* SouthPanel = nullptr;
    GcMainToolBarPanel* MainToolBarPanel = nullptr;
    GcToolBarPanel* ToolsPanel = nullptr;
    GcToolWinPanel* ToolWinPanel = nullptr;
    GcPictureFramePanel* FramePanel = nullptr;
    GcStatusBar* StatusBar = nullptr;
    GcToolBar* StandardToolBar = nullptr;
    GcToolBar* OneClickToolBar = nullptr;
    GcToolBar* EffectsToolBar = nullptr;
    GcToolBar* ZoomToolBar = nullptr;
    GcToolBar* ToolsToolBar = nullptr;
    // The tool-parameter bar below the main toolbars (control 33).
    ToolParamsTb* ToolParamsBar = nullptr;
    GcButtonGroup* ToolButtonGroup = nullptr;
    CtColorChooser* ColorChooser = nullptr;
    GcTrackBar* ZoomTrackBar = nullptr;
    GcComboBox* ZoomComboBox = nullptr;
    LW::Clipboard* LayerClipboard = nullptr;
    // The help viewer: its control is loaded on the first help request (HelpViewer), not at start.
    std::unique_ptr<GHtmlHelp> Help;
    GTimer CloseTimer;
    // Once, a while after the start: the memory the start used and let go goes back to the system.
    GTimer StartMemoryTimer;
    TWndMethod OldWindowProc;
    TMenuItem* PluginMenu = nullptr;
    // The Effects menu's effect entries: from FirstEffectItem to before EndEffectItem.
    int FirstEffectItem = 0;
    int EndEffectItem = 0;
    GcForm* ObjectManagerHost = nullptr;
    // The effect parameter window, shown while an effect session runs; null until its first use
    // (EffectParamPanel).
    TEffectParameterDlg* EffectParamsDlg = nullptr;
    GcForm* BrushHost = nullptr;
    GcForm* PicBrowserHost = nullptr;
    GcForm* FxBrowserHost = nullptr;
    GcNFC* NewsPanel = nullptr;
    TForm* FileBrowser = nullptr;
    CaptureServicePort* Capture = nullptr;
    // The tutor panel, made on first use (TutorPanel): the first tutor menu or page.
    TutorPanelPort* Tutor = nullptr;
    LW::TutorMenuSession* TutorMenu = nullptr;
    GcForm* EmbeddedForm = nullptr;
    bool Ready = false;
    bool AutoShowObjectManager = true;
    int UntitledCounter = 1;
    // The running number of the captures' names, of its own: the first capture of a session is
    // number 1 whatever was made before it.
    int CaptureCounter = 1;

    // The menu item of a name (the names of the menu table), or null.
    TMenuItem* FindMenuItem(const char* name) const;
    // The toolbar button of a phase name, or null.
    GcButton* FindButton(const char* phase) const;
    // The buttons of a toolbar in order.
    std::vector<GcButton*> ButtonsOf(const GcToolBar* bar) const;

    // A row of the menu table and of the toolbar-button table.
    struct MenuRow;
    struct ButtonRow;

private:

    void BuildPanels();
    void BuildMenu();
    void SetMenuTexts();
    void CreateToolBars();
    void FillToolBars();
    void PlaceToolBars();
    GcButton* MakeButton(GcToolBar* bar, GSkin* skin, const ButtonRow& row);
    void CreateZoomControls();
    void RegisterCursors();
    void PlaceWindow(const MainWindowPlacement& placement);
    void CheckTwain();
    void SubClassWndProc(TMessage& message);
    LRESULT OnCopyData(const COPYDATASTRUCT* data);
    // Carries out the commands OnCopyData accepted, once their senders have their answer.
    void RunReceivedCommands();
    void RunReceivedCommand(const LW::Protocol::Command& command);
    // Command 12: the file of a long name, or of a host name (opened when it has a Windows form),
    // or the box that says why the name cannot be opened.
    void RunNamedFileCommand(const LW::Protocol::Command& command);
    void OnDropFiles(HGLOBAL drop);
    void OpenAndActivate(const GString& path);
    void OpenTemplateEditorPicture(const LW::Protocol::Command& command);
    void OpenDvdLayoutPicture(const LW::Protocol::Command& command);
    void Resize() override;
    void DestroyOwned();
    const ButtonRow* RowOf(const GcButton* button) const;
    GcButton* ToolButtonOf(ToolModeID id) const;
    // Inverts the component's visibility; records it under the control when the id is not 0xff.
    static constexpr LW::ControlID kNotRecorded = 0xff;
    void ToggleComponent(GcComponent* component, LW::ControlID id);
    void RecordVisible(LW::ControlID id, bool visible);
    void RunAuto(bool color);
    bool AskValue(int caption, int label, int limit, int& value);
    void CountUsage(const char* name);
    void ApplyControlStates();
    void ApplyControlVisibility(TPicFrame* frame);
    void SwitchOffPicBrowserWhenCrowded();
    void RebuildPictureWindowList();
    GString LastEffectName();
    void StepZoom(bool in);
    class NewsListener;
    NFCListener& GetNewsListener();

    MainFormFactories m_factories;
    std::vector<std::pair<const MenuRow*, TMenuItem*>> m_menuItems;
    std::vector<std::pair<const ButtonRow*, GcButton*>> m_buttons;
    std::unique_ptr<LW::ZoomControls> m_zoom;
    std::unique_ptr<NFCListener> m_newsListener;
    std::unique_ptr<GIniFile> m_recentIni;
    std::unique_ptr<LW::RecentFiles> m_recent;
    // The activation taken from the browser: the Window menu that opens first after it (by the
    // press on the menu bar that took it) finds the browser as the user saw it, in front, and its
    // browser entry hides it. A shortcut, or the activation lost, forgets it.
    bool m_pressFromBrowser = false;
    bool m_browserFrontForMenu = false;
    LW::Session* m_fullScreen = nullptr;
    // The name of the last effect used, kept per effect id so that no effect is made per action.
    int m_lastEffectNameId = -1;
    // The last picture window while its closing brings the main window in line.
    TPicFrame* m_closingFrame = nullptr;
    GString m_lastEffectName;
    // The picture windows agreed to the closing of the main window.
    bool m_closeAgreed = false;
    // The desktop session ended: what had to be kept is kept, nothing asks any more.
    bool m_sessionEnded = false;
    // The pictures opened from kept files, with those files (compared only, never reached
    // through: a picture's entry goes when its window closes).
    struct KeptPictureFile {
        const LW::Picture* picture = nullptr;
        GFileName file;
    };
    std::vector<KeptPictureFile> m_keptPictureFiles;
    // Writes the settings and the usage log as the closing main window does.
    void WriteSettingsOfClose();
    // A refused command's box waiting or shown, and its text.
    bool m_busyBoxPending = false;
    GString m_busyBoxText;
    bool m_busyBoxInformation = false;
    // A template-editor host was told that the program ends.
    bool m_hostToldClosing = false;
    // Commands of other starts, accepted and answered, waiting to be carried out (a command may
    // open a picture, and a message box it shows must not hold the sender).
    std::vector<std::shared_ptr<const LW::Protocol::Command>> m_receivedCommands;
    bool m_receivedCommandsPosted = false;
    bool m_lateStartWork = false;
    bool m_keyboardHomePosted = false;
    std::function<void(TWinControl*)> m_previousKeyboardHome;
};

// The main window as the shell knows it, while one exists.
TMainForm* GetMainWindow();
