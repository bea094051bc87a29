// The direct operations of the picture: whole-picture changes (crop, canvas, scale, rotations,
// flips), the selection and object helpers of the tools, and the fills. They change the picture
// at once, without an action, and notify nobody.
//
// A whole-picture change touches the background, the selection and every object. Each either
// completes or leaves the picture as it was: a layer whose pixels would change while it carries
// an effect (whose maps are tied to the layer) makes it refuse, new maps are made on the side
// where a step could run out of memory, and steps already done are taken back when a later one
// fails.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "document/DeformQuad.h"
#include "document/GProgressListener.h"
#include "document/Layer.h"
#include "document/MagicWandTolerance.h"
#include "document/OperationServices.h"
#include "document/PicOpLayer.h"
#include "document/PicOpPicture.h"
#include "document/PicOpSelection.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Resample.h"
#include "document/Selection.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GeoP2D.h"

namespace LW {

namespace {

bool AnyEffectAttached(const Picture& picture)
{
    for (int i = 0; i < picture.GetLayerCount(); ++i)
        if (picture.GetLayer(i)->GetEffect())
            return true;
    return false;
}

GPoint TopLeftOf(const DeformQuad& quad)
{
    const GRect b = quad.GetBounds();
    return GPoint(b.left, b.top);
}

// v truncated toward zero, saturated to the 32-bit range (NaN gives 0).
std::int32_t TruncInt(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

GPoint Offset(const GPoint& p, std::int64_t dx, std::int64_t dy)
{
    return GPoint(lwgeo::WrapAdd(p.x, static_cast<std::int32_t>(dx)), lwgeo::WrapAdd(p.y, static_cast<std::int32_t>(dy)));
}

// A new map of the size with the source resampled into it; null when it cannot be made.
std::unique_ptr<PixMapARGB32> ResampledCopy(const PixMapARGB32& source, const GSize& size, int method,
                                            GProgressListener* progress)
{
    std::unique_ptr<PixMapARGB32> map;
    try {
        map = std::make_unique<PixMapARGB32>(size);
    } catch (const GExNoMemory&) {
        return nullptr;
    }
    if (!ResampleBitmap(source.GetBytes(), map->GetBytes(), size.cx, size.cy, source.GetWidth(), source.GetHeight(), 4,
                        static_cast<char>(method), progress))
        return nullptr;
    return map;
}

// The quad of the layer's own rectangle.
DeformQuad RectQuad(const Layer& layer)
{
    DeformQuad q;
    q.InitFromRect(layer.GetRect());
    return q;
}

// A quarter turn of the whole picture, clockwise (right) or counter-clockwise. Objects turn with
// their quads so that each keeps its place on the turned background: a left turn sends the point
// (x, y) of the old picture to (y, old width - x), a right turn to (old height - y, x).
// A layer carrying an effect refuses to turn, and whatever turned before it turns back.
bool QuarterTurn(Picture& picture, bool right)
{
    struct Saved {
        GPoint position;
        DeformQuad quad;
    };
    std::vector<Saved> saved;
    try {
        saved.reserve(static_cast<std::size_t>(picture.GetLayerCount()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto turn = [right](Layer& l) { return right ? l.Rotate90Right() : l.Rotate90Left(); };
    auto turnBack = [right](Layer& l) { return right ? l.Rotate90Left() : l.Rotate90Right(); };
    const GSize old = picture.GetSize();
    Layer& background = *picture.GetBackground();
    Selection& selection = *picture.GetSelection(false);
    if (!turn(background))
        return false;
    if (!(right ? selection.Rotate270() : selection.Rotate90())) {
        turnBack(background);
        return false;
    }
    const double quarter = std::numbers::pi / 2;
    for (int i = 1; i < picture.GetLayerCount(); ++i) {
        Layer& object = *picture.GetLayer(i);
        const Saved before{object.GetPosition(), object.GetDeformation()};
        DeformQuad quad = before.quad;
        quad.Rotate(right ? quarter : -quarter, P2D(0, 0));
        quad.Offset(right ? P2D(old.cy, 0) : P2D(0, old.cx));
        if (!turn(object)) {
            // Everything turned so far turns back, the objects last first.
            for (int j = i - 1; j >= 1; --j) {
                Layer& done = *picture.GetLayer(j);
                turnBack(done);
                done.SetDeformation(saved[static_cast<std::size_t>(j - 1)].quad);
                done.SetPosition(saved[static_cast<std::size_t>(j - 1)].position, false);
            }
            if (right)
                selection.Rotate90();
            else
                selection.Rotate270();
            turnBack(background);
            return false;
        }
        object.SetDeformation(quad);
        object.SetPosition(TopLeftOf(quad), false);
        saved.push_back(before);
    }
    return true;
}

// A mirror image of the whole picture; each object keeps its place on the mirrored background.
bool Flip(Picture& picture, bool vertical)
{
    if (AnyEffectAttached(picture))
        return false;
    const GSize size = picture.GetSize();
    if (vertical) {
        picture.GetBackground()->FlipVertical();
        picture.GetSelection(false)->FlipVertical();
    } else {
        picture.GetBackground()->FlipHorizontal();
        picture.GetSelection(false)->FlipHorizontal();
    }
    for (int i = 1; i < picture.GetLayerCount(); ++i) {
        Layer& object = *picture.GetLayer(i);
        const GRect r = object.GetRect();
        DeformQuad quad = object.GetDeformation();
        if (vertical) {
            quad.FlipVertical();
            quad.Offset(P2D(0, static_cast<double>(std::int64_t(size.cy) - (std::int64_t(r.bottom) + r.top))));
            object.FlipVertical();
        } else {
            quad.FlipHorizontal();
            quad.Offset(P2D(static_cast<double>(std::int64_t(size.cx) - (std::int64_t(r.right) + r.left)), 0));
            object.FlipHorizontal();
        }
        object.SetDeformation(quad);
        object.SetPosition(TopLeftOf(quad), false);
    }
    return true;
}

} // namespace

// --- whole picture

bool Picture::CropDirect(const GRect& r)
{
    // Objects only move: a background carrying an effect refuses the crop itself.
    const GRect area = GRect::Intersect(GetBounds(), r.Normalized());
    if (area.IsEmpty())
        return false;
    std::unique_ptr<Selection> keep(selection->Clone());
    if (!keep || !selection->Crop(area))
        return false;
    if (!GetBackground()->Crop(area)) {
        selection = std::move(keep);
        return false;
    }
    for (int i = 1; i < GetLayerCount(); ++i) {
        Layer* object = layers[static_cast<std::size_t>(i)];
        object->SetPosition(Offset(object->GetPosition(), -std::int64_t(area.left), -std::int64_t(area.top)), true);
    }
    return true;
}

bool Picture::ResizeCanvasDirect(const GSize& size, std::uint8_t anchor, const GColor& fill)
{
    // The maps read anchors beyond 8 as other placements; here they all mean the top-left corner.
    const int a = anchor <= 8 ? anchor : 0;
    const std::int64_t dw = std::int64_t(size.cx) - GetWidth();
    const std::int64_t dh = std::int64_t(size.cy) - GetHeight();
    auto shift = [](int part, std::int64_t d) -> std::int64_t { return part == 1 ? d / 2 : part == 2 ? d : 0; };
    const std::int64_t dx = shift(a / 3, dw);
    const std::int64_t dy = shift(a % 3, dh);
    std::unique_ptr<Selection> keep(selection->Clone());
    if (!keep || !selection->ResizeCanvas(size, a, 0))
        return false;
    if (!GetBackground()->ResizeCanvas(size, static_cast<signed char>(a), fill)) {
        selection = std::move(keep);
        return false;
    }
    for (int i = 1; i < GetLayerCount(); ++i) {
        Layer* object = layers[static_cast<std::size_t>(i)];
        object->SetPosition(Offset(object->GetPosition(), dx, dy), true);
    }
    return true;
}

bool Picture::ScaleDirect(const GSize& size, std::uint8_t option)
{
    if (size == GetSize())
        return true;
    if (size.cx < 1 || size.cy < 1 || AnyEffectAttached(*this))
        return false;
    const double sx = static_cast<double>(size.cx) / GetWidth();
    const double sy = static_cast<double>(size.cy) / GetHeight();
    const int n = GetLayerCount();

    // Every layer's new map is made before any layer changes; the selection is resampled in place
    // and put back from its copy when a layer fails.
    std::unique_ptr<Selection> keep(selection->Clone());
    std::vector<std::unique_ptr<PixMapARGB32>> maps;
    std::vector<GPoint> places;
    try {
        maps.resize(static_cast<std::size_t>(n));
        places.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    ProgressListener progress;
    progress.SetRange(ProgressRange{0, 50});
    if (!keep || !selection->Resample(size, option, &progress)) {
        SetMainProgress(0, 1);
        return false;
    }
    progress.SetRange(ProgressRange{50, 100});
    for (int i = 0; i < n; ++i) {
        const Layer& layer = *layers[static_cast<std::size_t>(i)];
        GSize target = size;
        if (i > 0) {
            // Each object in turn drives the whole bar.
            progress.SetRange(ProgressRange{0, 100});
            const GPoint p = layer.GetPosition();
            target = GSize(std::max(1, TruncInt(layer.GetWidth() * sx)), std::max(1, TruncInt(layer.GetHeight() * sy)));
            places[static_cast<std::size_t>(i)] = GPoint(TruncInt(p.x * sx), TruncInt(p.y * sy));
        }
        if (!(target == layer.GetSize())) {
            maps[static_cast<std::size_t>(i)] = ResampledCopy(*layer.GetPixMap(), target, option, &progress);
            if (!maps[static_cast<std::size_t>(i)]) {
                selection = std::move(keep);
                SetMainProgress(0, 1);
                return false;
            }
        }
        SetMainProgress(0, 1);
    }
    for (int i = 0; i < n; ++i) {
        Layer& layer = *layers[static_cast<std::size_t>(i)];
        if (maps[static_cast<std::size_t>(i)])
            layer.ExchangePixMap(std::move(maps[static_cast<std::size_t>(i)]));
        layer.SetPosition(places[static_cast<std::size_t>(i)], false);
        // The resampled pixels are undeformed: the quad becomes the new rectangle, where it is.
        layer.SetDeformation(RectQuad(layer));
    }
    return true;
}

bool Picture::RotateDirect(std::uint8_t crop, std::uint8_t option, double angle)
{
    if (angle == 0)
        return true;
    if (AnyEffectAttached(*this))
        return false;
    const int W = GetWidth();
    const int H = GetHeight();
    const int cx = W / 2;
    const int cy = H / 2;
    const double b = -angle;
    const double cb = std::cos(b);
    const double sb = std::sin(b);

    // The canvas offset from the turned corners.
    const double corners[4][2] = {{double(W - cx), double(H - cy)},
                                  {double(W - cx), double(cy - H)},
                                  {double(cx - W), double(H - cy)},
                                  {double(cx - W), double(cy - H)}};
    std::int64_t X[4], Y[4];
    for (int k = 0; k < 4; ++k) {
        X[k] = TruncInt(cb * corners[k][0] + sb * corners[k][1] + 0.5);
        Y[k] = TruncInt(-sb * corners[k][0] + cb * corners[k][1] + 0.5);
    }
    std::sort(X, X + 4);
    std::sort(Y, Y + 4);
    const std::int64_t ox = crop ? (X[2] - X[1] + 1) / 2 : (X[3] - X[0] + 1) / 2;
    const std::int64_t oy = crop ? (Y[2] - Y[1] + 1) / 2 : (Y[3] - Y[0] + 1) / 2;

    // Every object is rendered through its turned quad into a new map first; the objects change
    // only once the background has turned.
    struct Plan {
        Layer* object;
        DeformQuad quad;
        GPoint place;
        std::unique_ptr<PixMapARGB32> shown;
    };
    std::vector<Plan> plans;
    try {
        for (int i = 1; i < GetLayerCount(); ++i) {
            Layer* object = layers[static_cast<std::size_t>(i)];
            const GRect r = object->GetRect();
            const double w = double(std::int64_t(r.right) - r.left + 1);
            const double h = double(std::int64_t(r.bottom) - r.top + 1);
            const double l = double(std::int64_t(r.left) - cx);
            const double t = double(std::int64_t(r.top) - cy);
            const std::int64_t nx = TruncInt(cb * l + 0.5 + sb * t + 0.5) + ox;
            const std::int64_t ny = TruncInt(-sb * l + 0.5 + cb * t + 0.5) + oy;
            DeformQuad quad = object->GetDeformation();
            quad.Rotate(angle, P2D(object->GetPosition().x, object->GetPosition().y));
            const double fx = cb * (-w / 2) + 0.5 + sb * (-h / 2) + 0.5 + object->GetWidth() / 2.0;
            const double fy = -sb * (-w / 2) + 0.5 + cb * (-h / 2) + 0.5 + object->GetHeight() / 2.0;
            const GPoint place(TruncInt(double(nx - TruncInt(fx + 0.5))), TruncInt(double(ny - TruncInt(fy + 0.5))));
            const GRect bounds = quad.GetBounds();
            quad.Offset(P2D(double(std::int64_t(place.x) - bounds.left), double(std::int64_t(place.y) - bounds.top)));
            if (!quad.BoundsFitMap())
                return false;
            const GSize target = quad.GetBounds().Size();
            auto shown = std::make_unique<PixMapARGB32>(GSize(std::max(target.cx, 1), std::max(target.cy, 1)));
            const PixMapARGB32* source = object->GetDeformedSource() ? object->GetDeformedSource() : object->GetPixMap();
            quad.Render(*shown, *source, 1);
            plans.push_back(Plan{object, quad, place, std::move(shown)});
        }
    } catch (const GExNoMemory&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }

    if (!GetBackground()->Rotate(crop != 0, option != 0, angle, GColor(0, 0, 0, 255), selection.get()))
        return false;
    for (Plan& plan : plans) {
        std::unique_ptr<PixMapARGB32> old = plan.object->ExchangePixMap(std::move(plan.shown));
        // As a rendering through a quad does: the undeformed pixels become the deformed source.
        if (!plan.object->GetDeformedSource())
            plan.object->SetDeformedSource(old.release());
        plan.object->SetDeformation(plan.quad);
        plan.object->SetPosition(plan.place, false);
    }
    return true;
}

bool Picture::Rotate90Direct()
{
    return QuarterTurn(*this, false);
}

bool Picture::Rotate90RightDirect()
{
    return QuarterTurn(*this, true);
}

bool Picture::Rotate180Direct()
{
    if (AnyEffectAttached(*this))
        return false;
    const P2D centre(GetWidth() / 2.0, GetHeight() / 2.0);
    GetBackground()->Rotate180();
    selection->Rotate180();
    for (int i = 1; i < GetLayerCount(); ++i) {
        Layer& object = *layers[static_cast<std::size_t>(i)];
        DeformQuad quad = object.GetDeformation();
        quad.Rotate(std::numbers::pi, centre);
        object.Rotate180();
        object.SetDeformation(quad);
        object.SetPosition(TopLeftOf(quad), false);
    }
    return true;
}

bool Picture::FlipHorizontalDirect()
{
    return Flip(*this, false);
}

bool Picture::FlipVerticalDirect()
{
    return Flip(*this, true);
}

// --- selection

bool Picture::ClearSelectionDirect()
{
    return PicOpClearSelection(this).Do();
}

bool Picture::SelectRectangleDirect(std::uint8_t mode, const GRect& r, int feather)
{
    return PicOpSelectionRectangle(this, mode, r, feather).Do();
}

bool Picture::SelectionFromLayerDirect(int index)
{
    Layer* object = GetObject(index);
    if (!object)
        return false;
    selection->Clear();
    PixMapARGB32* map = object->GetPixMap();
    selection->CopyAlphaRect(*map->GetChannel(3), GRect(map->GetSize()), object->GetPosition());
    return true;
}

// --- objects

bool Picture::MoveObjectDirect(int index, std::uint8_t moveQuad, const GPoint& to)
{
    const Layer* object = GetObject(index);
    return object && PicOpMoveObject(this, index, moveQuad, object->GetPosition(), to).Do();
}

bool Picture::DeformObjectDirect(int index, const DeformQuad& from, const DeformQuad& to)
{
    return PicOpObjectDeformation(this, index, 1, from, to).Do();
}

bool Picture::SetObjectQuad(int index, const DeformQuad& quad, bool quick)
{
    Layer* object = GetObject(index);
    return object && object->ApplyDeformation(quad, quick);
}

// --- fills

bool Picture::FloodFillDirect(std::uint8_t enabled, int index, const GPoint& seed, const MagicWandTolerance& tolerance,
                              std::uint8_t blendMode, int transparency)
{
    if (enabled == 0)
        return false;
    if (index == 0) {
        if (HasSelection()) {
            // The whole selected area is filled, not a colour region.
            if (selection->GetPixel(seed) == 0)
                return true;
            return FillRegion(0, selection.get(), blendMode, transparency);
        }
        if (!selection->SelectByFloodFill(*GetBackground(), SelModeNew, seed, tolerance))
            return false;
        const bool filled = FillRegion(0, selection.get(), blendMode, transparency);
        selection->Clear();
        return filled;
    }
    const Layer* object = GetObject(index);
    if (!object)
        return false;
    try {
        Selection region(object->GetSize());
        return region.SelectByFloodFill(*object, SelModeNew, seed, tolerance) &&
               FillRegion(index, &region, blendMode, transparency);
    } catch (const GExNoMemory&) {
        return false;
    }
}

bool Picture::FillRegion(int index, PixChannel* mask, std::uint8_t blendMode, int transparency)
{
    Layer* layer = GetLayer(index);
    if (!layer)
        return false;
    const GRect whole(layer->GetSize());
    // A mask of another size cannot limit the fill (the mix would ignore it).
    if (mask && !(mask->GetSize() == whole.Size()))
        return false;
    Effect* effect = CreateEffect(EffectIdPaint, -1);
    if (!effect)
        return false;
    const bool hadMask = layer->GetMaskChannel(false) != nullptr;
    // A refused effect is deleted by the layer.
    if (!layer->AttachEffect(effect, 0))
        return false;
    layer->SetFxMixOp(blendMode);
    layer->SetFxMixTransp(transparency);
    if (!layer->FillAndMixEffectResult(whole, mask)) {
        layer->DetachEffect(false, hadMask, true);
        return false;
    }
    layer->DetachEffect(true, hadMask, true);
    return true;
}

} // namespace LW
