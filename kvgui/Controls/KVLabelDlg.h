// The in-place label editor: a borderless child window with one multi-line edit field. Enter or
// leaving the field accepts, Escape cancels; the window then destroys itself, tells its listeners
// and deletes itself. Listeners read GetText, GetItem and GetState inside OnLabelDlgClosed.
#pragma once

#include "kvgui/Controls/KVListener.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CHeaderCtrl.h"

#include <string>

class CKV_LabelDlgListener : public CKV_Listener {
public:
    virtual void OnLabelDlgClosed(CKV_Sender*) {}
};

class CKV_LabelDlgListenerAccu : public CKV_ListenerAccu {
protected:
    void FireClosed(CKV_Sender* sender);

private:
    KVGuardWord m_guard;
};

class CKV_LabelDlg : public CDialog, public CKV_LabelDlgListenerAccu {
    DECLARE_MESSAGE_MAP()
public:
    enum : UINT { kClosing = 0x1, kCancelled = 0x2 };
    static constexpr UINT kEditId = 101;

    CKV_LabelDlg() = default;
    ~CKV_LabelDlg() override;

    BOOL Create(void* item, LPCSTR text, const RECT* rect, CWnd* parent, DWORD style, DWORD exStyle);
    const std::string& GetText();
    void* GetItem() const { return m_item; }
    UINT GetState() const { return m_state; }
    void ModifyState(UINT set, UINT clear) { m_state = set | (m_state & ~clear); }
    void Close(BOOL cancel);
    CEdit* GetEdit() { return m_edit.m_hWnd ? &m_edit : nullptr; }

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override { Close(FALSE); }
    void OnCancel() override { Close(TRUE); }

protected:
    void PostNcDestroy() override;

private:
    LRESULT OnCreate(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM);
    void OnEditKillFocus() { Close(FALSE); }

    int m_notifying = 0;
    void* m_item = nullptr;
    std::string m_text;
    UINT m_state = 0;
    CEdit m_edit;
};
