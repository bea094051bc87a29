// The window base of the controls the library draws entirely itself, and the double-buffered
// painting through which a skinned dialog composes such controls into its own back buffer.
//
// CBaseCtrl is a static-control window with the control identification: it passes key messages on
// to its owner, asks the dialog manager for all keys, answers WM_UPDATEUISTATE itself and lets
// WM_ENABLE reach the default procedure only once SetEnableDefault allowed it.
//
// MemoryDCDrawer<CBaseCtrl> keeps a memory layer of the control's client area. While the parent
// window implements IKV_BeautyDialogMemDCDrawingHelper with control blitting on, the control
// paints into that layer (DrawToLayer), the dialog copies the layer into its back buffer, and the
// control's own WM_PAINT only shows the layer. A change only marks the layer dirty; the dialog
// draws it at the control's next paint. Every WM_PAINT is validated, whoever draws.
#pragma once

#include "kvgui/Controls/KVControlIdentification.h"
#include "kvgui/Skin/KVDCLayer.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CStatic.h"

class CKV_DIB;
class IMemoryDCDrawer;

// The system's message that asks a window to update its focus and accelerator cues.
inline constexpr UINT KV_WM_UPDATEUISTATE = 0x0128;

// The skinned dialog's side of the composition.
class IKV_BeautyDialogMemDCDrawingHelper {
public:
    virtual ~IKV_BeautyDialogMemDCDrawingHelper() = default;
    // Lets the control draw into its layer, copies the layer into the back buffer at the control's
    // place and redraws the control.
    virtual void BlitControl(IMemoryDCDrawer* control) = 0;
    // Repaints the background where a hidden or destroyed control was.
    virtual void RepaintBackgroundFor(IMemoryDCDrawer* control) = 0;
    virtual bool UsesControlBlitting() = 0;
};

class IMemoryDCDrawer {
public:
    virtual ~IMemoryDCDrawer() = default;
    virtual bool DrawToLayer() = 0;
    virtual CKVDCLayer* GetLayer() = 0;
    virtual void SetDirty(bool dirty) = 0;
    virtual bool IsDirty() = 0;
};

class CBaseCtrl : public CStatic, public CIKV_ControlIdentification {
    DECLARE_DYNCREATE(CBaseCtrl)
    DECLARE_MESSAGE_MAP()
public:
    CBaseCtrl() = default;

    // Remembers the parent as owner of the key messages, then creates the static window (which
    // takes the mouse only with SS_NOTIFY, as every static window).
    using CStatic::Create;
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetEnableDefault(DWORD flags)
    {
        m_enableDefaultSet = true;
        m_enableFlags = flags;
    }
    virtual int ShowControl(int command);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override { return CWnd::PreTranslateMessage(msg); }

    CWnd* GetOwnerWindow() const { return m_owner; }

protected:
    LRESULT OnKeyMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }
    LRESULT OnEnable(WPARAM wParam, LPARAM lParam);

    CWnd* m_owner = nullptr;

private:
    LRESULT OnKeyDown(WPARAM w, LPARAM l) { return OnKeyMessage(WM_KEYDOWN, w, l); }
    LRESULT OnKeyUp(WPARAM w, LPARAM l) { return OnKeyMessage(WM_KEYUP, w, l); }
    LRESULT OnSysKeyDown(WPARAM w, LPARAM l) { return OnKeyMessage(WM_SYSKEYDOWN, w, l); }
    LRESULT OnSysKeyUp(WPARAM w, LPARAM l) { return OnKeyMessage(WM_SYSKEYUP, w, l); }

    bool m_enableDefaultSet = false;
    DWORD m_enableFlags = 0;
};

// The composing parent of a window: its permanent object when that implements the dialog side
// and has control blitting on, else null.
IKV_BeautyDialogMemDCDrawingHelper* BlittingParentOf(const CWnd* window);

