/*
 * Carries out changes to a picture's selection as operations that report success as a bool.
 * GetOpRect gives the area of the mask to back up, and Execute passes the stored parameters to the
 * live selection, the mask loader or the picture. That area must cover every sample Execute may
 * change, or undo would leave some of them altered. The painted stroke differs: its mask has
 * changed before the operation exists, so the old state comes from the selection snapshot.
 */
#include "document/PicOpSelection.h"

#include <algorithm>
#include <cstdint>

#include "document/BrushStroke.h"
#include "document/Layer.h"
#include "document/OperationServices.h"
#include "document/Picture.h"
#include "document/Selection.h"

namespace LW {

namespace {

Selection* SelectionOf(const Picture* picture)
{
    // The false argument picks the live selection, not the snapshot; a null picture gives null,
    // which callers turn into a failed Execute.
    return picture ? picture->GetSelection(false) : nullptr;
}

// r grown by n on every side, the edges saturating at the 32-bit range.
GRect Grown(const GRect& r, std::int64_t n)
{
    // The edges are computed in 64 bits, so INT32_MIN less 5 stays at INT32_MIN instead of
    // wrapping round to a large positive edge.
    auto edge = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return GRect(edge(r.left - n), edge(r.top - n), edge(r.right + n), edge(r.bottom + n));
}

} // namespace

ClipRect WholeSelectionPicOp::GetOpRect() const
{
    return picture ? ClipRect(picture->GetBounds()) : ClipRect();
}

bool PicOpAllSelection::Execute()
{
    Selection* selection = SelectionOf(picture);
    return selection && selection->SelectAll();
}

bool PicOpClearSelection::Execute()
{
    Selection* selection = SelectionOf(picture);
    return selection && selection->Clear();
}

bool PicOpInvertSelection::Execute()
{
    Selection* selection = SelectionOf(picture);
    return selection && selection->Invert();
}

bool PicOpVignetteSelection::Execute()
{
    Selection* selection = SelectionOf(picture);
    return selection && selection->Soften(radius, true);
}

bool PicOpGrowSelection::Execute()
{
    Selection* selection = SelectionOf(picture);
    return selection && selection->GrowShrink(amount);
}

bool PicOpLoadSelection::Execute()
{
    MaskLoader* loader = GetMaskLoader();
    return picture && loader && loader->LoadMask(fileName, *picture);
}

ClipRect PicOpSelectionRectangle::GetOpRect() const
{
    if (!picture)
        return ClipRect();
    const GRect bounds = picture->GetBounds();
    if (mode == SelModeNew)
        return bounds;
    // Normalized first, because growing a rectangle with swapped edges would move them inward.
    // With feather 3 the margin is 5, so columns 10 to 20 become 5 to 25.
    return GRect::Intersect(bounds, Grown(rect.Normalized(), static_cast<std::int64_t>(feather) + 2));
}

bool PicOpSelectionRectangle::Execute()
{
    Selection* selection = SelectionOf(picture);
    return selection && selection->SelectRectangle(mode, rect, feather);
}

bool PicOpSelectionEllipse::Execute()
{
    Selection* selection = SelectionOf(picture);
    return selection && selection->SelectEllipse(mode, rect, feather);
}

bool PicOpSelectionPolygon::Execute()
{
    Selection* selection = SelectionOf(picture);
    return selection && points && selection->SelectPolygon(mode, *points);
}

bool PicOpSelectionFloodFill::Execute()
{
    Selection* selection = SelectionOf(picture);
    // A non-null selection implies a non-null picture, so the picture needs no check of its own
    // here.
    return selection && selection->SelectByFloodFill(*picture->GetBackground(), mode, seed, tolerance);
}

bool PicOpSelectionFromLayer::Execute()
{
    return picture && picture->SelectionFromLayerDirect(layerIndex);
}

PicOpPaintSelection::PicOpPaintSelection(Picture* picture, int /*layerIndex*/, const BrushStroke& stroke,
                                         BrushBase* brush, std::uint8_t /*unused*/)
    : BackupSelectionPicOp(picture)
{
    if (!picture)
        return;
    if (brush)
        region = BrushStroke::GetBounds(stroke, *brush, nullptr);
    if (const Selection* snapshot = picture->GetSelection(true))
        region.Unite(snapshot->GetSelectionBounds());
    region = GRect::Intersect(picture->GetBounds(), region.Normalized());
}

bool PicOpPaintSelection::FirstBackupFromSnapshot() const
{
    // Looked up at each call, not remembered from construction, so the snapshot must still be held
    // when the first backup is made.
    return picture && picture->GetSelection(true) != nullptr;
}

bool PicOpPaintSelection::Execute()
{
    Selection* selection = SelectionOf(picture);
    if (!selection)
        return false;
    selection->UpdateBounds();
    return true;
}

} // namespace LW
