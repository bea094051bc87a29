// The program's tools in their order of creation. Each tool joins this table with its own code.
#include "tools/CropToolMode.h"
#include "tools/DeformationToolMode.h"
#include "tools/GradientToolMode.h"
#include "tools/HorizonToolMode.h"
#include "tools/ToolModeSrv.h"
#include "tools/ZoomToolMode.h"

ToolCreationTable StandardToolCreationTable()
{
    ToolCreationTable table;
    table.push_back([]() -> ToolMode* { return new ZoomToolMode(); });
    table.push_back([]() -> ToolMode* { return new GradientToolMode(); });
    table.push_back([]() -> ToolMode* { return new CropToolMode(); });
    table.push_back([]() -> ToolMode* { return new DeformationToolMode(); });
    table.push_back([]() -> ToolMode* { return new HorizonToolMode(); });
    table.push_back([]() -> ToolMode* { return new HandToolMode(); });
    return table;
}
