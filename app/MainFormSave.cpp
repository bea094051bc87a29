// Saving pictures: File > Save with the save-as-copy rule that leaves the files a user opened
// untouched, File > Save As through the save dialog, and the save question of a closing window.
#include "app/MainForm.h"

#include "app/Config.h"
#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/ObjectManager.h"
#include "browser/PicBrowser.h"
#include "app/PicFrame.h"
#include "app/SaveAsCopyDialog.h"
#include "app/ShellDialogParts.h"
#include "controls/SaveDialogEx.h"
#include "document/Picture.h"
#include "imageio/FileDlgFilter.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GSaveFile.h"
#include "libs/GCL/GTmpCurDir.h"
#include "kit/GcForm.h"
#include "panorama/MergeImagesDialog.h"
#include "kit/KitMessageBox.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinShellFolder.h"

#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr int kSaveErrorStringId = 49495;
constexpr int kSaveChangesStringId = 49225;
constexpr const char* kCopySuffix = "_wl";
// A read-only file: refused with the offer of a copy (file, copy), or refused (file).
constexpr int kReadOnlyCopyStringId = 50762;
constexpr int kReadOnlyStringId = 50763;
// The same for a file on a medium that takes no writes (a read-only file system).
constexpr int kReadOnlyMediumCopyStringId = 50955;
constexpr int kReadOnlyMediumStringId = 50956;

LoaderSrv* LoaderOfSave()
{
    return TheCore ? TheCore->GetLoaderSrv() : nullptr;
}

void UpdateBrowserNameOfSave(LW::Picture* picture)
{
    if (TheCore && TheCore->picBrowser)
        TheCore->picBrowser->UpdatePictureName(picture);
}

// The path with "_wl" appended to its name part; folder and extension stay as they are.
GString CopyPathOfSave(const GString& path)
{
    const std::string text = path.c_str();
    const std::size_t slash = text.find_last_of('\\');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = text.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        dot = text.size();
    return GString((text.substr(0, dot) + kCopySuffix + text.substr(dot)).c_str());
}

// The name part without folder and extension ends with the copy suffix.
bool IsCopyOfSave(const GString& path)
{
    const std::string text = path.c_str();
    const std::size_t slash = text.find_last_of('\\');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    const std::string suffix = kCopySuffix;
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The folder (with its backslash) of a path; empty when the path names none.
GFileName FolderOfSave(const GString& path)
{
    return GFileName(GFileName(path).GetPath());
}

// Whether the path's folder lies on a medium that takes no writes (a read-only file system).
bool OnReadOnlyMediumOfSave(const GString& path)
{
    const std::string host = lwplatform::ToHostPath(FolderOfSave(path).c_str());
    struct statvfs st{};
    return !host.empty() && ::statvfs(host.c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
}

// The copy of a file on a read-only medium: its "_wl" name on the desktop, which takes files; empty
// when the desktop takes none either.
GString CopyPathOffMediumOfSave(const GString& path)
{
    char desktop[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop) != S_OK)
        return GString();
    const std::string host = lwplatform::ToHostPath(desktop);
    if (host.empty() || ::access(host.c_str(), W_OK) != 0)
        return GString();
    const std::string copy = CopyPathOfSave(path).c_str();
    const std::size_t slash = copy.find_last_of('\\');
    return GString((GFileName(desktop).WithSeparator() + copy.substr(slash == std::string::npos ? 0 : slash + 1).c_str()).c_str());
}

// The read-only file (on a read-only medium) is named; Yes saves the picture as the copy instead.
bool OfferCopyOfReadOnly(const GString& target, const GString& copy, bool medium)
{
    GString text;
    text.Format(LoadGStr(medium ? kReadOnlyMediumCopyStringId : kReadOnlyCopyStringId).c_str(),
                lwplatform::DisplayPath(target.c_str()).c_str(), lwplatform::DisplayPath(copy.c_str()).c_str());
    return ShowMessageBox(text, kMsgButtonsYesNo, kMsgIconWarning, false) == kMsgResultYes;
}

void RefuseReadOnlyOfSave(const GString& target, bool medium = false)
{
    GString text;
    text.Format(LoadGStr(medium ? kReadOnlyMediumStringId : kReadOnlyStringId).c_str(),
                lwplatform::DisplayPath(target.c_str()).c_str());
    ShowMessageBox(text, kMsgButtonsOk, kMsgIconWarning, false);
}

} // namespace

