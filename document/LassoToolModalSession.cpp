/*
 * Runs a lasso as a modal session that builds a polygon in two overlays obtained from the tool:
 * the committed points and a rubber band from the last of them to the pointer. Start sets the
 * first point, TrackPoint reshapes the band, and AddPoint and EndSegment move it into the polygon;
 * in magnetic mode the live-wire search supplies the band's path. Finish turns the polygon into a
 * selection action and empties both overlays. Closing destroys the session, so nothing may touch
 * its members after CloseSelf has closed it.
 */
#include "document/LassoToolModalSession.h"

#include "document/ActnSelection.h"
#include "document/Picture.h"
#include "libs/GCL/GResource.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace LW {

namespace {
LiveWireMaker& InstalledLiveWireMaker()
{
    // A function-local static is built on first use, so a maker can be installed even during
    // static initialisation.
    static LiveWireMaker maker;
    return maker;
}
} // namespace

LiveWireMaker SetLiveWireMaker(LiveWireMaker maker)
{
    return std::exchange(InstalledLiveWireMaker(), std::move(maker));
}

// Returns null when no maker is installed; a session given no search stays free-hand.
std::unique_ptr<LiveWireSearch> MakeLiveWire()
{
    const LiveWireMaker& maker = InstalledLiveWireMaker();
    return maker ? maker() : nullptr;
}

LassoToolModalSession::LassoToolModalSession(Picture* picture, LassoWindowPort* window,
                                             std::unique_ptr<LiveWireSearch> search)
    : ToolModalSession(picture, LoadGStr(LassoNameStringId)), window(window), search(std::move(search))
{
}

LassoToolModalSession::~LassoToolModalSession() = default;

bool LassoToolModalSession::Begin()
{
    if (window)
        window->CaptureMouse();
    return true;
}

void LassoToolModalSession::Start(LassoToolPort* lassoTool, const GPoint& point, bool magneticMode)
{
    tool = lassoTool;
    committed = tool ? tool->GetCommittedPolygon() : nullptr;
    rubber = tool ? tool->GetRubberBand() : nullptr;
    if (!committed || !rubber)
        return;
    // Each anchor is the index in the committed polygon of the last point of a stretch; index 0 is
    // the start point. RemoveLastPoint relies on them to take back a whole stretch.
    anchors.assign(1, 0u);
    committed->Clear();
    committed->AddPoint(point);
    rubber->Clear();
    // Without a search grid (a picture too large for it, no memory) the lasso still follows the
    // pointer, free-hand.
    magnetic = magneticMode && search && search->SetPicture(picture);
}

void LassoToolModalSession::AddPoint(const GPoint& point)
{
    if (!Ready())
        return;
    double zoom = window ? window->GetZoom() : 1.0;
    // The negated test also catches NaN. Zero, negative and tiny zooms become 0.001, NaN and
    // infinity become 1, so the division below stays finite.
    if (!(zoom > 0.001) || !std::isfinite(zoom))
        zoom = std::isfinite(zoom) ? 0.001 : 1.0;
    // The catch distance shrinks in picture pixels as the zoom grows, so it stays about the same
    // on screen: 11 at zoom 1, 6 at zoom 2, 21 at zoom 0.5.
    const long long n = static_cast<long long>(std::trunc(10.0 / zoom + 1.0));
    const GPoint first = committed->GetPoints().front();
    if (point.x >= first.x - n && point.x <= first.x + n - 1 && point.y >= first.y - n && point.y <= first.y + n - 1) {
        CloseSelf(1);
        return; // the session is gone
    }
    if (magnetic)
        AppendPath(search->GetCurrentPath());
    CommitRubberBand();
}

void LassoToolModalSession::TrackPoint(const GPoint& point, bool dragging)
{
    if (!Ready())
        return;
    // A drag records every pointer position, in magnetic mode too. Without a drag, a free-hand
    // band is started here with two points, and later moves shift only its last one, which gives a
    // straight line.
    if (dragging || (!magnetic && rubber->GetPoints().empty())) {
        if (rubber->GetPoints().empty())
            rubber->AddPoint(LastCommitted());
        rubber->AddPoint(point);
        return;
    }
    if (magnetic) {
        AppendPath(search->GetPathTo(point));
        AppendPath(search->ContinueSearch());
        return;
    }
    rubber->SetLastPoint(point);
}

void LassoToolModalSession::EndSegment(const GPoint& point)
{
    if (!Ready())
        return;
    CommitRubberBand();
    if (magnetic) {
        search->SetStartPoint(point);
        return;
    }
    // Added twice on purpose: the first copy stays as the corner, the second is the end that
    // TrackPoint moves.
    rubber->AddPoint(point);
    rubber->AddPoint(point);
}

