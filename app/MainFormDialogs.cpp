// The main window's commands that open one of the larger dialogs, export the picture (desktop
// wallpaper, save for the web) or reach outside help, and the preferences with what an accepted
// change sets in motion.
#include "app/MainForm.h"

#include <memory>

#include "app/AutoUpdate.h"
#include "app/CaptureStatusDialog.h"
#include "app/Config.h"
#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/HelpTopics.h"
#include "app/HistogramDialog.h"
#include "app/JPEGWizard.h"
#include "app/ObjectManager.h"
#include "app/PicFrame.h"
#include "app/PicInfoDialog.h"
#include "app/PrefsDialog.h"
#include "app/WebBrowserOpen.h"
#include "platform/vcl/ComCtrls.h"
#include "controls/SaveDialogEx.h"
#include "controls/SaveObjectsDialog.h"
#include "document/Picture.h"
#include "document/SessionSrv.h"
#include "effectpanels/EffectParameterDlg.h"
#include "imageio/FileDlgFilter.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GResource.h"
#include "kit/DisplayGamma.h"
#include "kit/GcPanel.h"
#include "kit/KitMessageBox.h"
#include "kit/XCustomControl.h"
#include "platform/com/HtmlHelp.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Printers.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"

namespace {

constexpr int kDialogOk = 1;
constexpr GImageFormat kWallpaperFormat = 1;
// The wallpaper was written but not set (its file, the reason); the reasons.
constexpr int kWallpaperNotSetText = 50781;
constexpr int kWallpaperNotSupportedText = 50782;
constexpr int kSystemErrorTextOfWallpaper = 50797;
constexpr GImageFormat kWebFormatJpeg = 5;
constexpr int kNoPrinterText = 49631;
constexpr int kNoMemoryText = 50381;
constexpr int kNoHelpViewerText = 59870;
constexpr int kNoHelpPageText = 59871;
constexpr const char* kHelpFileName = "vm.chm";
// Where the online workshops are when "Install.cfg" names no page.
constexpr const char* kWorkshopsAddress = "https://www.example.org/lumidarwell/workshops";
// "... no web browser ... %s ..." when the workshops' address could not be opened.
constexpr int kNoBrowserText = 51915;

// The update hand-off's view of the main window, alive as long as the window.
// Sets the current folder for the lifetime of the object.
class CurrentFolderScope {
public:
    explicit CurrentFolderScope(const GString& folder)
    {
        char previous[MAX_PATH] = {};
        if (GetCurrentDirectoryA(MAX_PATH, previous) < MAX_PATH)
            m_previous = previous;
        if (!folder.IsEmpty())
            SetCurrentDirectoryA(folder.c_str());
    }
    ~CurrentFolderScope()
    {
        if (!m_previous.empty())
            SetCurrentDirectoryA(m_previous.c_str());
    }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    std::string m_previous;
};

// The wallpaper styles of the three menu items: "TileWallpaper" and "WallpaperStyle".
struct WallpaperStyle {
    const char* item;
    const char* tile;
    const char* style;
};
constexpr WallpaperStyle kWallpaperStyles[] = {
    {"PicWallpaperCenter", "0", "0"},
    {"PicWallpaperTile", "1", "0"},
    {"PicWallpaperStretch", "0", "2"},
};

const WallpaperStyle& StyleOf(TObject* sender)
{
    if (auto* item = dynamic_cast<TMenuItem*>(sender))
        for (const WallpaperStyle& style : kWallpaperStyles)
            if (item->Name() == style.item)
                return style;
    return kWallpaperStyles[0];
}

void WriteWallpaperStyle(const WallpaperStyle& style)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    for (const auto& [name, value] : {std::pair{"TileWallpaper", style.tile}, std::pair{"WallpaperStyle", style.style}})
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(key);
}

GString WallpaperFileName()
{
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return GString(windows) + "\\" + Core::GetProgramTitle(true, false) + " " + LoadGStr(49567) + ".bmp";
}

