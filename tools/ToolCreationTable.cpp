// The program's tools in their order of creation, each under the id it has: the service makes a
// tool when it is first asked for. Each tool joins this table with its own code.
#include "tools/BrushToolModes.h"
#include "tools/CloneToolMode.h"
#include "tools/SelFormToolMode.h"
#include "tools/SelPaintToolMode.h"
#include "tools/CropToolMode.h"
#include "tools/DeformationToolMode.h"
#include "tools/GradientToolMode.h"
#include "tools/HorizonToolMode.h"
#include "tools/ToolModeSrv.h"
#include "tools/ZoomToolMode.h"

#include "tools/PipetteToolMode.h"
#include "tools/SelLassoToolMode.h"
#include "tools/TextToolMode.h"
#include "tools/WandFillToolModes.h"

// Returns pairs of a tool id and a function that builds the tool. Calling this creates no tools: a
// constructor runs only when its entry's function is called, and each such call makes a new
// object. For ToolText, for example, the function runs new TextToolMode() and hands back a bare
// ToolMode pointer, so whoever calls it takes over the object. Each id appears once, and a new
// tool needs a row here and its header above.
ToolCreationTable StandardToolCreationTable()
{
    // The casts give all the functions the same return type, ToolMode*, whichever class they
    // build. TextToolMode has further base classes, and there the cast selects the ToolMode part
    // of the object.
    return ToolCreationTable{
        {ToolZoom, [] { return static_cast<ToolMode*>(new ZoomToolMode()); }},
        {ToolPaintBrush, [] { return static_cast<ToolMode*>(new PaintBrushToolMode()); }},
        {ToolPen, [] { return static_cast<ToolMode*>(new PaintPenToolMode()); }},
        {ToolMagicWand, [] { return static_cast<ToolMode*>(new SelMagicWandToolMode()); }},
        {ToolPipette, [] { return static_cast<ToolMode*>(new PipetteToolMode()); }},
        {ToolRectSelection, [] { return static_cast<ToolMode*>(new SelFormToolMode()); }},
        {ToolLassoSelection, [] { return static_cast<ToolMode*>(new SelLassoToolMode()); }},
        {ToolText, [] { return static_cast<ToolMode*>(new TextToolMode()); }},
        {ToolGradient, [] { return static_cast<ToolMode*>(new GradientToolMode()); }},
        {ToolCrop, [] { return static_cast<ToolMode*>(new CropToolMode()); }},
        {ToolPaintMaskSelection, [] { return static_cast<ToolMode*>(new SelPaintToolMode()); }},
        {ToolObjectMover, [] { return static_cast<ToolMode*>(new DeformationToolMode()); }},
        {ToolFloodFill, [] { return static_cast<ToolMode*>(new FloodFillToolMode()); }},
        {ToolRedEyes, [] { return static_cast<ToolMode*>(new RedEyesToolMode()); }},
        {ToolSmooth, [] { return static_cast<ToolMode*>(new SmoothToolMode()); }},
        {ToolSharpen, [] { return static_cast<ToolMode*>(new SharpenToolMode()); }},
        {ToolClone, [] { return static_cast<ToolMode*>(new CloneToolMode()); }},
        {ToolHorizon, [] { return static_cast<ToolMode*>(new HorizonToolMode()); }},
        {ToolWhiteBalance, [] { return static_cast<ToolMode*>(new WhiteBalanceToolMode()); }},
        {ToolHand, [] { return static_cast<ToolMode*>(new HandToolMode()); }},
    };
}
