/*
 * Fetches a string-table text by its number and converts it to GString.
 */
#include "document/ActionName.h"

#include "libs/GCL/GResource.h"

namespace LW {

GString LoadActionName(int id)
{
    const AnsiString text = LoadRStr(id);
    return GString(text.c_str());
}

} // namespace LW
