// BrushStroke: the points of the brush stroke being painted, kept so that the area the whole
// stroke touched can be computed again later (the paint session records it as one change, the
// paint operations back up exactly that area). The brush knows the size of its dabs; the
// picture document sees it only through the narrow LW::BrushBase interface below, which the painting
// tools' brushes implement.
#pragma once

#include "document/ClipRect.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GVector.h"

namespace LW {

class Effect;
class Layer;

// What the picture document asks of a painting brush.
class BrushBase {
public:
    virtual ~BrushBase();
    // Prepares the brush for a new stroke and resets its stroke state.
    virtual void BeginStroke() = 0;
    // Marks the stroke as having painted no dab yet.
    virtual void ResetStroke() = 0;
    // True while no dab was painted since the last ResetStroke.
    virtual bool IsStrokeReset() const = 0;
    // The rectangle (picture coordinates) that a segment between the two points can touch,
    // grown by the effect's extra border when an effect is given.
    virtual GRect GetSegmentRect(const GPoint& from, const GPoint& to, Effect* effect) = 0;
    // The size of the brush's tip in pixels.
    virtual int GetTipWidth() const = 0;
    virtual int GetTipHeight() const = 0;
    // The spray value, 0 to 100: a brush with spray repeats dabs while the pointer rests.
    virtual int GetSpray() const { return 0; }
    // Paints dabs along the straight segment (layer coordinates of the tip's top-left corner) onto
    // the layer, honouring the dab spacing; mode 0 to 3 chooses what is painted; paintEffect tells
    // that the layer's attached effect is the paint effect.
    virtual bool PaintSegment(Layer& layer, int x1, int y1, int x2, int y2, int mode, bool paintEffect) = 0;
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
    static ClipRect GetBounds(const BrushStroke& stroke, LW::BrushBase& brush, LW::Effect* effect);
};
