// The library's rich edit: a "RichEdit20A" window (plain text) whose frame scroll bars can give
// way to two skinned scroll bars that follow its scroll information.
#pragma once

#include "kvgui/Controls/KVControlIdentification.h"
#include "platform/mfc/CRichEditCtrl.h"

#include <memory>

class CKV_ScrollBar;
struct RichEditTemplate;
struct ScrollBarTemplate;

// The library's hold on the rich-edit module: loaded once, freed when the library goes.
class CKV_AFX_RICHEDITEX_STATE {
public:
    ~CKV_AFX_RICHEDITEX_STATE();
    static CKV_AFX_RICHEDITEX_STATE& Get();
    HMODULE module = nullptr;
    // How often the module was loaded (once at most while it stays loaded).
    int loads = 0;
};

class CKV_RichEditCtrlEx : public CRichEditCtrl, public CIKV_ControlIdentification {
    DECLARE_DYNCREATE(CKV_RichEditCtrlEx)
public:
    CKV_RichEditCtrlEx();
    ~CKV_RichEditCtrlEx() override;

    static bool InitRichEdit();
    bool SetAutoUrlDetect(bool enable);
    using CRichEditCtrl::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    bool ApplyTemplate(CWnd* dialog, int id, const RichEditTemplate* t);
    void SetFlags(DWORD flags, int cx, int cy);
    DWORD GetFlags() const { return m_flags; }
    // kind 0 horizontal, 1 vertical; only with KVRE_FLAG_USEKVSCROLLBARS.
    bool CreateOwnScrollBar(int kind, int id, const ScrollBarTemplate* t);
    void DestroyOwnScrollBars(int which);
    CKV_ScrollBar* GetOwnScrollBar(int kind) const;
    void SyncOwnScrollBars();

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void ResizeForScrollBars(int cx, int cy);
    void ClipNativeScrollBars();

    DWORD m_flags = 0;
    std::unique_ptr<CKV_ScrollBar> m_hScrollBar;
    std::unique_ptr<CKV_ScrollBar> m_vScrollBar;
};
