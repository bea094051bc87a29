// The tree list's column header: a header control whose columns are painted from a skin picture
// (one horizontal band per state, stacked), with hot and pressed looks, a title shadow and, in
// the flat look without a picture, raised columns with sort arrows. It never paints on screen
// itself: WM_PAINT asks the parent to repaint the header's area, and the tree list calls
// PaintInto with its own memory device context.
#pragma once

#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CHeaderCtrl.h"

#include <memory>
#include <vector>

class CHeadCtrlBase : public CHeaderCtrl {
public:
    virtual void LoadSkin(LPCSTR resourceName, int leftWidth, int rightWidth, int stateCount) = 0;
    virtual void SetSkin(const BITMAPINFO* info, const void* bits, int leftWidth, int rightWidth, int stateCount) = 0;
    virtual void SetColumnState(int column, UINT state, int stateForAll) = 0;
    virtual void SetTextFormat(UINT format) = 0;
    virtual UINT GetTextFormat() = 0;
    virtual void SetTextShadow(BOOL on) = 0;
    virtual void SetShadowColor(COLORREF color) = 0;
    virtual COLORREF GetShadowColor() = 0;
    virtual void SetFillRight(BOOL on) = 0;
    virtual void SetHotState(int band) = 0;
    virtual void SetPressedState(int band) = 0;
};

class CHeadCtrlEx : public CHeadCtrlBase {
    DECLARE_MESSAGE_MAP()
public:
    CHeadCtrlEx();
    ~CHeadCtrlEx() override;

    void DrawItem(DRAWITEMSTRUCT* item) override;
    void LoadSkin(LPCSTR resourceName, int leftWidth, int rightWidth, int stateCount) override;
    void SetSkin(const BITMAPINFO* info, const void* bits, int leftWidth, int rightWidth, int stateCount) override;
    void SetColumnState(int column, UINT state, int stateForAll) override;
    void SetTextFormat(UINT format) override { m_textFormat = format; }
    UINT GetTextFormat() override { return m_textFormat; }
    void SetTextShadow(BOOL on) override { shadow = on; }
    void SetShadowColor(COLORREF color) override { shadowColor = color; }
    COLORREF GetShadowColor() override { return shadowColor; }
    void SetFillRight(BOOL on) override { m_fillRight = on; }
    void SetHotState(int band) override { m_hotState = band; }
    void SetPressedState(int band) override { m_pressedState = band; }
    virtual void PaintInto(CDC* dc, int xOffset, int yOffset);
    virtual void InvalidateInParent();
    virtual void DrawColumnBackground(CDC* dc, const RECT* rect, int band);

    // False for a null font; the header then keeps its own.
    BOOL SetHeaderFont(CFont* font);
    void SetTextColor(COLORREF color) { textColor = color; }
    int GetTotalWidth() const;
    BOOL IsFlat() const { return m_flat; }
    int GetStateCount() const { return m_stateCount; }
    UINT GetColumnState(int column) const
    {
        return column >= 0 && static_cast<size_t>(column) < m_columnStates.size() ? m_columnStates[column] : 0;
    }
    int GetHotColumn() const { return m_hotColumn; }
    int GetPressedColumn() const { return m_pressedColumn; }

    COLORREF borderColor = 0xFFFFFF;
    COLORREF bottomLineColor = 0xFFFFFF;
    COLORREF textColor = 0xFFFF;
    COLORREF shadowColor = 0x646464;
    BOOL shadow = 1;
    int ownerValue = 100;

private:
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnKeyDown(WPARAM, LPARAM);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int BandOf(int column) const;
    void DrawSortArrow(CDC* dc, const RECT& title, const RECT& textRect, int band);

    std::unique_ptr<CFont> m_font;
    std::unique_ptr<CKV_DIB> m_skin;
    int m_leftWidth = 0;
    int m_rightWidth = 0;
    int m_stateCount = 1;
    std::vector<UINT> m_columnStates;
    UINT m_textFormat = DT_SINGLELINE;
    BOOL m_fillRight = 0;
    BOOL m_flat = 0;
    int m_hotColumn = -1;
    int m_hotState = -1;
    int m_pressedColumn = -1;
    int m_pressedState = -1;
};