LoaderSrv* DialogLoader()
{
    return TheCore ? TheCore->GetLoaderSrv() : nullptr;
}

// The news panel created, shown or hidden as the settings now say.
void ShowNewsPanelAsSet(TMainForm& form)
{
    GcMainToolBarPanel* bar = form.MainToolBarPanel;
    if (!bar)
        return;
    GcComponent* news = bar->GetNewsComponent();
    if (!news) {
        if (Config.showNewsCenter)
            form.CreateNewsPanel();
        return;
    }
    news->SetVisible(Config.showNewsCenter);
    bar->DoLayout();
}

// The save dialog of save for the web and the save itself; false when nothing was saved.
bool SaveForWeb(TMainForm& form, LW::Picture& picture, const GString& fileName)
{
    LoaderSrv* loader = DialogLoader();
    if (!loader)
        return false;
    const SaveFileDlgFilter filter;
    SaveDialogEx dialog(filter);
    dialog.SetFileName(GFileName(fileName));
    const int jpeg = filter.IndexOf(kWebFormatJpeg);
    if (jpeg >= 0)
        dialog.SetFilterIndex(jpeg);
    const GString folder = GFileName(fileName).GetPath();
    bool chosen = false;
    {
        CurrentFolderScope scope(folder.IsEmpty() ? GString(Config.saveFolder) : folder);
        chosen = dialog.Execute();
    }
    const int index = dialog.GetFilterIndex();
    if (!chosen || index < 0 || index >= static_cast<int>(filter.size()))
        return false;
    const GImageFormat format = filter.FormatAt(index);
    const GString chosenName = dialog.GetFileName();
    Config.defaultSaveFormat = format;
    Config.saveFolder = GFileName(GFileName(chosenName).GetPath());
    // The wizard left its choices in the JPEG codec's save set.
    // A question declined saves nothing and is no failure to report.
    const std::uint8_t saved = loader->Save(GFileName(chosenName), picture, format, nullptr);
    if (saved != 0) {
        if (saved == LoaderSrv::Failed)
            ShowErrorBox(loader->GetSaveFailureMessage());
        return false;
    }
    form.UpdateRecentFile(chosenName, false);
    return true;
}

} // namespace

// ---- Dialogs of the program ----

void TMainForm::PicInfoItemClick()
{
    LW::Picture* picture = GetActivePicture();
    if (!picture)
        return;
    std::unique_ptr<TPicInfoDialog> dialog(new TPicInfoDialog(this, picture, DialogLoader()));
    CountUsage("PicInfo");
    dialog->ShowModal();
}

void TMainForm::HistogramItemClick()
{
    std::unique_ptr<THistogrammDialog> dialog(new THistogrammDialog(this));
    dialog->ShowModal();
    CountUsage("PicHistogram");
}

void TMainForm::PrefsItemClick()
{
    ShowPrefsDialog(false);
}

void TMainForm::ShowPrefsDialog(bool slideshowSheet)
{
    const ConfigRecord before = Config;
    std::unique_ptr<TPrefsDialog> dialog(new TPrefsDialog(this));
    if (slideshowSheet)
        dialog->PageControl1->SetActivePage(dialog->MiscSheet);
    if (dialog->ShowModal() != kDialogOk)
        return;

    // The dialog wrote the new record; the recent-files list still has the old count.
    const int recentCount = Config.recentFilesNumber;
    Config.recentFilesNumber = before.recentFilesNumber;
    updateRecentFiles(recentCount);
    ApplyUndoOptions();
    InitDisplayGamma();
    if (FramePanel)
        for (TPicFrame* frame : FramePanel->GetFrames())
            frame->InvalidateClient();
    ShowForegroundColor();
    if (auto* images = dynamic_cast<ImageBrowserPort*>(FileBrowser); images && FileBrowser->Visible())
        images->UpdateItemClick();
    if (ObjectManagerHost && ObjectManagerHost->IsVisible() && TheCore && TheCore->objectManager)
        TheCore->objectManager->Refresh();
    ShowNewsPanelAsSet(*this);
}

