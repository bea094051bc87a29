// The skinned button: push, toggle, radio, colour and auto-repeat buttons drawn entirely from skin
// pictures, with a caption, a marker, an animated icon and a focus frame over the face. It tells
// its parent about presses and clicks by WM_COMMAND (and a few private messages) and its
// listeners through its listener list; a composing skinned dialog draws it through its layer.
#pragma once

#include "kvgui/Controls/KVAnimatedIcon.h"
#include "kvgui/Controls/KVBaseCtrl.h"
#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Controls/KVListener.h"
#include "kvgui/Skin/KVTextFormat.h"

#include <array>
#include <memory>

class CKV_DIB;
struct UniButtonTemplate;

// Messages to the parent besides WM_COMMAND.
inline constexpr UINT KVB_MSG_QUERYDROP = 0x9000;
inline constexpr UINT KVB_MSG_DROP = 0x9001;
inline constexpr UINT KVB_MSG_PRESSNOTICE = 0x9029;
// WM_COMMAND notification codes.
inline constexpr WORD KVB_NOTIFY_PRESSED = 0x9002;
inline constexpr WORD KVB_NOTIFY_RELEASED = 0x9003;
inline constexpr WORD KVB_NOTIFY_DBLCLK = 5;
inline constexpr WORD KVB_NOTIFY_RCLICK = 2;
// Timers of the button window.
inline constexpr UINT_PTR KVB_TIMER_HOVER = 48;
inline constexpr UINT_PTR KVB_TIMER_REPEAT = 64;

class CKV_UniButtonListener : public CKV_Listener {
public:
    virtual int OnButtonKeyMessage(CKV_Sender*, MSG*) { return 0; }
    virtual void OnButtonPressed(CKV_Sender*, UINT, POINT) {}
    virtual void OnButtonReleased(CKV_Sender*, UINT, POINT) {}
    virtual void OnButtonDoubleClicked(CKV_Sender*, UINT, POINT) {}
    virtual int OnButtonMoved(CKV_Sender*, int, int) { return 0; }
    virtual void OnButtonRightPressed(CKV_Sender*, UINT, POINT) {}
    virtual void OnButtonRightReleased(CKV_Sender*, UINT, POINT) {}
    virtual void OnButtonClicked(CKV_Sender*, UINT, POINT) {}
    virtual void OnButtonDraw(CKV_Sender*, CDC*, const RECT*) {}
    virtual void OnButtonMouseMove(CKV_Sender*, POINT) {}
    virtual bool OnButtonPressQuery(CKV_Sender*, UINT, POINT) { return true; }
    virtual void OnButtonHoverEnded(CKV_Sender*) {}
    virtual void OnButtonFocusGained(CKV_Sender*, HWND) {}
    virtual void OnButtonFocusLost(CKV_Sender*, HWND) {}
};

// One fan-out per event; one re-entry guard shared by all of them.
class CKV_UniButtonListenerAccu : public CKV_ListenerAccu {
public:
    bool FireKeyMessage(CKV_Sender* s, MSG* m);
    void FirePressed(CKV_Sender* s, UINT flags, POINT p);
    void FireReleased(CKV_Sender* s, UINT flags, POINT p);
    void FireDoubleClicked(CKV_Sender* s, UINT flags, POINT p);
    bool FireMoved(CKV_Sender* s, int x, int y);
    void FireRightPressed(CKV_Sender* s, UINT flags, POINT p);
    void FireRightReleased(CKV_Sender* s, UINT flags, POINT p);
    void FireClicked(CKV_Sender* s, UINT flags, POINT p);
    void FireDraw(CKV_Sender* s, CDC* dc, const RECT* r);
    void FireMouseMove(CKV_Sender* s, POINT p);
    bool FirePressQuery(CKV_Sender* s, UINT flags, POINT p);
    void FireHoverEnded(CKV_Sender* s);
    void FireFocusGained(CKV_Sender* s, HWND other);
    void FireFocusLost(CKV_Sender* s, HWND other);

private:
    KVGuardByte m_guard;
};

// The focus frame and border record.
struct KVButtonBorderStyle {
    WORD style = 0xA;
    WORD thickness = 2;
    RECT border{0, 0, 0, 0};
    int cornerWidth = 6;
    int cornerHeight = 6;
    COLORREF color = 0xFFFFFF;
    int penStyle = 0;
};

// The pictures and words of SetImages.
struct KVButtonImages {
    UINT id = 0;
    CKV_DIB* standard = nullptr;
    CKV_DIB* pressed = nullptr;
    const char* caption = nullptr;
    DWORD flags = 0;
    CKV_DIB* second = nullptr;
    CKV_DIB* third = nullptr;
    CKV_DIB* disabled = nullptr;
    const RECT* rect = nullptr;
    int hitMask[2] = {0, 0};
    DWORD extendedFlags = 0;
};

