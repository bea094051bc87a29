// The program's tools in their order of creation. Each tool joins this table with its own code.
#include "tools/ToolModeSrv.h"

#include "tools/PipetteToolMode.h"
#include "tools/SelLassoToolMode.h"
#include "tools/TextToolMode.h"
#include "tools/WandFillToolModes.h"

ToolCreationTable StandardToolCreationTable()
{
    return ToolCreationTable{
        [] { return new SelMagicWandToolMode(); },
        [] { return new PipetteToolMode(); },
        [] { return new SelLassoToolMode(); },
        [] { return new TextToolMode(); },
        [] { return new FloodFillToolMode(); },
        [] { return new WhiteBalanceToolMode(); },
    };
}
