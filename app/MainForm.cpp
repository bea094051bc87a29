// The main window's construction and teardown, its panel tree and placement, the active picture
// window, and what it answers the sessions.
#include "app/MainForm.h"
#include "app/StartupTrace.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "app/AutoUpdate.h"
#include "app/Config.h"
#include "app/Core.h"
#include "app/GcNFC.h"
#include "app/GcPictureFramePanel.h"
#include "app/ObjectManager.h"
#include "tools/BrushDialog.h"
#include "app/RecentFiles.h"
#include "app/PicFrame.h"
#include "app/UserLogSrv.h"
#include "app/ZoomControls.h"
#include "browser/ThumbBrowser.h"
#include "controls/PreviewBoxEx3.h"
#include "document/Clipboard.h"
#include "document/DVDLayoutPicture.h"
#include "document/EditorPictures.h"
#include "document/Picture.h"
#include "document/SessionSrv.h"
#include "effectpanels/EffectParameterDlg.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GResource.h"
#include "kit/WorkAreaFit.h"
#include "libs/GCL/GSystem.h"
#include "kit/BorderLayout.h"
#include "kit/DisplayGamma.h"
#include "kit/FlowLayout.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcForm.h"
#include "kit/GcPanel.h"
#include "kit/GcStatusBar.h"
#include "tools/ToolParamsTb.h"
#include "kit/GcToolBar.h"
#include "kit/GcTrackBar.h"
#include "kit/KeyboardHome.h"
#include "kit/KitMessageBox.h"
#include "kit/SkinSrv.h"
#include "kit/TMyColorDialog.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinMemory.h"
#include "platform/win32/WinProfile.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinUser.h"

namespace {

TMainForm* g_mainWindow = nullptr;

// Layout regions of the root panel's BorderLayout.
constexpr std::uint8_t kWest = 0;
constexpr std::uint8_t kNorth = 1;
constexpr std::uint8_t kEast = 2;
constexpr std::uint8_t kSouth = 3;
constexpr std::uint8_t kCentre = 4;

constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;

// A stored extent of the window: below 1 or beyond the screen reads as the default.
int WindowExtent(int stored, int screen, int fallback)
{
    return stored < 1 || stored > screen ? fallback : stored;
}

// Where the cursors the tools select by identifier come from.
struct CursorName {
    GMouseCursorIcon icon;
    const char* name;
};
constexpr CursorName kCursors[] = {
    {1, "CUR_MAGNIFY"},      {3, "CUR_SKEWHORZ"},         {4, "CUR_SKEWVERT"},     {5, "CUR_COLORPICKER"},
    {6, "CUR_TEXT"},         {7, "CUR_GRADIENTFILL"},     {8, "CUR_CROP"},         {9, "CUR_FILL"},
    {10, "CUR_HORIZON"},     {11, "CUR_WHITEBALANCE"},    {12, "CUR_ROTATE_N"},    {13, "CUR_ROTATE_NE"},
    {14, "CUR_ROTATE_E"},    {15, "CUR_ROTATE_SE"},       {16, "CUR_ROTATE_S"},    {17, "CUR_ROTATE_SW"},
    {18, "CUR_ROTATE_W"},    {19, "CUR_ROTATE_NW"},       {20, "CUR_ALTERNATE_CURSOR"},
    {21, "CUR_ALTERNATE_CURSOR_REFPOINT"},
};

LW::SessionSrv* Sessions()
{
    return TheCore ? TheCore->GetSessionSrv() : nullptr;
}

// Posted to the main window to give the keyboard back to the picture once a control is done.
UINT KeyboardHomeMessageOfMainForm()
{
    static const UINT message = RegisterWindowMessageA("LumidarwellKeyboardHome");
    return message;
}

GcPanel* MakeColumnPanel(GcPanel* root, std::uint8_t region)
{
    auto* panel = new GcPanel(root, new FlowLayout(1, 0, 0, 0, 0));
    panel->SetLayoutRegion(region);
    panel->SetParent(root);
    return panel;
}

} // namespace

TMainForm* GetMainWindow()
{
    return g_mainWindow;
}

