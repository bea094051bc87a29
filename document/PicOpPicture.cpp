/*
 * Hands each whole-picture change to the matching Direct method of the picture and passes its
 * result back, so a failed change marks nothing dirty. Operations backed up as a whole picture run
 * forwards only. The others undo themselves by running the inverse change, chosen by the reverse
 * flag, or the same change again where it is its own inverse.
 */
#include "document/PicOpPicture.h"

#include <algorithm>

#include "document/Layer.h"
#include "document/Picture.h"

namespace LW {

bool PicOpScalePicture::Execute()
{
    return picture && picture->ScaleDirect(size, option);
}

bool PicOpResizePicture::Execute()
{
    return picture && picture->ResizeCanvasDirect(size, anchor, fill);
}

bool PicOpCropPicture::Execute()
{
    return picture && picture->CropDirect(rect);
}

bool PicOpRotatePicture::Execute()
{
    return picture && picture->RotateDirect(crop, option, angle);
}

bool PicOpFloodFill::Execute()
{
    return picture && picture->FloodFillDirect(enabled, layerIndex, seed, tolerance, blendMode, transparency);
}

ClipRect WholePicturePicOp::GetRect() const
{
    return picture ? ClipRect(picture->GetBounds()) : ClipRect();
}

bool PicOpRotatePicture90::Execute(bool reverse)
{
    if (!picture)
        return false;
    // Direction 1 turns left on Do (false == true fails) and right on Undo; direction 0 does the
    // opposite.
    if (reverse == (direction != 0))
        return picture->Rotate90RightDirect();
    return picture->Rotate90Direct();
}

bool PicOpRotatePicture180::Execute(bool)
{
    return picture && picture->Rotate180Direct();
}

bool PicOpFlipPicture::Execute(bool)
{
    if (!picture)
        return false;
    return horizontal != 0 ? picture->FlipHorizontalDirect() : picture->FlipVerticalDirect();
}

ClipRect PicOpChangeLayerOrder::GetRect() const
{
    ClipRect r;
    if (!picture)
        return r;
    // Index 0, the background, is left out. A move from 4 to 2 unites the rectangles of layers 2,
    // 3 and 4.
    const int first = std::max(std::min(from, to), 1);
    const int last = std::min(std::max(from, to), picture->GetLayerCount() - 1);
    for (int i = first; i <= last; ++i)
        r.Unite(picture->GetLayer(i)->GetRect());
    return r;
}

bool PicOpChangeLayerOrder::Execute(bool reverse)
{
    return picture && (reverse ? picture->ChangeLayerOrderDirect(to, from) : picture->ChangeLayerOrderDirect(from, to));
}

ClipRect PicOpMoveObject::GetRect() const
{
    const Layer* object = picture ? picture->GetObject(layerIndex) : nullptr;
    if (!object)
        return ClipRect();
    // Uniting both places repaints the spot the object leaves as well as the one it reaches, in
    // either direction.
    ClipRect r(GRect(from, object->GetSize()));
    r.Unite(GRect(to, object->GetSize()));
    return r;
}

bool PicOpMoveObject::Execute(bool reverse)
{
    Layer* object = picture ? picture->GetObject(layerIndex) : nullptr;
    if (!object)
        return false;
    object->SetPosition(reverse ? from : to, moveQuad != 0);
    return true;
}

} // namespace LW
