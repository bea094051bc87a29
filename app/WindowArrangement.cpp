/*
 * Works out zooms and sizes for the picture windows and passes them to the frame and its panel.
 * ZoomFitWindow goes through FitToWindow, which in turn uses ResizeFrameToPicture for a picture
 * shown at its natural size; both let the panel's FitFrameSize limit the room. Nothing is kept
 * here between calls: the active window is asked for each time, and the full-screen pointer is the
 * caller's. Usage is counted after the early returns, so a command without a window to act on
 * leaves the counters alone.
 */
#include "app/WindowArrangement.h"

#include <algorithm>

#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/PicFrame.h"
#include "app/PictureWindowLink.h"
#include "document/Picture.h"
#include "document/Session.h"
#include "document/SessionSrv.h"
#include "libs/GCL/GSystem.h"

namespace LW {

namespace {

// False as well while TheCore is null, so the window then keeps its size.
bool AdaptWindowSize() { return TheCore && TheCore->adaptWindowSize.Get(); }

} // namespace

void ZoomActualPixels(GcPictureFramePanel& panel)
{
    TPicFrame* frame = panel.GetActiveFrame();
    if (!frame)
        return;
    frame->SetZoom(1.0, AdaptWindowSize());
    CountUsage("ViewRealRes");
}

void ZoomFitWindow(GcPictureFramePanel& panel)
{
    TPicFrame* frame = panel.GetActiveFrame();
    // FitToWindow checks for a picture too; this check keeps the redraw and the count from
    // happening without one.
    if (!frame || !frame->GetPicture())
        return;
    FitToWindow(panel, frame, true);
    frame->InvalidateWindow();
    CountUsage("ViewFullPic");
}

void FitToWindow(GcPictureFramePanel& panel, TPicFrame* frame, bool alwaysFit)
{
    Picture* picture = frame ? frame->GetPicture() : nullptr;
    // The sizes are divisors further down, so an empty picture has to stop here.
    if (!picture || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return;
    // The room the window has: from where it stands to the panel's edges, or to a neighbour beside
    // or below it that stops it sooner (a tiled window fits its own tile).
    const GSize panelSize = panel.FitFrameSize(frame, panel.GetSize());
    const int frameWidth = frame->GetFrameWidth(false);
    const int frameHeight = frame->GetFrameHeight(false);
    if (!alwaysFit && picture->GetWidth() + frameWidth < panelSize.cx && picture->GetHeight() + frameHeight < panelSize.cy) {
        frame->SetZoom(1.0, true);
        // Must follow SetZoom, because the new size is computed from the frame's current zoom.
        ResizeFrameToPicture(panel, frame);
        return;
    }
    // The smaller ratio wins so that both sides fit. With a room of 1000 x 800, a frame of 10 x 30
    // and a picture of 1980 x 3080, the ratios are 990 / 1980 = 0.5 and 770 / 3080 = 0.25; zoom
    // 0.25 shows the picture at 495 x 770. With alwaysFit a small picture gets a zoom above 1.
    const double zoomX = static_cast<double>(panelSize.cx - frameWidth) / picture->GetWidth();
    const double zoomY = static_cast<double>(panelSize.cy - frameHeight) / picture->GetHeight();
    frame->SetZoom(std::min(zoomX, zoomY), true);
}

void ResizeFrameToPicture(GcPictureFramePanel& panel, TPicFrame* frame)
{
    Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture || frame->IsMaximized())
        return;
    const double zoom = frame->GetZoom();
    // The casts cut fractions: 333 pixels at zoom 0.5 become 166.
    const GSize zoomed(static_cast<int>(picture->GetWidth() * zoom), static_cast<int>(picture->GetHeight() * zoom));
    const GSize size =
        panel.FitFrameSize(frame, GSize(frame->GetFrameWidth(false) + zoomed.cx, frame->GetFrameHeight(false) + zoomed.cy));
    // The scroll range takes the full zoomed size, not the possibly cut window size, so the hidden
    // part can still be scrolled to.
    frame->SetSizeAndScroll(size, zoomed, GPoint(0, 0));
}

void ArrangeFrames(GcPictureFramePanel& panel, FrameArrangement arrangement)
{
    switch (arrangement) {
    case FrameArrangement::Cascade:
        panel.Cascade();
        return;
    case FrameArrangement::Grid:
        panel.TileGrid();
        return;
    case FrameArrangement::SideBySide:
        panel.TileSideBySide();
        return;
    case FrameArrangement::OneBelowOther:
        panel.TileOneBelowOther();
        return;
    }
}

void ChildMinimizeClick(GcPictureFramePanel&) {}

void ChildRestoreClick(GcPictureFramePanel& panel) { panel.RestoreActive(); }

void ChildCloseClick(GcPictureFramePanel& panel) { panel.CloseActive(); }

void ToggleFullScreen(SessionSrv& sessions, SessionFrame* frame, Session*& remembered)
{
    // The service's stack decides, not the remembered pointer, which is cleared after the pop so
    // that no later call uses a session already given up.
    if (sessions.HasSession(SessionKind::FullScreen)) {
        sessions.Pop(remembered);
        remembered = nullptr;
        return;
    }
    auto* session = new FullScreenSession(frame);
    if (!sessions.Push(session)) {
        // A refused session was not taken over by the service, so it is deleted here and the
        // remembered pointer stays as it was.
        delete session;
        return;
    }
    remembered = session;
    CountUsage("ViewFullScreen");
}

GcSizeConstraints MainWindowSizeConstraints(bool templateEditorOpen)
{
    const GSize screen = GetScreenSize();
    const GSize least = templateEditorOpen ? GSize(640, 480) : GSize(800, 600);
    return GcSizeConstraints(least, screen);
}

} // namespace LW
