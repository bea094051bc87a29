/*
 * Each control destroys its window in its own destructor if one still exists, before the base
 * destructors run.
 */
#include "kvgui/Controls/KVTabStatusCtrls.h"

IMPLEMENT_DYNCREATE(CKV_TabCtrl, CTabCtrl)
IMPLEMENT_DYNCREATE(CKV_StatusBarCtrl, CStatusBarCtrl)

CKV_TabCtrl::~CKV_TabCtrl()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

CKV_StatusBarCtrl::~CKV_StatusBarCtrl()
{
    if (GetSafeHwnd())
        DestroyWindow();
}
