// The Picture and Object menus' commands and File > Print. Each works on the active picture window
// through one undoable picture operation and counts its use when the operation reports success;
// commands that change the picture's size refresh the window's caption and scroll bars, object
// commands that leave an object to work on make the object tool current.
#include "app/MainForm.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/Core.h"
#include "app/PageSizeDialog.h"
#include "app/PicFrame.h"
#include "app/PictureWindowLink.h"
#include "app/RotateDialog.h"
#include "app/ShellDialogParts.h"
#include "app/SizeDialog.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "libs/GCL/GResource.h"
#include "kit/KitMessageBox.h"
#include "platform/vcl/Printers.h"
#include "tools/DeformationToolMode.h"

namespace {

// Text resource for the warning PrintItemClick shows in place of the print window when the printer
// list is empty.
constexpr int kNoPrinterMessage = 49631;

// One row per whole-picture command, run by RunPictureMenuCommand. The operation must be a Picture
// member without arguments whose bool result says whether it succeeded; on false neither the
// refresh nor the counter follows.
struct PictureMenuCommand {
    bool (LW::Picture::*operation)();
    const char* counter;
    // True when width or height can change, so that the window's caption and scroll bars are
    // brought up to date after the operation.
    bool resizes;
};

// Both flips share one counter, so the usage count does not tell them apart. A flip keeps width
// and height, hence no refresh.
constexpr PictureMenuCommand kCmdFlipHorizontal{&LW::Picture::FlipHorizontal, "PicMirror", false};
constexpr PictureMenuCommand kCmdFlipVertical{&LW::Picture::FlipVertical, "PicMirror", false};
// A quarter turn swaps the sides, for example 640 x 480 becomes 480 x 640, so both quarter turns
// ask for the refresh; the half turn keeps the size and does not.
constexpr PictureMenuCommand kCmdRotateLeft{&LW::Picture::Rotate90Left, "PicRotateFix", true};
constexpr PictureMenuCommand kCmdRotateRight{&LW::Picture::Rotate90Right, "PicRotateFix", true};
constexpr PictureMenuCommand kCmdRotate180{&LW::Picture::Rotate180, "PicRotateFix", false};

// An object command: the operation on the picture given the active object's index, its counter
// (null: none), whether it needs an active object and whether the object tool follows.
struct ObjectMenuCommand {
    // A plain function pointer, so the lambdas below must stay without captures. The index is
    // passed to every command; those with needsObject false ignore it.
    bool (*operation)(LW::Picture& picture, int index);
    const char* counter;
    // Checked before the operation runs, so a command that uses the index must set this to true.
    bool needsObject;
    bool objectTool;
};

const ObjectMenuCommand kCmdFromBackground{[](LW::Picture& p, int) { return p.CreateObjectFromBackground(); },
                                    "ObjCreateFromPic", false, true};
// The selection is tested first: without one the lambda returns false, and the runner then neither
// counts the command nor changes the tool.
const ObjectMenuCommand kCmdFromSelection{
    [](LW::Picture& p, int) { return p.HasSelection() && p.CreateObjectFromSelection(); },
    "ObjCreateFromSelection", false, true};
const ObjectMenuCommand kCmdDuplicate{[](LW::Picture& p, int i) { return p.DuplicateObject(i); }, "ObjClone", true, true};
// The layer is looked up from the index at the moment of the call. The object is gone afterwards,
// so the tool is left as it was.
const ObjectMenuCommand kCmdDelete{[](LW::Picture& p, int i) { return p.RemoveLayer(p.GetLayer(i)); }, "ObjDelete", true,
                            false};
const ObjectMenuCommand kCmdMerge{[](LW::Picture& p, int i) { return p.MergeLayer(p.GetLayer(i)); }, "ObjMerge", true,
                           false};
const ObjectMenuCommand kCmdMergeAll{[](LW::Picture& p, int) { return p.MergeAllLayers(); }, "ObjMergeAll", false, false};
// The four order commands differ in the last argument alone: 0 to the top, 1 to the bottom, 2 one
// step up, 3 one step down. Their null counter means they are not counted.
const ObjectMenuCommand kCmdToTop{[](LW::Picture& p, int i) { return p.ChangeLayerOrder(i, 0); }, nullptr, true, false};
const ObjectMenuCommand kCmdToBottom{[](LW::Picture& p, int i) { return p.ChangeLayerOrder(i, 1); }, nullptr, true, false};
const ObjectMenuCommand kCmdOneUp{[](LW::Picture& p, int i) { return p.ChangeLayerOrder(i, 2); }, nullptr, true, false};
const ObjectMenuCommand kCmdOneDown{[](LW::Picture& p, int i) { return p.ChangeLayerOrder(i, 3); }, nullptr, true, false};
const ObjectMenuCommand kCmdObjFlipHorizontal{[](LW::Picture& p, int i) { return p.FlipObjectHorizontal(i); }, "ObjMirror",
                                       true, true};
const ObjectMenuCommand kCmdObjFlipVertical{[](LW::Picture& p, int i) { return p.FlipObjectVertical(i); }, "ObjMirror",
                                     true, true};
const ObjectMenuCommand kCmdObjRotateLeft{[](LW::Picture& p, int i) { return p.RotateObject90Left(i); }, "ObjRotateFix",
                                   true, true};
const ObjectMenuCommand kCmdObjRotateRight{[](LW::Picture& p, int i) { return p.RotateObject90Right(i); },
                                    "ObjRotateFix", true, true};
const ObjectMenuCommand kCmdObjRotate180{[](LW::Picture& p, int i) { return p.RotateObject180(i); }, "ObjRotateFix", true,
                                  true};

void RefreshFrameSize(TPicFrame& frame)
{
    frame.UpdateCaption();
    frame.UpdateScrollBars();
}

// Runs one table row on the active window. For kCmdRotateLeft that is: rotate, refresh caption and
// scroll bars because resizes is true, then count "PicRotateFix".
void RunPictureMenuCommand(TMainForm& form, const PictureMenuCommand& command)
{
    TPicFrame* frame = form.GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    // The null test must stay in front, since the member pointer is called through picture.
    if (!picture || !(picture->*command.operation)())
        return;
    if (command.resizes)
        RefreshFrameSize(*frame);
    CountUsage(command.counter);
}

void MakeObjectToolCurrent()
{
    if (TheCore)
        TheCore->SetToolMode(ToolObjectMover, false);
}

void RunObjectMenuCommand(TMainForm& form, const ObjectMenuCommand& command)
{
    LW::Picture* picture = form.GetActivePicture();
    // Tested before the index is read, so a command that needs an object gets the index of an
    // existing active one. With no active object it ends silently.
    if (!picture || (command.needsObject && !picture->GetActiveObject()))
        return;
    if (!command.operation(*picture, picture->GetActiveIndex()))
        return;
    if (command.counter)
        CountUsage(command.counter);
    // The tool changes after the operation has succeeded; a failed command leaves the user's
    // current tool alone.
    if (command.objectTool)
        MakeObjectToolCurrent();
}

// Puts the object tool into a mode of its own; nothing when the tool service has no such tool.
void SetObjectToolMode(std::uint8_t mode)
{
    ToolModeSrv* tools = TheCore ? TheCore->GetToolModeSrv() : nullptr;
    // The cast gives null for a null pointer as well as for a tool of another type, so a missing
    // core, service or tool all end here without effect.
    if (auto* tool = dynamic_cast<DeformationToolMode*>(tools ? tools->GetToolMode(ToolObjectMover) : nullptr))
        tool->SetMode(mode);
}

bool AnyPrinterListed()
{
    return Printer()->Printers()->Count() > 0;
}

// Lower limit for a resolution typed by the user: 0 or 5 becomes 10, 300 stays 300.
int RaisedToTenDpi(int dpi)
{
    return std::max(dpi, 10);
}

} // namespace

