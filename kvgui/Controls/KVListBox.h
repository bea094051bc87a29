// The library's list box: a system list box drawing its items itself (owner-drawn fixed items
// with strings) in its own colours and font, whose system scroll bars can give way to two skinned
// scroll bars placed beside it.
#pragma once

#include "platform/mfc/CListBox.h"

#include <memory>

class CKV_ScrollBar;
struct ListBoxTemplate;
struct ScrollBarTemplate;

class CKV_ListBox : public CListBox {
    DECLARE_DYNCREATE(CKV_ListBox)
public:
    // Height of the own horizontal bar; the vertical one is the system scroll-bar width wide.
    static constexpr int kHorizontalBarHeight = 15;
    // Pixels a line step of the own horizontal bar moves the items.
    static constexpr int kHorizontalLine = 8;

    CKV_ListBox();
    ~CKV_ListBox() override;

    // A null dialog or record does nothing and answers true.
    bool ApplyTemplate(CWnd* dialog, int id, const ListBoxTemplate* t);
    // Stores the flags; a window's frame is measured again (own bars take the frame's place).
    bool SetFlags(DWORD flags);
    DWORD GetFlags() const { return m_flags; }
    void SetColors(COLORREF text, COLORREF background, COLORREF selectedText, COLORREF selectedBackground);
    bool SetFont(const LOGFONTA& font);
    bool HideScrollBars();
    bool CreateOwnScrollBar(bool vertical, const ScrollBarTemplate* t);
    void UpdateScrollBars();
    CKV_ScrollBar* GetOwnScrollBar(bool vertical) const;
    HBRUSH GetBackgroundBrush() const { return m_bkBrush; }

    virtual void DrawItem(DRAWITEMSTRUCT* item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void PreSubclassWindow() override;

private:
    RECT BarPlace(bool vertical) const;
    void PlaceBars();
    // Scrolls the list as a message of its own bar asks (code, thumb position).
    void ScrollByOwnBar(bool vertical, WORD code, WORD thumb);
    HBRUSH Brush();

    std::unique_ptr<CKV_ScrollBar> m_vScrollBar;
    std::unique_ptr<CKV_ScrollBar> m_hScrollBar;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = 0xFFFFFF;
    HBRUSH m_bkBrush = nullptr;
    COLORREF m_selectedTextColor;
    COLORREF m_selectedBkColor;
    HFONT m_font = nullptr;
    DWORD m_flags = 0;
};