void TMainForm::ShowSaveError()
{
    // The file and the reason the system gave, as the load service kept them.
    LoaderSrv* loader = LoaderOfSave();
    ShowErrorBox(loader ? loader->GetSaveFailureMessage() : LoadGStr(kSaveErrorStringId));
}

int TMainForm::SavePicture(LW::Picture* picture, bool noCopyQuestion)
{
    if (!picture)
        return SaveFailed;
    return SavePicture(picture, picture->GetFileName(), picture->GetFormat(), noCopyQuestion);
}

int TMainForm::SavePicture(LW::Picture* picture, const GString& path, GImageFormat format, bool noCopyQuestion)
{
    LoaderSrv* loader = LoaderOfSave();
    if (!picture || !loader)
        return SaveFailed;
    if (!loader->IsWritable(format))
        return SavePictureAs(picture);
    GString target = path;
    GParamSet params;
    const std::uint8_t kind = picture->GetKind();
    // The copy's name reaches the picture only once the copy is written: a save that fails
    // leaves the picture with the name it had.
    bool copied = false;
    const auto saveAsCopy = [&] {
        // Off a read-only medium, where the copy could not be written beside its file.
        const GString offMedium = OnReadOnlyMediumOfSave(target) ? CopyPathOffMediumOfSave(target) : GString();
        target = offMedium.IsEmpty() ? CopyPathOfSave(target) : offMedium;
        copied = true;
    };
    if (kind == 1 || kind == 2) {
        // A DVD layout is written as one flat picture; the alpha picture keeps its transparency.
        picture->Flatten();
        if (kind == 1)
            params.SetBool("EncodeAlpha", true);
    } else if (!noCopyQuestion && !IsCopyOfSave(path)) {
        const bool copyAnyway = Config.suppressSaveAsCopyQuestion && Config.savePicturesAsCopy;
        if (IsReadOnlyFile(GFileName(target)) && !copyAnyway) {
            // A read-only file is never replaced: the user may save a copy instead. The copy
            // question is not asked, as there is nothing to replace. On a read-only medium the
            // copy goes where it can be written (the desktop), or is not offered.
            const bool medium = OnReadOnlyMediumOfSave(target);
            const GString copy = medium ? CopyPathOffMediumOfSave(target) : CopyPathOfSave(target);
            if (copy.IsEmpty()) {
                RefuseReadOnlyOfSave(target, true);
                return SaveCancelled;
            }
            if (!OfferCopyOfReadOnly(target, copy, medium))
                return SaveCancelled;
            target = copy;
            copied = true;
        } else {
            if (!Config.suppressSaveAsCopyQuestion) {
                TSaveAsCopyDialog question(this);
                if (question.Run() != kModalOk)
                    return SaveCancelled;
            }
            if (Config.savePicturesAsCopy)
                saveAsCopy();
        }
    }
    // Whatever led here (the copy already exists read-only, a copy's own file, a name chosen in
    // Save As), a read-only file is not overwritten.
    if (kind != 1 && kind != 2 && IsReadOnlyFile(GFileName(target))) {
        RefuseReadOnlyOfSave(target, OnReadOnlyMediumOfSave(target));
        return SaveCancelled;
    }
    const std::uint8_t result = loader->Save(GFileName(target), *picture, format, kind == 1 ? &params : nullptr);
    if (result != SaveDone)
        return result;
    picture->SetFormat(format);
    picture->SetFileName(GFileName(target));
    // The file written is the picture's own from now on (a new name, a copy's name): its edits
    // are saved. The save service clears the mark only for a file that was the picture's already.
    picture->SetModified(false);
    // Work that came back after a crash is safe in the file now.
    ForgetKeptPicture(picture);
    if (copied) {
        if (TPicFrame* frame = FramePanel ? FramePanel->FindFrame(picture) : nullptr)
            frame->UpdateCaption();
        UpdateBrowserNameOfSave(picture);
    }
    CountUsage("SavedImages");
    return SaveDone;
}

