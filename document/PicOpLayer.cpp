/*
 * Carries out changes to a single layer and works out the region each change touches, in the
 * layer's coordinates. No layer pointer is kept: the layer is looked up by its index when needed,
 * and a missing one ends the run before anything changes. Property changes pick the old or the new
 * state by the reverse flag, so Do and Undo share one path. Pixel changes run forwards only and
 * are undone from a backup of GetOpRect, so Execute must not write outside that region. Outside an
 * effect session, the fills attach an effect, render through it and detach it again.
 */
#include "document/PicOpLayer.h"

#include <algorithm>

#include "document/BrushStroke.h"
#include "document/EffectHost.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/OperationServices.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"

namespace LW {

namespace {

// A null layer gives an empty region, so callers pass GetOpLayer's result on untested.
ClipRect EffectRectOf(const Layer* layer)
{
    return layer ? ClipRect(layer->GetEffectRect()) : ClipRect();
}

// Turns a picture point a into layer coordinates when b is the layer's position: (120, 80) with
// the layer at (100, 50) gives (20, 30).
GPoint Minus(const GPoint& a, const GPoint& b)
{
    return GPoint(lwgeo::WrapSub(a.x, b.x), lwgeo::WrapSub(a.y, b.y));
}

} // namespace

// --- properties

ClipRect PicOpChangeLayerMixOp::GetOpRect() const
{
    return EffectRectOf(GetOpLayer());
}

bool PicOpChangeLayerMixOp::Execute(bool reverse)
{
    Layer* layer = GetOpLayer();
    if (!layer)
        return false;
    layer->SetMixOp(reverse ? oldValue : newValue);
    return true;
}

ClipRect PicOpChangeLayerMixTransp::GetOpRect() const
{
    return EffectRectOf(GetOpLayer());
}

bool PicOpChangeLayerMixTransp::Execute(bool reverse)
{
    Layer* layer = GetOpLayer();
    if (!layer)
        return false;
    layer->SetMixTransp(reverse ? oldValue : newValue);
    return true;
}

ClipRect PicOpChangeFxMixOp::GetOpRect() const
{
    return EffectRectOf(GetOpLayer());
}

bool PicOpChangeFxMixOp::Execute(bool reverse)
{
    Layer* layer = GetOpLayer();
    // The setter can refuse the value; its result becomes the operation's, so a refused change
    // marks nothing dirty.
    return layer && layer->SetFxMixOp(reverse ? oldValue : newValue);
}

ClipRect PicOpChangeFxMixTransp::GetOpRect() const
{
    return EffectRectOf(GetOpLayer());
}

bool PicOpChangeFxMixTransp::Execute(bool reverse)
{
    Layer* layer = GetOpLayer();
    return layer && layer->SetFxMixTransp(reverse ? oldValue : newValue);
}

ClipRect PicOpChangeFxParams::GetOpRect() const
{
    return EffectRectOf(GetOpLayer());
}

bool PicOpChangeFxParams::Execute(bool reverse)
{
    Layer* layer = GetOpLayer();
    return layer && layer->SetEffectParams(reverse ? oldValue : newValue);
}

bool PicOpChangeLayerDeformation::Execute(bool reverse)
{
    Layer* layer = GetOpLayer();
    if (!layer)
        return false;
    layer->SetDeformation(reverse ? oldValue : newValue);
    return true;
}

ClipRect PicOpChangeFxPaintMode::GetOpRect() const
{
    const Layer* layer = GetOpLayer();
    return layer ? ClipRect(layer->GetPaintModeRect()) : ClipRect();
}

bool PicOpChangeFxPaintMode::Execute(bool reverse)
{
    Layer* layer = GetOpLayer();
    if (!layer)
        return false;
    // With value true, Do gives false != true, mode 1, and Undo gives true != true, mode 0; with
    // value false the two swap. Undo does not look up the earlier mode, so the operation fits only
    // a real switch.
    layer->SetEffectPaintMode(reverse != value ? 1 : 0);
    return true;
}

ClipRect PicOpObjectDeformation::GetOpRect() const
{
    const GSize a = from.GetBounds().Size();
    const GSize b = to.GetBounds().Size();
    // Covers the object both before and after the change, so Do and Undo mark the same region:
    // bounds of 100x40 and 60x90 give 100x90.
    ClipRect r(GRect(0, 0, a.cx, a.cy));
    r.Unite(GRect(0, 0, b.cx, b.cy));
    return r;
}

bool PicOpObjectDeformation::Execute(bool reverse)
{
    Layer* object = picture ? picture->GetObject(layerIndex) : nullptr;
    return object && object->ApplyDeformation(reverse ? from : to, renderFlag != 0);
}

// --- pixels

PicOpVignetteObject::PicOpVignetteObject(Picture* picture, int layerIndex, int value)
    : BackupLayerPicOp(picture, layerIndex), value(value)
{
    // Taken now because Execute enlarges the object: GetOpRect would add the border a second time
    // if it read the size afterwards. Without an object the size stays at its default and the
    // region is empty.
    if (const Layer* object = picture ? picture->GetObject(layerIndex) : nullptr)
        objectSize = object->GetSize();
}

ClipRect PicOpVignetteObject::GetOpRect() const
{
    if (objectSize == GSize())
        return ClipRect();
    const int a = Object::GetSoftBorder(value);
    // A border of 8 turns 100x50 into 116x66.
    return ClipRect(GRect(0, 0, lwgeo::WrapAdd(objectSize.cx, 2 * a), lwgeo::WrapAdd(objectSize.cy, 2 * a)));
}

bool PicOpVignetteObject::Execute()
{
    // The cast of a null pointer is null too, so one test covers both a missing layer and one that
    // is not an Object.
    auto* object = dynamic_cast<Object*>(picture ? picture->GetObject(layerIndex) : nullptr);
    return object && object->AddSoftBorder(value);
}

bool PicOpApplyPSPlugin::Execute()
{
    Layer* layer = GetOpLayer();
    EffectFactory* factory = GetEffectFactory();
    return layer && factory && factory->ApplyPlugin(*layer, rect, pluginId);
}

bool PicOpFillLayer::Execute()
{
    Layer* layer = GetOpLayer();
    // A true result does not show that anything was filled: no layer, no effect and a refused
    // effect all end this way.
    if (!layer)
        return true;
    Effect* effect = CreateEffect(EffectIdPaint, -1);
    if (!effect)
        return true;
    // A mask the layer keeps from an earlier effect stays; one made for this fill goes with it.
    const bool hadMask = layer->GetMaskChannel(false) != nullptr;
    // Refused (and deleted by the layer) when the layer carries an effect: nothing is filled.
    if (!layer->AttachEffect(effect, 0))
        return true;
    {
        // The paint effect paints the foreground colour of the settings.
        ForegroundColorSwap swap(colour);
        // The block ends the colour swap as soon as the rendering is done, before the effect is
        // detached.
        layer->ApplyEffectInRect(rect);
    }
    layer->DetachEffect(true, hadMask, true);
    return true;
}

ClipRect PicOpWarp::GetOpRect() const
{
    const Layer* layer = GetOpLayer();
    return layer ? ClipRect(GRect(layer->GetSize())) : ClipRect();
}

bool PicOpWarp::Execute()
{
    // The window is not told which layer to render into; the lookup here only checks that the
    // operation's layer exists.
    return GetOpLayer() && window && window->ApplyToLayer();
}

bool PicOpAutoContrast::Execute()
{
    Layer* layer = GetOpLayer();
    return layer && layer->GetPixMap()->AutoContrast(rect);
}

bool PicOpAutoColor::Execute()
{
    Layer* layer = GetOpLayer();
    return layer && layer->GetPixMap()->AutoLevels(rect);
}

PicOpMergeLayer::PicOpMergeLayer(Picture* picture, int targetIndex, int sourceIndex)
    : BackupLayerPicOp(picture, targetIndex), sourceIndex(sourceIndex)
{
    // Kept so that the region stays the same if the source is moved or removed after the operation
    // was made.
    if (const Layer* source = picture ? picture->GetLayer(sourceIndex) : nullptr)
        sourceRect = source->GetRect();
}

ClipRect PicOpMergeLayer::GetOpRect() const
{
    const Layer* target = GetOpLayer();
    if (!target)
        return ClipRect();
    // The source's rectangle in the target's coordinates (the picture's for the background).
    const GRect r(Minus(GPoint(sourceRect.left, sourceRect.top), position),
                  Minus(GPoint(sourceRect.right, sourceRect.bottom), position));
    // A source at (50, 50)-(150, 150) over a 200x200 target at (100, 80) becomes (-50, -30)-(50,
    // 70), cut to (0, 0)-(50, 70).
    return GRect::Intersect(GRect(target->GetSize()), r);
}

bool PicOpMergeLayer::Execute()
{
    Layer* target = GetOpLayer();
    const Layer* source = picture ? picture->GetLayer(sourceIndex) : nullptr;
    if (!target || !source || target == source)
        return false;
    target->MergeLayer(*source);
    return true;
}

ClipRect PicOpFillGradient::GetOpRect() const
{
    const Layer* layer = GetOpLayer();
    if (!layer)
        return ClipRect();
    if (layerIndex != 0)
        return GRect(layer->GetSize());
    const Selection* selection = picture->GetSelection(false);
    if (selection && !selection->IsEmpty())
        return selection->GetSelectionBounds();
    return picture->GetBounds();
}

bool PicOpFillGradient::Execute()
{
    Layer* layer = GetOpLayer();
    if (!layer)
        return false;
    const GPoint at = layer->GetPosition();
    const GPoint from = Minus(start, at);
    const GPoint till = Minus(end, at);
    const bool paintColours = effectId == EffectIdPaint;
    // The session's effect stays attached and its mask receives the gradient, so nothing is
    // attached, rendered or detached here.
    if (sessionFlag != 0)
        return layer->FillGradient(from, till, gradient, settings, paintColours);
    Effect* effect = CreateEffect(effectId, -1);
    if (!effect)
        return false;
    const bool hadMask = layer->GetMaskChannel(false) != nullptr;
    // A refused effect is deleted by the layer, as in PicOpFillLayer, so it must not be freed
    // here.
    if (!layer->AttachEffect(effect, 1))
        return false;
    if (!layer->FillGradient(from, till, gradient, settings, paintColours)) {
        // The effect this operation attached goes again without leaving a trace.
        layer->DetachEffect(false, hadMask, true);
        return false;
    }
    // Must come before the detach, since the gradient reaches the layer's pixels only through the
    // attached effect.
    layer->ApplyEffectInRect(GetOpRect());
    layer->DetachEffect(true, hadMask, true);
    return true;
}

// --- brush segments

ClipRect PicOpDrawLine::GetOpRect() const
{
    const Layer* layer = GetOpLayer();
    if (!layer || !brush)
        return ClipRect();
    // The brush gives the rectangle in picture coordinates, hence the shift of both corners below.
    const GRect r = brush->GetSegmentRect(from, to, layer->GetEffect());
    const GPoint at = layer->GetPosition();
    return GRect(Minus(GPoint(r.left, r.top), at), Minus(GPoint(r.right, r.bottom), at));
}

bool PicOpDrawLine::Execute()
{
    Layer* layer = GetOpLayer();
    if (!layer || !layer->PaintSegment(from, to, brush, paintMode))
        return false;
    // Modes 0 and 1 work in the layer's coordinates, so they use GetOpRect; the selection modes
    // further down use GetRect, which is in picture coordinates.
    if (paintMode <= 1) {
        const GRect r = GetOpRect();
        layer->ApplyEffectInRect(r);
        // The painted coverage of the effect mask grew.
        if (paintMode == 0)
            if (auto* mask = dynamic_cast<Selection*>(layer->GetEffectMask()))
                mask->GrowBounds(r);
        return true;
    }
    const GRect r = GetRect();
    // Only mode 2 widens the selection's bounds, cut to the picture because a segment near the
    // edge can reach beyond it. Mode 3 leaves them as they are.
    if (paintMode == 2)
        picture->GetSelection(false)->GrowBounds(GRect::Intersect(r, picture->GetBounds()));
    layer->ApplyEffectInRect(r);
    return true;
}

} // namespace LW
