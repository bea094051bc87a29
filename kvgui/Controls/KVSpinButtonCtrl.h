// The skinned up-down control: the system's up-down control (value changes, auto-repeat, buddy
// updates stay its own) that can draw its two arrows from six pictures (normal, pressed and
// highlighted, each for up and down), track the mouse over them with a timer, enlarge its window
// and keep its buddy from reaching under it.
#pragma once

#include "kvgui/Controls/KVControlIdentification.h"
#include "platform/mfc/CSpinButtonCtrl.h"

#include <memory>

class CKV_DIB;
struct SpinButtonTemplate;

class CKV_SpinButtonCtrl : public CSpinButtonCtrl, public CIKV_ControlIdentification {
    DECLARE_DYNCREATE(CKV_SpinButtonCtrl)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr DWORD kUpPressed = 0x1;
    static constexpr DWORD kDownPressed = 0x2;
    static constexpr DWORD kOverUp = 0x4;
    static constexpr DWORD kOverDown = 0x8;
    static constexpr UINT_PTR kHoverTimer = 8134;
    static constexpr UINT kHoverPeriod = 40;
    static constexpr int kImageCount = 6;

    CKV_SpinButtonCtrl();
    ~CKV_SpinButtonCtrl() override;

    // False for a null dialog or record or a failed subclass or creation.
    bool ApplyTemplate(CWnd* dialog, int id, const SpinButtonTemplate* t);
    void SetFlags(DWORD flags, const RECT* correction);
    // Index 0..5 (up normal, down normal, up pressed, down pressed, up highlighted, down
    // highlighted); other indexes and source rectangles outside the bitmap are refused.
    bool SetImage(int index, const CKV_DIB* bitmap, const RECT* source, const RECT* borders);
    // 1 over the up part, 2 over the down part, 0 elsewhere; null tests the cursor.
    int HitTest(const POINT* point) const;

    DWORD GetFlags() const { return m_flags; }
    DWORD GetState() const { return m_state; }
    UINT_PTR GetHoverTimer() const { return m_hoverTimer; }
    RECT GetUpRect() const { return m_upRect; }
    RECT GetDownRect() const { return m_downRect; }
    const CKV_DIB* GetImage(int index) const;
    RECT GetSourceRect(int index) const;

private:
    bool OwnerDrawn() const;
    void Repaint();
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);

    DWORD m_flags = 0;
    DWORD m_state = 0;
    UINT_PTR m_hoverTimer = 0;
    RECT m_clientRect{};
    RECT m_upRect{};
    RECT m_downRect{};
    std::unique_ptr<CKV_DIB> m_images[kImageCount];
    RECT m_sourceRects[kImageCount]{};
};
