#include "tools/SelLassoToolMode.h"

#include <algorithm>
#include <cstdlib>

#include "document/Picture.h"
#include "tools/OverlayObjects.h"
#include "tools/SelToolPanels.h"
#include "tools/ToolFrame.h"

namespace {

constexpr GMouseCursorIcon kLassoCursorCross = -3;
constexpr GMouseCursorIcon kLassoCursorNotAllowed = -7;
constexpr int kLassoKeyBackspace = 8;
constexpr int kLassoKeyEnter = 13;
constexpr int kLassoKeyEscape = 27;
constexpr int kLassoKeyDelete = 46;
// How near (window pixels, either axis) a freehand loop must come back to its start to close.
constexpr int kLassoCloseReach = 8;

} // namespace

double SelLassoToolMode::WindowPort::GetZoom() const
{
    return frame ? frame->GetZoom() : 1.0;
}

void SelLassoToolMode::WindowPort::CaptureMouse()
{
    if (frame)
        frame->CaptureMouse();
}

void SelLassoToolMode::WindowPort::ReleaseMouse()
{
    if (frame)
        frame->ReleaseMouse();
}

SelLassoToolMode::SelLassoToolMode()
    : polygon(std::make_unique<PolygonOvOb>()), live(std::make_unique<PolygonOvOb>())
{
    overlays.push_back(polygon.get());
    overlays.push_back(live.get());
    polygon->SetVisible(true);
    auto made = std::make_unique<SelLassoToolModeDlg>(nullptr, this);
    panel = std::move(made);
}

SelLassoToolMode::~SelLassoToolMode()
{
    // A lasso still running is dropped while its overlays exist (its end reads them and calls
    // back).
    CloseSession(nullptr, 2);
    overlays.clear();
}

GString SelLassoToolMode::GetName() const
{
    return GString(panel && panel->IsMagnetic() ? "SelMagnLasso" : "SelLasso");
}

ToolParamsDlg* SelLassoToolMode::GetParamsDlg() const
{
    return panel.get();
}

LW::PolygonOverlay* SelLassoToolMode::GetCommittedPolygon()
{
    return polygon.get();
}

LW::PolygonOverlay* SelLassoToolMode::GetRubberBand()
{
    return live.get();
}

std::uint8_t SelLassoToolMode::GetSelMode() const
{
    return panel ? panel->GetSelMode() : 0;
}

void SelLassoToolMode::SetMagnetic(bool value)
{
    if (panel && panel->IsMagnetic() != value)
        panel->ShowMagnetic(value);
    if (value == magnetic)
        return;
    magnetic = value;
    LW::LassoToolModalSession* running = session;
    if (!running)
        return;
    running->SetMagnetic(value);
    // The session ends itself when its own kind changes; one that ran freehand for want of a
    // search grid ends here.
    if (session == running) {
        LW::Picture* picture = running->GetPicture();
        if (picture && picture->GetTopModalSession() == running)
            picture->CloseModalSession(2);
    }
}

void SelLassoToolMode::CloseSession(ToolFrame* frame, std::uint8_t mode)
{
    LW::Picture* picture = session ? session->GetPicture() : nullptr;
    if (!picture || picture->GetTopModalSession() != session)
        return;
    picture->CloseModalSession(mode);
    if (frame)
        frame->InvalidateClient();
}

void SelLassoToolMode::MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t, int button)
{
    if (button != ToolButtonLeft || !frame)
        return;
    LW::Picture* picture = frame->GetPicture();
    if (!picture)
        return;
    if (session) {
        firstDrag = false;
        // Points go to the lasso of this window's picture only.
        if (session->GetPicture() == picture)
            session->AddPoint(p);
        return;
    }
    if (PickObject(picture, p)) {
        EndDrag();
        frame->SetMouseCursor(kLassoCursorNotAllowed);
        return;
    }
    window.frame = frame;
    auto* created = new LW::LassoToolModalSession(picture, &window, LW::MakeLiveWire());
    if (!picture->PushModalSession(created))
        return; // the picture deleted the refused session
    session = created;
    session->Start(this, SnapPoint(frame, client, p), magnetic);
    firstDrag = session != nullptr;
    leftStart = false;
    firstPress = client;
}

void SelLassoToolMode::MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift)
{
    ShowStatus(FormatPoint(p));
    if (!frame)
        return;
    if (session && session->GetPicture() == frame->GetPicture()) {
        if (firstDrag && (shift & 8) && DistanceToFirstPress(client) > kLassoCloseReach)
            leftStart = true;
        frame->SetMouseCursor(kLassoCursorCross);
        session->TrackPoint(SnapPoint(frame, client, p), (shift & 8) != 0);
        return;
    }
    LW::Picture* picture = frame->GetPicture();
    frame->SetMouseCursor(picture && picture->ObjectAt(p) ? kLassoCursorNotAllowed : kLassoCursorCross);
}

void SelLassoToolMode::MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t, int button)
{
    if (!frame)
        return;
    if (button == ToolButtonRight) {
        frame->ShowContextMenu(client, false);
        return;
    }
    if (button != ToolButtonLeft || !session || session->GetPicture() != frame->GetPicture())
        return;
    session->EndSegment(SnapPoint(frame, client, p));
    // A freehand loop drawn in the lasso's first drag and released back near its start is done:
    // the release closes it as a double click would. Clicked corners and drags that end elsewhere
    // go on until a double click or Enter.
    const bool closedLoop = firstDrag && leftStart && !magnetic && DistanceToFirstPress(client) <= kLassoCloseReach;
    firstDrag = false;
    if (closedLoop)
        CloseSession(frame, 1);
}

int SelLassoToolMode::DistanceToFirstPress(const GPoint& client) const
{
    return std::max(std::abs(client.x - firstPress.x), std::abs(client.y - firstPress.y));
}

void SelLassoToolMode::DoubleClick(ToolFrame* frame, const GPoint&, const GPoint&)
{
    if (session)
        CloseSession(frame, 1);
}

bool SelLassoToolMode::KeyDown(ToolFrame* frame, const ToolKeyEvent& key)
{
    if (!session)
        return false;
    switch (key.key) {
    case kLassoKeyBackspace:
    case kLassoKeyDelete:
        session->RemoveLastPoint();
        if (frame)
            frame->InvalidateClient();
        return true;
    case kLassoKeyEnter:
        CloseSession(frame, 1);
        return true;
    case kLassoKeyEscape:
        CloseSession(frame, 2);
        return true;
    default:
        return false;
    }
}

bool SelLassoToolMode::KeyUp(ToolFrame*, const ToolKeyEvent&)
{
    if (session)
        session->UpdatePath();
    return false;
}
