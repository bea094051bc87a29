/*
 * Turns mouse drags into brush strokes on the current layer. BrushToolMode keeps the panel's brush
 * name and the outline in step with the brush it owns. PaintToolMode opens a paint session on a
 * press, paints from lastPoint to the pointer on each move and closes the session on release; in
 * line mode it only previews and paints the whole line on release. The tools at the end choose a
 * starting template and the text of the undo step.
 */
#include "tools/BrushToolModes.h"

#include <cstdio>

#include "document/Layer.h"
#include "document/ModalSession.h"
#include "document/PaintModalSession.h"
#include "document/Picture.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GeoP2D.h"
#include "tools/Brush.h"
#include "tools/BrushSrv.h"
#include "tools/OverlayObjects.h"
#include "tools/PaintToolModeDlg.h"
#include "tools/ToolFrame.h"
#include "tools/ToolHost.h"

namespace {

// The mouse buttons in the shift state of a move.
constexpr std::uint8_t kBrushToolLeftHeld = 8;
constexpr std::uint8_t kBrushToolRightHeld = 16;
// The cursors: the cross over the layer being painted, "not allowed" elsewhere.
constexpr GMouseCursorIcon kBrushToolCross = -3;
constexpr GMouseCursorIcon kBrushToolNotAllowed = -7;

} // namespace

// ---- BrushToolMode ----

BrushToolMode::BrushToolMode() : outline(new BrushOutlineOvOb()), line(new LineOvOb())
{
    line->SetPoints(GPoint(0, 0), GPoint(0, 0));
    line->SetVisible(false);
    // The list holds the same pointers as the two members; the members are what the destructor
    // deletes.
    overlays.push_back(outline);
    overlays.push_back(line);
}

BrushToolMode::~BrushToolMode()
{
    // Emptied first, so that the list holds no pointers to deleted overlays while the base class
    // is destroyed.
    overlays.clear();
    delete outline;
    delete line;
}

void BrushToolMode::ParamsChanged()
{
    // The cast gives null when there is no brush or it is of another kind. The panel then shows an
    // empty name and no callback is set, but the outline still gets the brush as it is.
    auto* own = dynamic_cast<LW::Brush*>(brush);
    if (PaintToolModeDlg* panel = GetBrushPanel())
        panel->ShowBrushName(own ? BrushSrv::ShownName(own->GetName()) : GString());
    if (own)
        own->SetChangedCallback(new GFunctor1_void<BrushToolMode, LW::Brush*>(this, &BrushToolMode::OnBrushChanged));
    outline->SetBrush(brush);
}

void BrushToolMode::MouseLeaveWindow(ToolFrame*)
{
    outline->SetVisible(false);
}

void BrushToolMode::Activate(ToolFrame*)
{
    if (PaintToolModeDlg* panel = GetBrushPanel())
        panel->ReparentBrushCombo();
}

// Reached through the callback that ParamsChanged sets on the brush.
void BrushToolMode::OnBrushChanged(LW::Brush* edited)
{
    PaintToolModeDlg* panel = GetBrushPanel();
    if (panel && edited)
        panel->ShowBrushName(BrushSrv::ShownName(edited->GetName()) + "*");
}

void BrushToolMode::SetBrushByName(const GString& name)
{
    ToolHost* host = GetToolHost();
    BrushSrv* service = host ? host->GetBrushSrv() : nullptr;
    // The tool gets a clone, so later edits to its brush do not reach the template. A missing
    // host, service or name leaves the present brush in place.
    if (const LW::Brush* found = service ? service->FindTemplate(name) : nullptr)
        SetBrush(found->Clone());
}

// Call this from the constructors of concrete tools, not from BrushToolMode's own: ParamsChanged
// asks for GetBrushPanel, which is still pure virtual there.
void BrushToolMode::TakeTemplate(int n)
{
    ToolHost* host = GetToolHost();
    BrushSrv* service = host ? host->GetBrushSrv() : nullptr;
    // A template list too short for n keeps the brush the panel gave (its first template, or
    // none from a list without templates).
    if (LW::BrushBase* copy = service ? service->CloneTemplate(n) : nullptr)
        SetBrush(copy);
    else
        ParamsChanged();
}

bool BrushToolMode::IsLineMode() const
{
    // Without a panel the tool counts as freehand.
    const PaintToolModeDlg* panel = GetBrushPanel();
    return panel && panel->IsLineMode();
}

GString BrushToolMode::LineStatus(const GPoint& start, const GPoint& end, const GString& hint)
{
    GString text;
    // From (10,20) to (40,15) this reads "(10,20)->(40,15)  [30,-5]"; the brackets hold the signed
    // distance.
    text.Format("(%d,%d)->(%d,%d)  [%d,%d]", start.x, start.y, end.x, end.y, end.x - start.x, end.y - start.y);
    return text + " " + hint;
}

// ---- PaintToolMode ----

PaintToolMode::PaintToolMode()
{
    // Stored once built: the panel's first template choice reaches a tool without panel.
    auto* made = new PaintToolModeDlg(nullptr, this);
    panel = made;
}

PaintToolMode::~PaintToolMode()
{
    delete panel;
}

ToolParamsDlg* PaintToolMode::GetParamsDlg() const
{
    return panel;
}

GString PaintToolMode::GetActionName() const
{
    return LoadGStr(GetID() == ToolPen ? 49349 : 49715);
}

