/*
 * Builds the whole-picture commands out of picture operations and nested layer-list actions. Most
 * of them add a single operation from the stored arguments. Cutting chooses its step by the active
 * layer, while lifting the selection and merging all layers add several steps whose order matters.
 */
#include "document/ActnPicture.h"

#include "document/ActionName.h"
#include "document/ActnLayerList.h"
#include "document/Object.h"
#include "document/PicOpLayer.h"
#include "document/PicOpPicture.h"
#include "document/PicOpSelection.h"
#include "document/Picture.h"
#include "document/Selection.h"

namespace LW {

GString ActnScalePicture::GetName() const { return LoadActionName(49307); }
bool ActnScalePicture::Build() { return AddPicOp(new PicOpScalePicture(picture, size, option)); }

GString ActnResizePicture::GetName() const { return LoadActionName(50005); }
bool ActnResizePicture::Build() { return AddPicOp(new PicOpResizePicture(picture, size, anchor, fill)); }

GString ActnCropPicture::GetName() const { return LoadActionName(49300); }
bool ActnCropPicture::Build() { return AddPicOp(new PicOpCropPicture(picture, rect)); }

GString ActnRotatePicture::GetName() const { return LoadActionName(49301); }
bool ActnRotatePicture::Build() { return AddPicOp(new PicOpRotatePicture(picture, crop, option, angle)); }

GString ActnRotatePicture90::GetName() const { return LoadActionName(49301); }
bool ActnRotatePicture90::Build() { return AddPicOp(new PicOpRotatePicture90(picture, direction)); }

GString ActnRotatePicture180::GetName() const { return LoadActionName(49301); }
bool ActnRotatePicture180::Build() { return AddPicOp(new PicOpRotatePicture180(picture)); }

GString ActnFlipPicture::GetName() const { return LoadActionName(49308); }
bool ActnFlipPicture::Build() { return AddPicOp(new PicOpFlipPicture(picture, horizontal)); }

GString ActnCut::GetName() const { return LoadActionName(49257); }

bool ActnCut::Build()
{
    if (!picture)
        return false;
    const int active = picture->GetActiveIndex();
    // Index 0 is the background, which is not removed but filled; a higher index is an object and
    // leaves the list as a whole.
    if (active != 0)
        return AddAction(new ActnRemoveLayer(picture, active));
    // This is the bounding rectangle of the selection, not its exact shape.
    const GRect r = picture->HasSelection() ? GRect(picture->GetSelection(false)->GetSelectionBounds())
                                            : picture->GetBounds();
    return AddPicOp(new PicOpFillLayer(picture, 0, r, GColor(0, 0, 0, 255)));
}

GString ActnCreateObjectFromSelection::GetName() const { return LoadActionName(49844); }

bool ActnCreateObjectFromSelection::Build()
{
    // The object has to be made before the selection is cleared, as it takes its pixels from it.
    Object* object = picture ? picture->NewObjectFromSelection() : nullptr;
    if (!object)
        return false;
    // With index 2 the object goes in at 3, and undo makes layer 2 active again.
    const bool added = AddAction(new ActnAddLayer(picture, object, index + 1, index));
    const bool cleared = AddPicOp(new PicOpClearSelection(picture));
    return added && cleared;
}

GString ActnMergeAllLayers::GetName() const { return LoadActionName(49213); }

bool ActnMergeAllLayers::Build()
{
    if (!picture)
        return false;
    const int n = picture->GetLayerCount();
    bool ok = true;
    // The call stands before "&& ok" so that it still runs after an earlier failure, which ok
    // remembers. Going upwards keeps the stacking order.
    for (int j = 1; j < n; ++j)
        ok = AddPicOp(new PicOpMergeLayer(picture, 0, j)) && ok;
    // Removing from the top leaves the lower indices valid: with 4 layers it takes 3, 2, 1,
    // whereas going upwards would shift the remaining objects down after each removal.
    for (int i = n - 1; i >= 1; --i)
        ok = AddAction(new ActnRemoveLayer(picture, i)) && ok;
    return ok;
}

} // namespace LW
