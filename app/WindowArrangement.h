// The main window's zoom commands and the arrangement of its picture windows, on the frame panel
// that holds them: actual pixels, whole picture, fitting a window to the panel, sizing a window to
// its zoomed picture, the four arrangements, the caption buttons of maximized windows, full-screen
// view, and the main window's size limits. The main window's handlers forward to these.
#pragma once

#include "kit/GcTypes.h"

class GcPictureFramePanel;
class TPicFrame;

namespace LW {

class Session;
class SessionFrame;
class SessionSrv;

// Actual pixels: with an active window, zoom 1.0 (the window follows in size while the picture
// windows' adapt-window-size switch is on) and counts "ViewRealRes".
void ZoomActualPixels(GcPictureFramePanel& panel);
// Whole picture: with an active window showing a picture, FitToWindow always fitting, the window
// invalidated, "ViewFullPic" counted.
void ZoomFitWindow(GcPictureFramePanel& panel);

// Fits the window to the panel. Unless alwaysFit, a picture that with the window's frame is
// strictly smaller than the panel both ways is shown at zoom 1.0 and the window sized to it;
// otherwise (a picture of exactly the panel's free size too) the zoom becomes the larger one at
// which the picture fits the panel's free size, and the window follows it. Nothing without a
// window or picture.
void FitToWindow(GcPictureFramePanel& panel, TPicFrame* frame, bool alwaysFit);
// Sizes the window to its zoomed picture plus its frame, cut at the panel's right and bottom
// edges, with the scroll ranges of the zoomed picture and the scroll positions at 0. Nothing
// without a picture or while the window is maximized.
void ResizeFrameToPicture(GcPictureFramePanel& panel, TPicFrame* frame);

enum class FrameArrangement { Cascade, Grid, SideBySide, OneBelowOther };
// The Window menu's arrangements.
void ArrangeFrames(GcPictureFramePanel& panel, FrameArrangement arrangement);

// The caption buttons the menu bar shows while the picture windows are maximized: minimize does
// nothing, restore takes the windows out of the maximized state, close closes the active window
// (which may refuse).
void ChildMinimizeClick(GcPictureFramePanel& panel);
void ChildRestoreClick(GcPictureFramePanel& panel);
void ChildCloseClick(GcPictureFramePanel& panel);

// Full-screen view on and off. With a full-screen session on the session service's stack, pops
// the remembered one (and forgets it); otherwise pushes a new full-screen session on the frame,
// remembers it and counts "ViewFullScreen" when the push succeeded. remembered is the main
// window's pointer; the service owns the sessions.
void ToggleFullScreen(SessionSrv& sessions, SessionFrame* frame, Session*& remembered);

// The main window's size limits: at least 640 x 480 while a template-editor picture is open, else
// 800 x 600; at most the screen's size.
GcSizeConstraints MainWindowSizeConstraints(bool templateEditorOpen);

} // namespace LW
