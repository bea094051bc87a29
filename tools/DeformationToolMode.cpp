/*
 * Turns mouse, key and panel input into live edits of one picture object, then into undoable calls
 * on the picture. A press remembers the object's quad and position and, for a reshaping grip, its
 * pixels; moves apply direct changes; the release commits from the remembered quad or puts the
 * object back. The panel's turns and mirrors skip the drag and share the deformation commit
 * through ApplyStep. The current object is a plain pointer, so the drag handlers ask LiveObject
 * for it again, and listeners left on the layer update the frame or clear the pointer. Activate
 * and PictureChanged take over the picture's active object.
 */
#include "tools/DeformationToolMode.h"

#include <numbers>

#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "document/Picture.h"
#include "document/TextObject.h"
#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/SkinSrv.h"
#include "kit/GcImage.h"
#include "kit/GcNumEdit.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GSystem.h"
#include "tools/DropSourceHandlers.h"
#include "tools/ToolFrame.h"
#include "tools/ToolHost.h"

namespace {

// A layer's call into the object tool; calls nothing once the tool is gone.
class DeformToolLayerCall final : public GFunctorBase1_void<LW::Layer*> {
public:
    enum Kind { Deformed, Destroyed };
    DeformToolLayerCall(std::shared_ptr<DeformationToolMode*> tool, Kind kind) : tool(std::move(tool)), kind(kind) {}
    void operator()(LW::Layer* layer) override
    {
        // The shared cell outlives the tool because each call holds a reference to it. The tool's
        // destructor writes null into it, which is what this test sees afterwards.
        DeformationToolMode* t = *tool;
        if (!t)
            return;
        if (kind == Deformed)
            t->OnLayerDeformed(layer);
        else
            t->OnLayerDestroyed(layer);
    }
    // Two calls are equal when they share the tool's cell and the kind, not when they are the same
    // instance. AttachObject relies on this to name a registered listener with a temporary one. A
    // listener of another class fails the cast and is unequal.
    bool Equals(const GFunctorBase1_void<LW::Layer*>& other) const override
    {
        const auto* o = dynamic_cast<const DeformToolLayerCall*>(&other);
        return o && o->tool == tool && o->kind == kind;
    }

private:
    std::shared_ptr<DeformationToolMode*> tool;
    Kind kind;
};

// The undo step names of the drag modes.
constexpr int kDeformStepNames[5] = {49841, 49824, 50310, 50389, 50390};

// The mode buttons' phases and hints, then the one-step buttons'.
struct DeformDlgButton {
    const char* phases;
    int hint;
};
// The index is the tool's mode value: OnModeClicked passes it straight to SetMode, so the order
// must match the Mode enum and kDeformStepNames.
constexpr DeformDlgButton kDeformModeButtons[5] = {
    {"ObjectScale", 49841}, {"ObjectRotate", 49824}, {"ObjectSkew", 50310}, {"ObjectDeformation", 50389},
    {"ObjectPerspective", 50390}};
// OnStepClicked tests these buttons by index and the constructor lays them out by index, so a new
// or moved entry needs changes in both places.
constexpr DeformDlgButton kDeformStepButtons[9] = {
    {"ObjectRotate90Left", 49175}, {"ObjectRotate90Right", 49177}, {"ObjectRotate180", 49179},
    {"ObjectMirrorHorz", 50312},   {"ObjectMirrorVert", 50313},    {"ObjectRotateLeft", 49694},
    {"ObjectRotateRight", 49946},  {"ObjectOrderOneUp", 50393},    {"ObjectOrderOneDown", 50394}};

// Without a skin the button is still made, with null phases, so the callers always get a button to
// put in their arrays.
GcButton* DeformDlgNewButton(GcContainer* owner, const DeformDlgButton& kind)
{
    // The panel's buttons wear the tools bar's button pictures.
    SkinSrv* skins = GetSkinSrv();
    GSkin* skin = skins ? skins->GetToolsTbButtonsSkin() : nullptr;
    auto* button = new GcButton(owner);
    button->SetPhases(skin ? skin->GetButtonPhases(kind.phases) : nullptr);
    button->SetHint(LoadGStr(kind.hint));
    return button;
}

// The corner of the quad's bounding box, which need not be a corner of the quad. A square turned
// by 45 degrees with corners (10,0), (20,10), (10,20) and (0,10) gives (0,0). Object positions are
// compared with and set from this point.
GPoint DeformTopLeft(const DeformQuad& quad)
{
    const GRect r = quad.GetBounds();
    return GPoint(r.left, r.top);
}

} // namespace

