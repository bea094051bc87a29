// The main window's side of the traffic with the picture windows: activation and deactivation,
// the active object, layer visibility and the list of open pictures.
#include "app/MainForm.h"

#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/ObjectManager.h"
#include "browser/PicBrowser.h"
#include "app/PicFrame.h"
#include "document/EditorPictures.h"
#include "document/Layer.h"
#include "document/ModalSession.h"
#include "document/Action.h"
#include "document/Clipboard.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/SessionSrv.h"
#include "kit/GcForm.h"

namespace {

// Without a core or its session service the panel counts as hidden, so callers need no check of
// their own.
bool VisibleOfPictures(LW::ControlID id)
{
    LW::SessionSrv* sessions = TheCore ? TheCore->GetSessionSrv() : nullptr;
    return sessions && sessions->IsVisible(id);
}

PicBrowser* BrowserOfPictures()
{
    return TheCore ? TheCore->picBrowser : nullptr;
}

ToolMode* CurrentToolOfPictures()
{
    ToolModeSrv* tools = TheCore ? TheCore->GetToolModeSrv() : nullptr;
    return tools ? tools->GetCurrent() : nullptr;
}

} // namespace

// Frames that hold no picture are left out, so the list can be shorter than the panel's frame
// list. Without a panel it is empty.
std::vector<LW::Picture*> TMainForm::GetPictureList() const
{
    std::vector<LW::Picture*> pictures;
    if (!FramePanel)
        return pictures;
    for (TPicFrame* frame : FramePanel->GetFrames())
        if (LW::Picture* picture = frame->GetPicture())
            pictures.push_back(picture);
    return pictures;
}

// A null picture, or one without a frame in the panel, changes nothing and is not counted either.
void TMainForm::ActivatePicture(LW::Picture* picture)
{
    TPicFrame* frame = FramePanel && picture ? FramePanel->FindFrame(picture) : nullptr;
    if (!frame)
        return;
    FramePanel->ActivateFrame(frame);
    CountUsage("PicBrowserClicks");
}

void TMainForm::SetLayerVisible(LW::Picture* picture, int index, bool visible)
{
    // The base class applies the change first, so that the repaint below already draws the new
    // state.
    MainFormBase::SetLayerVisible(picture, index, visible);
    // Drawn at once: the user sees the layer go or come at the click.
    if (TPicFrame* frame = GetActiveFrame()) {
        frame->InvalidateClient();
        frame->RepaintDirty();
    }
}

void TMainForm::OnActiveLayerChanged(LW::Picture* picture)
{
    TPicFrame* frame = GetActiveFrame();
    if (!frame || !picture)
        return;
    const int index = picture->GetActiveIndex();
    picture->SetActiveIndex(index);
    // The tool hears of the change before the repaint, so that whatever it marks dirty is drawn in
    // the same pass.
    if (ToolMode* tool = CurrentToolOfPictures())
        tool->PictureChanged(frame);
    frame->RepaintDirty();
    if (TheCore && TheCore->objectManager)
        TheCore->objectManager->SelectRow(index);
}

void TMainForm::OnFrameActivated(TPicFrame* frame)
{
    // While the main window is taken down, the windows that go activate one another.
    if (!frame || !FramePanel || !Ready)
        return;
    FramePanel->ActivateFrame(frame);
    SyncWithFrame(frame, false);
    // The picture may be null here. The browser and the object manager are then handed null, and
    // the cast at the end yields null, so nothing is sent.
    LW::Picture* picture = frame->GetPicture();
    if (ToolMode* tool = CurrentToolOfPictures())
        tool->Activate(frame);
    if (PicBrowser* browser = BrowserOfPictures())
        browser->SelectPicture(picture);
    if (TheCore && TheCore->objectManager)
        TheCore->objectManager->SetPicture(picture);
    if (auto* editor = dynamic_cast<LW::TemplateEditorPicture*>(picture))
        editor->SendActivated();
}

