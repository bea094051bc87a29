/*
 * Adds the region of a picture or layer operation to its picture's dirty area.
 */
#include "document/PicOp.h"

#include "document/Picture.h"

namespace LW {

void PicOp::NotifyChanged()
{
    if (!picture)
        return;
    const OperationTarget target = GetTarget();
    if (target != TargetPicture && target != TargetLayer)
        return;
    picture->AddDirtyRect(GetRect());
}

} // namespace LW