void LassoToolModalSession::UpdatePath()
{
    if (Ready() && magnetic)
        AppendPath(search->ContinueSearch());
}

void LassoToolModalSession::RemoveLastPoint()
{
    if (!Ready())
        return;
    // Only the start point is left, so there is no stretch to take back and the lasso is given up.
    if (anchors.size() < 2) {
        CloseSelf(2);
        return; // the session is gone
    }
    anchors.pop_back();
    // With anchors 0, 5, 9, the 9 is dropped and points 0 to 5 stay. The band is then redrawn from
    // point 5 to where it ended before.
    committed->EraseFrom(static_cast<std::size_t>(anchors.back()) + 1);
    const GPoint from = LastCommitted();
    const GPoint to = rubber->GetPoints().empty() ? from : rubber->GetPoints().back();
    if (!magnetic) {
        rubber->SetPoints(GVector<GPoint>{from, to});
        return;
    }
    rubber->Clear();
    if (auto path = search->FindPath(from, to))
        rubber->SetPoints(path->points);
}

void LassoToolModalSession::SetMagnetic(bool flag)
{
    if (flag == magnetic || !IsTopmost())
        return;
    // Set before closing, because the session no longer exists afterwards. A running lasso is not
    // converted to the other mode.
    magnetic = flag;
    CloseSelf(2);
    // the session is gone
}

PictureAction* LassoToolModalSession::Finish(bool accept, bool)
{
    if (tool)
        tool->DetachSession();
    PictureAction* result = nullptr;
    if (accept && Ready()) {
        if (magnetic) {
            // First settles the path to the pointer, then searches from there back to the first
            // point, so the closing edge follows the picture as well.
            AppendPath(search->GetCurrentPath());
            CommitRubberBand();
            AppendPath(search->FindPath(LastCommitted(), committed->GetPoints().front()));
            CommitRubberBand();
        } else if (!rubber->GetPoints().empty()) {
            committed->AddPoint(rubber->GetPoints().back());
        }
        // The overlay outlives the session: the action reads the points while it is applied.
        result = Applied(new ActnSelectionPolygon(picture, tool->GetSelMode(), &committed->GetPoints()));
    }
    if (magnetic && search)
        search->Clear();
    // Must come after the action has been applied, since it was given a pointer to these points.
    if (committed && rubber) {
        committed->Clear();
        rubber->Clear();
    }
    anchors.clear();
    if (window)
        window->ReleaseMouse();
    return result;
}

bool LassoToolModalSession::IsTopmost() const
{
    return picture && picture->GetTopModalSession() == this;
}

void LassoToolModalSession::CloseSelf(std::uint8_t mode)
{
    // The picture closes its topmost session: a lasso below another one stays open.
    if (IsTopmost())
        picture->CloseModalSession(mode);
}

void LassoToolModalSession::CommitPoints(const GVector<GPoint>& points)
{
    // A band that never left its first point adds nothing; one that comes back to it (a loop
    // drawn in one drag) is kept whole.
    if (std::all_of(points.begin(), points.end(), [&](const GPoint& p) { return p == points.front(); }))
        return;
    // The band's first point is skipped because it repeats the last committed one. An empty list
    // has already returned above, as all_of is true for it.
    committed->AppendPoints(points.begin() + 1, points.end());
    anchors.push_back(static_cast<unsigned>(committed->GetPoints().size() - 1));
}

void LassoToolModalSession::CommitRubberBand()
{
    const GVector<GPoint> points = rubber->GetPoints();
    CommitPoints(points);
    rubber->Clear();
}

// Takes over a path from the search. A complete one is committed; an unfinished one replaces only
// the part of the band that differs, so a band A B C D and a path A B X leave A B X.
void LassoToolModalSession::AppendPath(std::unique_ptr<LiveWirePath> path)
{
    if (!path || path->points.empty())
        return;
    const GVector<GPoint>& band = rubber->GetPoints();
    if (path->complete) {
        // The stretch is settled: it joins the polygon, and the rubber band runs on from its end
        // to where the band ended.
        const GPoint target = band.empty() ? path->points.back() : band.back();
        CommitPoints(path->points);
        rubber->Clear();
        if (auto rest = search->FindPath(path->points.back(), target))
            rubber->SetPoints(rest->points);
        return;
    }
    const auto shared = std::mismatch(band.begin(), band.end(), path->points.begin(), path->points.end());
    const auto kept = static_cast<std::size_t>(shared.first - band.begin());
    rubber->EraseFrom(kept);
    rubber->AppendPoints(path->points.begin() + static_cast<std::ptrdiff_t>(kept), path->points.end());
}

// Needs a polygon that is not empty: Start adds the first point, and RemoveLastPoint never erases
// it.
GPoint LassoToolModalSession::LastCommitted() const
{
    return committed->GetPoints().back();
}

} // namespace LW
