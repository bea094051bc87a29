// The deformation frame: the overlay that shows a layer's four-corner quad with its handles and
// turns drags on it into a new quad. The frame is split into gripper zones (the corners, the edges,
// the inside, the reference point of rotation and everything outside); each zone answers whether a
// window point hits it, which cursor it wants, how it draws and how a drag on it changes the quad.
// The frame only computes quads and draws; its owning tool applies the quads to the picture.
#pragma once

#include <cstdint>

#include "document/ActnLayerList.h"
#include "document/DeformQuad.h"
#include "libs/GCL/GVector.h"
#include "libs/GCL/GeoP2D.h"
#include "tools/OverlayObject.h"

// 0 scale, 1 rotate, 2 skew, 3 free deformation, 4 perspective.
using DeformMode = std::uint8_t;
enum : DeformMode { DeformScale = 0, DeformRotate = 1, DeformSkew = 2, DeformFree = 3, DeformPerspective = 4 };

// What a zone asks the owning tool to show: 0-3 resize along horizontal, vertical, diagonal
// (upper left to lower right), diagonal (upper right to lower left); 4-11 rotate with the corner
// north, north-east ... north-west of the reference point; 12 deform; 13 move the reference point;
// 14 move the layer; 15 outside; 16 the quad is not valid.
using GripperCursor = int;

// Where the reference point sits: 0 its free position, 1 the centre, 2/4/6/8 corners 0-3,
// 3/5/7/9 the middles of edges 0-3.
using RefAnchor = std::uint8_t;

// 0 move, 1 reference point, 2 deform.
using DeformDragKind = std::uint8_t;

class DeformationOvOb;

class GripperZone {
public:
    explicit GripperZone(int index = 0) : index(index) {}
    virtual ~GripperZone() = default;
    virtual bool HitTest(const DeformationOvOb& frame, const GPoint& client) const = 0;
    virtual GripperCursor GetCursor(const DeformationOvOb& frame) const = 0;
    virtual GRect GetHandleRect(const DeformationOvOb&) const { return GRect(); }
    virtual void Draw(const DeformationOvOb&, const OverlayDrawContext&) const {}
    virtual void BeginDrag(const DeformationOvOb&, const P2D&) {}
    // Writes new corners into current, computed from saved (the quad at the start of the drag);
    // corners a step does not set keep their values in current.
    virtual void Drag(DeformationOvOb&, DeformQuad& /*current*/, const DeformQuad& /*saved*/, const P2D& /*g*/,
                      std::uint8_t /*shift*/)
    {
    }

protected:
    int index;
};

class InsideGZ : public GripperZone {
public:
    bool HitTest(const DeformationOvOb& frame, const GPoint& client) const override;
    GripperCursor GetCursor(const DeformationOvOb&) const override { return 14; }
    void BeginDrag(const DeformationOvOb&, const P2D& p) override { start = p; }
    void Drag(DeformationOvOb&, DeformQuad& current, const DeformQuad& saved, const P2D& g, std::uint8_t) override;

private:
    P2D start;
};

class OutsideGZ : public GripperZone {
public:
    bool HitTest(const DeformationOvOb&, const GPoint&) const override { return true; }
    GripperCursor GetCursor(const DeformationOvOb&) const override { return 15; }
};

class CornerGZ : public GripperZone {
public:
    using GripperZone::GripperZone;
    bool HitTest(const DeformationOvOb& frame, const GPoint& client) const override;
    GripperCursor GetCursor(const DeformationOvOb& frame) const override;
    GRect GetHandleRect(const DeformationOvOb& frame) const override;
    void Draw(const DeformationOvOb& frame, const OverlayDrawContext& context) const override;
    void BeginDrag(const DeformationOvOb& frame, const P2D& p) override;
    void Drag(DeformationOvOb& frame, DeformQuad& current, const DeformQuad& saved, const P2D& g,
              std::uint8_t shift) override;

private:
    P2D start;
    double startAngle = 0;
};

