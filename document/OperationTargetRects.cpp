/*
 * Folds a child's rectangles into this record, counting overlay changes as picture changes.
 */
#include "document/OperationTargetRects.h"

namespace LW {

void OperationTargetRects::MergeChild(const OperationTargetRects& child)
{
    for (const auto& [target, rect] : child)
        Unite(target == TargetOverlay ? TargetPicture : target, rect);
}

}  // namespace LW