class CKV_UniButton : public MemoryDCDrawer<CBaseCtrl>,
                      public CKV_UniButtonListenerAccu,
                      public CKVMultipleTextFormatControl,
                      public CKVAnimatedIconControl {
    DECLARE_DYNCREATE(CKV_UniButton)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr int kCaptionChars = 255;
    static constexpr int kImageSlots = 9;

    // State bits.
    static constexpr DWORD kEnabled = 0x1, kHover = 0x2, kLeftCaptured = 0x4, kRightCaptured = 0x8,
                           kPressedLook = 0x10, kHasCaption = 0x20, kChecked = 0x40, kFocused = 0x80;
    // Internal style bits.
    static constexpr DWORD kNoLeftButton = 0x1, kToggle = 0x8, kSunkenPressed = 0x10, kBitmapSize = 0x20,
                           k3DText = 0x40, kAutoRepeat = 0x80, kPostNotify = 0x1000, kAmpersand = 0x4000,
                           kHilitePressedText = 0x8000, kHoverLook = 0x2000;

    CKV_UniButton();
    ~CKV_UniButton() override;

    // Set-up from a template record; false for a missing parent or record and when subclassing or
    // creating the window fails.
    bool ApplyTemplate(CWnd* parent, int id, const UniButtonTemplate* record);
    bool SetImages(const KVButtonImages& images);
    void InitButton(UINT id, const char* caption, DWORD flags, DWORD extendedFlags);
    bool SetImage(int slot, CKV_DIB* picture, const RECT* rect);
    CKV_DIB* GetImage(int slot, RECT* rect = nullptr) const;
    bool LoadImageResource(int slot, const char* name);
    void SetImageState(int index);
    int GetImageState() const { return m_stateIndex; }
    bool SetMouseOverImage(CKV_DIB* picture, const RECT* rect);
    bool SetDisabledImages(int disabledIndex, int disabledCheckedIndex);
    void SetCheck(bool checked, bool redraw);
    // The pressed look (with the pressed text colour) set from outside, as by an owner whose menu
    // opens from the button; false gives the look back to the checked state.
    void ShowPressed(bool pressed);
    bool GetCheck() const { return (m_state & kChecked) != 0; }
    using CKVMultipleTextFormatControl::SetText;
    bool SetText(const char* text);
    const char* GetText() const { return m_caption; }
    DWORD SetUserValue(DWORD value);
    DWORD GetUserValue() const { return m_userValue; }
    void SetColor(COLORREF color, DWORD mask, bool redraw);
    COLORREF GetColor(DWORD mask) const;
    COLORREF GetCurrentTextColor() const { return m_textColor; }
    void SetTextColors(COLORREF text, COLORREF pressed, COLORREF mouseOver, COLORREF highlight, COLORREF disabled,
                       bool hover);
    void SetTextRect(int left, int top, int right, int bottom) { m_textInsets = RECT{left, top, right, bottom}; }
    const RECT& GetTextRect() const { return m_textInsets; }
    void SetTextFormat(UINT format);
    UINT GetTextFormat() const { return m_textFormat; }
    SIZE SetMinTextExtent(int width, int height);
    SIZE SetMaxTextExtent(int width, int height);
    void SetFont(const LOGFONT& font, DWORD mask, bool redraw);
    void SetMarker(COLORREF color, int left, int top, int right, int bottom, DWORD style);
    const RECT& GetMarkerRect() const { return m_markerRect; }
    void SetImageDrawParams(int left, int top, int right, int bottom, DWORD type);
    void SetImagePlacement(const BitmapPlacement& placement) { m_placement = placement; }
    const BitmapPlacement& GetImagePlacement() const { return m_placement; }
    void SetBorderStyleFields(WORD style, const RECT& border, WORD thickness, int cornerWidth, int cornerHeight,
                              int penStyle, COLORREF color);
    void SetBorderStyle(const KVButtonBorderStyle& border);
    const KVButtonBorderStyle& GetBorderStyle() const { return m_border; }
    void SetHandledKeys(DWORD keys) { m_handledKeys = keys; }
    void SetAnimation(DWORD type, DWORD duration, int first, int second);
    void SetAnimationImages(int image, int highlightImage);
    void AutoSize();
    SIZE GetTextExtent(DWORD stateMask);
    void Click();
    bool HandleKey(UINT virtualKey);
    // On OK the colour becomes the marker colour and is returned; -1 on cancel.
    COLORREF ChooseMarkerColor();

    DWORD GetState() const { return m_state; }
    DWORD GetStyleBits() const { return m_style; }
    DWORD GetFlags() const { return m_flags; }
    DWORD GetExtendedFlags() const { return m_xflags; }
    UINT GetId() const { return m_id; }
    int GetAutoRepeatInterval() const { return m_repeatInterval; }
    // 4 disabled, 8 hover, 2 pressed, 1 normal; and its index 0 to 3 (normal, hover, pressed, disabled).
    int GetVisualState() const;
    int GetStateIndex() const;

    // Draws the whole face, caption, marker, icon and focus frame into the rectangle.
    void DrawButton(CDC* dc, const RECT& rect);
    bool DrawToLayer() override;
    int InvalidateIcon() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void PreSubclassWindow() override;

private:
    // While one lives, the window updates that redraws ask for (KVB_XFLG_UPDATEWINDOW) wait and
    // are done once when the outermost one ends: one composition per message or template, however
    // many parts of the look the handler changed. Safe when the handler deleted the button.
    class UpdateBatch {
    public:
        explicit UpdateBatch(CKV_UniButton& button);
        ~UpdateBatch();
        UpdateBatch(const UpdateBatch&) = delete;
        UpdateBatch& operator=(const UpdateBatch&) = delete;

    private:
        CKV_UniButton& m_button;
        std::shared_ptr<const bool> m_alive;
        bool m_outermost;
    };

    CKV_Sender Sender() const;
    bool HasParent() const;
    void Notify(WORD code);
    void RedrawButton();
    void RefreshFrame();
    void StartAutoRepeat(int interval);
    void StopAutoRepeat();
    void OnCaptureLost();
    void UncheckRadioGroup();
    bool InFace(POINT p) const;
    CFont* FontOfMask(DWORD mask) const;
    void MakeFonts();
    bool GenerateImage(CKV_DIB* target, const CKV_DIB* picture, const RECT& rect);
    CKV_DIB* Slot(int slot) const;
    CKV_DIB* CurrentOrStandard() const;
    CKV_DIB* HoverOrCurrent() const;
    // Face, listeners' drawing, caption, marker, icon and focus frame over local (0, 0, w, h).
    void DrawParts(CDC* dc, const RECT& local);
    void DrawFace(CDC* dc, const RECT& rect);
    void DrawCaption(CDC* dc, const RECT& rect);
    void DrawMarker(CDC* dc, POINT origin);
    void DrawFocusFrame(CDC* dc, const RECT& rect);
    void DrawPlacedOrPlain(CDC* dc, const CKV_DIB* picture, const RECT& rect);

    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnLButtonDblClk(WPARAM, LPARAM);
    LRESULT OnRButtonDown(WPARAM, LPARAM);
    LRESULT OnRButtonUp(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnCaptureChanged(WPARAM, LPARAM);
    LRESULT OnTimer(WPARAM, LPARAM);
    LRESULT OnSetFocus(WPARAM, LPARAM);
    LRESULT OnKillFocus(WPARAM, LPARAM);
    LRESULT OnEnableButton(WPARAM, LPARAM);
    LRESULT OnKeyDownButton(WPARAM, LPARAM);
    LRESULT OnSetCheck(WPARAM, LPARAM);
    LRESULT OnGetCheck(WPARAM, LPARAM) { return GetCheck() ? 1 : 0; }
    LRESULT OnSetState(WPARAM, LPARAM) { return 1; }
    LRESULT OnGetDlgCodeButton(WPARAM, LPARAM);
    LRESULT OnGetFont(WPARAM, LPARAM);
    LRESULT OnStyleChanging(WPARAM, LPARAM);
    LRESULT OnMove(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnNcCalcSize(WPARAM, LPARAM);
    LRESULT OnNcPaint(WPARAM, LPARAM);
    LRESULT OnSetTextMessage(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);

    HWND m_parent = nullptr;
    UINT m_id = 0;
    DWORD m_userValue = 0;
    DWORD m_flags = 0;
    DWORD m_xflags = 0;
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    bool m_batching = false;
    bool m_updatePending = false;
    DWORD m_style = 0;
    DWORD m_state = kEnabled;
    char m_caption[kCaptionChars + 1] = {};

    std::array<std::unique_ptr<CKV_DIB>, kImageSlots> m_images;
    std::array<RECT, kImageSlots> m_imageRects{};
    int m_currentSlot = 0;
    int m_stateIndex = 0;
    int m_disabledIndex = 6;
    int m_disabledCheckedIndex = -1;

    std::array<std::unique_ptr<CFont>, 4> m_fonts;
    int m_fontHeight = 14;
    std::array<COLORREF, 7> m_colors{0, 0, 0, 0, 0, 0xFFFFFF, 0x0000FF};
    COLORREF m_textColor = 0;

    RECT m_textInsets{0, 0, 0, 0};
    UINT m_textFormat = 0;
    bool m_textFormatExplicit = false;
    DWORD m_alignment = 0;
    SIZE m_minTextExtent{0, 0};
    SIZE m_maxTextExtent{0, 0};

    RECT m_markerRect{0, 0, 0, 0};
    DWORD m_markerStyle = 0;
    KVButtonBorderStyle m_border;
    DWORD m_handledKeys = 7;
    BitmapPlacement m_placement;
    RECT m_faceRect{0, 0, 0, 0};

    bool m_repeatRunning = false;
    int m_repeatInterval = 160;
    bool m_hoverRunning = false;
    POINT m_lastMouse{-1, -1};

    struct {
        DWORD type = 0;
        DWORD duration = 500;
        int first = 0;
        int second = 0;
        bool set = false;
        int image = 0;
        int highlightImage = 0;
    } m_animation;
};