// ---- DeformationToolModeDlg ----

DeformationToolModeDlg::DeformationToolModeDlg(GcContainer* owner, DeformationToolMode* tool)
    : ToolParamsDlg(owner), tool(tool)
{
    modeGroup = new GcButtonGroup();
    for (int i = 0; i < 5; ++i) {
        modeButtons[i] = DeformDlgNewButton(this, kDeformModeButtons[i]);
        modeButtons[i]->SetGroup(modeGroup);
        modeButtons[i]->SetOnClick(
            new GFunctor1_void<DeformationToolModeDlg, GcButton*>(this, &DeformationToolModeDlg::OnModeClicked));
    }
    for (int i = 0; i < 9; ++i) {
        stepButtons[i] = DeformDlgNewButton(this, kDeformStepButtons[i]);
        stepButtons[i]->SetOnClick(
            new GFunctor1_void<DeformationToolModeDlg, GcButton*>(this, &DeformationToolModeDlg::OnStepClicked));
    }
    angle = new GcNumEdit(this);
    angle->SetSize(40, 23);
    angle->SetHint(LoadGStr(49399));
    angle->SetRange(0, 359.99);
    angle->SetValue(45);
    keepAspect = DeformDlgNewButton(this, {"KeepAspectRatio", 50011});
    keepAspect->SetToggle(true);

    // The list sets the order along the bar, which differs from the order of creation: the angle
    // field goes between step buttons 5 and 6, the two turns that read it.
    GcComponentVector& list = GetControls();
    for (GcButton* button : modeButtons)
        list.push_back(button);
    list.push_back(NewDivider());
    for (int i = 0; i < 5; ++i)
        list.push_back(stepButtons[i]);
    list.push_back(NewDivider());
    list.push_back(stepButtons[5]);
    list.push_back(angle);
    list.push_back(stepButtons[6]);
    list.push_back(NewDivider());
    list.push_back(keepAspect);
    list.push_back(NewDivider());
    list.push_back(stepButtons[7]);
    list.push_back(stepButtons[8]);
}

DeformationToolModeDlg::~DeformationToolModeDlg()
{
    // The group goes with its last button.
    for (GcButton*& button : modeButtons) {
        delete button;
        button = nullptr;
    }
    for (GcButton*& button : stepButtons) {
        delete button;
        button = nullptr;
    }
    delete angle;
    delete keepAspect;
}

// Called by the tool, both for a click and for a mode set from elsewhere. After a click the button
// may already be down, and then the group is left alone. A mode of 5 or more presses nothing and
// also disables the keep-aspect button.
void DeformationToolModeDlg::SetMode(std::uint8_t mode)
{
    GcButton* button = mode < 5 ? modeButtons[mode] : nullptr;
    if (button && !button->IsDown()) {
        button->SetDown(true);
        modeGroup->ReleaseOthers(button);
    }
    // The scale button stands in for the state of the whole panel: with no object its controls are
    // disabled, and the keep-aspect button must then stay disabled even in scale mode.
    keepAspect->SetEnabled(modeButtons[0]->IsEnabled() && mode == 0);
}

bool DeformationToolModeDlg::KeepAspectRatio() const { return keepAspect->IsDown(); }

// The click goes through the tool rather than straight to SetMode here, so that the frame and the
// stored mode change together with the panel.
void DeformationToolModeDlg::OnModeClicked(GcButton* button)
{
    for (int i = 0; i < 5; ++i)
        if (button == modeButtons[i] && tool)
            tool->SetMode(static_cast<std::uint8_t>(i));
}

