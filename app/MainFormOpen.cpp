// Opening picture windows: the window that already shows a file, a new window for a picture with
// its callbacks and size, and the File menu's Close and Exit.
#include "app/MainForm.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "app/Config.h"
#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/NewDialog.h"
#include "app/ObjectManager.h"
#include "browser/PicBrowser.h"
#include "app/PicFrame.h"
#include "app/ShellDialogParts.h"
#include "controls/OpenDialogEx.h"
#include "document/Layer.h"
#include "document/ModalSession.h"
#include "document/PixMapARGB32.h"
#include "document/Picture.h"
#include "imageio/FileDlgFilter.h"
#include "imageio/LoadMessages.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GDirScan.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GSaveFile.h"
#include "libs/GCL/GTmpCurDir.h"
#include "kit/KitMessageBox.h"
#include "kit/GcForm.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"

TPicFrame* TMainForm::FindFrameOfFile(const GString& path) const
{
    if (!FramePanel)
        return nullptr;
    for (TPicFrame* frame : FramePanel->GetFrames()) {
        LW::Picture* picture = frame->GetPicture();
        if (picture && picture->GetFileName().CompareNoCase(path) == 0)
            return frame;
    }
    return nullptr;
}

namespace {

// A save of the file to be opened was cut off: put back the whole earlier file? / It could not.
constexpr int kStrInterruptedSaveOfOpen = 50948;
constexpr int kStrInterruptedNotPutBackOfOpen = 50949;

bool TutorOnTopOfOpen(LW::Picture* picture)
{
    LW::ModalSession* top = picture ? picture->GetTopModalSession() : nullptr;
    return top && (top->GetKind() == LW::SessionKind::TutorMenu || top->GetKind() == LW::SessionKind::TutorPage);
}

// Fits the window into the frame panel: at zoom 1 when the picture fits with the window's frame
// (AutoSize), else at the zoom that shows it whole; without AutoSize at its current zoom.
void SizeNewFrameOfOpen(TMainForm& form, TPicFrame* frame, LW::Picture* picture)
{
    const GSize panel = form.GetFramePanelSize();
    const int w = frame->GetWidth() - frame->GetClientWidth();
    const int h = frame->GetHeight() - frame->GetClientHeight();
    const int pw = picture->GetWidth();
    const int ph = picture->GetHeight();
    if (Config.autoSize && pw > 0 && ph > 0) {
        if (pw + w < panel.cx && ph + h < panel.cy) {
            frame->SetZoom(1.0, true);
        } else {
            const double zoom = std::min(double(panel.cx - w) / pw, double(panel.cy - h) / ph);
            frame->SetZoom(zoom, true);
            return;
        }
    }
    form.ResizeFrameToPicture(frame);
}

} // namespace

TPicFrame* TMainForm::AddPictureWindow(LW::Picture* picture)
{
    if (!picture || !FramePanel || !picture->PushDefaultModalSession())
        return nullptr;
    picture->SetUndoOptions(Config.undo);
    auto* frame = new TPicFrame(nullptr, picture, FramePanel);
    FramePanel->AddFrame(frame);
    frame->RegisterDropTargets();
    if (TheCore && TheCore->objectManager)
        TheCore->objectManager->SetPicture(picture);
    GString counter;
    counter.Format("OpenImageWinCount%03d", FramePanel->GetFrameCount());
    CountUsage(counter.c_str());
    picture->SetChangeCallback(
        new GFunctor2_void<TMainForm, LW::Picture*, LW::PictureAction*>(this, &TMainForm::OnPictureChanged));
    picture->SetActiveCallback(new GFunctor1_void<TMainForm, LW::Picture*>(this, &TMainForm::OnActiveLayerChanged));
    frame->AddZoomListener(new GFunctor1_void<TMainForm, TPicFrame*>(this, &TMainForm::SyncZoomControls));
    if (TheCore && TheCore->picBrowser)
        TheCore->picBrowser->AddPicture(picture);
    if (picture->GetLayerCount() > 1)
        ShowObjectManager();
    const bool maximize = (PicBrowserHost && PicBrowserHost->IsVisible()) || TutorOnTopOfOpen(GetActivePicture());
    SizeNewFrameOfOpen(*this, frame, picture);
    if (maximize)
        frame->SetWindowState(SkinForm::StateMaximized);
    frame->Show();
    return frame;
}