int TMainForm::SavePictureAs(LW::Picture* picture)
{
    LoaderSrv* loader = LoaderOfSave();
    if (!picture || !loader)
        return SaveFailed;
    SaveFileDlgFilter filter;
    if (filter.empty())
        return SaveFailed;
    SaveDialogEx dialog(filter);
    const GImageFormat format = picture->GetFormat();
    if (format != ImageFormatNone && loader->IsWritable(format)) {
        dialog.SetFileName(picture->GetFileName());
        dialog.SetFilterIndex(filter.IndexOf(format));
    } else {
        GFileName preset = picture->GetFileName();
        if (preset.HasExtension())
            preset = GFileName(preset.Left(preset.GetLength() - preset.GetExtension().GetLength() - 1));
        dialog.SetFileName(preset);
        // A default that cannot be written (Photo CD) has no entry: the JPEG entry stands for it.
        int index = filter.IndexOf(Config.defaultSaveFormat);
        if (index < 0)
            index = filter.IndexOf(ImageFormatJPEG);
        dialog.SetFilterIndex(index < 0 ? 0 : index);
    }
    GFileName folder = FolderOfSave(picture->GetFileName());
    if (folder.IsEmpty())
        folder = Config.saveFolder;
    GFileName chosen;
    GImageFormat chosenFormat = ImageFormatNone;
    {
        GTmpCurDir current(folder);
        if (!dialog.Execute())
            return SaveCancelled;
        const int index = dialog.GetFilterIndex();
        if (index < 0 || index >= static_cast<int>(filter.size()))
            return SaveFailed;
        chosen = dialog.GetFileName();
        chosenFormat = filter.FormatAt(index);
    }
    Config.defaultSaveFormat = chosenFormat;
    Config.saveFolder = FolderOfSave(chosen);
    const int result = SavePicture(picture, chosen, chosenFormat, true);
    if (result == SaveDone) {
        UpdateRecentFile(chosen, false);
        UpdateBrowserNameOfSave(picture);
    }
    return result;
}

void TMainForm::FileSaveItemClick()
{
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    if (IsDVDLayoutActive()) {
        // The window's close path hands the layout back to its host.
        FileClose1Execute();
        return;
    }
    if (SavePicture(picture, false) == SaveFailed)
        ShowSaveError();
}

void TMainForm::FileSaveAsItemClick()
{
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    if (SavePictureAs(picture) == SaveFailed)
        ShowSaveError();
    frame->UpdateCaption();
}

bool TMainForm::OnFrameClosing(TPicFrame* frame)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return true;
    if (TheCore && TheCore->IsEffectSessionActive() && !TheCore->EndEffectSession(2, true))
        return false;
    // The tools' sessions (a text being typed, a lasso, a crop) end while the window and its
    // picture still exist, each as the main window ends it on deactivation: their ends reach back
    // into the window and the tool.
    for (LW::ModalSession* top = picture->GetTopModalSession(); top; top = picture->GetTopModalSession()) {
        const LW::SessionKind kind = top->GetKind();
        if (kind != LW::SessionKind::TextTool && kind != LW::SessionKind::Lasso && kind != LW::SessionKind::Crop &&
            kind != LW::SessionKind::Tool)
            break;
        if (!picture->CloseModalSession(static_cast<std::uint8_t>(top->GetCloseMode())))
            return false;
    }
    if (picture->IsModified()) {
        GString text;
        text.Format(LoadGStr(kSaveChangesStringId).c_str(), lwplatform::DisplayPath(picture->GetName().c_str()).c_str());
        // Cancel is always offered, also when an update asks the program to end: the user may
        // keep the picture open rather than decide about its changes there and then.
        const int answer = ShowMessageBox(text, kMsgButtonsYesNoCancel, kMsgIconWarning, false);
        if (answer != kMsgResultYes && answer != kMsgResultNo)
            return false;
        if (answer == kMsgResultYes) {
            const int result = SavePicture(picture, false);
            if (result == SaveFailed)
                ShowSaveError();
            if (result != SaveDone)
                return false;
        }
    }
    // Saved or given up by the user: what a crash kept of it is no longer wanted.
    ForgetKeptPicture(picture);
    if (TheCore && TheCore->objectManager)
        TheCore->objectManager->SetPicture(nullptr);
    SyncWithFrame(frame, true);
    if (TheCore && TheCore->picBrowser)
        TheCore->picBrowser->RemovePicture(picture);
    // An embedded panorama dialog lets go of the closing picture.
    if (EmbeddedForm)
        if (auto* merge = dynamic_cast<TMergeImagesDialog*>(EmbeddedForm->GetForm()))
            merge->PictureClosing(picture);
    if (FramePanel && FramePanel->GetFrameCount() == 1) {
        EndTutorMenuSession();
        if (FxBrowserHost && FxBrowserHost->IsVisible())
            EffectBrowserTwMIClick();
    }
    return true;
}
