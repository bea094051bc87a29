/*
 * Supplies the run-time class through which a CHeaderCtrl is created by name.
 */
#include "platform/mfc/CHeaderCtrl.h"

IMPLEMENT_DYNCREATE(CHeaderCtrl, CWnd)
