// The program's tools in their order of creation. Each tool joins this table with its own code.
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

ToolCreationTable StandardToolCreationTable()
{
    return ToolCreationTable{
        [] { return static_cast<ToolMode*>(new ZoomToolMode()); },
        [] { return static_cast<ToolMode*>(new PaintBrushToolMode()); },
        [] { return static_cast<ToolMode*>(new PaintPenToolMode()); },
        [] { return static_cast<ToolMode*>(new SelMagicWandToolMode()); },
        [] { return static_cast<ToolMode*>(new PipetteToolMode()); },
        [] { return static_cast<ToolMode*>(new SelFormToolMode()); },
        [] { return static_cast<ToolMode*>(new SelLassoToolMode()); },
        [] { return static_cast<ToolMode*>(new TextToolMode()); },
        [] { return static_cast<ToolMode*>(new GradientToolMode()); },
        [] { return static_cast<ToolMode*>(new CropToolMode()); },
        [] { return static_cast<ToolMode*>(new SelPaintToolMode()); },
        [] { return static_cast<ToolMode*>(new DeformationToolMode()); },
        [] { return static_cast<ToolMode*>(new FloodFillToolMode()); },
        [] { return static_cast<ToolMode*>(new RedEyesToolMode()); },
        [] { return static_cast<ToolMode*>(new SmoothToolMode()); },
        [] { return static_cast<ToolMode*>(new SharpenToolMode()); },
        [] { return static_cast<ToolMode*>(new CloneToolMode()); },
        [] { return static_cast<ToolMode*>(new HorizonToolMode()); },
        [] { return static_cast<ToolMode*>(new WhiteBalanceToolMode()); },
        [] { return static_cast<ToolMode*>(new HandToolMode()); },
    };
}
