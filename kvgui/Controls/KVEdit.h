// The library's edit field: a system edit control, subclassed or created from a template, with a
// value mode (a number changed by dragging, the wheel, keys and the skinned dialog's forwarded
// wheel, clamped to optional bounds, steps coarser with Ctrl and finer with Shift), custom colours,
// a like-static look that shows the frame only while the mouse is over the field or it has the
// focus, a level strip under the text, a value-text table, and listeners.
#pragma once

#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Controls/KVControlIdentification.h"
#include "kvgui/Skin/KVTemplateReaders.h"
#include "kvgui/Skin/KV_DIB.h"
#include "kvgui/Controls/KVListener.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "platform/mfc/CEdit.h"

#include <memory>
#include <string>
#include <vector>

struct EditTemplate;
struct ColorFrameTemplate;
class CKV_ColorFrame;

class CKV_EditListener : public CKV_Listener {
public:
    // The sender's value is the edit's dialog control id.
    virtual void OnEditChange(CKV_Sender*) {}
    virtual void OnEditUpdate(CKV_Sender*) {}
    virtual void OnEditSetFocus(CKV_Sender*) {}
    virtual void OnEditEnable(CKV_Sender*, bool /*enabled*/) {}
    virtual void OnEditDestroy(CKV_Sender*) {}
    virtual void OnEditKillFocus(CKV_Sender*) {}
};

enum : uint32_t {
    KVE_EVENT_CHANGE = 0x01,
    KVE_EVENT_UPDATE = 0x02,
    KVE_EVENT_SETFOCUS = 0x04,
    KVE_EVENT_ENABLE = 0x08,
    KVE_EVENT_DESTROY = 0x10,
    KVE_EVENT_KILLFOCUS = 0x20,
};

class CKV_EditListenerAccu : public CKV_ListenerAccu {
protected:
    void FireEditEvent(uint32_t event, CKV_Sender* sender, bool enabled = false);

private:
    KVGuardByte m_guard;
};

// Texts shown for particular values: an entry's value shows as the display template with "<VAL>"
// replaced by the value in the number format and "<STR>" by the entry's text.
struct KVEditValueTextTable {
    struct Entry {
        double value;
        std::string text;
    };
    std::vector<Entry> entries;
    std::string displayTemplate = "<VAL> <STR>";
    std::string numberFormat = "%.2f";
};

// The value format a skin asks for when it is one floating conversion (flags, a width and a
// precision of at most two digits each, an optional 'l') with literal text and "%%" around it;
// "%.2f" otherwise. The format is first cut to 19 characters.
std::string KVEditSafeFormat(const char* format);
// The value written with a format checked by KVEditSafeFormat, bounded.
std::string KVEditFormatValue(const char* format, double value);