TMainForm::TMainForm(TComponent* owner, MainFormFactories factories)
    : MainSkinForm(owner),
      CloseTimer(new GFunctor1_void<TMainForm, GTimer*>(this, &TMainForm::OnCloseTimer), 500),
      StartMemoryTimer(new GFunctor1_void<TMainForm, GTimer*>(this, &TMainForm::OnStartMemoryTimer), 2000),
      m_factories(std::move(factories))
{
    MainForm = this;
    g_mainWindow = this;
    if (LW::SessionSrv* sessions = Sessions())
        sessions->SetFrame(this);

    SetMessageBoxCaption(Core::GetProgramTitle(true, true));
    SetMessageBoxApplication(Application);

    StartupMark("mf begin");
    // The window's settings are read in one go: each settings file is read once.
    const lwplatform::ProfileReadScope settingsRead;
    BuildMenu();
    FindMenuItem("AutoUpdateMI")->SetVisible(true);
    FindMenuItem("OnlineWorkshopsMI")->SetVisible(true);
    if (Application) {
        Application->SetHintShortCuts(true);
        Application->OnHint = [this](TObject*) { ApplicationHintChanged(); };
    }

    StartupMark("mf menu");
    BuildPanels();
    // The title bar (drawn by the skinned form from its caption) and the task bar (the window's
    // text) show the program title with maker and version.
    const GString title = Core::GetProgramTitle(true, true);
    SkinForm::SetCaption(title);
    SetWindowTextA(Handle(), title.c_str());
    SetMenuTexts();

    FramePanel = new GcPictureFramePanel(RootPanel);
    FramePanel->SetLayoutRegion(kCentre);
    FramePanel->SetParent(RootPanel);
    FramePanel->SetActivationListener(
        new GFunctor1_void<TMainForm, TPicFrame*>(this, &TMainForm::OnFrameActivated));

    RegisterCursors();
    // The counts are read now; the start is written once the window shows (CompleteStart) or at
    // the latest with the log's save.
    if (TheCore && TheCore->GetUserLogSrv())
        TheCore->GetUserLogSrv()->ReadCounts();
    // Dropped files arrive at SubClassWndProc.
    DragAcceptFiles(Handle(), TRUE);
    OldWindowProc = WindowProc;
    WindowProc = [this](TMessage& message) {
        if (message.Msg == KeyboardHomeMessageOfMainForm() && message.Msg != 0) {
            KeyboardHomeNow();
            return;
        }
        SubClassWndProc(message);
    };
    m_previousKeyboardHome = SetKeyboardHomeHandler([this](TWinControl* control) { KeyboardHomeLater(control); });
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    LayerClipboard = new LW::Clipboard(Handle());
    // The current folder stays where the user started the program: the dialogs open there, and
    // the program's own folder is no place for the user's files.

    const std::unique_ptr<GIniFile> ini(TheCore ? TheCore->GetIniFile() : nullptr);
    MainWindowFacts facts;
    if (ini)
        ReadConfig(Config, *ini, facts, UserLogSrv::Timestamp());
    StartupMark("mf panels");
    InitDisplayGamma();
    StatusBar->SetVisible(facts.statusBarVisible);
    TPreviewBoxEx3::SetSinglePreview(facts.singlePreview);

    m_recentIni.reset(TheCore ? TheCore->GetIniFile() : nullptr);
    if (m_recentIni)
        m_recent = std::make_unique<LW::RecentFiles>(*m_recentIni, FindMenuItem("MRUFilesMI"),
                                                     [this](const GString& name) { OpenRecentFile(name); });
    UpdateRecentMenu();
    FindMenuItem("ZoomInItem")->SetShortCut(VK_ADD);
    FindMenuItem("ZoomOutItem")->SetShortCut(VK_SUBTRACT);
    // The window's own keys come before the menus' shortcuts, which the skinned form handles.
    OnShortCut = [this, menus = OnShortCut](TWMKey& key, bool& handled) {
        FormShortCut(key, handled);
        if (!handled && menus)
            menus(key, handled);
    };
    // A wheel turn goes to the control that has the keyboard; one that reaches the main window
    // unhandled acts on what the pointer is on: the window under the pointer takes it (a picture
    // zooms, a slider of an effect panel moves), whichever control kept the keyboard. Over the
    // control with the keyboard that control's own handling takes it; over a window that takes no
    // wheel nothing happens.
    OnMouseWheel = [](TObject*, TShiftState, int delta, TPoint pos, bool& handled) {
        static bool forwarding = false;
        if (forwarding)
            return;
        const HWND under = WindowFromPoint(POINT{pos.x, pos.y});
        const HWND focus = ::GetFocus();
        if (under && under == focus)
            return;
        handled = true;
        if (!under || !IsWindowEnabled(GetAncestor(under, GA_ROOT)))
            return;
        forwarding = true;
        const WPARAM keys = (GetKeyState(VK_CONTROL) & 0x8000 ? MK_CONTROL : 0) | (GetKeyState(VK_SHIFT) & 0x8000 ? MK_SHIFT : 0);
        SendMessageA(under, WM_MOUSEWHEEL, MAKEWPARAM(keys, delta), MAKELPARAM(pos.x, pos.y));
        forwarding = false;
    };
    StartupMark("mf recent");
    InitColorSwatches();
    StartupMark("mf swatches");
    BuildEffectsMenu(FindMenuItem("EffectsMI"));

    StartupMark("mf fxmenu");
    CreateToolBars();
    if (SkinSrv* skins = GetSkinSrv())
        ApplySkin(skins->GetMainFormSkin());
    PlaceWindow(ini ? ReadMainWindowPlacement(*ini) : MainWindowPlacement());
    StartupMark("mf toolbars");
    CheckTwain();
    StartupMark("mf twain");
    BuildMenuBar(MainMenu1);
    FillToolBars();
    PlaceToolBars();
    if (TheCore) {
        // A start-up tool that names no tool (a hand-edited settings file) falls back to the Zoom.
        const bool inRange = facts.currentTool >= 0 && facts.currentTool <= 255;
        auto startup = inRange ? static_cast<ToolModeID>(facts.currentTool) : ToolModeID(ToolZoom);
        const ToolModeSrv* tools = TheCore->GetToolModeSrv();
        if (tools && !tools->GetToolMode(startup))
            startup = ToolZoom;
        TheCore->SetToolMode(startup, false);
    }
    if (m_factories.captureService)
        Capture = m_factories.captureService();
    if (m_factories.scanner)
        Receiver.scanner = m_factories.scanner();
    StartupMark("mf end");
    SetProgressSink(this);
}