// Nothing to prepare by default, so the stroke goes on. CloneToolMode overrides this to hand over
// its source.
bool PaintToolMode::PrepareEffect(LW::Effect*)
{
    return true;
}

// The steps depend on each other: the session is pushed first, then the drag begins, then the
// effect which the session attached is prepared, and only then is anything painted.
void PaintToolMode::MouseDown(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t, int button)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    // Without a brush there is nothing to paint with: no session.
    if (!picture || !brush || !panel)
        return;
    LW::Layer* layer = picture->GetCurrentLayer();
    // A negative blend mode is passed on as 0. The panel holds transparency while the session
    // takes the opposite, so 30 becomes 70.
    const int blend = panel->GetBlendMode();
    auto* session = new LW::PaintModalSession(picture, layer, GetEffectID(), brush, GetActionName(),
                                              static_cast<std::uint8_t>(blend < 0 ? 0 : blend),
                                              100 - panel->GetTransparency());
    // A refused session is deleted by the picture.
    if (!picture->PushModalSession(session))
        return;
    BeginDrag();
    if (!PrepareEffect(layer->GetEffect())) {
        // A stroke that cannot be prepared undoes both steps before it: the session is closed with
        // 2, where a finished stroke passes 1, and the drag ends.
        picture->CloseModalSession(2);
        EndDrag();
        return;
    }
    // Freehand moves this point along with the pointer; line mode leaves it at the press, as the
    // start of the line.
    lastPoint = p;
    if (!panel->IsLineMode()) {
        // A segment from p to p marks the layer even when the mouse never moves. The right button
        // passes 1 and the left 0 as the fourth argument, here and in the other handlers.
        if (button == ToolButtonRight)
            picture->PaintLine(p, p, brush, 1, 1);
        else if (button == ToolButtonLeft)
            picture->PaintLine(p, p, brush, 0, 1);
        // Runs only during a freehand press; MouseUp turns it off again.
        frame->EnableBrushHoldTimer(true);
    } else {
        line->SetPoints(p, p);
    }
}

void PaintToolMode::MouseMove(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t shift)
{
    // The outline and the status follow the pointer even when no button is down or there is no
    // picture.
    outline->SetPosition(P2D(p.x, p.y));
    ShowStatus(FormatPoint(p) + " " + GetStatusHint());
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    // Only a sign: painting goes on over another layer.
    frame->SetMouseCursor(picture->ObjectIndexAt(p) == picture->GetActiveIndex() ? kBrushToolCross : kBrushToolNotAllowed);
    if (!pressed)
        return;
    if (!IsLineMode()) {
        // Exactly one button must be held to paint: 8 is left, 16 is right, and 24 is both.
        const bool left = (shift & kBrushToolLeftHeld) != 0;
        const bool right = (shift & kBrushToolRightHeld) != 0;
        if (right && !left)
            picture->PaintLine(lastPoint, p, brush, 1, 1);
        else if (left && !right)
            picture->PaintLine(lastPoint, p, brush, 0, 1);
        // With both buttons the stroke pauses, and resumes from here.
        lastPoint = p;
    } else {
        // Only the preview changes here. lastPoint is left alone because MouseUp paints from it.
        line->SetEnd(p);
        ShowStatus(LineStatus(line->GetStart(), p, GetStatusHint()));
    }
}

void PaintToolMode::MouseUp(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t, int button)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    if (!IsLineMode()) {
        frame->EnableBrushHoldTimer(false);
    } else {
        ShowStatus(FormatPoint(p) + " " + GetStatusHint());
        if (pressed) {
            line->SetVisible(false);
            // Line mode paints its single segment now, and the released button decides which way.
            // This must come before the session is closed below.
            if (button == ToolButtonRight)
                picture->PaintLine(lastPoint, p, brush, 1, 1);
            else if (button == ToolButtonLeft)
                picture->PaintLine(lastPoint, p, brush, 0, 1);
        }
    }
    if (!pressed)
        return;
    EndDrag();
    // The session this stroke opened, and no other.
    const LW::ModalSession* top = picture->GetTopModalSession();
    if (top && top->GetKind() == LW::SessionKind::Paint)
        picture->CloseModalSession(1);
}

// ---- the concrete paint tools ----

PaintBrushToolMode::PaintBrushToolMode()
{
    // The panel already exists here, because the PaintToolMode constructor has run; TakeTemplate
    // can therefore update it.
    TakeTemplate(0);
    GetPanel()->ReparentBrushCombo();
}

// Templates count from 0, so the pen starts with the 24th. With a shorter list it keeps the brush
// it already has.
PaintPenToolMode::PaintPenToolMode()
{
    // In place of the first template the panel gave.
    TakeTemplate(23);
    GetPanel()->ReparentBrushCombo();
}

RedEyesToolMode::RedEyesToolMode()
{
    TakeTemplate(0);
    GetPanel()->ReparentBrushCombo();
}

// PaintToolMode::MouseDown reads this text when it creates the session, so the undo step carries
// this tool's own name.
GString RedEyesToolMode::GetActionName() const
{
    return LoadGStr(49968);
}

SmoothToolMode::SmoothToolMode()
{
    TakeTemplate(0);
    GetPanel()->ReparentBrushCombo();
}

GString SmoothToolMode::GetActionName() const
{
    return LoadGStr(50176);
}

SharpenToolMode::SharpenToolMode()
{
    TakeTemplate(0);
    GetPanel()->ReparentBrushCombo();
}

GString SharpenToolMode::GetActionName() const
{
    return LoadGStr(49976);
}
