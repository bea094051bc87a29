// The bitmap slider of the library: a value between a minimum and a maximum shown as a thumb
// moving along a track drawn from skin pictures (or generated from them, or drawn in system
// colours). It tells its owner about changes by scroll messages (like a track bar), by the private
// messages below and through its listeners. The fine-adjust mode moves the value at a speed that
// grows with the distance between the cursor and the grabbed thumb, with a spring window showing
// the pull; the inert mode lets the thumb follow a drag in steps.
#pragma once

#include "kvgui/Controls/KVBaseCtrl.h"
#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Controls/KVHighPerformanceTimer.h"
#include "kvgui/Controls/KVLayeredWindow.h"
#include "kvgui/Controls/KVListener.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinControls.h"

#include <array>
#include <memory>

struct FaderTemplate;

// The skinned dialog's forwarded mouse wheel (wParam: the signed delta in the low word).
inline constexpr UINT KV_MSG_FORWARDED_WHEEL = 0x4E0;
// Posted to the owner: wParam 1 button down, 3 button up; lParam the control id.
inline constexpr UINT KVF_MSG_MOUSEBUTTON = 0x9019;
inline constexpr UINT_PTR KVF_TIMER_FINEADJUST = 1638;
inline constexpr UINT_PTR KVF_TIMER_INERTIA = 1639;

class CKV_FaderListener : public CKV_Listener {
public:
    virtual void OnFaderPosition(CKV_Sender*, int /*pos*/, int /*horizontal*/) {}
    virtual void OnFaderKeyDown(CKV_Sender*, int /*key*/, int /*repeat*/, int /*flags*/) {}
    virtual void OnFaderKeyUp(CKV_Sender*, int /*key*/, int /*repeat*/, int /*flags*/) {}
    // phase 1 button down, 3 button up.
    virtual void OnFaderMouseButton(CKV_Sender*, int /*phase*/, int /*id*/) {}
    // True when the listener drew the fine-adjust spring.
    virtual bool OnFaderDrawSpring(CKV_Sender*, CDC*, RECT*) { return false; }
    // False refuses the page step.
    virtual bool OnFaderPageRequest(CKV_Sender*, int /*step*/) { return true; }
    virtual void OnFaderPage(CKV_Sender*, int /*step*/) {}
};

enum : uint32_t {
    KVF_EVENT_POSITION = 0x01,
    KVF_EVENT_KEYDOWN = 0x04,
    KVF_EVENT_KEYUP = 0x08,
    KVF_EVENT_MOUSEBUTTON = 0x10,
    KVF_EVENT_DRAWSPRING = 0x20,
    KVF_EVENT_PAGEREQUEST = 0x40,
    KVF_EVENT_PAGE = 0x80,
};

class CKV_FaderListenerAccu : public CKV_ListenerAccu {
protected:
    void FirePosition(CKV_Sender* s, int pos, int horizontal);
    void FireKey(bool down, CKV_Sender* s, int key, int repeat, int flags);
    void FireMouseButton(CKV_Sender* s, int phase, int id);
    bool FireDrawSpring(CKV_Sender* s, CDC* dc, RECT* rect);
    // True without listeners; the first refusal ends the calls.
    bool FirePageRequest(CKV_Sender* s, int step);
    void FirePage(CKV_Sender* s, int step);

private:
    KVGuardWord m_guard;
};

class CKV_Fader : public CBaseCtrl, public CKV_FaderListenerAccu, public CKV_LayeredWindowListener {
    DECLARE_DYNCREATE(CKV_Fader)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr int kImages = 6;
    // The fixed colours of the small control.
    static constexpr COLORREF kBarColour = 0x800D0D, kBarDefaultColour = 0x323232, kFrameColour = 0x323232,
                              kFrameZeroColour = 0x0D0DF0, kEmptyColour = 0xBEBEBE;

    CKV_Fader();
    ~CKV_Fader() override;

    bool ApplyTemplate(CWnd* parent, int id, const FaderTemplate* t);
    void Init(int id, int maximum, int defaultValue, int position, CWnd* owner, DWORD flags, DWORD extendedFlags);
    bool CreateWithBitmaps(int id, int maximum, int defaultValue, int position, CWnd* owner, CKV_DIB* background,
                           CKV_DIB* thumb, DWORD flags, int left, int top, int right, int bottom, int thumbWidth,
                           int thumbHeight, DWORD extendedFlags);
    bool SetBitmap(int index, CKV_DIB* source, const RECT* rect);
    CKV_DIB* GetImage(int index) const { return index >= 0 && index < kImages ? m_images[index].get() : nullptr; }
    void SetGenericStruct(const BitmapPlacement* placement, bool thumb);
    void SetGeneric(const RECT* borders, int type);
    void SetThumbMargins(const RECT* margins);
    void SetThumbSizePercent(float percent);
    float GetThumbSizePercent() const { return m_thumbPercent; }

    // Stores the position without clamping, repainting or notifying.
    virtual void SetPosRaw(int pos);
    void SetRange(int minimum, int maximum, int defaultValue);
    bool SetRangeChecked(int minimum, int maximum);
    void SetPos(int pos, bool notify, bool force);
    void SetValue(int pos, bool ignoreWhileDragging, bool notify) { SetPos(pos, notify, !ignoreWhileDragging); }
    void Step(int delta);
    int GetPos() const { return m_pos; }
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    int GetDefault() const { return m_default; }
    int SetPageStep(int step);
    int GetPageStep() const { return m_pageStep; }
    bool HideThumb(bool hide);
    bool SetFrame(bool draw, int penStyle, int penWidth, COLORREF colour);
    bool GetFrame(int* penStyle, int* penWidth, COLORREF* colour) const;
    void SetInputEnabled(bool enable, bool repaint);
    DWORD GetFlags() const { return m_flags; }
    bool IsDragging() const { return m_dragging != 0; }
    int GetThumbWidth() const { return m_thumbWidth; }
    int GetThumbHeight() const { return m_thumbHeight; }