TPicFrame* TMainForm::OpenPictureFile(const GString& path)
{
    if (TPicFrame* open = FindFrameOfFile(path)) {
        open->BringToTop();
        return open;
    }
    if (!GFileName(path).FileExists()) {
        // A name with a character no file name may hold here (a host file named "a:b.jpg") is not
        // missing: say why it cannot be opened.
        DWORD nameError = 0;
        if (lwplatform::NormalizeWindowsPath(path.c_str(), &nameError).empty() && nameError == ERROR_INVALID_NAME) {
            ShowErrorBox(InvalidFileNameText(path));
            return nullptr;
        }
        GString quoted("\"");
        quoted += lwplatform::DisplayPath(path.c_str()).c_str();
        quoted += "\"";
        GString text;
        text.Format(LoadRStr(49357).c_str(), quoted.c_str());
        ShowErrorBox(text);
        UpdateRecentFile(path, true);
        return nullptr;
    }
    LoaderSrv* loader = TheCore ? TheCore->GetLoaderSrv() : nullptr;
    if (!loader)
        return nullptr;
    // A save of this file that was cut off left the whole earlier file beside it: the user decides
    // whether it goes back before the picture is read.
    if (!FindInterruptedSave(GFileName(path)).empty()) {
        GString question;
        question.Format(LoadGStr(kStrInterruptedSaveOfOpen).c_str(), lwplatform::DisplayPath(path.c_str()).c_str());
        if (ShowMessageBox(question, kMsgButtonsYesNo, kMsgIconWarning, false) == kMsgResultYes &&
            !PutBackInterruptedSave(GFileName(path))) {
            GString text;
            text.Format(LoadGStr(kStrInterruptedNotPutBackOfOpen).c_str(), lwplatform::DisplayPath(path.c_str()).c_str());
            ShowErrorBox(text);
            return nullptr;
        }
    }
    std::unique_ptr<LW::Picture> picture;
    const std::uint8_t result = loader->Load(GFileName(path), picture, 0, true, true, nullptr);
    if (result == LoaderSrv::Cancelled)
        return nullptr;
    if (result != LoaderSrv::Loaded || !picture) {
        ShowErrorBox(LoadFailureText(*loader, GFileName(path), result, loader->GetLastLoadReport()));
        UpdateRecentFile(path, true);
        return nullptr;
    }
    // A file whose data ended early or was damaged: the user decides whether to keep what was read.
    const GString damage = DamagedFileQuestion(GFileName(path), loader->GetLastLoadReport());
    if (!damage.IsEmpty() && ShowMessageBox(damage, kMsgButtonsYesNo, kMsgIconWarning, false) != kMsgResultYes)
        return nullptr;
    // The window takes the picture over once it is made.
    TPicFrame* frame = AddPictureWindow(picture.get());
    if (!frame)
        return nullptr;
    picture.release();
    CountUsage("OpenedImages");
    UpdateRecentFile(path, false);
    return frame;
}

void TMainForm::FileClose1Execute()
{
    if (TPicFrame* frame = GetActiveFrame())
        frame->CloseWindow();
}

void TMainForm::FileExit1Execute()
{
    CloseWindow();
}

// ---- New pictures ----

