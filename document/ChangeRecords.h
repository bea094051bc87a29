// Rectangle collectors over a list of actions, and the action kinds they need to recognise.
// The collectors are templates over the list so that any list of action pointers answering
// GetChangedRects (and, for UniteLayerRects, GetActionKind) can be used, PictureActionVector
// included.
#pragma once

#include <cstdint>

#include "document/ClipRect.h"
#include "document/OperationTargetRects.h"

namespace LW {

// What an action is, where callers must tell a few actions apart. Actions answer Other unless
// they are one of the kinds named here.
enum class ActionKind : std::uint8_t {
    Other = 0,
    ChangeFxPaintMode = 1,  // switches a layer's effect paint mode
};

// The union of the selection rectangles (target 2) of the actions, first to last.
template <class ActionList>
ClipRect UniteSelectionRects(const ActionList& actions)
{
    ClipRect result;
    for (const auto* action : actions) {
        if (action == nullptr)
            continue;
        const OperationTargetRects rects = action->GetChangedRects();
        const auto it = rects.find(TargetSelection);
        if (it != rects.end())
            result.Unite(it->second);
    }
    return result;
}

// The union of the layer rectangles (target 1) of the actions, last to first, leaving out the
// actions that only switch an effect paint mode.
template <class ActionList>
ClipRect UniteLayerRects(const ActionList& actions)
{
    ClipRect result;
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        const auto* action = *it;
        if (action == nullptr || action->GetActionKind() == ActionKind::ChangeFxPaintMode)
            continue;
        const OperationTargetRects rects = action->GetChangedRects();
        const auto found = rects.find(TargetLayer);
        if (found != rects.end())
            result.Unite(found->second);
    }
    return result;
}

}  // namespace LW
