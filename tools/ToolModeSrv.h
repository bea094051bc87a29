// The tool service as the shell uses it: the current tool, switching tools, which tools select, and
// each tool's brush. The tools build the service; the shell only calls these operations.
#pragma once

#include <cstdint>

#include "libs/GCL/GPoint.h"
#include "tools/OverlayObject.h"

namespace LW {
class BrushBase;
}
class ToolFrame;

using ToolModeID = std::uint8_t;

// Tool ids of the main window's buttons.
enum : ToolModeID {
    ToolObjectMover = 1,
    ToolHand = 2,
    ToolZoom = 3,
    ToolRectSelection = 4,
    ToolLassoSelection = 5,
    ToolPaintMaskSelection = 6,
    ToolMagicWand = 7,
    ToolCrop = 8,
    ToolText = 9,
    ToolGradient = 10,
    ToolPaintBrush = 11,
    ToolPen = 12,
    ToolPipette = 13,
    ToolHorizon = 14,
    ToolFloodFill = 100,
    ToolRedEyes = 101,
    ToolSmooth = 102,
    ToolSharpen = 103,
    ToolClone = 104,
    ToolWhiteBalance = 200,
};

// A key as a tool receives it: the virtual-key code, whether the key was up before (key down
// only) and the shift state (1 Shift, 2 Alt, 4 Ctrl, 8 left, 16 right, 32 middle button).
struct ToolKeyEvent {
    int key = 0;
    bool firstPress = false;
    std::uint8_t shift = 0;
};

// Mouse buttons as the picture window passes them.
enum : int { ToolButtonLeft = 0, ToolButtonRight = 1, ToolButtonMiddle = 2 };

class ToolMode {
public:
    virtual ~ToolMode() = default;
    virtual ToolModeID GetId() const = 0;
    // The tool's brush, or null for a tool without one.
    virtual LW::BrushBase* GetBrush() const = 0;
    virtual void SetBrush(LW::BrushBase* brush) = 0;

    // The events a picture window delivers; the points are the client point and the picture point.
    virtual bool UsesDragThreshold() const { return false; }
    virtual bool CapturesMouse() const { return true; }
    virtual bool WantsAutoScroll(bool leftButtonDown) const { return leftButtonDown; }
    virtual void MouseDown(ToolFrame*, const GPoint&, const GPoint&, std::uint8_t /*shift*/, int /*button*/) {}
    virtual void MouseMove(ToolFrame*, const GPoint&, const GPoint&, std::uint8_t /*shift*/) {}
    virtual void MouseUp(ToolFrame*, const GPoint&, const GPoint&, std::uint8_t /*shift*/, int /*button*/) {}
    virtual void DoubleClick(ToolFrame*, const GPoint&, const GPoint&) {}
    virtual void MouseEnterWindow(ToolFrame*) {}
    virtual void MouseLeaveWindow(ToolFrame*) {}
    virtual void MouseEnterClient(ToolFrame*) {}
    virtual void MouseLeaveClient(ToolFrame*) {}
    virtual bool KeyDown(ToolFrame*, const ToolKeyEvent&) { return false; }
    virtual bool KeyUp(ToolFrame*, const ToolKeyEvent&) { return false; }
    virtual void KeyPress(ToolFrame*, char) {}
    virtual bool AllowsSpaceHand() const { return true; }
    // The tool starts work on a window that became active.
    virtual void Activate(ToolFrame*) {}
    // The window's picture changed its active object: the tool's marks follow it.
    virtual void RefreshView(ToolFrame*) {}
    // The tool's overlays, drawn in the active picture window; null when it has none.
    virtual const OverlayObjectVector* GetOverlays() const { return nullptr; }
};

class ToolModeSrv {
public:
    virtual ~ToolModeSrv() = default;
    // The current tool, or null before the first switch.
    virtual ToolMode* GetCurrent() const = 0;
    virtual void SetCurrent(ToolModeID id) = 0;
    virtual bool IsSelectionTool(ToolModeID id) const = 0;
    // The tool of that id, or null.
    virtual ToolMode* GetToolMode(ToolModeID id) const = 0;
    // The tool lent while the space bar is held (the Hand), or null.
    virtual ToolMode* GetTemporary() const { return nullptr; }
    virtual void SetTemporary(ToolModeID /*id*/) {}
    virtual void ClearTemporary() {}
    // The temporary tool when asked for and one is set, else the current tool.
    ToolMode* GetCurrent(bool temporary) const
    {
        ToolMode* t = temporary ? GetTemporary() : nullptr;
        return t ? t : GetCurrent();
    }
};
