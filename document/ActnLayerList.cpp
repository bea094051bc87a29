/*
 * Performs and undoes the layer-list actions through one Toggle each: the applied flag picks the
 * direction and flips once the change has gone through, so a toggle that returns false leaves the
 * action in its former state. For an added layer that flag also decides who owns the object. A
 * removed layer survives as a record in a temporary stream, which Init has to write before the
 * first toggle. Text and reference-point changes keep both the old and the new value and set one
 * or the other.
 */
#include "document/ActnLayerList.h"

#include <exception>

#include "document/ActionName.h"
#include "document/DeformQuad.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/TextObject.h"
#include "document/TextTag.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GTmpFileStream.h"

namespace LW {

namespace {

// The rectangles every layer-list change reports: the layer's area of the whole picture, and
// the picture's bounds for whatever is drawn over it.
OperationTargetRects LayerListRects(const Picture* picture, const ClipRect& rect)
{
    // Without a picture the overlay part gets an empty GRect, so the callers need no null check of
    // their own.
    OperationTargetRects rects;
    rects.Unite(TargetPicture, rect);
    rects.Unite(TargetOverlay, ClipRect(picture ? picture->GetBounds() : GRect()));
    return rects;
}

// The value of GetKind that Apply requires before it casts a Layer to TextObject.
constexpr std::uint8_t TextLayerKind = 100;

} // namespace

// --- ActnAddLayer

ActnAddLayer::ActnAddLayer(Picture* picture, Layer* layer, int insertIndex, int activeAfterUndo)
    : PictureAction(picture), layer(layer), insertIndex(insertIndex), activeAfterUndo(activeAfterUndo)
{
}

ActnAddLayer::~ActnAddLayer()
{
    // After a successful perform the picture owns the layer, so deleting it here as well would
    // free it twice.
    if (!applied)
        delete layer;
}

GString ActnAddLayer::GetName() const
{
    return LoadActionName(AddLayerNameStringId);
}

bool ActnAddLayer::Init()
{
    if (!layer || !picture)
        return false;
    // Kept as a copy, so GetChangedRects gives the same area whether the layer is in the picture
    // or out of it.
    rect = layer->GetRect();
    return true;
}

bool ActnAddLayer::Toggle()
{
    if (!layer || !picture)
        return false;
    if (!applied) {
        if (!picture->InsertLayer(layer, insertIndex))
            return false;
        // Asks the picture for the place instead of using insertIndex, which may lie beyond the
        // top: with 3 layers and an insertIndex of 9, the layer lands at 3.
        if (!picture->SetActiveIndex(picture->IndexOf(layer))) {
            // The false keeps the layer object alive, since this action goes on owning it after
            // the rollback.
            picture->RemoveLayerDirect(layer, false);
            return false;
        }
    } else {
        // Must be read before the removal; it is the place to put the layer back if the other
        // index cannot be made active.
        const int index = picture->IndexOf(layer);
        if (!picture->RemoveLayerDirect(layer, false))
            return false;
        if (!picture->SetActiveIndex(activeAfterUndo)) {
            picture->InsertLayer(layer, index);
            return false;
        }
    }
    applied = !applied;
    return true;
}

OperationTargetRects ActnAddLayer::GetChangedRects() const
{
    return LayerListRects(picture, rect);
}

GString ActnAddShadow::GetName() const
{
    return LoadActionName(AddShadowNameStringId);
}

// The layer count is one past the top index, so the text layer is appended: with layers 0 to 2 it
// goes in at 3. The active index is read here, before the insertion changes it.
ActnAddTextLayer::ActnAddTextLayer(Picture* picture, TextObject* layer)
    : ActnAddLayer(picture, layer, picture ? picture->GetLayerCount() : 0, picture ? picture->GetActiveIndex() : 0)
{
}

GString ActnAddTextLayer::GetName() const
{
    return LoadActionName(AddTextLayerNameStringId);
}

// --- ActnRemoveLayer

ActnRemoveLayer::ActnRemoveLayer(Picture* picture, int index) : PictureAction(picture), index(index) {}

// Defined here because the unique_ptr member needs the complete GTmpFileStream, which the header
// only declares.
ActnRemoveLayer::~ActnRemoveLayer() = default;

GString ActnRemoveLayer::GetName() const
{
    return LoadActionName(RemoveLayerNameStringId);
}

bool ActnRemoveLayer::Init()
{
    const Layer* layer = picture ? picture->GetObject(index) : nullptr;
    if (!layer)
        return false;
    rect = layer->GetRect();
    // Creating the temporary file may throw; that becomes a plain false, so the action is refused
    // before anything is removed.
    try {
        stream = std::make_unique<GTmpFileStream>();
    } catch (const std::exception&) {
        return false;
    }
    // The record starts with the index as a fixed four-byte value, followed by the layer itself;
    // Toggle has to skip the same four bytes before reading.
    const std::int32_t stored = index;
    return stream->IsOk() && stream->Write(&stored, 4) == 4 && picture->WriteLayer(*stream, index);
}

bool ActnRemoveLayer::Toggle()
{
    if (!stream || !picture)
        return false;
    if (!applied) {
        // The true lets the picture delete the layer, as the stream already holds what undo needs.
        if (!picture->RemoveLayerAt(index, true))
            return false;
    } else {
        std::int32_t stored = 0;
        // Rewinds every time, because an earlier undo left the position behind the record. The
        // stored index is read only to step over it; the member index decides the place.
        if (!stream->Seek(0, 0) || stream->Read(&stored, 4) != 4)
            return false;
        Layer* layer = Picture::ReadLayer(*stream);
        if (!layer)
            return false;
        // Until the picture accepts the new layer it belongs to this function, which must delete
        // it on refusal.
        if (!picture->InsertLayer(layer, index)) {
            delete layer;
            return false;
        }
        picture->SetActiveIndex(index);
    }
    applied = !applied;
    return true;
}

OperationTargetRects ActnRemoveLayer::GetChangedRects() const
{
    return LayerListRects(picture, rect);
}

std::int64_t ActnRemoveLayer::GetMemorySize() const
{
    return StreamFileSize(stream.get());
}

// --- ActnChangeTextLayer

ActnChangeTextLayer::ActnChangeTextLayer(Picture* picture, int index, const TextTag* oldChain,
                                         const TextTag* newChain)
    : PictureAction(picture), index(index), oldTags(TextTag::CloneChain(oldChain)),
      newTags(TextTag::CloneChain(newChain))
{
}

ActnChangeTextLayer::~ActnChangeTextLayer()
{
    TextTag::DeleteChain(oldTags);
    TextTag::DeleteChain(newTags);
}

GString ActnChangeTextLayer::GetName() const
{
    return LoadActionName(ChangeTextLayerNameStringId);
}

bool ActnChangeTextLayer::Toggle()
{
    // The flag passed is the reverse flag: when applied is true, the old chain is set.
    if (!Apply(applied))
        return false;
    applied = !applied;
    return true;
}

bool ActnChangeTextLayer::Apply(bool reverse)
{
    Layer* layer = picture ? picture->GetLayer(index) : nullptr;
    // The kind test has to come before the unchecked static_cast below, since another layer may
    // stand at the index.
    if (!layer || layer->GetKind() != TextLayerKind || !oldTags || !newTags)
        return false;
    try {
        static_cast<TextObject*>(layer)->SetTags(reverse ? oldTags : newTags);
    } catch (const GExNoMemory&) {
        return false;
    }
    return true;
}

OperationTargetRects ActnChangeTextLayer::GetChangedRects() const
{
    OperationTargetRects rects;
    // Reports the whole picture, as the old and the new text may cover different areas.
    rects.Unite(TargetLayer, ClipRect(picture ? picture->GetBounds() : GRect()));
    return rects;
}

LayersChanges ActnChangeTextLayer::GetLayersChanges() const
{
    LayersChanges changes;
    changes.Unite(index, LayerChanges(ClipRect(picture ? picture->GetBounds() : GRect()), true));
    return changes;
}

// --- ActnObjDefMoveRefPoint

ActnObjDefMoveRefPoint::ActnObjDefMoveRefPoint(Picture* picture, DeformationOverlay* overlay, std::uint8_t oldFlag,
                                               const P2D& oldPoint, std::uint8_t newFlag, const P2D& newPoint)
    : PictureAction(picture), overlay(overlay), oldFlag(oldFlag), oldPoint(oldPoint), newFlag(newFlag),
      newPoint(newPoint)
{
}

GString ActnObjDefMoveRefPoint::GetName() const
{
    return LoadActionName(MoveRefPointNameStringId);
}

bool ActnObjDefMoveRefPoint::Toggle()
{
    if (!overlay)
        return false;
    if (applied)
        overlay->SetRefPoint(oldFlag, oldPoint);
    else
        overlay->SetRefPoint(newFlag, newPoint);
    applied = !applied;
    return true;
}

OperationTargetRects ActnObjDefMoveRefPoint::GetChangedRects() const
{
    OperationTargetRects rects;
    if (overlay)
        rects.Unite(TargetOverlay, ClipRect(overlay->GetQuad().GetBounds()));
    return rects;
}

} // namespace LW
