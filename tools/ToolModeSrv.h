// The tool service as the shell uses it: the current tool, switching tools, which tools select, and
// each tool's brush. The tools build the service; the shell only calls these operations.
#pragma once

#include <cstdint>

namespace LW {
class Brush;
}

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

class ToolMode {
public:
    virtual ~ToolMode() = default;
    virtual ToolModeID GetId() const = 0;
    // The tool's brush, or null for a tool without one.
    virtual LW::Brush* GetBrush() const = 0;
    virtual void SetBrush(LW::Brush* brush) = 0;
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
};