// Closes the picture's modal sessions from the top down, each with its own close mode, until none
// is left or one has to stay.
void TMainForm::OnFrameDeactivated(TPicFrame* frame)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    // The top session is fetched anew each round, because the one just closed must not be touched
    // again.
    for (LW::ModalSession* top = picture->GetTopModalSession(); top; top = picture->GetTopModalSession()) {
        // A session of these two kinds ends the loop, so those beneath it stay open too.
        if (top->GetKind() == LW::SessionKind::TutorPage || top->GetKind() == LW::SessionKind::DefaultModal)
            return;
        // A refused close must leave the loop: the same session would still be on top and be tried
        // forever.
        if (!picture->CloseModalSession(static_cast<std::uint8_t>(top->GetCloseMode())))
            return;
    }
}

// ---- Change reports ----

namespace {

// While an effect session runs, a changed selection renders the effect again where it changed;
// so does a change of the effect's paint layer while the effect is painted on.
void ReapplyEffectOfPictures(LW::Picture& picture, const LW::PictureAction& action, int target, const GRect& rect,
                             int changedLayer)
{
    LW::Layer* current = picture.GetCurrentLayer();
    if (!current)
        return;
    // Added before the effect is applied, since the area rendered below is the picture's whole
    // dirty rectangle, not just this one.
    picture.AddDirtyRect(rect);
    LW::Layer* layer = nullptr;
    if (target == LW::TargetSelection) {
        if (current->GetEffect() && current->GetEffectPaintMode() == 0)
            layer = current;
    } else if (action.ChangesEffectMask() && current->GetEffectPaintMode() != 0) {
        // Without a single changed layer (-1) the current layer is taken. A lookup that finds
        // nothing is caught by the check below.
        layer = changedLayer >= 0 ? picture.GetLayer(changedLayer) : current;
    }
    if (!layer || !layer->GetEffect())
        return;
    // Shifts the area from picture to layer coordinates: a dirty left edge at 120 on a layer
    // placed at 100 becomes 20.
    layer->ApplyEffectInRect(picture.GetDirtyRect() - layer->GetPosition());
}

} // namespace

// Works in three steps: each changed target is turned into dirty areas and panel updates, the
// gathered areas are drawn once, then buttons, menus and the object manager's visibility follow.
void TMainForm::OnPictureChanged(LW::Picture* picture, LW::PictureAction* action)
{
    TPicFrame* frame = GetActiveFrame();
    if (!frame || !picture || !action)
        return;
    const LW::OperationTargetRects targets = action->GetChangedRects();
    const LW::LayersChanges layers = action->GetLayersChanges();
    const bool wholePicture = targets.Has(LW::TargetPicture);
    // An index only when exactly one layer changed: changes to layer 3 alone give 3, changes to
    // layers 1 and 3 give -1.
    const int changedLayer = layers.size() == 1 ? layers.begin()->first : -1;
    TObjectManager* manager = TheCore ? TheCore->objectManager : nullptr;
    const bool effectSession = TheCore && TheCore->IsEffectSessionActive();
    bool fitted = false;
    for (const auto& [target, rect] : targets) {
        // The active layer follows a change confined to one other layer. A change of the whole
        // picture leaves it alone.
        if (target == LW::TargetLayer && !wholePicture && changedLayer >= 0 &&
            changedLayer != picture->GetActiveIndex()) {
            if (picture->GetActiveIndex() == 0)
                frame->InvalidateClient();
            picture->SetActiveIndex(changedLayer);
        }
        // Also puts the target's rectangle into the picture's dirty area, so during an effect
        // session a changed selection reaches the buffer rendering below.
        if (effectSession)
            ReapplyEffectOfPictures(*picture, *action, target, rect, changedLayer);
        if (target == LW::TargetPicture || target == LW::TargetLayer) {
            if (action->ChangesPictureSize()) {
                FitToWindow(frame, false);
                fitted = true;
            } else {
                picture->AddDirtyRect(rect);
            }
        } else {
            // Other targets, such as the selection, only invalidate the window and by themselves
            // cause no new rendering of the buffer.
            frame->InvalidateRect(frame->PictureRectToClient(rect, true));
        }
        if (manager && target == LW::TargetPicture)
            manager->Refresh();
        if (manager && target == LW::TargetLayer) {
            // The single row is enough while the changed layer still exists. With several changes,
            // or a layer that is gone, the list is refreshed.
            if (changedLayer >= 0 && picture->GetLayer(changedLayer))
                manager->UpdateRow(changedLayer, false);
            else
                manager->Refresh();
        }
        const bool named = target == LW::TargetPicture || target == LW::TargetLayer ||
                           (target == LW::TargetSelection && effectSession);
        if (named && BrowserOfPictures())
            BrowserOfPictures()->UpdatePictureName(picture);
    }
    // After a change of size the gathered rectangles are dropped instead of drawn, since the frame
    // was fitted anew.
    if (fitted) {
        picture->ClearDirtyRect();
        frame->ClearDirtyRect();
    } else {
        const auto& dirty = picture->GetDirtyRect();
        if (!dirty.IsEmpty()) {
            // The buffer is rendered before the window area is invalidated, so the repaint finds
            // fresh content. The picture's dirty area is cleared last because it is still read
            // here.
            const GRect client = frame->PictureRectToClient(dirty, true);
            frame->RenderToBuffer(client);
            frame->InvalidateRect(client);
            picture->ClearDirtyRect();
        }
        // Runs even with no dirty picture area, for the parts the loop invalidated directly.
        frame->RepaintDirty();
    }
    UpdateUndoRedoButtons();
    UpdateMenuStates();
    const bool tutorShown = VisibleOfPictures(LW::Ctl::TutorPanel);
    if (AutoShowObjectManager && picture->GetLayerCount() > 1 && ObjectManagerHost &&
        !ObjectManagerHost->IsVisible() && !tutorShown)
        ObjectManagerTwMIClick();
}

