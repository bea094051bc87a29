// The tab control and the status bar that a dialog INI may name: the standard window classes as
// they are, the status bar with the control identification so that the layout manager can redraw
// it. Neither applies a template.
#pragma once

#include "kvgui/Controls/KVControlIdentification.h"
#include "kvgui/Controls/KVListener.h"
#include "kvgui/Controls/KVUniButton.h"
#include "platform/mfc/CCommonCtrls.h"

// The tab control's listener list: it raises no events.
class CKV_TabCtrlListenerAccu : public CKV_ListenerAccu {};

class CKV_TabCtrl : public CTabCtrl, public CKV_UniButtonListener, public CKV_TabCtrlListenerAccu {
    DECLARE_DYNCREATE(CKV_TabCtrl)
public:
    CKV_TabCtrl() = default;
    ~CKV_TabCtrl() override;
};

class CKV_StatusBarCtrl : public CStatusBarCtrl, public CIKV_ControlIdentification {
    DECLARE_DYNCREATE(CKV_StatusBarCtrl)
public:
    CKV_StatusBarCtrl() = default;
    ~CKV_StatusBarCtrl() override;
};