void DeformationToolModeDlg::OnStepClicked(GcButton* button)
{
    if (!tool)
        return;
    // The field holds degrees and the tool takes radians: the initial 45 becomes about 0.785. Only
    // the two free turns, buttons 5 and 6, use the value.
    const double radians = angle->GetValue() * std::numbers::pi / 180;
    if (button == stepButtons[0])
        tool->Rotate90Left();
    else if (button == stepButtons[1])
        tool->Rotate90Right();
    else if (button == stepButtons[2])
        tool->Rotate180();
    else if (button == stepButtons[3])
        tool->MirrorHorizontal();
    else if (button == stepButtons[4])
        tool->MirrorVertical();
    else if (button == stepButtons[5])
        tool->RotateLeft(radians);
    else if (button == stepButtons[6])
        tool->RotateRight(radians);
    else if (button == stepButtons[7])
        tool->MoveObjectUp();
    else if (button == stepButtons[8])
        tool->MoveObjectDown();
}

// ---- DeformationToolMode ----

DeformationToolMode::DeformationToolMode()
    : backup(std::make_unique<PixMapARGB32>(GSize(1, 1))), self(std::make_shared<DeformationToolMode*>(this))
{
    auto* made = new DeformationToolModeDlg(nullptr, this);
    // Disabled before SetMode, so that SetMode finds the scale button disabled and leaves the
    // keep-aspect button disabled too, until UpdatePanel sees an object.
    made->SetChildrenEnabled(false);
    panel = made;
    SetMode(Scale);
}

DeformationToolMode::~DeformationToolMode()
{
    *self = nullptr;
    delete panel;
}

void DeformationToolMode::SetMode(std::uint8_t value)
{
    mode = value;
    if (panel)
        panel->SetMode(value);
    frame->SetMode(value);
    ToolHost* host = GetToolHost();
    if (ToolFrame* window = host ? host->GetActiveFrame() : nullptr)
        window->RepaintDirty();
}

// Looks the pointer up in the picture instead of trusting it, since the layer may have been
// removed or the window may now show another picture. Index 0, the bottom layer, does not count as
// an object. A null picture also makes the tool let go, so calling this has a side effect even
// when the answer is ignored.
LW::Layer* DeformationToolMode::LiveObject(LW::Picture* picture)
{
    if (current && picture && picture->IndexOf(current) >= 1)
        return current;
    if (current) {
        current = nullptr;
        frame->SetVisible(false);
    }
    return nullptr;
}

void DeformationToolMode::OnLayerDeformed(LW::Layer* layer)
{
    if (!layer || layer != current)
        return;
    const DeformQuad& quad = layer->GetDeformation();
    // A layer reporting the quad the frame already shows changes nothing, which keeps
    // rememberedQuad at its value from the press. A different quad replaces both, so a later
    // restore does not return to an outdated shape.
    if (quad.Differs(frame->GetQuad())) {
        frame->SetQuad(quad);
        rememberedQuad = quad;
    }
}

void DeformationToolMode::OnLayerDestroyed(LW::Layer* layer)
{
    if (layer && layer == current) {
        current = nullptr;
        frame->SetVisible(false);
    }
}

// Brings the frame in line with the object but does not set current; the callers do that. A null
// object only hides the frame.
void DeformationToolMode::AttachObject(ToolFrame* window, LW::Layer* object)
{
    if (!object) {
        frame->SetVisible(false);
        return;
    }
    frame->ResetRefPoint();
    frame->SetMode(mode);
    frame->SetQuad(object->GetDeformation());
    frame->SetVisible(true);
    object->SetDeformationListener(new DeformToolLayerCall(self, DeformToolLayerCall::Deformed));
    const DeformToolLayerCall onDestroyed(self, DeformToolLayerCall::Destroyed);
    // The same layer can be attached many times, for example on each activation. Taking off the
    // equal listener first keeps them from piling up; the deformation listener is set rather than
    // added and needs no such step.
    object->RemoveDestructionListener(onDestroyed);
    object->AddDestructionListener(new DeformToolLayerCall(self, DeformToolLayerCall::Destroyed));
    if (window)
        window->InvalidateClient();
}