class CKV_Edit : public CEdit,
                 public CKV_EditListenerAccu,
                 public CIKV_ControlIdentification,
                 public CKV_ScrollBarListener {
    DECLARE_DYNCREATE(CKV_Edit)
public:
    static constexpr float kNoBound = 100000.0f;
    static constexpr UINT_PTR kUpdateTimer = 61291;
    static constexpr UINT kUpdatePeriod = 50;
    static constexpr UINT kForwardedWheel = 0x4E0;
    static constexpr int kFormatCapacity = 20;

    CKV_Edit() : CKV_Edit(nullptr, 0, 0) {}
    // The owner window is taken and not kept: notifications go to the parent window and the
    // listeners.
    CKV_Edit(CWnd* owner, DWORD flags, DWORD xflags);
    ~CKV_Edit() override;

    bool ApplyTemplate(CWnd* dialog, int id, const EditTemplate* t);
    void SetFlags(DWORD flags, DWORD xflags);
    void Init(float step, float maximum, float minimum, DWORD flags, HFONT font, DWORD xflags);
    DWORD GetFlags() const { return m_flags; }
    DWORD GetExtendedFlags() const { return m_xflags; }
    DWORD GetRuntime() const { return m_runtime; }
    DWORD GetKeyMask() const { return m_keyMask; }
    void SetKeyMask(DWORD mask) { m_keyMask = mask; }

    void SetStep(float step) { m_step = step; }
    void SetMaximum(float maximum) { m_maximum = maximum; }
    void SetMinimum(float minimum) { m_minimum = minimum; }
    float GetMaximum() const { return m_maximum; }
    float GetMinimum() const { return m_minimum; }
    float GetStep() const;
    float GetCoarseStep() const { return m_step * static_cast<float>(m_coarseFactor); }
    void SetFormatString(const char* format);
    const char* GetFormatString() const { return m_format; }
    double GetLastValue() const { return m_lastValue; }

    void SetValue(double value, const char* text, bool notify);
    void SetColors(COLORREF background, COLORREF text, COLORREF staticBackground, COLORREF staticText = CLR_INVALID);
    void SetLevelDisplay(COLORREF bar, COLORREF strip, int stripHeight, int barHeight);
    void SetFontIndirect(const LOGFONTA& font);
    // The part of the bitmap (clipped to it) drawn behind the text when use is 1; false without
    // a bitmap or with a source outside it.
    bool SetBackground(int use, const CKV_DIB* bitmap, const RECT* source, const BitmapPlacement* placement);
    bool HasBackground() const { return m_backgroundDib && !m_backgroundDib->IsEmpty(); }
    // The painter of the owner-drawn border (flags KVCOLF_FLG_EDIT without a template).
    void MakeColorFrame(const ColorFrameTemplate* t);
    CKV_ColorFrame* GetColorFrame() const { return m_colorFrame.get(); }
    void SetBorderIndent(int left, int top, int right, int bottom);
    RECT SetNonClientEdge(const RECT& edge);
    RECT GetNonClientDelta() const { return m_ncDelta; }
    // The value-text table (not owned; null detaches it).
    void SetValueTextTable(const KVEditValueTextTable* table) { m_valueTextTable = table; }
    std::string GetEditText() const;
    void SetEditText(const char* text);

    // Steps the text by the current step (mode 0x8) or the coarse step (0x10); the new text.
    std::string StepUp(const std::string& text, int mode);
    std::string StepDown(const std::string& text, int mode);
    void Normalize();
    void NotifyChange();
    void FireChange();
    bool HandleKey(int key);
    // The strip's bar width for the current text (0 .. strip width).
    int LevelBarWidth(int stripWidth) const;
    // The brush the reflected WM_CTLCOLOR answers (owned; null when none applies).
    HBRUSH CurrentBackgroundBrush() const { return m_answeredBrush; }

    void SetControlValue(float value, unsigned index, unsigned component) override;
    float GetControlValue(unsigned index, unsigned component) override;

    // Own scroll bars (kind 0 horizontal, 1 vertical), only with the extended flag of that kind:
    // set up from a template, or else a plain bar beside the client area.
    CKV_ScrollBar* GetOwnScrollBar(int kind, bool create);
    bool CreateOwnScrollBar(int kind, const ScrollBarTemplate* t);
    void DestroyOwnScrollBars(int which);
    // Copies the edit's scroll information (0 horizontal, 1 vertical, 3 both) to its own bars.
    void SyncOwnScrollBars(int which);
    void OnScrollPositionChanged(CKV_Sender* sender, SCROLLINFO* info) override;
    void OnScrollButton(CKV_Sender* sender, SCROLLINFO* info, bool less) override;

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool ValueMode() const;
    bool KeysHandled() const;
    double Clamp(double value) const;
    std::string Format(double value) const;
    std::string Text() const;
    void SetTextQuietly(const std::string& text);
    void UpdateFrame();
    void RecomputeFrame();
    void DrawLevelStrip(HDC windowDc);
    void PaintNonClient();
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    HBRUSH BrushFor(HBRUSH* brush, COLORREF* madeFor, COLORREF color);
    void FreeBrushes();
    int ControlId() const;

    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnWheel(int delta);
    LRESULT OnSetFocus(WPARAM wParam, LPARAM lParam);
    LRESULT OnKillFocus(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

    DWORD m_flags = 0;
    DWORD m_xflags = 0;
    bool m_likeStatic = false;
    bool m_dragging = false;
    bool m_customColors = false;
    int m_focused = 0;
    DWORD m_runtime = 0x10;
    UINT_PTR m_updateTimer = 0;
    DWORD m_keyMask = 0xFF;
    double m_lastValue = 0;
    float m_step = 1.0f;
    float m_maximum = 0;
    float m_minimum = 0;
    int m_coarseFactor = 10;
    int m_fineDivisor = 10;
    char m_format[kFormatCapacity] = "%.2f";
    std::string m_dragStartText;
    std::string m_valueText;
    POINT m_dragStart{};
    COLORREF m_textColor = CLR_INVALID;
    COLORREF m_staticTextColor;
    COLORREF m_staticBkColor;
    COLORREF m_bkColor = CLR_INVALID;
    // One brush per colour, replaced and freed when the colour changes and when the window goes.
    HBRUSH m_bkBrush = nullptr;
    COLORREF m_bkBrushColor = CLR_INVALID;
    HBRUSH m_staticBrush = nullptr;
    COLORREF m_staticBrushColor = CLR_INVALID;
    HBRUSH m_answeredBrush = nullptr;
    std::unique_ptr<CKV_DIB> m_backgroundDib;
    BitmapPlacement m_backgroundPlacement = DefaultBitmapPlacement();
    // The background drawn at client size as a pattern brush, kept until the size changes.
    HBITMAP m_patternBitmap = nullptr;
    HBRUSH m_patternBrush = nullptr;
    COLORREF m_levelColor;
    COLORREF m_levelBkColor = RGB(255, 255, 255);
    int m_levelStripHeight = 5;
    int m_levelBarHeight = 2;
    HFONT m_font = nullptr;
    std::unique_ptr<CKV_ColorFrame> m_colorFrame;
    std::unique_ptr<CKV_ScrollBar> m_hScrollBar;
    std::unique_ptr<CKV_ScrollBar> m_vScrollBar;
    RECT m_ncEdge{};
    RECT m_ncDelta{};
    RECT m_borderIndent{3, 3, 3, 3};
    const KVEditValueTextTable* m_valueTextTable = nullptr;
    // Set while the edit writes its own text, whose change it reports itself.
    int m_writingText = 0;
    // Set while the edit sends its own notifications to the parent.
    int m_firing = 0;
};
