// The Edit menu's clipboard commands and the Selection menu's select all, clear and invert. Each
// acts on the active picture through the layer clipboard or one undoable picture operation and
// counts its use only when something changed.
#include "app/MainForm.h"

#include <cmath>
#include <new>

#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/PicFrame.h"
#include "app/PictureWindowLink.h"
#include "document/Clipboard.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GTmpWaitCursor.h"
#include "kit/KitMessageBox.h"

namespace {

constexpr int kPasteUntitledName = 50105;
constexpr int kPasteOutOfMemory = 50381;

// A white picture of the clipboard image's size, named as the next untitled window, in a window
// of its own. The clipboard's size comes from whichever program placed the data, so a picture too
// large to hold is reported as File > New reports it, and a picture whose window cannot be opened
// is deleted. Null when the command has to end.
TPicFrame* OpenPictureForPasting(TMainForm& form, LW::Clipboard& clipboard)
{
    const GSize size = clipboard.GetImageSize();
    if (size.cx <= 0 || size.cy <= 0)
        return nullptr;
    LW::Picture* picture = nullptr;
    try {
        picture = new LW::Picture(size);
    } catch (const GExNoMemory&) {
        ShowErrorBox(LoadGStr(kPasteOutOfMemory));
        return nullptr;
    } catch (const std::bad_alloc&) {
        ShowErrorBox(LoadGStr(kPasteOutOfMemory));
        return nullptr;
    }
    GString name = LoadGStr(kPasteUntitledName);
    name += GString(form.FramePanel ? form.FramePanel->GetFrameCount() + 1 : 1);
    picture->SetFileName(GFileName(name));
    picture->GetBackground()->Fill(GColor(255, 255, 255, 255));
    TPicFrame* frame = form.AddPictureWindow(picture);
    if (!frame)
        delete picture;
    return frame;
}

// Adds the object on top of the picture's objects at the point, kept inside the picture.
bool AddPastedOnTop(LW::Picture& picture, LW::Object* object, const GPoint& at)
{
    return picture.AddLayer(object, true, at.x, at.y, -1);
}

void RunSelectionCommand(TMainForm& form, bool (LW::Picture::*operation)(), const char* counter)
{
    LW::Picture* picture = form.GetActivePicture();
    if (!picture)
        return;
    GTmpWaitCursor wait;
    if ((picture->*operation)())
        CountUsage(counter);
}

} // namespace

void TMainForm::CutItemClick()
{
    LW::Picture* picture = GetActivePicture();
    if (picture && LayerClipboard && LayerClipboard->Cut(picture))
        CountUsage("EditCut");
}

void TMainForm::EditCopy1Execute()
{
    LW::Picture* picture = GetActivePicture();
    if (picture && LayerClipboard && LayerClipboard->Copy(picture))
        CountUsage("EditCopy");
}

void TMainForm::EditPaste1Execute()
{
    if (!LayerClipboard || LayerClipboard->IsEmpty())
        return;
    LW::Picture* target = GetActivePicture();
    if (!target) {
        TPicFrame* frame = OpenPictureForPasting(*this, *LayerClipboard);
        if (!frame)
            return;
        target = frame->GetPicture();
    }
    LW::Object* object = LayerClipboard->Paste(target);
    if (!object)
        return;
    GPoint at(0, 0);
    if (target->HasSelection()) {
        const GRect& bounds = target->GetSelection()->GetSelectionBounds();
        at = GPoint(bounds.left, bounds.top);
    }
    if (!AddPastedOnTop(*target, object, at))
        return;
    if (TheCore)
        TheCore->SetToolMode(ToolObjectMover, false);
    CountUsage("EditPasteAsObject");
}

void TMainForm::PastePicItemClick()
{
    if (!LayerClipboard || LayerClipboard->IsEmpty())
        return;
    TPicFrame* frame = OpenPictureForPasting(*this, *LayerClipboard);
    if (!frame)
        return;
    LW::Picture* picture = frame->GetPicture();
    // The clipboard can change or turn out unreadable after the size was read: the window then
    // keeps its white picture.
    std::unique_ptr<LW::Object> object(LayerClipboard->Paste(picture));
    if (!object)
        return;
    picture->GetBackground()->CopyPixels(*object);
    // The copy is not an undoable step; the picture still holds what closing must ask about.
    picture->SetModified(true);
    frame->RepaintWindow();
    CountUsage("EditPasteAsPic");
}

void TMainForm::PastePicObjItemClick()
{
    if (!LayerClipboard || LayerClipboard->IsEmpty())
        return;
    TPicFrame* frame = OpenPictureForPasting(*this, *LayerClipboard);
    if (!frame)
        return;
    LW::Picture* picture = frame->GetPicture();
    LW::Object* object = LayerClipboard->Paste(picture);
    if (!object)
        return;
    const double zoom = frame->GetZoom() > 0 ? frame->GetZoom() : 1.0;
    const GPoint at(static_cast<int>(std::lround(frame->GetHPos() / zoom)),
                    static_cast<int>(std::lround(frame->GetVPos() / zoom)));
    if (AddPastedOnTop(*picture, object, at))
        CountUsage("EditPasteAsObjectInNewPicture");
}

void TMainForm::SelectAllMIClick()
{
    RunSelectionCommand(*this, &LW::Picture::SelectAll, "SelAll");
}

void TMainForm::DelMaskMIClick()
{
    RunSelectionCommand(*this, &LW::Picture::ClearSelection, "SelClear");
}

void TMainForm::InvertMaskMIClick()
{
    RunSelectionCommand(*this, &LW::Picture::InvertSelection, "SelInvert");
}