namespace {

// The object a press at p takes: from the top, the first visible object with a visible pixel there
// or a visible text whose box holds p (a text is mostly transparent between and inside its
// letters, so its box counts); else what the picture answers for p (the active object over a
// hidden background).
LW::Layer* DeformObjectUnder(LW::Picture* picture, const GPoint& p)
{
    if (!picture)
        return nullptr;
    // Counts down from the topmost layer and stops at 1, so the bottom layer is never taken by
    // this loop.
    for (int i = picture->GetLayerCount() - 1; i >= 1; --i) {
        LW::Layer* layer = picture->GetLayer(i);
        if (!layer || !layer->IsVisible() || !layer->GetRect().Contains(p))
            continue;
        if (dynamic_cast<const LW::TextObject*>(layer))
            return layer;
        // The pixel map is addressed from the layer's own corner: a press at (25,40) on a layer
        // whose rectangle starts at (20,30) tests pixel (5,10). The Contains test above keeps the
        // point inside the rectangle.
        const GPoint at(p.x - layer->GetRect().left, p.y - layer->GetRect().top);
        const PixMapARGB32* map = layer->GetPixMap();
        if (map && map->GetAlpha(at) != 0)
            return layer;
    }
    return picture->ObjectAt(p);
}

} // namespace

// Nothing happens when the press finds the object already current. A press on no object gives
// index 0, so the bottom layer becomes active and the frame is hidden. A null picture finds
// nothing, so IndexOf is not reached.
LW::Layer* DeformationToolMode::SelectObjectAt(LW::Picture* picture, const GPoint& p)
{
    LW::Layer* found = DeformObjectUnder(picture, p);
    if (found != current) {
        const int index = found ? picture->IndexOf(found) : 0;
        if (picture && index != picture->GetActiveIndex())
            picture->SetActiveIndex(index);
        current = found;
        ToolHost* host = GetToolHost();
        ToolFrame* window = frame->GetFrame();
        AttachObject(window ? window : (host ? host->GetActiveFrame() : nullptr), found);
    }
    return found;
}

void DeformationToolMode::UpdatePanel(ToolFrame* window)
{
    if (!panel)
        return;
    if (current) {
        // The order matters: SetMode must run after the controls are enabled, because it reads the
        // scale button's state.
        panel->SetChildrenEnabled(true);
        // Enabling every control also enabled the keep-aspect switch: only scale uses it.
        panel->SetMode(mode);
        panel->Refresh(current->GetRect());
    } else {
        panel->SetChildrenEnabled(false);
        LW::Picture* picture = window ? window->GetPicture() : nullptr;
        panel->Refresh(picture ? picture->GetBounds() : GRect());
    }
}

void DeformationToolMode::ShowMoveStatus(LW::Picture* picture, const GPoint& p)
{
    GString text = FormatPoint(p);
    if (const LW::Layer* under = picture ? picture->ObjectAt(p) : nullptr) {
        const GRect r = under->GetRect();
        text += "    ";
        text += under->GetName();
        text += ": ";
        text += GPoint(r.left, r.top).ToString();
        text += " - ";
        text += GPoint(r.right, r.bottom).ToString();
        text += "   ";
        // Width and height are plain differences of the edges: left 10, right 110, top 20 and
        // bottom 70 end the text with 100x50.
        text += GString(r.right - r.left);
        text += "x";
        text += GString(r.bottom - r.top);
    }
    ShowStatus(text);
}

// Starts a drag in one of three ways, by the grip code of the frame: 13 and 14 allow dragging out
// of the window, 15 selects whatever lies under the press, and other codes prepare a reshaping
// drag. With no live object the press selects as for 15. The right button only opens the context
// menu and leaves the drag state untouched.
void DeformationToolMode::MouseDown(ToolFrame* window, const GPoint& client, const GPoint& p, std::uint8_t, int button)
{
    if (button == ToolButtonRight) {
        if (window)
            window->ShowContextMenu(client, false);
        return;
    }
    if (button != ToolButtonLeft || !window)
        return;
    LW::Picture* picture = window->GetPicture();
    backupTaken = false;
    dragOutAllowed = false;
    LW::Layer* before = LiveObject(picture);
    if (before) {
        const GripperCursor code = frame->BeginDrag(client, false);
        if (code == 13 || code == 14) {
            dragOutAllowed = true;
        } else if (code == 15) {
            SelectObjectAt(picture, p);
        } else {
            // The moves to come change the object's pixels directly, so a copy is kept for the
            // commit or the cancel. backupTaken takes Assign's answer, so a copy that was not made
            // is not put back later.
            if (PixMapARGB32* shown = before->GetPixMap())
                backupTaken = backup->Assign(shown);
            lastApplied = frame->GetQuad();
        }
    } else {
        SelectObjectAt(picture, p);
    }
    if (current) {
        rememberedPosition = current->GetPosition();
        // A newly selected object gets its frame only in SelectObjectAt, so the drag is begun here
        // for the same press. dragOutAllowed stays false in this case: dragging out needs another
        // press on the selected object.
        if (current != before)
            frame->BeginDrag(client, true);
        // Read after BeginDrag, these are the starting values for the release, for a Shift change
        // in mid-drag and, with the position, for the return after a drag-out.
        rememberedQuad = frame->GetQuad();
        rememberedAnchor = frame->GetRefAnchor();
        rememberedRefPoint = frame->GetRefPoint();
    }
    BeginDrag();
    UpdatePanel(window);
}