template <class Base>
class MemoryDCDrawer : public Base, public IMemoryDCDrawer {
public:
    CKVDCLayer* GetLayer() override { return &m_layer; }
    bool IsDirty() override { return m_dirty; }
    // A dirty layer is drawn at the window's next paint, once for every change made until then:
    // a burst of changes (a click, a run of timer ticks between two paints) composes once.
    void SetDirty(bool dirty) override
    {
        if (!BlittingParentOf(this))
            return;
        m_dirty = dirty;
        if (dirty && this->GetSafeHwnd())
            ::InvalidateRect(this->GetSafeHwnd(), nullptr, FALSE);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (IKV_BeautyDialogMemDCDrawingHelper* dialog = BlittingParentOf(this))
            Compose(dialog, message, wParam, lParam);
        return Base::WindowProc(message, wParam, lParam);
    }

protected:
    // True while a composing parent draws this control (its WM_PAINT then only shows the layer).
    bool IsComposed() const { return BlittingParentOf(this) != nullptr; }

private:
    void Compose(IKV_BeautyDialogMemDCDrawingHelper* dialog, UINT message, WPARAM wParam, LPARAM lParam)
    {
        HWND window = this->GetSafeHwnd();
        RECT client{};
        ::GetClientRect(window, &client);
        if (!m_layerMade && !::IsRectEmpty(&client)) {
            HDC dc = ::GetDC(window);
            m_layer.Create(dc, client, 255, false);
            ::ReleaseDC(window, dc);
            m_layerMade = true;
        }
        if (message == WM_SIZE) {
            const int width = LOWORD(lParam);
            const int height = HIWORD(lParam);
            if (width > 0 && height > 0) {
                HDC dc = ::GetDC(window);
                m_layer.Create(dc, RECT{0, 0, width, height}, 255, false);
                m_dirty = true;
                ::ReleaseDC(window, dc);
            }
        } else if (message == WM_PAINT) {
            ShowLayer(dialog, client);
        } else if (message == WM_DESTROY || (message == WM_SHOWWINDOW && wParam == 0)) {
            dialog->RepaintBackgroundFor(this);
        }
    }

    // A dirty layer is drawn anew through the dialog, whose redraw usually paints the window
    // again; whatever is still to paint afterwards gets the layer copied.
    void ShowLayer(IKV_BeautyDialogMemDCDrawingHelper* dialog, const RECT& client)
    {
        HWND window = this->GetSafeHwnd();
        if (m_dirty) {
            m_dirty = false;
            dialog->BlitControl(this);
            if (!::GetUpdateRect(window, nullptr, FALSE))
                return;
        }
        if (!m_layer.GetHDC())
            return;
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(window, &ps);
        ::BitBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, m_layer.GetHDC(), 0, 0, SRCCOPY);
        ::EndPaint(window, &ps);
    }

    CKVDCLayer m_layer;
    bool m_dirty = true;
    bool m_layerMade = false;
};

// Scales the bitmap to width x height from keep, the copy of the bitmap at its first size (made
// from the bitmap on the first call). 0, and nothing changed, for a missing argument, force 0, a
// size that is not positive or an empty bitmap; else the result of the scaling.
int ResizeDIB(CKV_DIB* keep, CKV_DIB* bitmap, int width, int height, int force);

// Draws the part (xs, ys counted from the picture's top-left corner, w x h) of the picture at
// (x, y), clipped to the picture; keyed leaves out magenta. 0 when nothing was drawn.
int DrawDIBPart(HDC dc, CKV_DIB& dib, int x, int y, int xs, int ys, int w, int h, bool keyed);

// A picture kept as a 32-bit bitmap in its own memory DC (optionally scaled to a size, nearest
// pixel), so that drawing it is a plain blit. Its owner resets it whenever the picture changes.
class KVBlitImage {
public:
    KVBlitImage() = default;
    KVBlitImage(const KVBlitImage&) = delete;
    KVBlitImage& operator=(const KVBlitImage&) = delete;
    ~KVBlitImage() { Reset(); }

    void Reset();
    // Holds the picture at width x height afterwards; false for an empty picture or size.
    bool Prepare(const CKV_DIB& dib, int width, int height);
    // Draws the part (xs, ys, w, h) of the held bitmap at (x, y); keyed leaves out magenta.
    void Draw(HDC dc, int x, int y, int xs, int ys, int w, int h, bool keyed) const;

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    int m_width = 0;
    int m_height = 0;
};
