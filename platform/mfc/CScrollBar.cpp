/*
 * Supplies the run-time class through which a CScrollBar is created by name.
 */
#include "platform/mfc/CScrollBar.h"

IMPLEMENT_DYNCREATE(CScrollBar, CWnd)
