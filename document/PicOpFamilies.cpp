/*
 * Supplies the shared parts of picture operations: running them, reporting the region they change,
 * and saving and restoring what is needed to take them back. Calculated operations undo by
 * executing in reverse, while backup operations write a region to a stream and read it back later.
 * For layers, save and restore get that region from the same helper and visit the maps in the same
 * order, since the parts simply follow one another in the stream.
 */
#include "document/PicOpFamilies.h"

#include <cstdint>

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GTmpFileStream.h"

namespace LW {

namespace {

// A null picture gives a null layer, so callers need to test only the returned pointer.
Layer* LayerOf(const Picture* picture, int index)
{
    return picture ? picture->GetLayer(index) : nullptr;
}

// The rectangle moved by the point (edges wrap like the machine's 32-bit arithmetic).
ClipRect Moved(const ClipRect& r, const GPoint& by)
{
    return ClipRect(GRect(lwgeo::WrapAdd(r.left, by.x), lwgeo::WrapAdd(r.top, by.y), lwgeo::WrapAdd(r.right, by.x),
                          lwgeo::WrapAdd(r.bottom, by.y)));
}

// Writes a region of a map, false for a missing map.
template <class Map>
bool WriteRegion(GStream& stream, const Map* map, const GRect& region)
{
    return map && map->WriteRect(stream, region);
}

template <class Map>
bool ReadRegion(GStream& stream, Map* map, const GRect& region)
{
    return map && map->ReadRect(stream, region);
}

} // namespace

// --- by calculation

bool CalcReversePicOp::Do()
{
    if (!Execute(false))
        return false;
    NotifyChanged();
    return true;
}

// Runs the same Execute as Do with the flag set to true for the inverse; a failed run marks
// nothing dirty.
bool CalcReversePicOp::Undo()
{
    if (!Execute(true))
        return false;
    NotifyChanged();
    return true;
}

Layer* CalcReverseLayerPicOp::GetOpLayer() const
{
    return LayerOf(picture, layerIndex);
}

ClipRect CalcReverseLayerPicOp::GetRect() const
{
    const Layer* layer = GetOpLayer();
    // The operation's rectangle is relative to the layer: a left edge of 5 on a layer at x = 100
    // becomes 105 in the picture. Without a layer it is returned unmoved.
    return layer ? Moved(GetOpRect(), layer->GetPosition()) : GetOpRect();
}

// --- with a backup

bool BackupPicOp::Do()
{
    if (!Execute())
        return false;
    NotifyChanged();
    return true;
}

ClipRect BackupAllPicOp::GetRect() const
{
    return picture ? ClipRect(picture->GetBounds()) : ClipRect();
}

bool BackupAllPicOp::SaveBackup(GTmpFileStream& stream)
{
    return picture && picture->SaveBackup(stream);
}

bool BackupAllPicOp::RestoreBackup(GTmpFileStream& stream)
{
    return picture && picture->RestoreBackup(stream);
}

BackupLayerPicOp::BackupLayerPicOp(Picture* picture, int layerIndex) : BackupPicOp(picture), layerIndex(layerIndex)
{
    // A bad index from a command makes an operation that fails when run, never a crash.
    if (const Layer* layer = LayerOf(picture, layerIndex)) {
        layerFound = true;
        // GetRect moves the rectangle by this stored position, not by the layer's position at the
        // time of the call.
        position = layer->GetPosition();
    }
}

Layer* BackupLayerPicOp::GetOpLayer() const
{
    // An index that found no layer at construction keeps failing, even if a layer exists there
    // later.
    return layerFound ? LayerOf(picture, layerIndex) : nullptr;
}

ClipRect BackupLayerPicOp::GetRect() const
{
    return Moved(GetOpRect(), position);
}

GRect BackupLayerPicOp::BackupRegion(const Layer& layer) const
{
    const GRect whole(layer.GetSize());
    if (SizeMayChange())
        return whole;
    // Nothing outside the layer can change, and the region writers take only rectangles inside.
    return GRect::Intersect(whole, GetOpRect().Normalized());
}

bool BackupLayerPicOp::SaveBackup(GTmpFileStream& stream)
{
    Layer* layer = GetOpLayer();
    if (!layer)
        return false;
    if (SizeMayChange()) {
        const GSize size = layer->GetSize();
        // The size goes ahead of the pixels, and is written even for an empty region, because
        // RestoreBackup reads it first to resize the layer.
        if (!GPoint(size.cx, size.cy).Write(stream))
            return false;
    }
    const GRect region = BackupRegion(*layer);
    // Nothing to write counts as success, and the snapshot stays available for the next save.
    if (region.IsEmpty())
        return true;
    bool fromSnapshot = false;
    if (FirstBackupFromSnapshot() && !firstBackupTaken) {
        // Set before writing, so the snapshot serves one save only, even a failed one; later saves
        // read the current maps.
        firstBackupTaken = true;
        fromSnapshot = true;
    }
    // Every part is written even when an earlier one failed; the result says whether all were.
    bool ok = true;
    if (BacksUpPixels())
        ok = WriteRegion(stream, layer->GetPixMap(fromSnapshot), region);
    // The call stands left of ok, otherwise a false ok would short-circuit it and skip the write.
    if (BacksUpWorkMap())
        ok = WriteRegion(stream, layer->GetWorkPixMap(fromSnapshot), region) && ok;
    if (BacksUpMaskChannel())
        ok = WriteRegion(stream, layer->GetMaskChannel(fromSnapshot), region) && ok;
    return ok;
}

bool BackupLayerPicOp::RestoreBackup(GTmpFileStream& stream)
{
    Layer* layer = GetOpLayer();
    if (!layer)
        return false;
    if (SizeMayChange()) {
        GPoint stored;
        if (!stored.Read(stream))
            return false;
        const GSize size(stored.x, stored.y);
        // The layer is resized only for a backup whose rows the stream really holds.
        const std::int64_t area = PixMap::ByteSizeFor(PixFormatChannel, size);
        // With an area of 5000, pixels plus a mask channel need 5000 x (4 + 1) = 25000 bytes.
        const std::int64_t need = area * ((BacksUpPixels() ? 4 : 0) + (BacksUpWorkMap() ? 4 : 0) +
                                          (BacksUpMaskChannel() ? 1 : 0));
        const std::int64_t left = stream.BytesLeft();
        // A negative count of bytes left skips the length comparison, while a negative area is
        // always refused.
        if (area < 0 || (left >= 0 && left < need))
            return false;
        if (!(size == layer->GetSize()) && !layer->SetSize(size))
            return false;
    }
    // Computed after the resize, so for operations that may change the size it covers the whole
    // layer at its stored size, as it did when saved.
    const GRect region = BackupRegion(*layer);
    if (region.IsEmpty())
        return true;
    bool ok = true;
    if (BacksUpPixels())
        ok = ReadRegion(stream, layer->GetPixMap(false), region);
    if (BacksUpWorkMap())
        ok = ReadRegion(stream, layer->GetWorkPixMap(false), region) && ok;
    if (BacksUpMaskChannel())
        ok = ReadRegion(stream, layer->GetMaskChannel(false), region) && ok;
    return ok;
}

Layer* NoBackupLayerPicOp::GetOpLayer() const
{
    return LayerOf(picture, layerIndex);
}

ClipRect NoBackupLayerPicOp::GetRect() const
{
    const Layer* layer = GetOpLayer();
    return layer ? Moved(GetOpRect(), layer->GetPosition()) : GetOpRect();
}

bool BackupSelectionPicOp::SaveBackup(GTmpFileStream& stream)
{
    if (!picture)
        return false;
    bool fromSnapshot = false;
    if (FirstBackupFromSnapshot() && !firstBackupTaken) {
        // As with layers, the snapshot is used up by the first save whether or not the write
        // succeeds.
        firstBackupTaken = true;
        fromSnapshot = true;
    }
    return picture->WriteSelectionRegion(stream, GetOpRect(), fromSnapshot);
}

bool BackupSelectionPicOp::RestoreBackup(GTmpFileStream& stream)
{
    return picture && picture->ReadSelectionRegion(stream, GetOpRect());
}

} // namespace LW