void TMainForm::ApplyUndoOptions()
{
    for (LW::Picture* picture : GetPictureList())
        picture->SetUndoOptions(Config.undo);
}

// ---- Dialogs of other folders ----

void TMainForm::BatchItemClick()
{
    if (!m_factories.batchDialog)
        return;
    std::unique_ptr<BatchDialogPort> dialog(m_factories.batchDialog(this));
    if (dialog)
        dialog->ShowModal();
}

void TMainForm::LayoutPrintItemClick()
{
    if (Printer()->Printers()->Count() == 0) {
        ShowMessageBox(LoadGStr(kNoPrinterText), MB_OK, MB_ICONWARNING, false);
        return;
    }
    if (!m_factories.layoutPrint)
        return;
    std::unique_ptr<LayoutPrintPort> window(m_factories.layoutPrint(this));
    if (window)
        window->ShowModal();
}

void TMainForm::PicMergeItemClick()
{
    if (!m_factories.mergeImages)
        return;
    std::unique_ptr<MergeImagesPort> dialog(m_factories.mergeImages(this));
    if (!dialog || dialog->ShowModal() != kDialogOk)
        return;
    LW::Picture* panorama = LW::Picture::CreatePanorama(dialog->GetMergeList(), dialog->IsCropChecked());
    // A picture no window could be made for is not kept.
    if (panorama && !AddPictureWindow(panorama))
        delete panorama;
    CountUsage("PanoramasCreated");
}

void TMainForm::FileCaptureItemClick()
{
    if (!Capture || !m_factories.captureDialog)
        return;
    CaptureSettings settings = Capture->GetSettings();
    {
        std::unique_ptr<CaptureDialogPort> dialog(m_factories.captureDialog(this, settings));
        if (!dialog || dialog->ShowModal() != kDialogOk)
            return;
        dialog->ReadBack(settings);
    }
    // A trigger that could not be armed never fires: the program stays on screen.
    if (!Capture->SetSettings(settings))
        return;
    if (!(settings.hotKeyMode && settings.repeat) && Application)
        Application->Minimize();
    if (!settings.repeat)
        return;
    {
        std::unique_ptr<TCaptureStatusDialog> status(new TCaptureStatusDialog(this));
        status->ShowModal();
    }
    if (Application) {
        Application->BringToFront();
        Application->Restore();
    }
    Capture->Disarm();
}

void TMainForm::SearchImageItemClick()
{
    if (!FileBrowser && m_factories.fileBrowser)
        FileBrowser = m_factories.fileBrowser(this);
    auto* images = dynamic_cast<ImageBrowserPort*>(FileBrowser);
    if (!images)
        return;
    FileBrowser->SetVisible(true);
    images->SearchButtonClick();
    CountUsage("BrowserSearch");
}

// ---- Export ----

void TMainForm::JPEGWizardItemClick()
{
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    std::unique_ptr<LW::Picture> flattened;
    std::unique_ptr<TJPEGWizard> wizard;
    try {
        if (picture->GetLayerCount() > 1) {
            std::unique_ptr<TSaveObjectsDialog> warning(new TSaveObjectsDialog(this));
            if (warning->ShowModal() != TSaveObjectsDialog::ResultYes)
                return;
            flattened.reset(picture->Clone());
            flattened->Flatten();
        }
        wizard.reset(new TJPEGWizard(this, flattened ? *flattened : *picture));
    } catch (const GExNoMemory&) {
        ShowErrorBox(LoadGStr(kNoMemoryText));
        return;
    }
    if (wizard->ShowModal() != TJPEGWizard::ResultOk)
        return;
    SaveForWeb(*this, flattened ? *flattened : *picture, picture->GetFileName());
    frame->UpdateCaption();
    CountUsage("SaveForInternet");
}

