/*
 * Reports a single changed rectangle, the picture's full bounds, or a default rectangle when the
 * picture is null.
 */
#include "document/ActnPictureChanged.h"

#include "document/Picture.h"

namespace LW {

OperationTargetRects ActnPictureChanged::GetChangedRects() const
{
    OperationTargetRects rects;
    rects.Unite(TargetPicture, ClipRect(picture ? picture->GetBounds() : GRect()));
    return rects;
}

} // namespace LW
