/*
 * Supplies the runtime-class definitions that the header's DECLARE_DYNCREATE lines need.
 */
#include "platform/mfc/CCommonCtrls.h"

IMPLEMENT_DYNCREATE(CTabCtrl, CWnd)
IMPLEMENT_DYNCREATE(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNCREATE(CListCtrl, CWnd)