void TMainForm::PicFlipHorzItemClick() { RunPictureMenuCommand(*this, kCmdFlipHorizontal); }
void TMainForm::PicFlipVertItemClick() { RunPictureMenuCommand(*this, kCmdFlipVertical); }
void TMainForm::Pic90LeftItemClick() { RunPictureMenuCommand(*this, kCmdRotateLeft); }
void TMainForm::Pic90RightItemClick() { RunPictureMenuCommand(*this, kCmdRotateRight); }
void TMainForm::Pic180ItemClick() { RunPictureMenuCommand(*this, kCmdRotate180); }

void TMainForm::PicRotateItemClick()
{
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    TRotateDialog dialog(this, picture);
    if (dialog.RunModal() != kModalOk)
        return;
    // The dialog works in degrees and Rotate is given radians: 90 becomes about 1.5708.
    const double angle = dialog.GetAngle() * std::numbers::pi / 180.0;
    // Zero degrees converts to exactly 0.0, so this plain comparison is enough to leave the
    // picture untouched and the command uncounted.
    if (angle == 0.0)
        return;
    if (!picture->Rotate(dialog.GetCrop() ? 1 : 0, 0, angle))
        return;
    RefreshFrameSize(*frame);
    CountUsage("PicRotateFree");
}

void TMainForm::PicResizeItemClick()
{
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    TSizeDialog dialog(this);
    dialog.SetOriginalSize(picture->GetWidth(), picture->GetHeight());
    // The dialog takes whole numbers, so the picture's resolution is rounded to the nearest one:
    // 71.6 is offered as 72.
    dialog.SetResolution(static_cast<int>(std::lround(picture->GetXResolution())),
                         static_cast<int>(std::lround(picture->GetYResolution())));
    if (dialog.RunModal() != kModalOk)
        return;
    picture->Scale(GSize(dialog.GetNewWidth(), dialog.GetNewHeight()),
                   static_cast<std::uint8_t>(dialog.GetInterpolation()));
    // The lower limit is applied here, after the dialog has closed, so the picture may get a
    // higher value than the one entered. The refresh comes after both size and resolution are set.
    picture->SetResolution(RaisedToTenDpi(dialog.GetDpiX()), RaisedToTenDpi(dialog.GetDpiY()));
    RefreshFrameSize(*frame);
    CountUsage("PicScale");
}

