// The program's tools in their order of creation. Each tool joins this table with its own code.
#include "tools/BrushToolModes.h"
#include "tools/CloneToolMode.h"
#include "tools/SelFormToolMode.h"
#include "tools/SelPaintToolMode.h"
#include "tools/ToolModeSrv.h"

ToolCreationTable StandardToolCreationTable()
{
    return ToolCreationTable{
        [] { return static_cast<ToolMode*>(new PaintBrushToolMode()); },
        [] { return static_cast<ToolMode*>(new PaintPenToolMode()); },
        [] { return static_cast<ToolMode*>(new SelFormToolMode()); },
        [] { return static_cast<ToolMode*>(new SelPaintToolMode()); },
        [] { return static_cast<ToolMode*>(new RedEyesToolMode()); },
        [] { return static_cast<ToolMode*>(new SmoothToolMode()); },
        [] { return static_cast<ToolMode*>(new SharpenToolMode()); },
        [] { return static_cast<ToolMode*>(new CloneToolMode()); },
    };
}