    // The value model on the current client size (computed as at paint time).
    int ValueToPixel(int value);
    int PixelToValue(double pixel);
    RECT GetThumbRect();
    double GetExactThumbPixel() const { return m_exactPixel; }
    // The fine-adjust speed in value units per second for a cursor distance in pixels (0 before
    // the mode's state exists), and the spring window (null before).
    double FineAdjustSpeed(int distance) const;
    CKV_LayeredWindow* GetSpringWindow() const;

    // Paints the whole control into dc (client coordinates).
    void PaintTo(CDC* dc);

    void SetControlValue(float value, unsigned, unsigned) override;
    float GetControlValue(unsigned, unsigned) override { return static_cast<float>(GetPos()); }
    void OnLayeredWindowPaint(CKV_Sender*, CDC* dc, RECT* rect) override;

private:
    struct FineAdjust;

    void SetFlagsAndDerived(DWORD flags);
    CKV_Sender Sender() const;
    void Notify(int code);
    void Layout();
    // The client length along the track less the two margins.
    long long TrackLength() const;
    int MapValue(int value) const;
    int MapPixel(double pixel) const;
    bool GenerateImage(CKV_DIB* target, const CKV_DIB* source, const RECT& rect);
    bool OnThumb(POINT p);
    void PageClick(POINT p, bool shift);
    void Repaint();
    void DrawImage(HDC dc, int index, int x, int y, int xs, int ys, int w, int h, bool keyed);
    void ResetBlitImages();
    void DrawBackground(CDC* dc, const RECT& client);
    void DrawSmallControl(CDC* dc, const RECT& client);
    void DrawThumb(CDC* dc, const RECT& client);
    void DrawProportionalThumb(CDC* dc);
    void InertiaStep();
    // Fine adjustment.
    void PrepareFineAdjust();
    void UpdateFineSpeed(int cursorX);
    void PlaceSpringWindow(int cursorX);
    void FineAdjustTick();
    void EndFineAdjust();

    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnNcHitTest(WPARAM, LPARAM) { return HTCLIENT; }
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnLButtonDblClk(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnCaptureChanged(WPARAM, LPARAM);
    LRESULT OnTimer(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnEnableFader(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnKeyDownFader(WPARAM, LPARAM);
    LRESULT OnKeyUpFader(WPARAM, LPARAM);
    LRESULT OnWheel(WPARAM, LPARAM);
    LRESULT OnTrackBar(UINT message, WPARAM, LPARAM);
    LRESULT OnTbGetPos(WPARAM w, LPARAM l) { return OnTrackBar(TBM_GETPOS, w, l); }
    LRESULT OnTbGetMin(WPARAM w, LPARAM l) { return OnTrackBar(TBM_GETRANGEMIN, w, l); }
    LRESULT OnTbGetMax(WPARAM w, LPARAM l) { return OnTrackBar(TBM_GETRANGEMAX, w, l); }
    LRESULT OnTbSetPos(WPARAM w, LPARAM l) { return OnTrackBar(TBM_SETPOS, w, l); }
    LRESULT OnTbSetRange(WPARAM w, LPARAM l) { return OnTrackBar(TBM_SETRANGE, w, l); }
    LRESULT OnTbSetPage(WPARAM w, LPARAM l) { return OnTrackBar(TBM_SETPAGESIZE, w, l); }
    LRESULT OnTbGetPage(WPARAM w, LPARAM l) { return OnTrackBar(TBM_GETPAGESIZE, w, l); }

    int m_id = 0;
    DWORD m_flags = 0;
    DWORD m_xflags = 0;
    bool m_horizontal = true;
    bool m_proportional = false;
    bool m_fineMode = false;
    bool m_inputDisabled = false;
    bool m_sizeFromBitmap = false;
    bool m_synchronous = false;
    bool m_systemBackground = false;
    bool m_scanBackground = false;
    bool m_smart = false;
    int m_dragging = 0;
    bool m_backgroundCaptured = false;
    bool m_thumbVisible = true;
    int m_inertiaTarget = 0;
    bool m_inertiaStepping = false;
    bool m_frameDrawn = false;
    int m_framePenStyle = 0;
    int m_framePenWidth = 1;
    COLORREF m_frameColour = 0;
    std::unique_ptr<FineAdjust> m_fine;
    bool m_keepExact = false;
    int m_lastX = 0;
    int m_lastY = 0;
    double m_exactPixel = 0.0;
    int m_pos = 0;
    int m_max = 100;
    int m_min = 0;
    int m_default = 0;
    int m_remembered = 0;
    int m_thumbPixel = 0;
    int m_trackEnd = 0;
    int m_trackStart = 0;
    int m_defaultPixel = 0;
    RECT m_thumbRect{};
    RECT m_thumbMargins{};
    int m_thumbHeight = 0;
    int m_thumbWidth = 0;
    int m_pageStep = 10;
    float m_thumbPercent = -1.0f;
    CBitmap m_captured;
    std::array<std::unique_ptr<CKV_DIB>, kImages> m_images;
    std::array<CKV_DIB, kImages> m_unscaled;
    std::array<RECT, kImages> m_sourceRects{};
    // The images ready to blit (the track at the client size), reset whenever an image changes.
    std::array<KVBlitImage, kImages> m_blit;
    KVBlitImage m_trackBlit;
    BitmapPlacement m_backgroundPlacement;
    BitmapPlacement m_thumbPlacement;
};

// Truncates toward zero into the int range (0 for a value that is not a number).
int KVTruncToInt(double value);