void DeformationToolMode::MouseMove(ToolFrame* window, const GPoint& client, const GPoint& p, std::uint8_t shift)
{
    if (!window)
        return;
    LW::Picture* picture = window->GetPicture();
    // The same search as a press uses, so the cursor shows whether a press here would take an
    // object.
    const bool objectUnder = DeformObjectUnder(picture, p) != nullptr;
    GMouseCursorIcon cursor = objectUnder ? -8 : -3;
    if (LW::Layer* object = LiveObject(picture)) {
        std::uint8_t state = shift;
        // Shift reverses the switch instead of adding to it. With the button down, bit 1 goes from
        // 0 to 1 without Shift and from 1 to 0 with Shift held.
        if (panel && panel->KeepAspectRatio())
            state ^= 1;
        DeformQuad quad;
        const GripperCursor code = frame->Drag(client, pressed, state, quad);
        cursor = GetCursor(code);
        const int index = picture->IndexOf(object);
        if (pressed) {
            switch (frame->GetDragKind()) {
            // Only the reference point moves, which the frame tracks itself; the object stays as
            // it is until the release records the new point.
            case 1: break;
            case 0: {
                const GPoint to = DeformTopLeft(frame->GetQuad());
                if (to != object->GetPosition())
                    picture->MoveObjectDirect(index, 1, to);
                break;
            }
            default:
                // A quad that is not convex is shown as "not allowed" and never applied; the
                // release puts the object back.
                if (quad.IsValid()) {
                    // Each call needs the quad the object shows now, so lastApplied advances with
                    // every applied quad. From A at the press, moves to B and C give the calls A
                    // to B and B to C; if B is not valid it is skipped and the next call is A to
                    // C.
                    picture->DeformObjectDirect(index, lastApplied, quad);
                    picture->MoveObjectDirect(index, 0, DeformTopLeft(quad));
                    lastApplied = quad;
                }
                break;
            }
        } else if (code == 15) {
            cursor = objectUnder ? -8 : -3;
        }
    }
    window->SetMouseCursor(cursor);
    UpdatePanel(window);
    ShowMoveStatus(picture, p);
}

// The release decides by the frame's final quad: a valid one is committed as a move, a reference
// point change or a deformation, and any other restores the state from the press. A left release
// without a press still ends the drag, and other buttons are ignored.
void DeformationToolMode::MouseUp(ToolFrame* window, const GPoint&, const GPoint&, std::uint8_t, int button)
{
    if (button != ToolButtonLeft || !pressed) {
        if (button == ToolButtonLeft)
            EndDrag();
        return;
    }
    LW::Picture* picture = window ? window->GetPicture() : nullptr;
    if (LW::Layer* object = LiveObject(picture)) {
        const int index = picture->IndexOf(object);
        if (frame->GetQuad().IsValid()) {
            switch (frame->GetDragKind()) {
            case 0: CommitMove(picture, index, rememberedQuad, frame->GetQuad()); break;
            case 1:
                picture->MoveDeformationRefPoint(frame, rememberedAnchor, rememberedRefPoint, frame->GetRefAnchor(),
                                                 frame->GetRefPoint());
                break;
            default:
                // The step is named after the current mode, with the scale name as the fallback
                // for a mode outside the table.
                CommitDeformation(picture, rememberedQuad, frame->GetQuad(), LoadGStr(kDeformStepNames[mode < 5 ? mode : 0]));
                break;
            }
        } else {
            // Pixels go back only when this press took them; quad and position always.
            if (backupTaken) {
                if (PixMapARGB32* shown = object->GetPixMap())
                    shown->Assign(backup.get());
                backupTaken = false;
            }
            // Set directly on the object, without the picture's undoable calls, since the drag is
            // being dropped.
            object->SetDeformation(rememberedQuad);
            frame->SetQuad(rememberedQuad);
            picture->MoveObjectDirect(index, 0, DeformTopLeft(rememberedQuad));
            picture->AddDirtyRect(picture->GetBounds());
        }
    }
    backupTaken = false;
    EndDrag();
    dragOutAllowed = false;
}

