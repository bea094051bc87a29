#include "document/BrushStroke.h"

#include <cstddef>

LW::Brush::~Brush() = default;

ClipRect BrushStroke::GetBounds(const BrushStroke& stroke, LW::Brush& brush, LW::Effect* effect)
{
    ClipRect result;
    if (stroke.empty())
        return result;
    brush.BeginStroke();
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
