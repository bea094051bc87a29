/*
 * Holds one process-wide record, handed out by reference so changes persist.
 */
#include "app/DialogMemory.h"

namespace {

DialogMemory g_memory;

} // namespace

DialogMemory& RememberedDialogValues()
{
    return g_memory;
}

void ResetRememberedDialogValues()
{
    g_memory = DialogMemory();
}
