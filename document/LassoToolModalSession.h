// The lasso's modal session (kind 9): the lasso tool creates it on the first click, has the
// picture push it and drives it from its mouse events. The session keeps the committed polygon
// and the rubber band (two overlays of the tool) and, in magnetic mode, asks a path search for the
// edge-following stretches. Closing the lasso selects the committed polygon. The path search, the
// tool, its overlays and the picture window live above the document; the session reaches them
// through the small interfaces below.
#pragma once

#include "document/ToolSessions.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GVector.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace LW {

// A path of the magnetic search, from its seed towards its target; complete once it reached the
// target.
struct LiveWirePath {
    GVector<GPoint> points;
    bool complete = false;
};

// The magnetic path search. Every path request may answer null (no path).
class LiveWireSearch {
public:
    virtual ~LiveWireSearch() = default;
    // Prepares the search grid for the picture's size; false when that cannot be done.
    virtual bool SetPicture(Picture* picture) = 0;
    // A new search from a seed.
    virtual void SetStartPoint(const GPoint& seed) = 0;
    // Expands until the point is reached.
    virtual std::unique_ptr<LiveWirePath> GetPathTo(const GPoint& point) = 0;
    // Expands the running search unless user input is pending.
    virtual std::unique_ptr<LiveWirePath> ContinueSearch() = 0;
    // The path to the current target.
    virtual std::unique_ptr<LiveWirePath> GetCurrentPath() = 0;
    // A new, complete search from one point to another.
    virtual std::unique_ptr<LiveWirePath> FindPath(const GPoint& from, const GPoint& to) = 0;
    // Stops the search and frees the grid.
    virtual void Clear() = 0;
};

// Makes the path search of a new lasso session (the caller owns it), or null.
using LiveWireMaker = std::function<std::unique_ptr<LiveWireSearch>()>;
// Installs the maker (empty: none) and returns the one installed before.
LiveWireMaker SetLiveWireMaker(LiveWireMaker maker);
// A new search from the installed maker; null without one (a lasso without a search is free-hand).
std::unique_ptr<LiveWireSearch> MakeLiveWire();

// A polygon overlay on the picture window; every change repaints it.
class PolygonOverlay {
public:
    virtual ~PolygonOverlay() = default;
    virtual void AddPoint(const GPoint& point) = 0;
    virtual void Clear() = 0;
    virtual const GVector<GPoint>& GetPoints() const = 0;
    virtual void SetLastPoint(const GPoint& point) = 0;
    virtual void SetPoints(const GVector<GPoint>& points) = 0;
    // Erases the points from the index to the end.
    virtual void EraseFrom(std::size_t index) = 0;
    virtual void AppendPoints(GVector<GPoint>::const_iterator first, GVector<GPoint>::const_iterator last) = 0;
};

// What the session asks of the lasso tool and the selection tools' panel.
class LassoToolPort {
public:
    virtual ~LassoToolPort() = default;
    // The tool forgets the session.
    virtual void DetachSession() = 0;
    // The two overlays the tool owns: the committed polygon and the rubber band.
    virtual PolygonOverlay* GetCommittedPolygon() = 0;
    virtual PolygonOverlay* GetRubberBand() = 0;
    // The panel's combine mode: 0 new, 1 add, 2 subtract.
    virtual std::uint8_t GetSelMode() const = 0;
};

// What the session asks of the picture window.
class LassoWindowPort {
public:
    virtual ~LassoWindowPort() = default;
    virtual double GetZoom() const = 0;
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
};

constexpr int LassoNameStringId = 49669;

class LassoToolModalSession : public ToolModalSession {
public:
    // The window is not owned and may be null; the session owns the search, which may be null
    // (the lasso is then free-hand only).
    LassoToolModalSession(Picture* picture, LassoWindowPort* window, std::unique_ptr<LiveWireSearch> search);
    ~LassoToolModalSession() override;
    SessionKind GetKind() const override { return SessionKind::Lasso; }
    bool Begin() override;
    // Accepted: the committed polygon, closed, becomes the selection by a recorded action.
    PictureAction* Finish(bool accept, bool undoOn) override;

    // The first click: takes the tool's overlays and starts the polygon at the point. Magnetic
    // mode needs a search prepared for the picture; without one the lasso is free-hand.
    void Start(LassoToolPort* tool, const GPoint& point, bool magnetic);
    // A click. Near the first point it closes (accepts) the lasso, which deletes this session.
    void AddPoint(const GPoint& point);
    // A mouse move, with the button held (free-hand drawing) or not.
    void TrackPoint(const GPoint& point, bool dragging);
    // Button up.
    void EndSegment(const GPoint& point);
    // Idle time: the running search goes on.
    void UpdatePath();
    // Drops the last anchor; with the first one only, cancels the lasso (deleting this session).
    void RemoveLastPoint();
    // A change of mode cancels the lasso (deleting this session).
    void SetMagnetic(bool flag);

    bool IsMagnetic() const { return magnetic; }
    const GVector<unsigned>& GetAnchors() const { return anchors; }

private:
    bool Ready() const { return committed && rubber && !committed->GetPoints().empty(); }
    bool IsTopmost() const;
    // Closes this session through the picture when it is the topmost one; this object is gone
    // afterwards.
    void CloseSelf(std::uint8_t mode);
    // Appends all points but the first to the committed polygon with a new anchor at the end,
    // when there are two or more and the first differs from the last.
    void CommitPoints(const GVector<GPoint>& points);
    void CommitRubberBand();
    void AppendPath(std::unique_ptr<LiveWirePath> path);
    GPoint LastCommitted() const;

    LassoWindowPort* window;
    std::unique_ptr<LiveWireSearch> search;
    LassoToolPort* tool = nullptr;
    PolygonOverlay* committed = nullptr;
    PolygonOverlay* rubber = nullptr;
    bool magnetic = false;
    GVector<unsigned> anchors;
};

} // namespace LW