class BorderGZ : public GripperZone {
public:
    using GripperZone::GripperZone;
    bool HitTest(const DeformationOvOb& frame, const GPoint& client) const override;
    GripperCursor GetCursor(const DeformationOvOb& frame) const override;
    void Draw(const DeformationOvOb& frame, const OverlayDrawContext& context) const override;
    void BeginDrag(const DeformationOvOb&, const P2D& p) override { start = p; }
    void Drag(DeformationOvOb& frame, DeformQuad& current, const DeformQuad& saved, const P2D& g,
              std::uint8_t shift) override;

private:
    P2D start;
};

class RefPointGZ : public GripperZone {
public:
    bool HitTest(const DeformationOvOb& frame, const GPoint& client) const override;
    GripperCursor GetCursor(const DeformationOvOb&) const override { return 13; }
    GRect GetHandleRect(const DeformationOvOb& frame) const override;
    void Draw(const DeformationOvOb& frame, const OverlayDrawContext& context) const override;
    void Drag(DeformationOvOb& frame, DeformQuad& current, const DeformQuad& saved, const P2D& g,
              std::uint8_t shift) override;

    RefAnchor anchor = 1;
    P2D freePosition;
};

using GripperZoneVector = GVector<GripperZone*>;

class DeformationOvOb : public OverlayObject, public LW::DeformationOverlay {
public:
    DeformationOvOb();
    DeformationOvOb(const DeformationOvOb&) = delete;
    DeformationOvOb& operator=(const DeformationOvOb&) = delete;

    void SetMode(DeformMode value);
    DeformMode GetMode() const { return mode; }
    DeformDragKind GetDragKind() const { return dragKind; }
    void SetQuad(const DeformQuad& quad);
    const DeformQuad& GetQuad() const override { return current; }
    const DeformQuad& GetSavedQuad() const { return saved; }

    void ResetRefPoint() { refPoint.anchor = 1; }
    // Anchor and free position; no repaint. The undo of a reference-point move calls it.
    void SetRefPoint(RefAnchor anchor, const P2D& freePosition) override;
    RefAnchor GetRefAnchor() const { return refPoint.anchor; }
    // The reference point in picture coordinates: the free position, or the anchor's point of the
    // current quad.
    P2D GetRefPoint() const;
    // The point of an anchor in the current quad.
    P2D AnchorPoint(RefAnchor anchor) const;

    P2D GetCorner(int i) const { return current.GetCorner(i); }
    P2D GetCornerClient(int i) const { return PictureToClient(current.GetCorner(i)); }
    // The window position of a picture point (truncated toward zero; (0, 0) without a window or
    // for a non-finite point).
    P2D PictureToClient(const P2D& p) const;
    // The picture point of a window point; the point itself without a window.
    P2D ClientToPicture(const GPoint& p) const;

    GripperZone* FindZone(const GPoint& client) const;
    GripperZone* GetCurrentZone() const { return zone; }
    GripperCursor BeginDrag(const GPoint& client, bool forceMove);
    GripperCursor Drag(const GPoint& client, bool pressed, std::uint8_t shift, DeformQuad& result);
    void RestoreIfInvalid();

    GRect GetBounds() const override;
    void Draw(const OverlayDrawContext& context) override;

    const GripperZoneVector& GetZones() const { return zones; }

private:
    DeformMode mode = DeformScale;
    DeformDragKind dragKind = 0;
    DeformQuad current;
    DeformQuad saved;
    GripperZone* zone = nullptr;
    GripperZoneVector zones;
    OutsideGZ outside;
    InsideGZ inside;
    CornerGZ corners[4] = {CornerGZ(0), CornerGZ(1), CornerGZ(2), CornerGZ(3)};
    BorderGZ borders[4] = {BorderGZ(0), BorderGZ(1), BorderGZ(2), BorderGZ(3)};
    RefPointGZ refPoint;
};

// The cursor code of a direction in degrees folded into 0-180.
GripperCursor EdgeAngleCursor(double degrees);
