// The scroll bar of the library's edits, lists and tree list. In plain mode it is the window
// system's scroll bar; in skinned mode (KVSB_FLAG_USEKVCONTROLS) that bar stays hidden and only
// keeps the scroll information, while up to five part windows beside it show the bar: a less and a
// more button, a thumb fader between them and two decorating statics. The bar translates between
// the scroll information and the fader, and turns button presses and fader moves into the usual
// scroll messages for its owner and calls to its listeners.
#pragma once

#include "kvgui/Controls/KVControlIdentification.h"
#include "kvgui/Controls/KVFader.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVListener.h"
#include "kvgui/Controls/KVStatic.h"
#include "kvgui/Controls/KVUniButton.h"
#include "platform/mfc/CScrollBar.h"

#include <memory>

struct ScrollBarTemplate;

class CKV_ScrollBarListener : public CKV_Listener {
public:
    virtual void OnScrollPositionChanged(CKV_Sender*, SCROLLINFO*) {}
    virtual void OnScrollButton(CKV_Sender*, SCROLLINFO*, bool /*less*/) {}
};

class CKV_ScrollBarListenerAccu : public CKV_ListenerAccu {
protected:
    void FirePositionChanged(CKV_Sender* s, SCROLLINFO* info);
    void FireButton(CKV_Sender* s, SCROLLINFO* info, bool less);

private:
    KVGuardByte m_guard;
};

class CKV_ScrollBar : public CScrollBar,
                      public CKV_UniButtonListener,
                      public CKV_FaderListener,
                      public CIKV_ControlIdentification,
                      public CKV_ScrollBarListenerAccu {
    DECLARE_DYNCREATE(CKV_ScrollBar)
    DECLARE_MESSAGE_MAP()
public:
    // Part kinds; 0 means all.
    enum : int { kAllParts = 0, kLessButton = 1, kMoreButton = 2, kFader = 3, kLessStatic = 4, kMoreStatic = 5 };

    CKV_ScrollBar() = default;
    ~CKV_ScrollBar() override;

    bool ApplyTemplate(CWnd* dialog, int id, const ScrollBarTemplate* t);
    void SetFlags(DWORD flags);
    DWORD GetFlags() const { return m_flags; }

    // The window system's operations on the bar, kept in step with the fader in skinned mode.
    int SetScrollInfo(SCROLLINFO* info, bool redraw = true);
    int GetScrollInfo(SCROLLINFO* info, UINT mask);
    int SetScrollPos(int position, bool redraw = true);
    int ShowScrollBar(int command);
    bool IsWindowVisible() const;
    // (horizontal, vertical) line steps of the buttons in internal-update mode.
    POINT SetLineSteps(POINT steps);
    void SetThumbSize(float percent);

    CWnd* CreatePart(int kind, bool create);
    void DestroyParts(int kind);
    CKV_UniButton* GetLessButton() const { return m_lessButton.get(); }
    CKV_UniButton* GetMoreButton() const { return m_moreButton.get(); }
    CKV_Fader* GetFader() const { return m_fader.get(); }
    CKV_Static* GetLessStatic() const { return m_lessStatic.get(); }
    CKV_Static* GetMoreStatic() const { return m_moreStatic.get(); }

    void OnButtonPressed(CKV_Sender* s, UINT, POINT) override { OnButtonEvent(s); }
    void OnButtonDoubleClicked(CKV_Sender* s, UINT, POINT) override { OnButtonEvent(s); }
    void OnFaderPosition(CKV_Sender*, int pos, int horizontal) override;
    bool OnFaderPageRequest(CKV_Sender*, int step) override;

private:
    bool Skinned() const { return (m_flags & KVSB_FLAG_USEKVCONTROLS) != 0; }
    bool Vertical() const { return (GetStyle() & SBS_VERT) != 0; }
    CWnd* Part(int kind) const;
    HWND Owner() const;
    void SendScroll(WORD code, int position = 0);
    void OnButtonEvent(CKV_Sender* sender);
    void MakeParts(CWnd* dialog, const ScrollBarTemplate& t);
    void PlaceAbove(CWnd* part);

    LRESULT OnMove(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnWindowPosChanging(WPARAM w, LPARAM l) { return DefWindowProc(WM_WINDOWPOSCHANGING, w, l); }

    DWORD m_flags = 0;
    std::unique_ptr<CKV_UniButton> m_lessButton;
    std::unique_ptr<CKV_UniButton> m_moreButton;
    std::unique_ptr<CKV_Fader> m_fader;
    std::unique_ptr<CKV_Static> m_lessStatic;
    std::unique_ptr<CKV_Static> m_moreStatic;
    int m_showCommand = 1;
    bool m_partsVisible = false;
    int m_lastX = -1;
    int m_lastY = -1;
    int m_lineStepH = 1;
    int m_lineStepV = 1;
};
