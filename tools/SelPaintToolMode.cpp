/*
 * Turns mouse presses, drags and releases into brush strokes on the picture's selection. In
 * freehand use the press paints a dab and each move a segment; in line mode only a preview line
 * moves and the release paints the whole stretch. The picture collects the stroke, and MouseUp
 * hands it to PaintSelection for recording. A "new" stroke snapshots and clears the old selection
 * at the press, so MouseUp must either record a result or copy the snapshot back before dropping
 * it.
 */
#include "tools/SelPaintToolMode.h"

#include "document/BrushStroke.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "libs/GCL/GeoP2D.h"
#include "tools/OverlayObjects.h"
#include "tools/PaintToolModeDlg.h"
#include "tools/ToolFrame.h"

namespace {

// Button bits in the shift argument of MouseMove: a drag with both buttons held carries 8 + 16 =
// 24.
constexpr std::uint8_t kSelPaintLeftHeld = 8;
constexpr std::uint8_t kSelPaintRightHeld = 16;
constexpr GMouseCursorIcon kSelPaintCross = -3;
constexpr GMouseCursorIcon kSelPaintNotAllowed = -7;
// Paint modes, not the panel's combine modes: subtract is 2 on the panel but 3 here, and 2 here
// adds.
constexpr std::uint8_t kSelPaintAdd = 2;
constexpr std::uint8_t kSelPaintSubtract = 3;

} // namespace

SelPaintToolMode::SelPaintToolMode()
{
    // Stored once built: the panel's first template choice reaches a tool without panel.
    auto* made = new SelPaintToolModeDlg(nullptr, this);
    panel = made;
    // Template 0 is taken here because the panel is stored by now; the choice made while the panel
    // was being built could not reach it through this tool.
    TakeTemplate(0);
    panel->ReparentBrushCombo();
}

SelPaintToolMode::~SelPaintToolMode()
{
    delete panel;
}

ToolParamsDlg* SelPaintToolMode::GetParamsDlg() const
{
    return panel;
}

PaintToolModeDlg* SelPaintToolMode::GetBrushPanel() const
{
    return panel;
}

std::uint8_t SelPaintToolMode::SelMode() const
{
    return panel ? panel->GetSelMode() : 0;
}

void SelPaintToolMode::ReplaceSelection(ToolFrame* frame, LW::Picture* picture)
{
    // The snapshot has to come before the clearing, since MouseUp copies it back when the stroke
    // records nothing.
    picture->SnapshotSelection();
    picture->GetCurrentLayer()->RevertToSource();
    picture->ClearSelectionDirect();
    frame->InvalidateClient();
}

void SelPaintToolMode::MouseDown(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t, int button)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    // Without a brush there is nothing to paint with.
    if (!picture || !brush || pressed)
        return;
    // The drag begins before the pick test, so a freehand press on an object has to end it again
    // below, before any snapshot is taken or dab painted.
    BeginDrag();
    const LW::Layer* picked = PickObject(picture, p);
    const std::uint8_t combine = SelMode();
    // Fixed at the press and used again when MouseUp records the stroke: the left button with
    // combine mode 1 gives 2 (add), the right button or combine mode 2 gives 3 (subtract).
    strokeMode = button == ToolButtonRight || combine == 2 ? kSelPaintSubtract : kSelPaintAdd;
    if (!IsLineMode()) {
        if (picked) {
            EndDrag();
            frame->SetMouseCursor(kSelPaintNotAllowed);
            return;
        }
        if (combine == 0 && button == ToolButtonLeft)
            ReplaceSelection(frame, picture);
        // Start and end are the same point, so a click without movement still leaves one dab.
        picture->PaintLine(p, p, brush, strokeMode, 0);
        frame->EnableBrushHoldTimer(true);
    } else {
        // A press on an object does not end a line.
        if (combine == 0)
            ReplaceSelection(frame, picture);
        line->SetPoints(p, p);
    }
    lastPoint = p;
}

void SelPaintToolMode::MouseMove(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t shift)
{
    outline->SetPosition(P2D(p.x, p.y));
    ShowStatus(FormatPoint(p));
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    const bool held = (shift & (kSelPaintLeftHeld | kSelPaintRightHeld)) != 0;
    // A held button counts as not allowed here because this cursor is shown only when the drag is
    // not painting.
    const GMouseCursorIcon idle = picture->ObjectAt(p) || held ? kSelPaintNotAllowed : kSelPaintCross;
    if (!IsLineMode()) {
        if (held && pressed && !picture->GetActiveObject()) {
            frame->SetMouseCursor(kSelPaintCross);
            const std::uint8_t mode =
                (shift & kSelPaintRightHeld) || SelMode() == 2 ? kSelPaintSubtract : kSelPaintAdd;
            picture->PaintLine(lastPoint, p, brush, mode, 0);
            // Each segment starts where the previous one ended: a press at x 10 and moves to 14
            // and 20 paint 10-10, 10-14 and 14-20. Line mode leaves lastPoint at the press, which
            // MouseUp needs as the line's start.
            lastPoint = p;
        } else {
            frame->SetMouseCursor(idle);
        }
        return;
    }
    if (held && pressed) {
        frame->SetMouseCursor(kSelPaintCross);
        line->SetEnd(p);
        GString text;
        const GPoint& s = line->GetStart();
        // The brackets hold the signed offset from the start: from (10,20) to (15,18) the text
        // ends in [5,-2].
        text.Format("(%d,%d)->(%d,%d)  [%d,%d]", s.x, s.y, p.x, p.y, p.x - s.x, p.y - s.y);
        ShowStatus(text);
    } else {
        frame->SetMouseCursor(idle);
    }
}

void SelPaintToolMode::MouseUp(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t, int button)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    if (!IsLineMode()) {
        // Switched off before the test of pressed, so a release that ends no stroke stops the
        // timer too.
        frame->EnableBrushHoldTimer(false);
    } else {
        frame->SetMouseCursor(picture->ObjectAt(p) ? kSelPaintNotAllowed : kSelPaintCross);
        ShowStatus(FormatPoint(p));
        line->SetVisible(false);
        if (pressed) {
            if (button == ToolButtonRight || SelMode() == 2)
                picture->PaintLine(lastPoint, p, brush, kSelPaintSubtract, 0);
            else if (button == ToolButtonLeft)
                picture->PaintLine(lastPoint, p, brush, kSelPaintAdd, 0);
        }
    }
    if (!pressed)
        return;
    EndDrag();
    BrushStroke& stroke = picture->GetBrushStroke();
    bool recorded = false;
    if (brush && !stroke.empty()) {
        // Clipped to the picture, so a stroke that lies wholly outside it records nothing and
        // takes the restoring path below.
        const GRect touched = GRect::Intersect(BrushStroke::GetBounds(stroke, *brush, nullptr), picture->GetBounds());
        if (!touched.IsEmpty())
            recorded = picture->PaintSelection(picture->GetActiveIndex(), stroke, brush, strokeMode);
    }
    // A stroke that recorded nothing must not lose the selection a "new" stroke cleared.
    Selection* before = picture->GetSelection(true);
    if (!recorded && before) {
        picture->GetSelection(false)->Assign(*before);
        frame->InvalidateClient();
    }
    // The snapshot goes only after the restore has read it, and the stroke is emptied so that the
    // next press starts afresh.
    picture->DropSelectionSnapshot();
    stroke.clear();
}