void TMainForm::PageSizeItemClick()
{
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    TPageSizeDialog dialog(this);
    dialog.SetOriginalSize(picture->GetWidth(), picture->GetHeight());
    if (dialog.RunModal() != kModalOk)
        return;
    // The dialog's colour is 0x00RRGGBB.
    const std::uint32_t rgb = dialog.GetPaperColor();
    // Each cast keeps the lowest eight bits of the shifted value: 0x00FF8000 gives red 255, green
    // 128, blue 0. Alpha 255 makes the added area opaque.
    const GColor fill(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                      static_cast<std::uint8_t>(rgb), 255);
    if (!picture->ResizeCanvas(GSize(dialog.GetNewWidth(), dialog.GetNewHeight()),
                               static_cast<std::uint8_t>(dialog.GetAnchor()), fill))
        return;
    RefreshFrameSize(*frame);
    CountUsage("PicPageSize");
}

void TMainForm::CropToMaskItemClick()
{
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    // GetSelection is dereferenced without a null test, so this check has to come first.
    if (picture->HasSelection()) {
        // A copy of the rectangle, so it does not depend on the selection while Crop changes the
        // picture. The crop follows the bounding rectangle, not the selection's outline.
        const GRect bounds = picture->GetSelection()->GetSelectionBounds();
        if (!bounds.IsEmpty() && picture->Crop(bounds))
            RefreshFrameSize(*frame);
    }
    CountUsage("PicCropToSelection");
}

void TMainForm::PrintItemClick()
{
    LW::Picture* picture = GetActivePicture();
    if (!picture)
        return;
    // Asked before the print window is made, so without a printer the user sees the warning alone.
    if (!AnyPrinterListed()) {
        ShowMessageBox(LoadGStr(kNoPrinterMessage), kMsgButtonsOk, kMsgIconWarning, false);
        return;
    }
    if (!m_factories.layoutPrint)
        return;
    // The window belongs to this function and is deleted on return, once ShowModal has ended. The
    // picture must be set before ShowModal, which does not come back until the window closes.
    const std::unique_ptr<LayoutPrintPort> layout(m_factories.layoutPrint(this));
    if (!layout)
        return;
    layout->SetSinglePicture(picture);
    layout->ShowModal();
}

void TMainForm::PicToObjItemClick() { RunObjectMenuCommand(*this, kCmdFromBackground); }
void TMainForm::MaskToObjItemClick() { RunObjectMenuCommand(*this, kCmdFromSelection); }
void TMainForm::DuplObjItemClick() { RunObjectMenuCommand(*this, kCmdDuplicate); }
void TMainForm::DelObjItemClick() { RunObjectMenuCommand(*this, kCmdDelete); }
void TMainForm::MergeObjItemClick() { RunObjectMenuCommand(*this, kCmdMerge); }
void TMainForm::MergeAllObjItemClick() { RunObjectMenuCommand(*this, kCmdMergeAll); }
// ObjUp and ObjDown go all the way to the top or bottom; the single steps are ObjOneUp and
// ObjOneDown.
void TMainForm::ObjUpItemClick() { RunObjectMenuCommand(*this, kCmdToTop); }
void TMainForm::ObjDownItemClick() { RunObjectMenuCommand(*this, kCmdToBottom); }
void TMainForm::ObjOneUpItemClick() { RunObjectMenuCommand(*this, kCmdOneUp); }
void TMainForm::ObjOneDownItemClick() { RunObjectMenuCommand(*this, kCmdOneDown); }
void TMainForm::ObjFlipHorzItemClick() { RunObjectMenuCommand(*this, kCmdObjFlipHorizontal); }
void TMainForm::ObjFlipVertItemClick() { RunObjectMenuCommand(*this, kCmdObjFlipVertical); }
void TMainForm::Obj90LeftItemClick() { RunObjectMenuCommand(*this, kCmdObjRotateLeft); }
void TMainForm::Obj90RightItemClick() { RunObjectMenuCommand(*this, kCmdObjRotateRight); }
void TMainForm::Obj180RotItemClick() { RunObjectMenuCommand(*this, kCmdObjRotate180); }

void TMainForm::ObjSkewItemClick()
{
    LW::Picture* picture = GetActivePicture();
    if (!picture || !picture->GetActiveObject())
        return;
    CountUsage("ObjSkew");
    // No picture operation runs here: the command prepares the object tool and leaves the skewing
    // to it. The mode is set first, so the tool is already in it when it becomes current.
    SetObjectToolMode(DeformationToolMode::Skew);
    MakeObjectToolCurrent();
}

// Free rotation of the object is the object tool's rotate mode; the usage log has no name for it.
void TMainForm::ObjRotFreeItemClick()
{
    LW::Picture* picture = GetActivePicture();
    if (!picture || !picture->GetActiveObject())
        return;
    SetObjectToolMode(DeformationToolMode::Rotate);
    MakeObjectToolCurrent();
}
