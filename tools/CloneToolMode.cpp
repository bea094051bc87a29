/*
 * Paints with a clone source, a point the user picks with the right button or with Shift. The pick
 * only stores the layer and the point; the next left press that starts a stroke turns it into an
 * offset, which stays in force for later strokes until a new pick. During a stroke a marker in the
 * source frame shows the place that belongs to the pointer. The tool listens for the end of the
 * source layer and then drops its pointers to it.
 */
#include "tools/CloneToolMode.h"

#include "document/Layer.h"
#include "document/Picture.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GeoP2D.h"
#include "tools/OverlayObjects.h"
#include "tools/PaintToolModeDlg.h"
#include "tools/ToolFrame.h"
#include "tools/ToolHost.h"

namespace {

using CloneForgetFunctor = GFunctor1_void<CloneToolMode, LW::Layer*>;

constexpr std::uint8_t kCloneShiftKey = 1;
constexpr std::uint8_t kCloneRightHeld = 16;

// Picture point (120,80) on a layer at (100,50) gives (20,30). Without a layer the point is
// returned unchanged.
GPoint CloneInLayer(const GPoint& p, const LW::Layer* layer)
{
    const GPoint at = layer ? layer->GetPosition() : GPoint(0, 0);
    return GPoint(p.x - at.x, p.y - at.y);
}

} // namespace

CloneToolMode::CloneToolMode() : marker(new CloneSrcOvOb())
{
    marker->SetVisible(true);
    TakeTemplate(0);
    GetPanel()->ReparentBrushCombo();
}

CloneToolMode::~CloneToolMode()
{
    // A layer that outlives the tool must not call into it.
    if (sourceLayer)
        sourceLayer->RemoveDestructionListener(CloneForgetFunctor(this, &CloneToolMode::ForgetSource));
    // The frame must give up the marker before it is deleted below.
    if (markerShown && sourceFrame)
        sourceFrame->RemoveOverlay(marker);
    delete marker;
}

GString CloneToolMode::GetActionName() const
{
    return LoadGStr(49639);
}

GString CloneToolMode::GetStatusHint() const
{
    return LoadGStr(50014);
}

// Called from within PaintToolMode::MouseDown, so the offset has to be worked out before that
// call. Without a pick sourceLayer is null, and the stroke still goes on.
bool CloneToolMode::PrepareEffect(LW::Effect* effect)
{
    if (ToolHost* host = GetToolHost())
        host->SetCloneSource(effect, sourceLayer, offset);
    return true;
}

// Runs when the source layer is destroyed. With sourceFrame null, left presses skip the marker,
// and with sourceLayer null no listener is removed from a dead layer.
void CloneToolMode::ForgetSource(LW::Layer*)
{
    sourceFrame = nullptr;
    sourceLayer = nullptr;
    offsetPending = false;
}

void CloneToolMode::UpdateMarker(ToolFrame* frame, const GPoint& q)
{
    const GPoint at = sourceLayer ? sourceLayer->GetPosition() : GPoint(0, 0);
    // q lies in the current layer. The offset leads to the source layer and that layer's position
    // back to the picture: q (20,30), offset (-5,10) and a layer at (100,50) give (115,90).
    marker->SetPosition(P2D(q.x + at.x + offset.x, q.y + at.y + offset.y));
    // A source in another frame is repainted explicitly, since the pointer is not moving there.
    if (sourceFrame && frame != sourceFrame)
        sourceFrame->RepaintDirty();
}

void CloneToolMode::MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    LW::Layer* current = picture->GetCurrentLayer();
    if (button == ToolButtonRight || (shift & kCloneShiftKey)) {
        // Picking again on the same layer keeps the listener already set, so it is not added
        // twice.
        if (frame != sourceFrame || current != sourceLayer) {
            if (sourceLayer)
                sourceLayer->RemoveDestructionListener(CloneForgetFunctor(this, &CloneToolMode::ForgetSource));
            current->AddDestructionListener(new CloneForgetFunctor(this, &CloneToolMode::ForgetSource));
            sourceFrame = frame;
            sourceLayer = current;
        }
        // Kept relative to the layer, so the pick moves along if the layer is moved.
        sourcePoint = CloneInLayer(p, sourceLayer);
        offsetPending = true;
    } else if (button == ToolButtonLeft && sourceFrame && !pressed) {
        if (offsetPending) {
            offsetPending = false;
            const GPoint here = CloneInLayer(p, current);
            // A source at (50,40) and a press at (10,10) give (40,30); painting at (12,10) then
            // belongs to (52,40).
            offset = GPoint(sourcePoint.x - here.x, sourcePoint.y - here.y);
        }
        sourceFrame->AddOverlay(marker);
        UpdateMarker(frame, CloneInLayer(p, current));
        markerShown = true;
    }
    // Shift with the left button paints at once, with the offset in force before.
    if (button == ToolButtonLeft)
        PaintToolMode::MouseDown(frame, client, p, shift, button);
}

void CloneToolMode::MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (markerShown && picture)
        UpdateMarker(frame, CloneInLayer(p, picture->GetCurrentLayer()));
    // The right button picks a source here, so a drag with it must not reach the base class, which
    // would paint.
    if (!(shift & kCloneRightHeld))
        PaintToolMode::MouseMove(frame, client, p, shift);
}

void CloneToolMode::MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button)
{
    if (markerShown) {
        // The cross's last place is drawn again without it.
        if (sourceFrame) {
            sourceFrame->InvalidateRect(marker->GetLastBounds());
            sourceFrame->RemoveOverlay(marker);
        }
        markerShown = false;
    }
    // Only a left press was passed to the base class, so only a left release ends a stroke there.
    if (button == ToolButtonLeft)
        PaintToolMode::MouseUp(frame, client, p, shift, button);
}
