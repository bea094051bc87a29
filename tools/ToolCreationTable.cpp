// The program's tools in their order of creation. Each tool joins this table with its own code.
#include "tools/ToolModeSrv.h"

ToolCreationTable StandardToolCreationTable()
{
    return ToolCreationTable();
}
