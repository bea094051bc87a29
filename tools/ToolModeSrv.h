// The tools: the base every interactive tool derives from, and the service that owns them, knows
// the current tool and lends the temporary one (the space-bar Hand). The picture window delivers
// its mouse and key events to the tool the service names; the shell switches tools through it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <type_traits>
#include <utility>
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

// One tool of the service's table: the function that makes it and, when known beforehand, the id
// of the tool it makes. A tool of a known id is made when it is first asked for (its first choice,
// or a look-up by its id); one whose id is not given is made with the service.
class ToolCreation {
public:
    template <class Make>
        requires(!std::is_same_v<std::remove_cvref_t<Make>, ToolCreation> &&
                 std::is_invocable_r_v<ToolMode*, const Make&>)
    ToolCreation(Make make) : m_make(std::move(make))
    {
    }
    template <class Make>
        requires std::is_invocable_r_v<ToolMode*, const Make&>
    ToolCreation(ToolModeID id, Make make) : m_make(std::move(make)), m_id(id), m_idKnown(true)
    {
    }

    // A new tool owned by the caller, or null.
    ToolMode* operator()() const { return m_make ? m_make() : nullptr; }
    explicit operator bool() const { return static_cast<bool>(m_make); }
    bool IsIdKnown() const { return m_idKnown; }
    ToolModeID GetID() const { return m_id; }

private:
    std::function<ToolMode*()> m_make;
    ToolModeID m_id = 0;
    bool m_idKnown = false;
};

// The tools the service builds, in their order of creation.
using ToolCreationTable = std::vector<ToolCreation>;
// The program's tools (tools/ToolCreationTable.cpp), each with its id: the service makes each on
// first use.
ToolCreationTable StandardToolCreationTable();

class ToolModeSrv {
public:
    // No tools (for services of test tools that derive from this class).
    ToolModeSrv() = default;
    // Creates the tools of the table whose ids are not given, in the table's order, and keeps the
    // others' functions for their first use. A function answering null, or a tool whose id another
    // tool of the table already has (the earlier entry wins), is not registered (a tool made so is
    // deleted). A tool of a given id that is made with another id is deleted and that id stays
    // without a tool.
    explicit ToolModeSrv(const ToolCreationTable& table);
    // Deletes every tool made, in ascending id order; nothing is deactivated.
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
    // The tool of that id (made now when it was not yet), or null.
    virtual ToolMode* GetToolMode(ToolModeID id) const;
    // Whether the tool of that id has been made, and whether the table has a tool of that id still
    // to be made on its first use (nothing is made by asking).
    bool IsMade(ToolModeID id) const { return tools.count(id) != 0; }
    bool IsWaiting(ToolModeID id) const { return pending.count(id) != 0; }
    // The tool lent while the space bar is held (the Hand), or null. Setting it activates nothing;
    // an id without a tool is refused.
    virtual ToolMode* GetTemporary() const { return temporary; }
    virtual void SetTemporary(ToolModeID id);
    virtual void ClearTemporary() { temporary = nullptr; }

private:
    // Tools made so far, and the functions of those not made yet (an id is in one map at most).
    mutable std::map<ToolModeID, ToolMode*> tools;
    mutable std::map<ToolModeID, std::function<ToolMode*()>> pending;
    ToolMode* current = nullptr;
    ToolMode* temporary = nullptr;
};
