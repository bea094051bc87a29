// The skinned static: a text in a normal, active or disabled colour and font on a skin picture, a
// picture built from end caps at the control's size, the parent's pixels behind it or a flat
// colour, optionally with an icon and an animated icon. Long texts can end in "..." or scroll; a
// caption static mirrors its dialog's title text and activation.
#pragma once

#include "kvgui/Controls/KVAnimatedIcon.h"
#include "kvgui/Controls/KVBaseCtrl.h"
#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Controls/KVDesignerListener.h"
#include "kvgui/Controls/KVListener.h"

#include <memory>
#include <string>

class CKV_DIB;
struct StaticTemplate;

class CKV_StaticListener : public CKV_Listener {
public:
    virtual void OnStaticPaint(CKV_Sender*, CDC*) {}
    // True when the listener drew the text. positionOrFlags: the DrawText flags, or with
    // useTextOut the position (x in the low, y in the high signed word).
    virtual bool OnStaticDrawText(CKV_Sender*, CDC*, const char* /*text*/, RECT*, DWORD /*positionOrFlags*/,
                                  bool /*useTextOut*/)
    {
        return false;
    }
    virtual void OnStaticLButtonDown(CKV_Sender*, UINT, POINT) {}
    virtual void OnStaticLButtonUp(CKV_Sender*, UINT, POINT) {}
};

class CKV_StaticListenerAccu : public CKV_ListenerAccu {
protected:
    void FirePaint(CKV_Sender* s, CDC* dc);
    bool FireDrawText(CKV_Sender* s, CDC* dc, const char* text, RECT* rect, DWORD positionOrFlags, bool useTextOut);
    void FireButton(bool down, CKV_Sender* s, UINT flags, POINT p);

private:
    KVGuardWord m_guard;
};

class CKV_Static : public CBaseCtrl,
                   public CKV_StaticListenerAccu,
                   public CKV_BeautyDialogDesignerListener,
                   public CKVAnimatedIconControl {
    DECLARE_DYNCREATE(CKV_Static)
    DECLARE_MESSAGE_MAP()
public:
    // Draw-state bits.
    static constexpr DWORD kTakeWindowText = 0x1, k3DText = 0x2, kScanBackground = 0x4, kBlackBackground = 0x8,
                           kUserBackground = 0x10, kTruncate = 0x20, kScroll = 0x40, kAlignShift = 7,
                           kPathText = 0x200, kMultiLine = 0x400;
    static constexpr UINT kTextBufferChars = 2048;

    CKV_Static();
    ~CKV_Static() override;

    int ApplyTemplate(CWnd* dialog, int id, const StaticTemplate* t);
    void Init(int id, const char* text, int textHeight, COLORREF colour, DWORD flags, CKV_DIB* bitmap,
              const RECT* part);
    void SetText(const char* text, bool update);
    const CString& GetText() const { return m_text; }
    // which: 2 active, 1 normal, 4 disabled.
    COLORREF SetColor(COLORREF colour, DWORD which);
    COLORREF GetCurrentColor() const { return *m_currentColour; }
    void SetBackgroundColor(COLORREF colour);
    void SetFont(const LOGFONT* font, DWORD which);
    RECT SetTextOffset(const RECT& insets);
    SIZE SetMinTextExtent(SIZE extent);
    SIZE SetMaxTextExtent(SIZE extent);
    DWORD SetDrawTextFlags(DWORD flags, bool redraw);
    void SetGenericBorders(int left, int top, int right, int bottom, int type);
    void SetGenericStruct(const BitmapPlacement* placement);
    int SetBackgroundBitmap(CKV_DIB* bitmap, const RECT* part);
    CKV_DIB* GetBackgroundBitmap() const { return m_background.get(); }
    SIZE CalcSize();
    void SizeToText(bool centre);
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    void UpdateEnabledState(bool disabled);
    void UpdateScrolling();
    // Shortens the text until, ending in "...", it is narrower than the client area (texts not
    // wider than the client and texts of 3 characters or fewer stay whole).
    void Truncate(CDC* dc, std::string* buffer, bool dots);
    void Invalidate(bool erase);

    DWORD GetFlags() const { return m_flags; }
    DWORD GetDrawState() const { return m_drawState; }
    int GetScrollPosition() const { return m_scrollPos; }
    int GetTextWidth() const { return m_textWidth; }
    bool IsScrolling() const { return m_scrollTimer != 0; }
    // Where the last single-line text went (x, y); the TextOut position of the last paint.
    POINT GetLastTextPosition() const { return m_lastTextPosition; }

    virtual void Paint(CDC* dc);
    virtual void DrawBackground(CDC* dc);
    virtual void DrawStaticIcon(CDC* dc);
    virtual void DrawAnimatedIcon(CDC* dc) { DrawIcon(dc); }
    virtual void DrawTextOut(CDC* dc, const char* text, RECT* rect, DWORD positionOrFlags, bool useTextOut);
    virtual void DrawStaticText(CDC* dc);

    void OnDialogTextSet(CKV_Sender*, CWnd* dialog) override;
    void OnDialogActivate(CKV_Sender*, CWnd* dialog, UINT state, CWnd* other, BOOL minimized) override;

private:
    CKV_Sender Sender() const;
    int BuildGenericBitmap(CKV_DIB* target, const CKV_DIB* source, const RECT& part);
    void RegisterCaption();
    void UnregisterCaption();
    void MakeFonts();
    int Alignment() const { return static_cast<int>((m_drawState >> kAlignShift) & 3); }

    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnTimer(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM) { return 0; }
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnEnableStatic(WPARAM, LPARAM);
    LRESULT OnSetTextMessage(WPARAM, LPARAM);
    LRESULT OnGetFont(WPARAM, LPARAM);

    DWORD m_flags = 0;
    DWORD m_drawState = 0;
    int m_hasBackground = 0;
    UINT_PTR m_scrollTimer = 0;
    DWORD m_scrollDelay = 0;
    int m_textWidth = 0;
    int m_scrollPos = 0;
    DWORD m_lastTick = 0;
    int m_id = -1;
    RECT m_client{};
    RECT m_insets{};
    CString m_text;
    CFont* m_currentFont = nullptr;
    CFont m_normalFont;
    CFont m_activeFont;
    int m_textHeight = 0;
    DWORD m_textFormat = static_cast<DWORD>(-1);
    CBitmap m_captured;
    bool m_backgroundCaptured = false;
    const COLORREF* m_currentColour = nullptr;
    COLORREF m_normalColour = 0;
    COLORREF m_activeColour = 0;
    COLORREF m_disabledColour = static_cast<COLORREF>(-1);
    COLORREF m_backgroundColour = 0;
    bool m_active = false;
    std::unique_ptr<CKV_DIB> m_background;
    std::unique_ptr<CKV_DIB> m_kept;
    RECT m_backgroundPart{};
    SIZE m_minExtent{0, 0};
    SIZE m_maxExtent{0, 0};
    BitmapPlacement m_generic;
    HWND m_captionDialog = nullptr;
    POINT m_lastTextPosition{0, 0};
};
