// The picture window as the tools see it: coordinates, invalidation, the timers and menus a tool
// drives, and the picture it shows. The picture window implements it; tests use their own.
#pragma once

#include <cstdint>

#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "kit/GcTypes.h"

class GDropSourceTypeHandler;

namespace LW {
class Picture;
}
class OverlayObject;
using ToolModeID = std::uint8_t;

class ToolFrame {
public:
    virtual LW::Picture* GetPicture() const = 0;
    virtual double GetZoom() const = 0;
    virtual GPoint ClientToPicture(const GPoint& client) const = 0;
    virtual GPoint PictureToClient(const GPoint& picture) const = 0;
    virtual GPoint PictureToClientF(double x, double y) const = 0;
    virtual GRect PictureRectToClient(const GRect& picture, bool grow) const = 0;
    virtual GPoint GetScrollOrigin() const = 0;
    virtual void SetZoom(double zoom, bool resizeWindow) = 0;
    virtual void InvalidateClient() = 0;
    virtual void InvalidateRect(const GRect& client) = 0;
    virtual void Refresh() = 0;
    // Paints what was invalidated now.
    virtual void RepaintDirty() = 0;
    // Whether the window draws the selection's outline (the tools that show their own outline
    // switch it off while they work).
    virtual void SetShowSelection(bool show) = 0;
    // The pointer's shape over the window: a system cursor (-14..0) or a program cursor (1..21).
    virtual bool SetMouseCursor(GMouseCursorIcon icon) = 0;
    // The mouse capture of the window between a press and its release.
    virtual bool CaptureMouse() = 0;
    virtual bool ReleaseMouse() = 0;
    virtual void AddOverlay(OverlayObject* overlay) = 0;
    virtual void RemoveOverlay(OverlayObject* overlay) = 0;
    virtual void EnableBrushHoldTimer(bool enable) = 0;
    virtual void SetTemporaryTool(ToolModeID id) = 0;
    virtual void EndTemporaryTool() = 0;
    virtual void ResendMouseMove(bool refresh) = 0;
    virtual void ShowContextMenu(const GPoint& point, bool isScreenPoint) = 0;
    virtual void ShowViewMenu(const GPoint& clientPoint) = 0;

    // The view and drag services of the object, crop and view tools. The defaults stand for a
    // window without scroll bars, drag source or screen position.
    // The zoom (clamped by the window) centred on a picture point.
    virtual void SetZoomCentred(double zoom, const GPoint& /*centre*/, bool resizeWindow) { SetZoom(zoom, resizeWindow); }
    virtual GSize GetClientAreaSize() const { return GSize(); }
    // The positions of the horizontal and vertical scroll bars, and scrolling to new ones.
    virtual GPoint GetScrollPosition() const { return GPoint(); }
    virtual void ScrollToPosition(const GPoint& /*position*/) {}
    virtual GPoint ScreenPointToClient(const GPoint& screen) const { return screen; }
    // Paints the whole window now.
    virtual void RepaintWholeWindow() { RepaintDirty(); }
    // The window's drag source: handlers offered by the next drag, and the drag itself
    // (GDropSource::DoDragDrop's answer; 2 without a drag source).
    virtual bool AddDragOutHandler(GDropSourceTypeHandler* /*handler*/) { return false; }
    virtual bool RemoveDragOutHandler(GDropSourceTypeHandler* /*handler*/) { return false; }
    virtual char RunDragOut(char* effect)
    {
        if (effect)
            *effect = 0;
        return 2;
    }

protected:
    ~ToolFrame() = default;
};