void TMainForm::PicWallpaperCenterClick(TObject* sender)
{
    LW::Picture* picture = GetActivePicture();
    LoaderSrv* loader = DialogLoader();
    if (!picture || !loader)
        return;
    const GString file = WallpaperFileName();
    const std::uint8_t saved = loader->Save(GFileName(file), *picture, kWallpaperFormat, nullptr);
    if (saved != 0) {
        if (saved == LoaderSrv::Failed)
            ShowErrorBox(loader->GetSaveFailureMessage());
        return;
    }
    WriteWallpaperStyle(StyleOf(sender));
    std::string path = file.c_str();
    if (!SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, path.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)) {
        const DWORD error = GetLastError();
        CountUsage("PicSaveAsDesktop");
        // The picture is written but the desktop did not take it: the user learns where it is and
        // why, so that he can set it himself.
        GString reason;
        if (error == ERROR_NOT_SUPPORTED)
            reason = LoadGStr(kWallpaperNotSupportedText);
        else
            reason.Format(LoadGStr(kSystemErrorTextOfWallpaper).c_str(), static_cast<int>(error));
        GString text;
        text.Format(LoadGStr(kWallpaperNotSetText).c_str(), lwplatform::DisplayPath(file.c_str()).c_str(),
                    reason.c_str());
        ShowMessageBox(text, kMsgButtonsOk, kMsgIconWarning, false);
    }
}

// ---- Help ----

void TMainForm::Hilfethemen1Click()
{
    ShowHelpTopic(GString());
    CountUsage("HelpOpened");
}

GHtmlHelp& TMainForm::HelpViewer()
{
    if (!Help) {
        Help = std::make_unique<GHtmlHelp>();
        Help->SetHelpFile("vm.chm");
    }
    return *Help;
}

bool TMainForm::ShowHelpTopic(const GString& topic)
{
    if (HelpViewer().ShowTopic(Handle(), topic))
        return true;
    GString text;
    if (!HelpViewer().IsLoaded()) {
        text = LoadGStr(kNoHelpViewerText);
    } else {
        text = LoadGStr(kNoHelpPageText);
        const int at = text.Find("%s");
        if (at >= 0)
            text = text.Left(at) + (topic.IsEmpty() ? GString(kHelpFileName) : topic) + text.Mid(at + 2);
    }
    ShowMessageBox(text, MB_OK, MB_ICONWARNING, false);
    return false;
}

void TMainForm::OnHelpRequest(const HELPINFO* info)
{
    ShowHelpTarget(HelpTargetOf(info ? static_cast<HWND>(info->hItemHandle) : nullptr));
}

namespace {

// The window a window stands in at the top: its parents followed up to the one without a parent.
HWND TopWindowOfHelp(HWND window)
{
    HWND top = window;
    for (HWND parent = GetAncestor(top, GA_PARENT); parent && parent != GetDesktopWindow();
         parent = GetAncestor(top, GA_PARENT))
        top = parent;
    return top;
}

} // namespace

