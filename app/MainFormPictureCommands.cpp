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
#include "libs/GUI/KitMessageBox.h"
#include "tools/DeformationToolMode.h"

namespace {

constexpr int kNoPrinter = 49631;

struct PictureCommand {
    bool (LW::Picture::*operation)();
    const char* counter;
    bool resizes;
};

constexpr PictureCommand kFlipHorizontal{&LW::Picture::FlipHorizontal, "PicMirror", false};
constexpr PictureCommand kFlipVertical{&LW::Picture::FlipVertical, "PicMirror", false};
constexpr PictureCommand kRotateLeft{&LW::Picture::Rotate90Left, "PicRotateFix", true};
constexpr PictureCommand kRotateRight{&LW::Picture::Rotate90Right, "PicRotateFix", true};
constexpr PictureCommand kRotate180{&LW::Picture::Rotate180, "PicRotateFix", false};

// An object command: the operation on the picture given the active object's index, its counter
// (null: none), whether it needs an active object and whether the object tool follows.
struct ObjectCommand {
    bool (*operation)(LW::Picture& picture, int index);
    const char* counter;
    bool needsObject;
    bool objectTool;
};

const ObjectCommand kFromBackground{[](LW::Picture& p, int) { return p.CreateObjectFromBackground(); },
                                    "ObjCreateFromPic", false, true};
const ObjectCommand kFromSelection{
    [](LW::Picture& p, int) { return p.HasSelection() && p.CreateObjectFromSelection(); },
    "ObjCreateFromSelection", false, true};
const ObjectCommand kDuplicate{[](LW::Picture& p, int i) { return p.DuplicateObject(i); }, "ObjClone", true, true};
const ObjectCommand kDelete{[](LW::Picture& p, int i) { return p.RemoveLayer(p.GetLayer(i)); }, "ObjDelete", true,
                            false};
const ObjectCommand kMerge{[](LW::Picture& p, int i) { return p.MergeLayer(p.GetLayer(i)); }, "ObjMerge", true,
                           false};
const ObjectCommand kMergeAll{[](LW::Picture& p, int) { return p.MergeAllLayers(); }, "ObjMergeAll", false, false};
const ObjectCommand kToTop{[](LW::Picture& p, int i) { return p.ChangeLayerOrder(i, 0); }, nullptr, true, false};
const ObjectCommand kToBottom{[](LW::Picture& p, int i) { return p.ChangeLayerOrder(i, 1); }, nullptr, true, false};
const ObjectCommand kOneUp{[](LW::Picture& p, int i) { return p.ChangeLayerOrder(i, 2); }, nullptr, true, false};
const ObjectCommand kOneDown{[](LW::Picture& p, int i) { return p.ChangeLayerOrder(i, 3); }, nullptr, true, false};
const ObjectCommand kObjFlipHorizontal{[](LW::Picture& p, int i) { return p.FlipObjectHorizontal(i); }, "ObjMirror",
                                       true, true};
const ObjectCommand kObjFlipVertical{[](LW::Picture& p, int i) { return p.FlipObjectVertical(i); }, "ObjMirror",
                                     true, true};
const ObjectCommand kObjRotateLeft{[](LW::Picture& p, int i) { return p.RotateObject90Left(i); }, "ObjRotateFix",
                                   true, true};
const ObjectCommand kObjRotateRight{[](LW::Picture& p, int i) { return p.RotateObject90Right(i); },
                                    "ObjRotateFix", true, true};
const ObjectCommand kObjRotate180{[](LW::Picture& p, int i) { return p.RotateObject180(i); }, "ObjRotateFix", true,
                                  true};

void RefreshSize(TPicFrame& frame)
{
    frame.UpdateCaption();
    frame.UpdateScrollBars();
}

void RunPictureCommand(TMainForm& form, const PictureCommand& command)
{
    TPicFrame* frame = form.GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture || !(picture->*command.operation)())
        return;
    if (command.resizes)
        RefreshSize(*frame);
    CountUsage(command.counter);
}

void MakeObjectToolCurrent()
{
    if (TheCore)
        TheCore->SetToolMode(ToolObjectMover, false);
}

void RunObjectCommand(TMainForm& form, const ObjectCommand& command)
{
    LW::Picture* picture = form.GetActivePicture();
    if (!picture || (command.needsObject && !picture->GetActiveObject()))
        return;
    if (!command.operation(*picture, picture->GetActiveIndex()))
        return;
    if (command.counter)
        CountUsage(command.counter);
    if (command.objectTool)
        MakeObjectToolCurrent();
}

// Puts the object tool into a mode of its own; nothing when the tool service has no such tool.
void SetDeformationMode(std::uint8_t mode)
{
    ToolModeSrv* tools = TheCore ? TheCore->GetToolModeSrv() : nullptr;
    if (auto* tool = dynamic_cast<DeformationToolMode*>(tools ? tools->GetToolMode(ToolObjectMover) : nullptr))
        tool->SetMode(mode);
}

