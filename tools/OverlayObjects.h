// The overlay kinds of the tools: the clone-source cross, the brush-tip outline, a line, a
// rectangle or ellipse, and an open polyline. Shapes are held in picture coordinates and converted
// through the window each time they are measured or drawn, so they follow zoom and scrolling.
#pragma once

#include "document/LassoToolModalSession.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GeoP2D.h"
#include "tools/OverlayObject.h"

namespace LW {
class BrushBase;
}

// An overlay placed at one picture point.
class PictureAlignedOvOb : public OverlayObject {
public:
    void SetPosition(const P2D& value);
    const P2D& GetPosition() const { return position; }

protected:
    P2D position;
};

// A figure of a fixed window size whose hot spot sits on the position.
class IconOvOb : public PictureAlignedOvOb {
public:
    IconOvOb(const GSize& size, const GPoint& hotSpot) : size(size), hotSpot(hotSpot) {}
    GRect GetBounds() const override;

private:
    GSize size;
    GPoint hotSpot;
};

// The clone tool's source mark: a 19 x 19 cross centred one pixel left of and above the point.
class CloneSrcOvOb : public IconOvOb {
public:
    CloneSrcOvOb() : IconOvOb(GSize(19, 19), GPoint(10, 10)) {}
    void Draw(const OverlayDrawContext& context) override;
};

// The outline of the current tool's brush tip, scaled to the zoom, centred on the position. A
// current tool without a brush (or no current tool) gives empty bounds and draws nothing.
class BrushOutlineOvOb : public PictureAlignedOvOb {
public:
    void SetBrush(LW::BrushBase* value) { brush = value; }
    LW::BrushBase* GetStoredBrush() const { return brush; }
    GRect GetBounds() const override;
    void Draw(const OverlayDrawContext& context) override;

private:
    LW::BrushBase* brush = nullptr;
};

class LineOvOb : public OverlayObject {
public:
    void SetPoints(const GPoint& start, const GPoint& end);
    void SetEnd(const GPoint& end);
    const GPoint& GetStart() const { return p1; }
    const GPoint& GetEnd() const { return p2; }
    GRect GetBounds() const override;
    void Draw(const OverlayDrawContext& context) override;

private:
    GPoint p1;
    GPoint p2;
};

// A rectangle, or with the ellipse flag an ellipse read as centre (left, top) and corner
// (right, bottom).
class RectOvOb : public OverlayObject {
public:
    void SetRect(const GRect& value);
    // Takes effect with the next SetRect (no repaint).
    void SetEllipse(bool value) { ellipse = value; }
    const GRect& GetRect() const { return rect; }
    bool IsEllipse() const { return ellipse; }
    GRect GetBounds() const override;
    void Draw(const OverlayDrawContext& context) override;

private:
    // The picture rectangle drawn: the stored one, or the ellipse's bounding box.
    GRect FigureRect() const;
    GRect rect;
    bool ellipse = false;
};

// An open polyline; the last point is not joined to the first. On an empty polygon
// SetLastPoint appends the point and the first and last point read (0, 0).
class PolygonOvOb : public OverlayObject, public LW::PolygonOverlay {
public:
    void AddPoint(const GPoint& point) override;
    void AppendPoints(GVector<GPoint>::const_iterator first, GVector<GPoint>::const_iterator last) override;
    void EraseFrom(std::size_t index) override;
    void Clear() override;
    void SetLastPoint(const GPoint& point) override;
    void SetPoints(const GVector<GPoint>& value) override;
    const GVector<GPoint>& GetPoints() const override { return points; }
    std::size_t GetPointCount() const { return points.size(); }
    GPoint GetFirstPoint() const { return points.empty() ? GPoint() : points.front(); }
    GPoint GetLastPoint() const { return points.empty() ? GPoint() : points.back(); }
    GVector<GPoint>::const_iterator PointsBegin() const { return points.begin(); }
    GVector<GPoint>::const_iterator PointsEnd() const { return points.end(); }
    GRect GetBounds() const override;
    void Draw(const OverlayDrawContext& context) override;

private:
    GVector<GPoint> points;
};