void DeformationToolMode::CommitDeformation(LW::Picture* picture, const DeformQuad& from, const DeformQuad& to,
                                            const GString& name)
{
    LW::Layer* object = LiveObject(picture);
    if (!object)
        return;
    // The live drag has already changed the pixels. They go back first, so that the deformation
    // from the first quad to the last starts from pixels that match the first one. One-step
    // operations arrive with backupTaken false, cleared by the last release, and skip this.
    if (backupTaken) {
        if (PixMapARGB32* shown = object->GetPixMap())
            shown->Assign(backup.get());
        backupTaken = false;
    }
    picture->DeformObject(picture->IndexOf(object), name, from, to);
}

void DeformationToolMode::CommitMove(LW::Picture* picture, int index, const DeformQuad& from, const DeformQuad& to)
{
    // A press and release inside the frame without movement leaves both quads equal and so adds no
    // undo step.
    if (from.Differs(to) && LiveObject(picture))
        picture->MoveObject(index, from, to);
}

// The frame still shows the old quad here, so it serves as the start of the step. Callers must
// therefore change a copy and not the frame. With no live object the commit does nothing, but the
// window is refreshed all the same.
void DeformationToolMode::ApplyStep(const DeformQuad& quad, int nameId)
{
    ToolHost* host = GetToolHost();
    ToolFrame* window = host ? host->GetActiveFrame() : nullptr;
    if (!window)
        return;
    CommitDeformation(window->GetPicture(), frame->GetQuad(), quad, LoadGStr(nameId));
    window->Refresh();
}

void DeformationToolMode::Rotate90Left() { RotateLeft(std::numbers::pi / 2, 49175); }
void DeformationToolMode::Rotate90Right() { RotateRight(std::numbers::pi / 2, 49177); }
void DeformationToolMode::Rotate180() { RotateRight(std::numbers::pi, 49179); }

void DeformationToolMode::RotateLeft(double angle) { RotateLeft(angle, 50391); }
void DeformationToolMode::RotateRight(double angle) { RotateRight(angle, 50392); }

// The quad turns around the frame's reference point, which the user can move, and not around its
// centre. Left is the negative direction: Rotate90Left ends up here as a turn by minus pi/2.
void DeformationToolMode::RotateLeft(double angle, int nameId)
{
    DeformQuad quad = frame->GetQuad();
    quad.Rotate(-angle, frame->GetRefPoint());
    ApplyStep(quad, nameId);
}

void DeformationToolMode::RotateRight(double angle, int nameId)
{
    DeformQuad quad = frame->GetQuad();
    quad.Rotate(angle, frame->GetRefPoint());
    ApplyStep(quad, nameId);
}

void DeformationToolMode::MirrorHorizontal()
{
    DeformQuad quad = frame->GetQuad();
    quad.FlipHorizontal();
    ApplyStep(quad, 50312);
}

void DeformationToolMode::MirrorVertical()
{
    DeformQuad quad = frame->GetQuad();
    quad.FlipVertical();
    ApplyStep(quad, 50313);
}

void DeformationToolMode::MoveObjectUp() { ChangeOrder(2); }
void DeformationToolMode::MoveObjectDown() { ChangeOrder(3); }

// Works on the picture's active object, not on the tool's current one, so it does not need the
// frame or a window.
void DeformationToolMode::ChangeOrder(std::uint8_t direction)
{
    ToolHost* host = GetToolHost();
    LW::Picture* picture = host ? host->GetActivePicture() : nullptr;
    if (!picture || !picture->GetActiveObject())
        return;
    picture->ChangeLayerOrder(picture->GetActiveIndex(), direction);
}