// ---- Drops ----

namespace {

// A bitmap is accepted on any picture, a layer only on one that is not active. Null means there is
// nothing to insert.
LW::Object* LayerOfDropOfPictures(LW::Picture* picture, GClipboardFormat format, const void* data, std::size_t size,
                        bool activeTarget)
{
    if (format == GCF_DIB)
        return LW::Clipboard::ReadDib(picture, data, size);
    if (format == GCF_LAYER && !activeTarget)
        return LW::Clipboard::ReadLayer(picture, data, size);
    return nullptr;
}

} // namespace

void TMainForm::DropOnFrame(TPicFrame* frame, GClipboardFormat format, const void* data, std::size_t size,
                            const GPoint& picturePoint)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture || !FramePanel)
        return;
    // Must come before the activation below: afterwards this frame would be the active one and a
    // dropped layer would be refused.
    LW::Object* layer = LayerOfDropOfPictures(picture, format, data, size, frame == GetActiveFrame());
    if (!layer)
        return;
    FramePanel->ActivateFrame(frame);
    const GSize extent = layer->GetSize();
    // Centres the layer on the drop point: 200 wide, dropped at x 500, it starts at 400.
    picture->AddLayer(layer, true, picturePoint.x - extent.cx / 2, picturePoint.y - extent.cy / 2, -1);
}

// Returns 1 only when the layer was really added. A drop that yields no layer leaves the active
// window as it was.
int TMainForm::DropOnPicture(LW::Picture* picture, GClipboardFormat format, const void* data, std::size_t size)
{
    TPicFrame* frame = FramePanel && picture ? FramePanel->FindFrame(picture) : nullptr;
    if (!frame)
        return 0;
    LW::Object* layer = LayerOfDropOfPictures(picture, format, data, size, picture == GetActivePicture());
    if (!layer)
        return 0;
    FramePanel->ActivateFrame(frame);
    const GSize extent = layer->GetSize();
    const GSize size2 = picture->GetSize();
    // Centres the layer in the picture: 200 wide in 800 starts at 300, while 1000 wide starts at
    // -100 and overhangs both sides.
    return picture->AddLayer(layer, true, (size2.cx - extent.cx) / 2, (size2.cy - extent.cy) / 2, -1) ? 1 : 0;
}
