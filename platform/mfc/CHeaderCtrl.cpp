#include "platform/mfc/CHeaderCtrl.h"

IMPLEMENT_DYNCREATE(CHeaderCtrl, CWnd)
IMPLEMENT_DYNCREATE(CEdit, CWnd)