namespace {

constexpr int kUntitledStringId = 50105;
constexpr int kNumberStringId = 49337;
constexpr int kNoMemoryStringId = 50381;
constexpr int kCaptureNameStringId = 50000;
constexpr int kBadFolderStringId = 50380;

// A picture of the size, or null when its memory cannot be had.
LW::Picture* NewPictureOfOpen(const GSize& size)
{
    try {
        return new LW::Picture(size);
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void RaiseOfOpen(TForm* window)
{
    if (window && window->HandleAllocated())
        BringWindowToTop(window->Handle());
}

} // namespace

void TMainForm::FileNew1Execute()
{
    GString name;
    name.Format("%s%d", LoadGStr(kUntitledStringId).c_str(), NextUntitledNumber());
    TNewDialog dialog(this);
    for (;;) {
        if (dialog.RunModal() != kModalOk)
            return;
        // An empty field reads as 0, which no size or resolution can be.
        if (dialog.GetWidth() >= 1 && dialog.GetHeight() >= 1 && dialog.GetDpiX() >= 1 && dialog.GetDpiY() >= 1)
            break;
        ShowErrorBox(LoadGStr(kNumberStringId));
    }
    LW::Picture* picture = NewPictureOfOpen(GSize(dialog.GetWidth(), dialog.GetHeight()));
    if (!picture) {
        ShowErrorBox(LoadGStr(kNoMemoryStringId));
        return;
    }
    picture->SetResolution(dialog.GetDpiX(), dialog.GetDpiY());
    picture->SetFileName(GFileName(name));
    const std::uint32_t paper = dialog.GetPaperColor();
    PixMapARGB32* background = picture->GetLayer(0)->GetPixMap();
    background->FillRect(background->GetRect(),
                         GColor(std::uint8_t(paper >> 16), std::uint8_t(paper >> 8), std::uint8_t(paper), 255));
    if (!AddPictureWindow(picture)) {
        delete picture;
        return;
    }
    CountUsage("CreatedImages");
}

// ---- File > Open ----

void TMainForm::FileOpen1Execute()
{
    OpenFileDlgFilter filter(true);
    OpenDialogEx dialog(true);
    dialog.SetFilter(filter.GetFilter());
    dialog.SetFilterIndex(2);
    // Before any open dialog has chosen a folder, the dialog starts at the picture in front (the
    // one the program was started with), else where the platform's dialog starts by itself.
    GFileName folder = Config.openFolder;
    if (folder.IsEmpty()) {
        const LW::Picture* active = GetActivePicture();
        if (active && !active->GetFileName().IsEmpty())
            folder = GFileName(GFileName(active->GetFileName()).GetPath());
    }
    GTmpCurDir current(folder);
    bool browser = false;
    if (dialog.Execute(browser)) {
        Config.openFolder = dialog.GetFirstFolder();
        for (const GFileName& name : dialog.GetFileNames())
            OpenPictureFile(name);
        return;
    }
    if (!browser)
        return;
    Update();
    if (!FileBrowser && m_factories.fileBrowser)
        FileBrowser = m_factories.fileBrowser(TheCore && TheCore->GetParkingPanel() ? TheCore->GetParkingPanel()
                                                                                    : static_cast<TComponent*>(this));
    if (auto* images = dynamic_cast<ImageBrowserPort*>(FileBrowser))
        images->SelectFolder(dialog.GetBrowserFolder());
    if (FileBrowser && !FileBrowser->Visible()) {
        BrowserItemClick();
    } else if (FileBrowser && FileBrowser->HandleAllocated()) {
        // Open already: it comes to the front at the folder chosen, with the keyboard, wherever the
        // main window stood over it.
        const HWND shown = FileBrowser->Handle();
        if (IsIconic(shown))
            ShowWindow(shown, SW_RESTORE);
        FileBrowser->Show();
        SetForegroundWindow(shown);
    }
}

// ---- Screen captures ----

namespace {

// The number that follows the base name at the start of a file name: every digit read; 0 when
// there is none or the number is too long to count on.
long CaptureNumberOfOpen(const std::string& name, const std::string& base)
{
    if (name.compare(0, base.size(), base) != 0)
        return 0;
    std::size_t end = base.size();
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])))
        ++end;
    const std::string digits = name.substr(base.size(), end - base.size());
    if (digits.empty() || digits.size() > 9)
        return 0;
    return std::atol(digits.c_str());
}

} // namespace

void TMainForm::SaveCapture(TForm* window, LW::Picture* picture, GImageFormat format, const GString& folder)
{
    LoaderSrv* loader = TheCore ? TheCore->GetLoaderSrv() : nullptr;
    if (!picture || !loader)
        return;
    if (!GFileName(folder).DirExists()) {
        RaiseOfOpen(window);
        ShowErrorBox(LoadGStr(kBadFolderStringId));
        return;
    }
    const GString base = LoadGStr(kCaptureNameStringId);
    // The first capture of a folder is number 001; later ones follow the highest number there.
    long highest = 0;
    GFileName pattern(folder);
    pattern += base;
    pattern += "*";
    for (GDirScan scan(pattern); scan.IsValid(); scan.Next())
        highest = std::max(highest, CaptureNumberOfOpen(scan.GetFileName().c_str(), base.c_str()));
    // A name already taken is never overwritten: the next free number is used.
    GFileName path;
    for (long number = highest + 1;; ++number) {
        GString name;
        name.Format("%s%s%03ld.%s", folder.c_str(), base.c_str(), number, loader->GetDefaultExtension(format).c_str());
        path = GFileName(name);
        if (!path.FileExists())
            break;
    }
    picture->SetFileName(path);
    if (loader->Save(path, *picture, format, nullptr) == LoaderSrv::Failed) {
        RaiseOfOpen(window);
        ShowErrorBox(loader->GetSaveFailureMessage());
    }
}

void TMainForm::AddCapturedPicture(LW::Picture* picture, bool bringToFront)
{
    if (!picture)
        return;
    GString name;
    name.Format("%s%d", LoadGStr(kCaptureNameStringId).c_str(), CaptureCounter);
    picture->SetFileName(GFileName(name));
    picture->SetModified(true);
    if (!AddPictureWindow(picture)) {
        delete picture;
        return;
    }
    // Only a capture that is shown takes its number.
    ++CaptureCounter;
    CountUsage("CapturedImages");
    if (bringToFront && Application) {
        Application->Restore();
        Application->BringToFront();
    }
}