void TMainForm::BuildPanels()
{
    RootPanel = new GcPanel(nullptr, new BorderLayout());
    RootPanel->SetLayoutEnabled(false);
    RootPanel->SetParentWindow(this);
    RootPanel->SetColor(Config.panelColor);

    NorthPanel = MakeColumnPanel(RootPanel, kNorth);
    SouthPanel = MakeColumnPanel(RootPanel, kSouth);

    MainToolBarPanel = new GcMainToolBarPanel(RootPanel);
    MainToolBarPanel->SetColor(Config.panelColor);
    MainToolBarPanel->SetParent(NorthPanel);
    ToolParamsBar = new ToolParamsTb(nullptr);
    ToolParamsBar->SetCaption(LoadGStr(50296));
    ToolParamsBar->SetParent(NorthPanel);

    ToolsPanel = new GcToolBarPanel(RootPanel);
    ToolsPanel->SetLayoutRegion(kWest);
    ToolsPanel->SetWidth(33);
    ToolsPanel->SetParent(RootPanel);

    ToolWinPanel = new GcToolWinPanel(RootPanel);
    ToolWinPanel->SetLayoutRegion(kEast);
    ToolWinPanel->SetWidth(100);
    ToolWinPanel->SetColor(Config.panelColor);
    ToolWinPanel->SetParent(RootPanel);

    StatusBar = new GcStatusBar(nullptr);
}

void TMainForm::RegisterCursors()
{
    for (const CursorName& cursor : kCursors)
        SkinForm::RegisterMouseCursor(cursor.icon, cursor.name);
}

MainWindowPlacement ReadMainWindowPlacement(const GIniFile& ini)
{
    const GSize screen = GetScreenSize();
    MainWindowPlacement p;
    p.height = WindowExtent(ini.ReadInt("Form", "Height", kDefaultHeight), screen.cy, kDefaultHeight);
    p.width = WindowExtent(ini.ReadInt("Form", "Width", kDefaultWidth), screen.cx, kDefaultWidth);
    // The place remembered on another screen is brought whole into this one's work area.
    const GRect place = FitIntoWorkArea(ini.ReadInt("Form", "Left", 0), ini.ReadInt("Form", "Top", 0), p.width, p.height);
    p.left = place.left;
    p.top = place.top;
    p.width = place.right - place.left;
    p.height = place.bottom - place.top;
    p.maximized = ini.ReadBool("Form", "InitMax", true);
    return p;
}

