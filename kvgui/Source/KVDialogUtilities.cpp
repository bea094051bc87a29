/*
 * Holds the one installed utilities pointer without owning it; while it is null, every font face
 * counts as usable.
 */
#include "kvgui/Source/KVDialogUtilities.h"

namespace {
IKVDialogUtilities* g_dialogUtilities = nullptr;
} // namespace

void SetKVDialogUtilities(IKVDialogUtilities* utilities)
{
    g_dialogUtilities = utilities;
}

IKVDialogUtilities* GetKVDialogUtilities()
{
    return g_dialogUtilities;
}

bool IsFontUsable(const char* faceName)
{
    return !g_dialogUtilities || g_dialogUtilities->IsFontUsable(faceName);
}