int AtLeast10(int dpi)
{
    return std::max(dpi, 10);
}

} // namespace

void TMainForm::PicFlipHorzItemClick() { RunPictureCommand(*this, kFlipHorizontal); }
void TMainForm::PicFlipVertItemClick() { RunPictureCommand(*this, kFlipVertical); }
void TMainForm::Pic90LeftItemClick() { RunPictureCommand(*this, kRotateLeft); }
void TMainForm::Pic90RightItemClick() { RunPictureCommand(*this, kRotateRight); }
void TMainForm::Pic180ItemClick() { RunPictureCommand(*this, kRotate180); }

void TMainForm::PicRotateItemClick()
{
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    TRotateDialog dialog(this, picture);
    if (dialog.RunModal() != kModalOk)
        return;
    const double angle = dialog.GetAngle() * std::numbers::pi / 180.0;
    if (angle == 0.0)
        return;
    if (!picture->Rotate(dialog.GetCrop() ? 1 : 0, 0, angle))
        return;
    RefreshSize(*frame);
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
    dialog.SetResolution(static_cast<int>(std::lround(picture->GetXResolution())),
                         static_cast<int>(std::lround(picture->GetYResolution())));
    if (dialog.RunModal() != kModalOk)
        return;
    picture->Scale(GSize(dialog.GetNewWidth(), dialog.GetNewHeight()),
                   static_cast<std::uint8_t>(dialog.GetInterpolation()));
    picture->SetResolution(AtLeast10(dialog.GetDpiX()), AtLeast10(dialog.GetDpiY()));
    RefreshSize(*frame);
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
    const GColor fill(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                      static_cast<std::uint8_t>(rgb), 255);
    if (!picture->ResizeCanvas(GSize(dialog.GetNewWidth(), dialog.GetNewHeight()),
                               static_cast<std::uint8_t>(dialog.GetAnchor()), fill))
        return;
    RefreshSize(*frame);
    CountUsage("PicPageSize");
}

void TMainForm::CropToMaskItemClick()
{
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    if (picture->HasSelection()) {
        const GRect bounds = picture->GetSelection()->GetSelectionBounds();
        if (!bounds.IsEmpty() && picture->Crop(bounds))
            RefreshSize(*frame);
    }
    CountUsage("PicCropToSelection");
}

void TMainForm::PrintItemClick()
{
    LW::Picture* picture = GetActivePicture();
    if (!picture)
        return;
    if (!AnyPrinterListed()) {
        ShowMessageBox(LoadGStr(kNoPrinter), kMsgButtonsOk, kMsgIconWarning, false);
        return;
    }
    if (m_factories.printLayout)
        m_factories.printLayout(this, picture);
}

void TMainForm::PicToObjItemClick() { RunObjectCommand(*this, kFromBackground); }
void TMainForm::MaskToObjItemClick() { RunObjectCommand(*this, kFromSelection); }
void TMainForm::DuplObjItemClick() { RunObjectCommand(*this, kDuplicate); }
void TMainForm::DelObjItemClick() { RunObjectCommand(*this, kDelete); }
void TMainForm::MergeObjItemClick() { RunObjectCommand(*this, kMerge); }
void TMainForm::MergeAllObjItemClick() { RunObjectCommand(*this, kMergeAll); }
void TMainForm::ObjUpItemClick() { RunObjectCommand(*this, kToTop); }
void TMainForm::ObjDownItemClick() { RunObjectCommand(*this, kToBottom); }
void TMainForm::ObjOneUpItemClick() { RunObjectCommand(*this, kOneUp); }
void TMainForm::ObjOneDownItemClick() { RunObjectCommand(*this, kOneDown); }
void TMainForm::ObjFlipHorzItemClick() { RunObjectCommand(*this, kObjFlipHorizontal); }
void TMainForm::ObjFlipVertItemClick() { RunObjectCommand(*this, kObjFlipVertical); }
void TMainForm::Obj90LeftItemClick() { RunObjectCommand(*this, kObjRotateLeft); }
void TMainForm::Obj90RightItemClick() { RunObjectCommand(*this, kObjRotateRight); }
void TMainForm::Obj180RotItemClick() { RunObjectCommand(*this, kObjRotate180); }

void TMainForm::ObjSkewItemClick()
{
    LW::Picture* picture = GetActivePicture();
    if (!picture || !picture->GetActiveObject())
        return;
    CountUsage("ObjSkew");
    SetDeformationMode(DeformationToolMode::Skew);
    MakeObjectToolCurrent();
}

// Free rotation of the object is the object tool's rotate mode; the usage log has no name for it.
void TMainForm::ObjRotFreeItemClick()
{
    LW::Picture* picture = GetActivePicture();
    if (!picture || !picture->GetActiveObject())
        return;
    SetDeformationMode(DeformationToolMode::Rotate);
    MakeObjectToolCurrent();
}
