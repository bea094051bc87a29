// The tools: the base every interactive tool derives from, and the service that owns them, knows
// the current tool and lends the temporary one (the space-bar Hand). The picture window delivers
// its mouse and key events to the tool the service names; the shell switches tools through it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "libs/GCL/GPoint.h"
#include "libs/GCL/GString.h"
#include "tools/OverlayObject.h"

namespace LW {
class BrushBase;
class Layer;
class Picture;
}
class ToolFrame;
class ToolParamsDlg;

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

// What GetGroup answers: view and sampling tools, object tools, paint tools, retouch brushes,
// selection tools.
enum : std::uint8_t { ToolGroupView = 0, ToolGroupObject = 1, ToolGroupPaint = 2, ToolGroupRetouch = 3, ToolGroupSelection = 4 };

// A key as a tool receives it: the virtual-key code, whether the key was up before (key down
// only) and the shift state (1 Shift, 2 Alt, 4 Ctrl, 8 left, 16 right, 32 middle button, 64 double
// click).
struct ToolKeyEvent {
    int key = 0;
    bool firstPress = false;
    std::uint8_t shift = 0;
};

// Mouse buttons as the picture window passes them.
enum : int { ToolButtonLeft = 0, ToolButtonRight = 1, ToolButtonMiddle = 2 };

class ToolMode {
public:
    ToolMode() = default;
    // Deletes the tool's own brush.
    virtual ~ToolMode();
    ToolMode(const ToolMode&) = delete;
    ToolMode& operator=(const ToolMode&) = delete;

    virtual ToolModeID GetID() const = 0;
    virtual std::uint8_t GetGroup() const = 0;
    virtual bool IsBrushTool() const { return false; }
    // The picture window's delivery contract: hold moves back within 4 pixels of the press,
    // capture the mouse between press and release, scroll near the client edge.
    virtual bool UsesDragThreshold() const { return false; }
    virtual bool CapturesMouse() const { return true; }
    virtual bool WantsAutoScroll(bool leftButtonDown) const { return leftButtonDown; }
    // The name of the tool's picture in the tool-button skin; empty for the Hand.
    virtual GString GetName() const = 0;
    // The tool's parameter panel, or null (the Hand). A tool creates its panel in its constructor
    // and stores it only when the panel's constructor has returned: a panel that calls back into
    // its tool while it is being built (selecting its first brush, shape or mode) finds this null,
    // and the tool's handlers of such calls do nothing with a null panel.
    virtual ToolParamsDlg* GetParamsDlg() const = 0;
    // The tool's own brush, or null for a tool without one.
    virtual LW::BrushBase* GetBrush() const { return brush; }

    // The events a picture window delivers; the points are the client point and the picture point.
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
    // The tool starts work on a window that became active, or stops work on it when another tool
    // replaces it.
    virtual void Activate(ToolFrame*) {}
    virtual void Deactivate(ToolFrame*) {}
    virtual bool AllowsSpaceHand() const { return true; }
    // The window's picture changed its active object: the tool's marks follow it. The base
    // repaints the window.
    virtual void PictureChanged(ToolFrame* frame);
    // The tool's parameters (its brush) changed.
    virtual void ParamsChanged() {}

    // The tool's overlays, drawn in the active picture window.
    virtual const OverlayObjectVector* GetOverlays() const { return &overlays; }

    // A stroke or drag of the tool begins (the own brush begins a stroke) or ends.
    void BeginDrag();
    void EndDrag() { pressed = false; }
    bool IsPressed() const { return pressed; }
    void BeginEditing() { editing = true; }
    void EndEditing() { editing = false; }
    bool IsEditing() const { return editing; }
    // Takes the brush (null allowed) in place of the own brush, which is deleted; the brush
    // already held changes nothing. Then ParamsChanged and the host's brush notification.
    void SetBrush(LW::BrushBase* value);
    // The text in the main window's status bar.
    static void ShowStatus(const GString& text);
    // "  (x,y)": every tool's status line starts with it.
    static GString FormatPoint(const GPoint& point);
    // The picture point, moved to the pixel corner nearer to the client point at zooms above 1,
    // and clamped to the picture.
    static GPoint SnapPoint(const ToolFrame* frame, const GPoint& client, const GPoint& picture);
    // The object under the picture point (null for the background), made the active object.
    static LW::Layer* PickObject(LW::Picture* picture, const GPoint& point);

protected:
    LW::BrushBase* brush = nullptr;
    bool pressed = false;
    bool editing = false;
    OverlayObjectVector overlays;
};

// The tools the service builds, in their order of creation: one function per tool.
using ToolCreationTable = std::vector<std::function<ToolMode*()>>;
// The program's tools (tools/ToolCreationTable.cpp).
ToolCreationTable StandardToolCreationTable();

class ToolModeSrv {
public:
    // No tools (for services of test tools that derive from this class).
    ToolModeSrv() = default;
    // Creates the tools of the table in its order. A function answering null, or a tool whose id
    // another tool of the table already has, is not registered (the second is deleted).
    explicit ToolModeSrv(const ToolCreationTable& table);
    // Deletes every tool in ascending id order; nothing is deactivated.
    virtual ~ToolModeSrv();
    ToolModeSrv(const ToolModeSrv&) = delete;
    ToolModeSrv& operator=(const ToolModeSrv&) = delete;

    // The current tool, or null before the first switch.
    virtual ToolMode* GetCurrent() const { return current; }
    // The temporary tool when asked for and one is set, else the current tool.
    ToolMode* GetCurrent(bool withTemporary) const
    {
        ToolMode* t = withTemporary ? GetTemporary() : nullptr;
        return t ? t : GetCurrent();
    }
    // Makes the tool of the id current; with an active picture window the old tool is deactivated
    // and the new one activated there (also when it is the same tool). An id without a tool is
    // refused: the current tool stays. The temporary tool is not touched.
    virtual void SetCurrent(ToolModeID id);
    // The tool of the id is a selection tool (group 4).
    virtual bool IsSelectionTool(ToolModeID id) const;
    // The tool of that id, or null.
    virtual ToolMode* GetToolMode(ToolModeID id) const;
    // The tool lent while the space bar is held (the Hand), or null. Setting it activates nothing;
    // an id without a tool is refused.
    virtual ToolMode* GetTemporary() const { return temporary; }
    virtual void SetTemporary(ToolModeID id);
    virtual void ClearTemporary() { temporary = nullptr; }

private:
    std::map<ToolModeID, ToolMode*> tools;
    ToolMode* current = nullptr;
    ToolMode* temporary = nullptr;
};
