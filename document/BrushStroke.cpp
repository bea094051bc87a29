/*
 * Recomputes the area a recorded stroke touched by replaying its points through the brush.
 */
#include "document/BrushStroke.h"

#include <cstddef>

LW::BrushBase::~BrushBase() = default;

ClipRect BrushStroke::GetBounds(const BrushStroke& stroke, LW::BrushBase& brush, LW::Effect* effect)
{
    ClipRect result;
    if (stroke.empty())
        return result;
    brush.BeginStroke();
    // This point's restart flag goes unread; BeginStroke has already reset the state.
    GPoint prev = stroke.front().pos;
    for (std::size_t i = 1; i < stroke.size(); ++i) {
        const BrushStrokePoint& p = stroke[i];
        if (p.restart)
            brush.ResetStroke();
        result.Unite(brush.GetSegmentRect(prev, p.pos, effect));
        prev = p.pos;
    }
    return result;
}