void TMainForm::PlaceWindow(const MainWindowPlacement& placement)
{
    SkinForm::SetBounds(placement.left, placement.top, placement.width, placement.height);
    SkinForm::SetWindowState(placement.maximized ? StateMaximized : StateNormal);
}

void TMainForm::CheckTwain()
{
    Config.scanSourceActive = false;
    FindMenuItem("ScanItem")->SetEnabled(Config.twainAvailable);
    FindMenuItem("SelectSourceItem")->SetEnabled(Config.twainAvailable);
}

void TMainForm::KeyboardHomeLater(TWinControl* control)
{
    // Dialogs and tool windows of their own keep the keyboard for their controls.
    TWinControl* top = control;
    while (top && top->Parent())
        top = top->Parent();
    if (top != this || m_keyboardHomePosted || !HandleAllocated())
        return;
    const UINT message = KeyboardHomeMessageOfMainForm();
    m_keyboardHomePosted = message != 0 && PostMessageA(Handle(), message, 0, 0) != FALSE;
}

TMainForm::~TMainForm()
{
    SetKeyboardHomeHandler(std::move(m_previousKeyboardHome));
    WindowProc = OldWindowProc;
    if (Application)
        Application->OnHint = nullptr;
    if (GetProgressSink() == this)
        SetProgressSink(nullptr);
    // Popping the sessions below must not bring controls in line that are already gone.
    const bool wasReady = Ready;
    Ready = false;
    DestroyOwned();
    // An update hand-off still running must not reach this window once it is gone.
    if (TheCore && TheCore->updateData && TheCore->updateData->host == static_cast<UpdateHost*>(this))
        TheCore->updateData->host = nullptr;
    if (LW::SessionSrv* sessions = Sessions()) {
        if (m_fullScreen)
            sessions->Pop(m_fullScreen);
        if (wasReady)
            sessions->Pop(sessions->GetDefaultSession());
        if (sessions->GetFrame() == this)
            sessions->SetFrame(nullptr);
    }
    if (MainForm == this)
        MainForm = nullptr;
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

void TMainForm::DestroyOwned()
{
    if (RootPanel)
        RootPanel->SetLayoutEnabled(false);
    // Picture windows still open when the program ends go before the panels they stand in, and
    // so do windows closed just before whose deletion is still waiting.
    TPicFrame::DeleteClosedFrames();
    if (FramePanel)
        for (TPicFrame* frame : std::vector<TPicFrame*>(FramePanel->GetFrames()))
            delete frame;
    delete FileBrowser;
    FileBrowser = nullptr;
    DeleteNewsPanel();
    delete Capture;
    Capture = nullptr;
    delete Tutor;
    Tutor = nullptr;
    delete LayerClipboard;
    LayerClipboard = nullptr;
    m_recent.reset();
    m_recentIni.reset();
    for (auto& entry : m_buttons)
        delete entry.second;
    m_buttons.clear();
    ToolButtonGroup = nullptr;
    delete ColorChooser;
    m_zoom.reset();
    ZoomTrackBar = nullptr;
    ZoomComboBox = nullptr;
    for (GcToolBar* bar : {StandardToolBar, OneClickToolBar, EffectsToolBar, ZoomToolBar, ToolsToolBar})
        delete bar;
    delete StatusBar;
    // The panels' controls that the bar shows stay the panels'.
    delete ToolParamsBar;
    ToolParamsBar = nullptr;
    // The effect parameter window hands the effect's panel back before the panels go.
    delete EffectParamsDlg;
    EffectParamsDlg = nullptr;
    // The hosts take their forms with them; the core's pointers to those forms go too.
    if (TheCore && ObjectManagerHost)
        TheCore->objectManager = nullptr;
    if (TheCore && BrushHost)
        TheCore->brushDialog = nullptr;
    if (TheCore && PicBrowserHost)
        TheCore->picBrowser = nullptr;
    if (TheCore && FxBrowserHost)
        TheCore->fxBrowser = nullptr;
    delete RootPanel;
    RootPanel = nullptr;
    // The frame panel was a child of the root panel.
    FramePanel = nullptr;
}

// The effect parameter window, made the first time a layer is bound to it or the states show it.
// It takes the place in the tool window panel that one made with the main window had: after the
// object manager, before the brush window.
TEffectParameterDlg* TMainForm::EffectParamPanel()
{
    if (EffectParamsDlg || !ToolWinPanel)
        return EffectParamsDlg;
    EffectParamsDlg = new TEffectParameterDlg(ToolWinPanel, *this);
    EffectParamsDlg->SetCaption(LoadGStr(49429));
    EffectParamsDlg->SetVisible(false);
    const GcComponentVector& children = ToolWinPanel->GetChildren();
    const auto brush = std::find(children.begin(), children.end(), static_cast<GcComponent*>(BrushHost));
    ToolWinPanel->InsertChild(EffectParamsDlg, static_cast<std::size_t>(brush - children.begin()));
    return EffectParamsDlg;
}

// ---- After the tool windows exist ----

bool TMainForm::AfterCreate()
{
    if (TheCore && TheCore->GetToolModeSrv() && TheCore->GetToolModeSrv()->GetCurrent())
        TheCore->SetToolMode(TheCore->GetToolModeSrv()->GetCurrent()->GetID(), true);

    StartupMark("ac toolmode");
    ObjectManagerHost = new GcForm(ToolWinPanel, TheCore ? TheCore->objectManager : nullptr);
    ObjectManagerHost->SetCaption(LoadGStr(49855));
    ObjectManagerHost->SetVisible(false);
    ObjectManagerHost->SetParent(ToolWinPanel);
    // The effect parameter window is made on first use (EffectParamPanel), in its place between
    // these two.
    BrushHost = new GcForm(ToolWinPanel, TheCore ? TheCore->brushDialog : nullptr);
    BrushHost->SetCaption(LoadGStr(49891));
    BrushHost->SetVisible(false);
    BrushHost->SetParent(ToolWinPanel);
    // The brush window is made the first time the user shows it; once in its host it shows the
    // current tool's brush, as one made with the main window does.
    if (!BrushHost->GetForm() && m_factories.brushWindow)
        BrushHost->MakeFormOnFirstShow(m_factories.brushWindow, [](TForm*) {
            if (TheCore)
                TheCore->ShowToolBrushInBrushWindow();
        });
    // The two thumbnail strips the start-up made; the hosts take them over.
    StartupMark("ac toolwin hosts");
    PicBrowserHost = new GcForm(SouthPanel, TheCore ? dynamic_cast<TForm*>(TheCore->picBrowser) : nullptr);
    PicBrowserHost->SetCaption(LoadGStr(50278));
    PicBrowserHost->SetParent(SouthPanel);
    FxBrowserHost = new GcForm(SouthPanel, TheCore ? TheCore->fxBrowser : nullptr);
    FxBrowserHost->SetCaption(LoadGStr(49424));
    FxBrowserHost->SetVisible(false);
    FxBrowserHost->SetParent(SouthPanel);
    // A pane closed with its own close box is recorded as hidden, as one hidden from the menu.
    for (const auto& [host, id] : {std::pair{ObjectManagerHost, LW::Ctl::ObjectManagerWindow},
                                   std::pair{BrushHost, LW::Ctl::BrushWindow},
                                   std::pair{PicBrowserHost, LW::Ctl::PicBrowserWindow},
                                   std::pair{FxBrowserHost, LW::Ctl::EffectBrowserWindow}})
        host->SetOnFormClosed([this, id = id] { RecordVisible(id, false); });
    StartupMark("ac browser hosts");
    StatusBar->SetParent(SouthPanel);
    StatusBar->CreateControls();
    StartupMark("ac status");
    // A damaged installation ends the start.
    if (Config.showNewsCenter && !m_lateStartWork && !CreateNewsPanel()) {
        Core::MarkStartFailed();
        return false;
    }

    StartupMark("ac hosts");
    RootPanel->SetLayoutEnabled(true);
    AlignControls();
    StartupMark("ac layout");
    Ready = true;

    auto* session = new LW::DefaultSession(this);
    session->SetVisible(LW::Ctl::EffectBrowserWindow, false);
    session->SetVisible(LW::Ctl::ObjectManagerWindow, false);
    session->SetVisible(LW::Ctl::BrushWindow, false);
    LW::SessionSrv* sessions = Sessions();
    if (sessions && sessions->Push(session))
        return true;
    delete session;
    return false;
}

namespace {

// Posted to the main window to finish a start that showed the window first.
UINT CompleteStartMessageOfMainForm()
{
    static const UINT message = RegisterWindowMessageA("LumidarwellCompleteStart");
    return message;
}

} // namespace

void TMainForm::CompleteStartLater()
{
    if (CompleteStartMessageOfMainForm() == 0 || !PostMessageA(Handle(), CompleteStartMessageOfMainForm(), 0, 0))
        CompleteStart();
}

void TMainForm::CompleteStart()
{
    const bool late = m_lateStartWork;
    m_lateStartWork = false;
    if (late) {
        // The pictures the queue opened before this (the command line's, those a forced end
        // kept) are drawn, and the display's waiting events taken (the window's exposure among
        // them), so that the window and its pictures are on the screen before the rest of the
        // start (settings written, the news panel made) holds the thread.
        if (HandleAllocated())
            RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        lwplatform::ProcessScreenEvents();
        StartupMark("drawn");
    }
    if (!Config.firstRunDateToWrite.IsEmpty()) {
        if (const std::unique_ptr<GIniFile> ini(TheCore ? TheCore->GetIniFile() : nullptr); ini)
            WriteFirstRunDate(Config, *ini);
    }
    if (TheCore && TheCore->GetUserLogSrv())
        TheCore->GetUserLogSrv()->RecordStart();
    if (!late)
        return;
    // A damaged installation ends the start.
    if (Config.showNewsCenter && !CreateNewsPanel()) {
        EndDamagedStart();
        return;
    }
    // The effect browser's samples are read when the browser is first shown.
    StartMemoryTimer.Start();
    StartupMark("completed");
}

void TMainForm::OnStartMemoryTimer(GTimer* timer)
{
    if (timer)
        timer->Stop();
    lwplatform::GiveBackFreeHeap();
}

// ---- Switches ----

void TMainForm::RecordVisible(LW::ControlID id, bool visible)
{
    LW::SessionSrv* sessions = Sessions();
    if (auto* session = dynamic_cast<LW::DefaultSession*>(sessions ? sessions->GetDefaultSession() : nullptr))
        session->SetVisible(id, visible);
}

void TMainForm::ToggleComponent(GcComponent* component, LW::ControlID id)
{
    if (!component)
        return;
    component->SetVisible(!component->IsVisible());
    if (id != kNotRecorded)
        RecordVisible(id, component->IsVisible());
}

void TMainForm::ToolsToolBarMIClick()
{
    ToggleComponent(ToolsToolBar, LW::Ctl::ToolsBar);
}

void TMainForm::OneClickTooBarMIClick()
{
    ToggleComponent(OneClickToolBar, LW::Ctl::OneClickBar);
}

void TMainForm::EffectsToolBarMIClick()
{
    ToggleComponent(EffectsToolBar, LW::Ctl::EffectsBar);
}

void TMainForm::ZoomToolBarMIClick()
{
    ToggleComponent(ZoomToolBar, LW::Ctl::ZoomBar);
}

void TMainForm::StandardToolBarMIClick()
{
    ToggleComponent(StandardToolBar, kNotRecorded);
}

void TMainForm::ToolParamsMIClick()
{
    ToggleComponent(ToolParamsBar, LW::Ctl::ToolParamBar);
}

void TMainForm::ToggleBrushWindow()
{
    ToggleComponent(BrushHost, LW::Ctl::BrushWindow);
}

void TMainForm::ObjectManagerTwMIClick()
{
    ToggleComponent(ObjectManagerHost, LW::Ctl::ObjectManagerWindow);
    if (!ObjectManagerHost)
        return;
    if (ObjectManagerHost->IsVisible())
        CountUsage("ObjectManagerOpened");
    else
        AutoShowObjectManager = false;
}

void TMainForm::EffectBrowserTwMIClick()
{
    if (TheCore && TheCore->fxBrowser)
        TheCore->fxBrowser->FillOnce();
    ToggleComponent(FxBrowserHost, LW::Ctl::EffectBrowserWindow);
    if (FxBrowserHost && FxBrowserHost->IsVisible())
        CountUsage("EffectBrowserOpened");
}

void TMainForm::PicBrowserTwMIClick()
{
    ToggleComponent(PicBrowserHost, LW::Ctl::PicBrowserWindow);
    if (PicBrowserHost && PicBrowserHost->IsVisible())
        CountUsage("PicBrowserOpened");
}

void TMainForm::StatusBarMIClick()
{
    ToggleComponent(StatusBar, LW::Ctl::StatusBar);
}

namespace {

// Whether the top-level window `upper` stands above `lower` on the screen and hides a part of it.
bool CoversOfMainForm(HWND upper, HWND lower)
{
    RECT a{}, b{}, both{};
    if (!IsWindowVisible(upper) || !GetWindowRect(upper, &a) || !GetWindowRect(lower, &b) || !IntersectRect(&both, &a, &b))
        return false;
    for (HWND w = GetWindow(lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == upper)
            return true;
    return false;
}

} // namespace

void TMainForm::BrowserItemClick()
{
    if (!FileBrowser && m_factories.fileBrowser)
        FileBrowser = m_factories.fileBrowser(this);
    if (!FileBrowser)
        return;
    // The command hides the browser only when the user sees it in front; one that the main window
    // covers (or that is minimized) comes to the front instead. Chosen from the Window menu that
    // the press taking the activation from the browser opened, it finds the browser as it stood
    // before that press raised the main window: in front.
    const bool frontForMenu = m_browserFrontForMenu;
    m_browserFrontForMenu = false;
    const bool shown = FileBrowser->Visible() && FileBrowser->HandleAllocated();
    const HWND browser = shown ? FileBrowser->Handle() : nullptr;
    if (browser && (IsIconic(browser) || (!frontForMenu && HandleAllocated() && CoversOfMainForm(Handle(), browser)))) {
        if (IsIconic(browser))
            ShowWindow(browser, SW_RESTORE);
        FileBrowser->Show();
    } else {
        FileBrowser->SetVisible(!FileBrowser->Visible());
    }
    RecordVisible(LW::Ctl::ImageBrowserWindow, FileBrowser->Visible());
    if (FileBrowser->Visible())
        CountUsage("BrowserOpened");
}

void TMainForm::ShowObjectManager()
{
    if (!ObjectManagerHost)
        return;
    ObjectManagerHost->SetVisible(true);
    RecordVisible(LW::Ctl::ObjectManagerWindow, true);
}

void TMainForm::RelayoutToolParams()
{
    if (ToolParamsBar)
        ToolParamsBar->UpdateLayout();
}

void TMainForm::ShowStatusText(const GString& text)
{
    if (StatusBar)
        StatusBar->SetCaption(text);
}

// ---- The active picture window ----

TPicFrame* TMainForm::GetActiveFrame() const
{
    return FramePanel ? FramePanel->GetActiveFrame() : nullptr;
}

LW::Picture* TMainForm::GetActivePicture()
{
    TPicFrame* frame = GetActiveFrame();
    return frame ? frame->GetPicture() : nullptr;
}

GSize TMainForm::GetFramePanelSize() const
{
    return FramePanel ? FramePanel->GetSize() : GSize(0, 0);
}

HWND TMainForm::GetTemplateEditorHost() const
{
    if (!FramePanel)
        return nullptr;
    for (TPicFrame* frame : FramePanel->GetFrames()) {
        auto* picture = dynamic_cast<LW::TemplateEditorPicture*>(frame->GetPicture());
        if (picture)
            return picture->GetHostWindow();
    }
    return nullptr;
}

// ---- What the sessions ask ----

bool TMainForm::HasPictureWindow() const
{
    TPicFrame* frame = GetActiveFrame();
    return frame && frame != m_closingFrame;
}

bool TMainForm::IsDVDLayoutActive() const
{
    TPicFrame* frame = GetActiveFrame();
    return frame && dynamic_cast<LW::DVDLayoutPicture*>(frame->GetPicture());
}

bool TMainForm::IsLayerClipboardEmpty() const
{
    return !LayerClipboard || LayerClipboard->IsEmpty();
}

bool TMainForm::ActivePictureHasSelection() const
{
    TPicFrame* frame = GetActiveFrame();
    return frame && frame->GetPicture() && frame->GetPicture()->HasSelection();
}

bool TMainForm::ActivePictureHasActiveObject() const
{
    TPicFrame* frame = GetActiveFrame();
    return frame && frame->GetPicture() && frame->GetPicture()->GetActiveObject();
}

int TMainForm::ActivePictureLayerCount() const
{
    TPicFrame* frame = GetActiveFrame();
    return frame && frame->GetPicture() ? frame->GetPicture()->GetLayerCount() : 0;
}

// ---- Layout ----

void TMainForm::Resize()
{
    MainSkinForm::Resize();
    AlignControls();
}

void TMainForm::AlignControls()
{
    if (RootPanel)
        RootPanel->SetBounds(0, 0, GetClientWidth(), GetClientHeight());
}
