// BrushStroke: the points of the brush stroke being painted, kept so that the area the whole
// stroke touched can be computed again later (the paint session records it as one change, the
// paint operations back up exactly that area). The brush knows the size of its dabs; the
// picture document sees it only through the narrow LW::Brush interface below, which the painting
// tools' brushes implement.
#pragma once

#include "document/ClipRect.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GVector.h"

namespace LW {

class Effect;

// What the picture document asks of a painting brush.
class Brush {
public:
    virtual ~Brush();
    // Prepares the brush for a new stroke and resets its stroke state.
    virtual void BeginStroke() = 0;
    // Marks the stroke as having painted no dab yet.
    virtual void ResetStroke() = 0;
    // The rectangle (picture coordinates) that a segment between the two points can touch,
    // grown by the effect's extra border when an effect is given.
    virtual GRect GetSegmentRect(const GPoint& from, const GPoint& to, Effect* effect) = 0;
};

} // namespace LW

struct BrushStrokePoint {
    BrushStrokePoint() = default;
    BrushStrokePoint(const GPoint& p, bool restartStroke) : pos(p), restart(restartStroke) {}

    GPoint pos;           // picture coordinates
    bool restart = false; // no dab had been painted since the brush's stroke state was reset
};

class BrushStroke : public GVector<BrushStrokePoint> {
public:
    using GVector<BrushStrokePoint>::GVector;

    // The union of the brush's segment rectangles of consecutive points (the stroke state reset
    // before each point recorded with restart); (0, 0, 0, 0) for fewer than two points. effect is
    // the one attached to the painted layer, or null.
    static ClipRect GetBounds(const BrushStroke& stroke, LW::Brush& brush, LW::Effect* effect);
};
