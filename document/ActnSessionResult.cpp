/*
 * Saves and restores what an accepted session changed, at three scales: a painted layer region, a
 * layer region plus a selection region, or the whole picture. The two region results take their
 * first backup from data that predates the session, namely the layer's effect source and the
 * session's stream, and later backups from the current picture. Both kinds of backup go through
 * the same RestoreState, so they must share one layout. The whole-picture result adopts a stream
 * that was already written.
 */
#include "document/ActnSessionResult.h"

#include "document/ActionName.h"
#include "document/ChangeRecords.h"
#include "document/Effect.h"
#include "document/Layer.h"
#include "document/ModalSession.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GTmpFileStream.h"

namespace LW {

namespace {

constexpr int EffectWordStringId = 49420;

} // namespace

// --- ActnPaintModalSessionResult

bool ActnPaintModalSessionResult::SaveInitialState(GTmpFileStream& stream)
{
    // The true flag selects the effect source, which still holds the pixels from before the
    // painting; SaveCurrentState passes false to write the present ones.
    return picture && picture->WriteLayerRegion(stream, index, rect, true);
}

bool ActnPaintModalSessionResult::SaveCurrentState(GTmpFileStream& stream)
{
    return picture && picture->WriteLayerRegion(stream, index, rect, false);
}

bool ActnPaintModalSessionResult::RestoreState(GTmpFileStream& stream)
{
    return picture && picture->ReadLayerRegion(stream, index, rect);
}

OperationTargetRects ActnPaintModalSessionResult::GetChangedRects() const
{
    OperationTargetRects rects;
    rects.Unite(TargetLayer, rect);
    return rects;
}

LayersChanges ActnPaintModalSessionResult::GetLayersChanges() const
{
    LayersChanges changes;
    changes.Unite(index, LayerChanges(rect, true));
    return changes;
}

// --- ActnEffectModalSessionResult

ActnEffectModalSessionResult::ActnEffectModalSessionResult(Picture* picture, int index, const ModalSession& session,
                                                           GTmpFileStream* sessionStream)
    : BackupPictureAction(picture), index(index), sessionStream(sessionStream)
{
    const Layer* layer = picture ? picture->GetLayer(index) : nullptr;
    const Effect* effect = layer ? layer->GetEffect() : nullptr;
    // Without a layer or effect the name is just the loaded word in parentheses.
    name = (effect ? effect->GetName() : GString()) + "(" + LoadActionName(EffectWordStringId) + ")";
    selectionRect = UniteSelectionRects(session.GetUndoList());
    // The name and the selection rectangle are set before this exit, while the layer rectangle
    // keeps its default.
    if (!layer)
        return;
    if (layer->GetEffectPaintMode() != 0) {
        layerRect = UniteLayerRects(session.GetUndoList());
    } else {
        layerRect = picture->GetSelection(false)->GetSelectionBounds();
        if (layerRect.IsEmpty())
            layerRect = layer->GetRect();
    }
    // The region transfers need a rectangle inside the layer: an object smaller than the
    // selection keeps only its own part.
    if (!layerRect.IsEmpty())
        layerRect = GRect::Intersect(layerRect, layer->GetRect());
}

bool ActnEffectModalSessionResult::SaveLayerPart(GTmpFileStream& stream, bool sourceMap) const
{
    // The rectangles go first because RestoreState needs them to know which regions follow.
    if (!picture || !layerRect.Write(stream) || !selectionRect.Write(stream))
        return false;
    // An empty layer rectangle is a success with no region written; RestoreState skips the region
    // by the same test.
    return layerRect.IsEmpty() || picture->WriteLayerRegion(stream, index, layerRect, sourceMap);
}

bool ActnEffectModalSessionResult::SaveInitialState(GTmpFileStream& stream)
{
    if (!SaveLayerPart(stream, true))
        return false;
    if (selectionRect.IsEmpty())
        return true;
    // The selection's record starts at the beginning of the session's stream, so it is rewound
    // first. A missing stream matters only here, once the selection is known to have changed.
    if (!sessionStream || !sessionStream->Seek(0, 0))
        return false;
    try {
        bool ok = false;
        const Selection before(*sessionStream, ok);
        // Writes the old selection's bounds and then its samples within the changed rectangle,
        // since RestoreState reads this part with the same ReadSelectionRegion call as a part
        // saved by SaveCurrentState.
        return ok && before.GetSelectionBounds().Write(stream) && before.WriteRect(stream, selectionRect);
    } catch (const GExNoMemory&) {
        // Running out of memory while the old selection is loaded becomes an ordinary failure
        // result.
        return false;
    }
}

bool ActnEffectModalSessionResult::SaveCurrentState(GTmpFileStream& stream)
{
    if (!SaveLayerPart(stream, false))
        return false;
    // The picture needs no null test here, because SaveLayerPart has already failed without one.
    return selectionRect.IsEmpty() || picture->WriteSelectionRegion(stream, selectionRect, false);
}

bool ActnEffectModalSessionResult::RestoreState(GTmpFileStream& stream)
{
    // Reads into the members themselves, so the rectangles reported afterwards are those of the
    // restored record.
    if (!picture || !layerRect.Read(stream) || !selectionRect.Read(stream))
        return false;
    if (!layerRect.IsEmpty() && !picture->ReadLayerRegion(stream, index, layerRect))
        return false;
    return selectionRect.IsEmpty() || picture->ReadSelectionRegion(stream, selectionRect);
}

OperationTargetRects ActnEffectModalSessionResult::GetChangedRects() const
{
    ClipRect changed = layerRect;
    changed.Unite(selectionRect);
    OperationTargetRects rects;
    // Layer and selection areas are merged into one rectangle under the picture target;
    // GetLayersChanges names the layer part separately.
    rects.Unite(TargetPicture, changed);
    return rects;
}

LayersChanges ActnEffectModalSessionResult::GetLayersChanges() const
{
    LayersChanges changes;
    changes.Unite(index, LayerChanges(layerRect, true));
    return changes;
}

// --- ActnModalSessionResult

ActnModalSessionResult::ActnModalSessionResult(Picture* picture, GTmpFileStream* stream, const GString& name)
    : BackupPictureAction(picture), stored(stream), name(name)
{
}

// Defined here because deleting the stream needs its complete type, which the header only
// forward-declares.
ActnModalSessionResult::~ActnModalSessionResult() = default;

bool ActnModalSessionResult::SaveCurrentState(GTmpFileStream& stream)
{
    return picture && picture->Write(stream);
}

bool ActnModalSessionResult::RestoreState(GTmpFileStream& stream)
{
    return picture && picture->Read(stream);
}

OperationTargetRects ActnModalSessionResult::GetChangedRects() const
{
    OperationTargetRects rects;
    rects.Unite(TargetPicture, ClipRect());
    return rects;
}

} // namespace LW
