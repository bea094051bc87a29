// The Selection and Object menus' commands that ask for a value or a file first: vignettes of the
// selection and of an object, growing and shrinking the selection, the selection from an object's
// shape, the drop shadow, and loading and saving the selection as a mask file.
#include "app/MainForm.h"

#include "app/Config.h"
#include "app/Core.h"
#include "app/PicFrame.h"
#include "app/PictureWindowLink.h"
#include "app/ShadowDialog.h"
#include "app/ShellDialogParts.h"
#include "document/Picture.h"
#include "effects/ValueDialog.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GSystem.h"
#include "libs/GCL/GTmpCurDir.h"
#include "kit/KitMessageBox.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinUser.h"

namespace {

constexpr int kValueDialogStart = 10;
constexpr int kGrowDialogLimit = 99;
constexpr int kSelectionVignetteCaption = 50102;
constexpr int kObjectVignetteCaption = 50103;
constexpr int kGrowCaption = 49263;
constexpr int kShrinkCaption = 49264;
constexpr int kGrowLabel = 49722;
constexpr int kMaskNotSaved = 49494;

// The click that closed a file dialog must not reach the picture window below it.
void DropPendingMouseMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

GFileName FolderOfChosenFile(const AnsiString& fileName)
{
    return GFileName(GFileName(fileName.c_str()).GetPath());
}

} // namespace

// Asks for a value through the one-value dialog: false when there is no dialog or it was not
// confirmed.
bool TMainForm::AskValue(int caption, int label, int limit, int& value)
{
    if (!m_factories.valueDialog)
        return false;
    std::unique_ptr<ValueDialog> dialog = m_factories.valueDialog(this);
    if (!dialog)
        return false;
    dialog->SetValue(kValueDialogStart);
    if (limit > 0)
        dialog->SetMaxValue(limit);
    dialog->SetGroupCaption(LoadGStr(caption));
    if (label)
        dialog->SetLabel(LoadGStr(label));
    if (dialog->Run() != kModalOk)
        return false;
    value = dialog->GetValue();
    return true;
}

void TMainForm::MaskVignetteItemClick()
{
    LW::Picture* picture = GetActivePicture();
    int radius = 0;
    if (!picture || !picture->HasSelection() || !AskValue(kSelectionVignetteCaption, 0, 0, radius))
        return;
    picture->VignetteSelection(radius);
    CountUsage("SelVignette");
}

void TMainForm::ObjVignetteItemClick()
{
    LW::Picture* picture = GetActivePicture();
    int radius = 0;
    if (!picture || !picture->GetActiveObject() || !AskValue(kObjectVignetteCaption, 0, 0, radius))
        return;
    picture->VignetteObject(picture->GetActiveIndex(), radius);
    CountUsage("ObjVignette");
}

// A grow or shrink by nothing would leave the selection as it is: it is neither recorded nor counted.
void TMainForm::MaskMaxItemClick()
{
    LW::Picture* picture = GetActivePicture();
    int amount = 0;
    if (!picture || !picture->HasSelection() || !AskValue(kGrowCaption, kGrowLabel, kGrowDialogLimit, amount))
        return;
    if (amount != 0 && picture->GrowSelection(amount))
        CountUsage("SelGrow");
}

void TMainForm::MaskMinItemClick()
{
    LW::Picture* picture = GetActivePicture();
    int amount = 0;
    if (!picture || !picture->HasSelection() || !AskValue(kShrinkCaption, kGrowLabel, kGrowDialogLimit, amount))
        return;
    if (amount != 0 && picture->GrowSelection(-amount))
        CountUsage("SelShrink");
}

void TMainForm::MaskOfObjItemClick()
{
    LW::Picture* picture = GetActivePicture();
    if (picture && picture->GetActiveObject() && picture->SelectionFromLayer(picture->GetActiveIndex()))
        CountUsage("SelFromObject");
}

void TMainForm::ObjShadowItemClick()
{
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture || !picture->GetActiveObject())
        return;
    {
        TShadowDialog dialog(this);
        dialog.SetWindow(frame);
        dialog.Run();
    }
    CountUsage("ObjShadow");
}

void TMainForm::MaskLoadItemClick()
{
    LW::Picture* picture = GetActivePicture();
    if (!picture || !MaskLoadDlg)
        return;
    GTmpCurDir folder(Config.maskOpenFolder);
    if (!MaskLoadDlg->Execute())
        return;
    Config.maskOpenFolder = FolderOfChosenFile(MaskLoadDlg->FileName);
    DropPendingMouseMessages();
    if (picture->LoadSelection(GString(MaskLoadDlg->FileName.c_str())))
        CountUsage("SelLoad");
}

void TMainForm::MaskSaveItemClick()
{
    LW::Picture* picture = GetActivePicture();
    if (!picture || !MaskSaveDlg)
        return;
    MaskSaveDlg->FileName = "*.vmm";
    GTmpCurDir folder(Config.maskSaveFolder.IsEmpty() ? GetCurrentDir() : Config.maskSaveFolder);
    if (!MaskSaveDlg->Execute())
        return;
    Config.maskSaveFolder = FolderOfChosenFile(MaskSaveDlg->FileName);
    DropPendingMouseMessages();
    GFileName target(MaskSaveDlg->FileName.c_str());
    target.SetExtension("vmm");
    LoaderSrv* loader = TheCore ? TheCore->GetLoaderSrv() : nullptr;
    if (!loader || !loader->SaveMask(target, picture))
        ShowErrorBox(LoadGStr(kMaskNotSaved));
    CountUsage("SelSave");
}