void DeformationToolMode::MouseLeaveClient(ToolFrame* window)
{
    // Nothing is copied unless a drag can start: a press held inside the frame or on the
    // reference point, with an object.
    if (!pressed || !dragOutAllowed || !window)
        return;
    LW::Picture* picture = window->GetPicture();
    LW::Layer* object = LiveObject(picture);
    if (!object)
        return;
    bool layerOk = false;
    bool dibOk = false;
    // Each handler reports through its flag whether it has data to offer. The bitmap is required
    // and the layer data optional: without the bitmap the drag stays inside the window.
    DropSourceLWLayer1Handler layerData(picture, layerOk);
    DropSourceDIBHandler dibData(object, dibOk);
    if (!dibOk)
        return;
    if (layerOk)
        window->AddDragOutHandler(&layerData);
    window->AddDragOutHandler(&dibData);
    frame->SetVisible(false);
    window->RepaintDirty();
    char effect = 0;
    window->RunDragOut(&effect);
    // Both handlers live on this stack frame, so the window must let go of them before the method
    // returns.
    window->RemoveDragOutHandler(&layerData);
    window->RemoveDragOutHandler(&dibData);
    EndDrag();
    dragOutAllowed = false;
    // The object goes back to where it was before the press; the frame shows it there again.
    if (LW::Layer* still = LiveObject(picture)) {
        picture->MoveObjectDirect(picture->IndexOf(still), 1, rememberedPosition);
        frame->SetQuad(still->GetDeformation());
        frame->SetVisible(true);
        picture->AddDirtyRect(picture->GetBounds());
    }
    if (ToolHost* host = GetToolHost())
        host->UpdatePictureName(picture);
    window->Refresh();
}

// Replays a mouse move at the present cursor position, so that pressing or releasing Shift changes
// the shape at once and not at the next movement. Repeats of a held key are ignored.
bool DeformationToolMode::ShiftKey(ToolFrame* window, const ToolKeyEvent& key, bool down)
{
    if (down && !key.firstPress)
        return true;
    if (!window)
        return true;
    const GPoint client = window->ScreenPointToClient(GetCursorPosition());
    const GPoint p = window->ClientToPicture(client);
    // In mid-drag the frame first returns to the quad from the press, so the new constraint is
    // worked out from the start and not on top of the old result.
    if (pressed)
        frame->SetQuad(rememberedQuad);
    // The bit follows the direction of the key and not the event's own flags: a release that still
    // reports 1 is passed on as 0.
    std::uint8_t state = down ? (key.shift | 1) : (key.shift & ~1);
    if (pressed)
        state |= 8;
    MouseMove(window, client, p, state);
    return true;
}

bool DeformationToolMode::KeyDown(ToolFrame* window, const ToolKeyEvent& key)
{
    if (key.key == 16)
        return ShiftKey(window, key, true);
    // Keys 37 to 40 are answered with true, but nothing is moved by them here.
    return key.key >= 37 && key.key <= 40;
}

bool DeformationToolMode::KeyUp(ToolFrame* window, const ToolKeyEvent& key)
{
    if (key.key == 16)
        return ShiftKey(window, key, false);
    return false;
}

// Takes whatever object the picture has active, replacing the pointer from an earlier picture or
// activation. With no window or no active object current becomes null and the frame is hidden.
void DeformationToolMode::Activate(ToolFrame* window)
{
    LW::Picture* picture = window ? window->GetPicture() : nullptr;
    current = picture ? picture->GetActiveObject() : nullptr;
    AttachObject(window, current);
    if (window)
        window->RepaintDirty();
    UpdatePanel(window);
}

void DeformationToolMode::PictureChanged(ToolFrame* window)
{
    LW::Picture* picture = window ? window->GetPicture() : nullptr;
    current = picture ? picture->GetActiveObject() : nullptr;
    AttachObject(window, current);
    UpdatePanel(window);
}

// Only the frame is hidden. The current object and its listeners stay, so a layer destroyed while
// the tool is inactive still clears the pointer.
void DeformationToolMode::Deactivate(ToolFrame* window)
{
    frame->SetVisible(false);
    if (window)
        window->RepaintDirty();
}
