// A small top-level popup whose surface can be made translucent and keyed through the system's
// layered-window attributes. It draws nothing itself: its owner paints it through a listener.
// Without layered windows it stays an ordinary opaque popup and every attribute request fails.
#pragma once

#include "kvgui/Controls/KVListener.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CWnd.h"

class CKV_LayeredWindowListener : public CKV_Listener {
public:
    virtual void OnLayeredWindowPaint(CKV_Sender*, CDC*, RECT*) {}
};

inline constexpr uint32_t KVLW_EVENT_PAINT = 0x1;

class CKV_LayeredWindowListenerAccu : public CKV_ListenerAccu {
protected:
    void FirePaint(CKV_Sender* sender, CDC* dc, RECT* rect)
    {
        FanOut<CKV_LayeredWindowListener>(m_guard, KVLW_EVENT_PAINT,
                                          [&](CKV_LayeredWindowListener* l) { l->OnLayeredWindowPaint(sender, dc, rect); });
    }

private:
    KVGuardByte m_guard;
};

class CKV_LayeredWindow : public CWnd, public CKV_LayeredWindowListenerAccu {
    DECLARE_MESSAGE_MAP()
public:
    // Creates the 1 x 1 popup at the screen origin, owned by the owner's window (none for null),
    // shown without taking the activation.
    explicit CKV_LayeredWindow(CWnd* owner);
    ~CKV_LayeredWindow() override;

    // Applies the alpha and the colour key together; false, with nothing stored, when the window
    // is not layered. The values are stored whatever the system answered.
    bool SetLayeredAttributes(BYTE alpha, COLORREF colourKey);
    bool SetAlpha(BYTE alpha) { return SetLayeredAttributes(alpha, m_colourKey); }
    bool IsLayered() const { return m_layered; }
    BYTE GetAlpha() const { return m_alpha; }
    COLORREF GetColourKey() const { return m_colourKey; }

private:
    using SetLayeredProc = BOOL (*)(HWND, COLORREF, BYTE, DWORD);

    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return TRUE; }

    SetLayeredProc m_setLayered = nullptr;
    bool m_layered = false;
    BYTE m_alpha = 255;
    COLORREF m_colourKey = 0;
    bool m_holdsReference = false;
};