TMainForm::HelpTarget TMainForm::HelpTargetOf(HWND window)
{
    // The window a pane of the main window without a window class of its own is drawn in.
    const auto paneWindow = [](GcComponent* pane) -> HWND {
        XCustomControl* host = pane ? pane->GetHost() : nullptr;
        return host && host->HandleAllocated() ? host->Handle() : nullptr;
    };
    const HWND effectWindow = paneWindow(EffectParamsDlg);
    const HWND tutorWindow = paneWindow(dynamic_cast<GcComponent*>(Tutor));
    // The news centre drops down without taking the keyboard from the main window: F1 there, while
    // it shows, is about the news centre.
    const HWND newsLed = NewsPanel ? NewsPanel->LedWindow() : nullptr;
    const HWND newsCentre = NewsPanel ? NewsPanel->ShownNewsCentre() : nullptr;
    const auto newsTarget = [&](HWND beside) {
        return HelpTarget{GString(LW::HelpPageOfWindow(LW::kNewsCentreTopic, "").c_str()), beside};
    };
    // The window F1 was pressed in, once the search goes on to its owner: a dialog without a page
    // of its own (the font or print set-up dialog) opens its owner's page, beside the dialog.
    HWND askedIn = nullptr;
    const auto beside = [&](HWND h) { return askedIn ? askedIn : h; };
    for (HWND h = window; h && IsWindow(h);) {
        if (newsLed && (h == newsLed || h == newsCentre))
            return newsTarget(newsCentre ? newsCentre : h);
        if (h == effectWindow) {
            LW::Effect* effect = EffectParamsDlg->GetEffect();
            const std::string page =
                effect ? LW::HelpPageOfEffect(effect->GetId()) : LW::HelpPageOfWindow("TEffectParameterDlg", "");
            return {GString(page.c_str()), beside(h)};
        }
        if (h == tutorWindow)
            return {GString(LW::HelpPageOfWindow("Tutor", "").c_str()), beside(h)};
        if (Receiver.scanner && Receiver.scanner->IsSourceWindow(h))
            return {GString(LW::HelpPageOfWindow(LW::kScannerWindowTopic, "").c_str()), beside(h)};
        char className[128] = {};
        char title[256] = {};
        GetClassNameA(h, className, sizeof className);
        GetWindowTextA(h, title, sizeof title);
        const std::string page = LW::HelpPageOfWindow(className, title);
        if (!page.empty())
            return {GString(page.c_str()), beside(h)};
        // Up to the window it stands in (an embedded form keeps its popup style), else to its owner.
        const HWND parent = GetAncestor(h, GA_PARENT);
        if (parent && parent != GetDesktopWindow()) {
            h = parent;
        } else {
            if (!askedIn)
                askedIn = h;
            h = GetWindow(h, GW_OWNER);
        }
    }
    // Nothing inside the main window has a page of its own while the news centre shows: the page
    // is the news centre's.
    if (newsCentre && (!window || !IsWindow(window) || TopWindowOfHelp(window) == Handle()))
        return newsTarget(newsCentre);
    return {GString(), window && IsWindow(window) ? TopWindowOfHelp(window) : Handle()};
}

bool TMainForm::ShowHelpTarget(const HelpTarget& target)
{
    // The help is the main window's (it outlives the dialog); it stands beside the window asked from.
    const HWND beside = target.beside && IsWindow(target.beside) ? target.beside : Handle();
    lwplatform::SetHelpViewerBeside(beside);
    bool shown = !target.page.IsEmpty() && HelpViewer().ShowTopic(Handle(), target.page);
    if (!shown) {
        lwplatform::SetHelpViewerBeside(beside);
        shown = HelpViewer().ShowTopic(Handle(), GString());
    }
    lwplatform::SetHelpViewerBeside(nullptr);
    return shown || ShowHelpTopic(GString());
}

void TMainForm::OnOnlineWorkshopsClick()
{
    std::unique_ptr<GIniFile> install(TheCore ? TheCore->GetInstallCfg() : nullptr);
    const GString address =
        install ? install->ReadString("Web", "OnlineWorkshops", kWorkshopsAddress) : GString(kWorkshopsAddress);
    OpenInWebBrowser(Handle(), address, kNoBrowserText);
}

void TMainForm::OnAutoUpdateClick()
{
    AutoUpdate update(*this);
    update.Run();
}

void TMainForm::HelpMIClick()
{
    LW::SessionSrv* sessions = TheCore ? TheCore->GetSessionSrv() : nullptr;
    if (TMenuItem* item = FindMenuItem("AutoUpdateMI"))
        item->SetEnabled(sessions && sessions->IsEnabled(LW::Ctl::AutoUpdateMI));
}
